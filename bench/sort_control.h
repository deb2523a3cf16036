/* SPDX-License-Identifier: MIT */
/* The sort's two predecessors, built from the project's history by
 * CMakeLists.txt (sort_control.c): the earlier sort and the previous one.
 * Each through a pointer to the order, as QV_sort is called, and with the
 * benchmark's order by key inlined, as qv::sort inlines it. */
#ifndef QV_BENCH_SORT_CONTROL_H
#define QV_BENCH_SORT_CONTROL_H

#include <QV_algorithms.h>

#ifdef __cplusplus
extern "C" {
#endif

void *qv_bench_sort_earlier_c(void *operand, void *user_pointer,
                              QV_compare_function compare);
void *qv_bench_sort_earlier_inline(void *operand);
void *qv_bench_sort_previous_c(void *operand, void *user_pointer,
                               QV_compare_function compare);
void *qv_bench_sort_previous_inline(void *operand);

#ifdef __cplusplus
}
#endif

#endif
