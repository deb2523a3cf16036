/* SPDX-License-Identifier: MIT */
/*
 * sort_earlier.h - the earlier version of this library's QV_sort, kept as a
 * reference control for bench/sort_bench.cpp: a bottom-up merge sort that
 * carries runs of two as a binary counter, and merges runs of 4096 and more
 * from both ends at once. It is the code of QV_algorithms.h before the sort
 * halved at every level (git: the parent of e7a4d16), renamed, and inlined
 * as the library's sort is, so that a pair of the two compares the
 * algorithms alone. Not part of the library.
 */
#ifndef QV_BENCH_SORT_EARLIER_H
#define QV_BENCH_SORT_EARLIER_H

#include <QV_algorithms.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Merges two runs chained by QV_next alone; their QV_prev links are not
 * read or written. On ties @a's element goes first. Neither run is empty.
 */
QV_DETAIL_INLINE QV_operand *earlier_merge_runs(QV_operand *a, QV_operand *b,
                                                void *user_pointer,
                                                QV_compare_function compare) {
  void *head = NULL;
  void **tail = &head;
  for (;;) {
    if (compare(a, b, user_pointer) > 0) {
      *tail = b;
      tail = &b->QV_next;
      b = QV_detail_next(b);
      if (b == NULL) {
        *tail = a;
        break;
      }
    } else {
      *tail = a;
      tail = &a->QV_next;
      a = QV_detail_next(a);
      if (a == NULL) {
        *tail = b;
        break;
      }
    }
  }
  return (QV_operand *)head;
}

/*
 * Merges two non-empty runs into a whole list, writing both links of every
 * element it places. When one run runs out, the other is linked on behind;
 * its QV_prev links are rewritten, and the tail stored in @tail_out, only
 * when @tail_out is not NULL (the runs of a sort, whose QV_prev links do not
 * hold their neighbours yet).
 */
QV_DETAIL_INLINE QV_operand *earlier_merge_list(QV_operand *a, QV_operand *b,
                                                void *user_pointer,
                                                QV_compare_function compare,
                                                QV_operand **tail_out) {
  QV_operand *head;
  QV_operand *tail;
  QV_operand *rest;
  if (compare(a, b, user_pointer) > 0) {
    head = b;
    b = QV_detail_next(b);
  } else {
    head = a;
    a = QV_detail_next(a);
  }
  head->QV_prev = NULL;
  tail = head;
  while (a != NULL && b != NULL) {
    QV_operand *taken;
    if (compare(a, b, user_pointer) > 0) {
      taken = b;
      b = QV_detail_next(b);
    } else {
      taken = a;
      a = QV_detail_next(a);
    }
    tail->QV_next = taken;
    taken->QV_prev = tail;
    tail = taken;
  }
  rest = a != NULL ? a : b;
  tail->QV_next = rest;
  rest->QV_prev = tail;
  if (tail_out != NULL) {
    for (; rest->QV_next != NULL; rest = QV_detail_next(rest)) {
      QV_detail_next(rest)->QV_prev = rest;
    }
    *tail_out = rest;
  }
  return head;
}

/*
 * The front step of earlier_merge_both_ways(): takes the first element of
 * the two runs @a and @b (on ties @a's) off its run. Either run may be
 * spent.
 */
QV_DETAIL_INLINE QV_operand *earlier_take_first(QV_operand **a, QV_operand **b,
                                                void *user_pointer,
                                                QV_compare_function compare) {
  QV_operand *taken;
  if (*b == NULL || (*a != NULL && compare(*a, *b, user_pointer) <= 0)) {
    taken = *a;
    *a = QV_detail_next(taken);
  } else {
    taken = *b;
    *b = QV_detail_next(taken);
  }
  return taken;
}

/*
 * Its back step: takes the last element of the two runs that end at
 * @a_tail and @b_tail (on ties @b's) off its run, by its QV_prev.
 */
QV_DETAIL_INLINE QV_operand *earlier_take_last(QV_operand **a_tail,
                                               QV_operand **b_tail,
                                               void *user_pointer,
                                               QV_compare_function compare) {
  QV_operand *taken;
  if (*a_tail == NULL ||
      (*b_tail != NULL && compare(*a_tail, *b_tail, user_pointer) <= 0)) {
    taken = *b_tail;
    *b_tail = (QV_operand *)taken->QV_prev;
  } else {
    taken = *a_tail;
    *a_tail = (QV_operand *)taken->QV_prev;
  }
  return taken;
}

/*
 * Merges two whole runs of @n elements in all, both links sound and both
 * ends NULL, from the front and from the back at once: on long runs each
 * step waits for memory, and two independent walks keep two loads in
 * flight. The front places the first n / 2 elements of the merged order
 * and the back the others, so they never take the same element, and each
 * writes the links of the elements it places only. On ties @a's element
 * goes first. Stores the new tail in @tail_out.
 */
QV_DETAIL_INLINE QV_operand *earlier_merge_both_ways(
    QV_operand *a, QV_operand *a_tail, QV_operand *b, QV_operand *b_tail,
    size_t n, QV_operand **tail_out, void *user_pointer,
    QV_compare_function compare) {
  QV_operand *head = NULL;
  QV_operand *front = NULL;
  QV_operand *back = NULL;
  const size_t front_count = n / 2;
  size_t i;
  *tail_out = NULL;
  for (i = 0; i < n - front_count; ++i) {
    QV_operand *taken;
    if (i < front_count) {
      taken = earlier_take_first(&a, &b, user_pointer, compare);
      if (front == NULL) {
        head = taken;
      } else {
        front->QV_next = taken;
      }
      taken->QV_prev = front;
      front = taken;
    }
    taken = earlier_take_last(&a_tail, &b_tail, user_pointer, compare);
    if (back == NULL) {
      *tail_out = taken;
    } else {
      back->QV_prev = taken;
    }
    taken->QV_next = back;
    back = taken;
  }
  front->QV_next = back;
  back->QV_prev = front;
  return head;
}

/* Swaps both links of every element from @head on; returns the old tail. */
QV_DETAIL_INLINE QV_operand *earlier_turn(QV_operand *head) {
  QV_operand *e = head;
  for (;;) {
    QV_operand *next = QV_detail_next(e);
    e->QV_next = e->QV_prev;
    e->QV_prev = next;
    if (next == NULL) {
      return e;
    }
    e = next;
  }
}

/* Run levels of the sort: pending run i holds 2^(i+1) elements, so 64
 * levels cover any list that fits in memory. From level 11 up (runs of
 * 4096 and more, past the first caches) runs are linked both ways and
 * merge from both ends. */
#define EARLIER_SORT_LEVELS 64
#define EARLIER_SORT_BOTH_WAYS 11

/* Links QV_prev along a run linked by QV_next alone; returns its tail. */
QV_DETAIL_INLINE QV_operand *earlier_link_back(QV_operand *head) {
  QV_operand *e = head;
  head->QV_prev = NULL;
  for (; e->QV_next != NULL; e = QV_detail_next(e)) {
    QV_detail_next(e)->QV_prev = e;
  }
  return e;
}

/*
 * The sort's first pass, over a list of two elements or more. An ordered
 * list costs N - 1 comparisons and no write; a strictly descending one is
 * turned round, which keeps the sort stable. Returns the sorted list's
 * head, or NULL when the list is in neither order: a shuffled list leaves
 * after two comparisons or so.
 */
QV_DETAIL_INLINE QV_operand *earlier_sort_presorted(
    QV_operand *head, void *user_pointer, QV_compare_function compare) {
  QV_operand *e;
  if (compare(head, head->QV_next, user_pointer) <= 0) {
    for (e = QV_detail_next(head); e->QV_next != NULL; e = QV_detail_next(e)) {
      if (compare(e, e->QV_next, user_pointer) > 0) {
        return NULL;
      }
    }
    return head;
  }
  for (e = QV_detail_next(head); e->QV_next != NULL; e = QV_detail_next(e)) {
    if (compare(e, e->QV_next, user_pointer) <= 0) {
      return NULL;
    }
  }
  return earlier_turn(head);
}

/* Links the neighbours @a and @b into a run of two, by QV_next alone; on a
 * tie @a goes first. Returns the run's head. */
QV_DETAIL_INLINE QV_operand *earlier_sort_pair(QV_operand *a, QV_operand *b,
                                               void *user_pointer,
                                               QV_compare_function compare) {
  if (compare(a, b, user_pointer) > 0) {
    b->QV_next = a;
    a->QV_next = NULL;
    return b;
  }
  b->QV_next = NULL;
  return a;
}

/*
 * Adds the run of two @a to the @levels pending runs as a binary counter
 * carries: it merges with each pending run of its size in turn, so every
 * merge is of two runs of one size until the end, and balanced merges are
 * what keep the comparisons near log2(N!). Short runs keep QV_next only.
 * Returns the new number of levels.
 */
QV_DETAIL_INLINE int earlier_sort_carry(QV_operand **pending,
                                        QV_operand **pending_tail, int levels,
                                        QV_operand *a, void *user_pointer,
                                        QV_compare_function compare) {
  QV_operand *a_tail = NULL;
  int i;
  for (i = 0; i < levels && pending[i] != NULL; ++i) {
    if (i + 1 < EARLIER_SORT_BOTH_WAYS) {
      a = earlier_merge_runs(pending[i], a, user_pointer, compare);
    } else if (i + 1 == EARLIER_SORT_BOTH_WAYS) {
      a = earlier_merge_list(pending[i], a, user_pointer, compare, &a_tail);
    } else {
      a = earlier_merge_both_ways(pending[i], pending_tail[i], a, a_tail,
                                  (size_t)1 << (i + 2), &a_tail, user_pointer,
                                  compare);
    }
    pending[i] = NULL;
  }
  if (i == levels) {
    ++levels;
  }
  pending[i] = a;
  pending_tail[i] = a_tail;
  return levels;
}

/*
 * Merges the pending runs and @run, the newest (an odd element out, or
 * NULL), of @run_count elements, into the sorted list; returns its head.
 * Older runs go first, so ties keep their order. The last merge, or a pass
 * over a run left alone, links QV_prev as well.
 */
QV_DETAIL_INLINE QV_operand *earlier_sort_collapse(
    QV_operand **pending, QV_operand **pending_tail, int levels,
    QV_operand *run, size_t run_count, void *user_pointer,
    QV_compare_function compare) {
  QV_operand *run_tail = NULL;
  int i;
  for (i = 0; i < levels; ++i) {
    const size_t count = (size_t)2 << i;
    if (pending[i] == NULL) {
      continue;
    }
    if (run == NULL) {
      run = pending[i];
      run_tail = pending_tail[i];
    } else if (i < EARLIER_SORT_BOTH_WAYS && i + 1 < levels) {
      run = earlier_merge_runs(pending[i], run, user_pointer, compare);
    } else if (i < EARLIER_SORT_BOTH_WAYS) {
      return earlier_merge_list(pending[i], run, user_pointer, compare,
                                &run_tail);
    } else {
      if (run_tail == NULL) { /* short, so far linked by QV_next alone */
        run_tail = earlier_link_back(run);
      }
      run = earlier_merge_both_ways(pending[i], pending_tail[i], run, run_tail,
                                    count + run_count, &run_tail, user_pointer,
                                    compare);
    }
    run_count += count;
  }
  if (run_tail == NULL) {
    earlier_link_back(run);
  }
  return run;
}

QV_DETAIL_INLINE void *earlier_sort(void *operand, void *user_pointer,
                                    QV_compare_function compare) {
  QV_operand *pending[EARLIER_SORT_LEVELS];
  QV_operand *pending_tail[EARLIER_SORT_LEVELS];
  int levels = 0;
  QV_operand *head = QV_detail_head(operand);
  QV_operand *sorted;
  QV_operand *e;
  QV_operand *run = NULL;
  size_t run_count = 0;

  if (head == NULL || head->QV_next == NULL) {
    return head;
  }
  sorted = earlier_sort_presorted(head, user_pointer, compare);
  if (sorted != NULL) {
    return sorted;
  }

  /* Pairs become runs of two, carried into the pending runs. */
  e = head;
  while (e != NULL) {
    QV_operand *a = e;
    QV_operand *b = QV_detail_next(a);
    if (b == NULL) {
      run = a; /* an odd element out, the newest run */
      run_count = 1;
      break;
    }
    e = QV_detail_next(b);
    levels = earlier_sort_carry(pending, pending_tail, levels,
                                earlier_sort_pair(a, b, user_pointer, compare),
                                user_pointer, compare);
  }
  return earlier_sort_collapse(pending, pending_tail, levels, run, run_count,
                               user_pointer, compare);
}

#ifdef __cplusplus
}
#endif

#endif /* QV_BENCH_SORT_EARLIER_H */
