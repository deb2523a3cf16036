/* SPDX-License-Identifier: MIT */
/* One earlier QV_sort() under a name of its own, for the sort benchmark:
 * built with the include path set to a QV_algorithms.h taken from the
 * project's history, QV_BENCH_CONTROL naming it (see CMakeLists.txt). */
#include "sort_control.h"

#include <QV_algorithms.h>

#define QV_BENCH_JOIN2(a, b) a##b
#define QV_BENCH_JOIN(a, b) QV_BENCH_JOIN2(a, b)
#define QV_BENCH_NAME(suffix) \
  QV_BENCH_JOIN(QV_BENCH_JOIN(qv_bench_sort_, QV_BENCH_CONTROL), suffix)

/* The benchmark's element, ordered by key: what qv::sort inlines. */
struct qv_bench_element {
  QV_operand link;
  int key;
};

static int32_t qv_bench_by_key(const void *first, const void *second,
                               void *user_pointer) {
  const int x = ((const struct qv_bench_element *)first)->key;
  const int y = ((const struct qv_bench_element *)second)->key;
  (void)user_pointer;
  return (x > y) - (x < y);
}

void *QV_BENCH_NAME(_c)(void *operand, void *user_pointer,
                        QV_compare_function compare) {
  return QV_sort(operand, user_pointer, compare);
}

void *QV_BENCH_NAME(_inline)(void *operand) {
  return QV_sort(operand, NULL, qv_bench_by_key);
}
