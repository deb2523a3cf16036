/* SPDX-License-Identifier: MIT */
/*
 * What clang-tidy reads of QV_algorithms.h (and, with QV_CHECKED, of
 * QV_checked.h), as C, the language they are written in: a call of every
 * function, one to a function so that the analyzer follows each all the
 * way in. Read by .ci/static-analysis.sh, never built or run: the tests
 * run these paths.
 */
#include "QV_algorithms.h"

struct task {
  QV_operand link;
  int priority;
};

static int32_t by_priority(const void *first, const void *second,
                           void *user_pointer) {
  const struct task *x = first;
  const struct task *y = second;
  (void)user_pointer;
  return (x->priority > y->priority) - (x->priority < y->priority);
}

static int32_t is_done(const void *element, void *user_pointer) {
  const struct task *t = element;
  (void)user_pointer;
  return t->priority < 0;
}

static void release(void *element, void *user_pointer) {
  (void)user_pointer;
  free(element);
}

void *tidy_sort(void *operand) { return QV_sort(operand, NULL, by_priority); }

void *tidy_merge(void *first, void *second) {
  return QV_merge(first, second, NULL, by_priority);
}

void *tidy_reverse(void *operand) { return QV_reverse(operand); }

void tidy_splice(void *operand, void *first, void *last) {
  QV_splice(operand, first, last);
}

void *tidy_detach(void *operand) { return QV_detach(operand); }

struct job {
  QV_operand by_arrival;
  QV_operand by_priority;
};

struct job *tidy_element_of(void *link) {
  return QV_ELEMENT_OF(link, struct job, by_priority);
}

void *tidy_erase_if(void *operand) {
  return QV_erase_if(operand, NULL, is_done);
}

void *tidy_erase_if_full(void *operand) {
  return QV_erase_if_full(operand, NULL, is_done, release);
}

void *tidy_insert_sorted(void *operand, void *insertee) {
  return QV_insert_sorted(operand, insertee, NULL, by_priority);
}

void *tidy_unique(void *operand) {
  return QV_unique(operand, NULL, by_priority);
}

void *tidy_unique_full(void *operand) {
  return QV_unique_full(operand, NULL, by_priority, release);
}

void tidy_free_full(void *operand) { QV_free_full(operand, NULL, release); }

size_t tidy_length(const void *operand) { return QV_length(operand); }

int32_t tidy_contains(const void *operand, const void *element) {
  return QV_contains(operand, element);
}

int32_t tidy_check(const void *operand) { return QV_check(operand); }

int tidy_loops(struct task *handle) {
  struct task *t;
  int sum = 0;
  QV_FOREACH(t, handle) { sum += t->priority; }
  QV_FOREACH_REVERSE(t, handle) { sum += t->priority; }
  return sum;
}

int tidy_safe_loops(struct task *handle) {
  struct task *t;
  struct task *other;
  int sum = 0;
  QV_FOREACH_SAFE(t, other, handle) {
    if (t->priority < 0) {
      QV_erase(t);
    }
  }
  QV_FOREACH_REVERSE_SAFE(t, other, handle) { sum += t->priority; }
  return sum;
}
