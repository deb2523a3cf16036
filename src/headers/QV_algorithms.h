/* SPDX-License-Identifier: MIT */
/*
 * QV_algorithms.h - sort, merge, reverse, splice and erase_if over qv lists.
 *
 * Header-only: every function here is static inline and compiles into the
 * caller. The shared object is not involved; its boundary stays the ten
 * functions of QV.h, so a program that loads libqv through a C FFI (ctypes,
 * say) cannot call these and does the same work in its own language.
 *
 * The elements, handles, ownership and NULL rules are those of QV.h: an
 * element begins with a QV_operand, a list is named by any of its elements,
 * and NULL is the empty list. Nothing here allocates; only QV_erase_if()
 * releases memory, with free().
 *
 * Threads: each function writes links of the whole list it is given (or, for
 *   QV_splice(), of up to six elements), so on one list it must not overlap
 *   any other call; lists that share no element may be worked on at once.
 */
#ifndef QV_ALGORITHMS_H
#define QV_ALGORITHMS_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "QV.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * QV_compare_function - the order that QV_sort() and QV_merge() keep.
 * @first_element: an element of the list.
 * @second_element: another element of the list.
 * @user_pointer: the caller's context, exactly as given to the sort.
 *
 * Return: negative when @first_element goes before @second_element, zero
 *   when either order will do, positive when it goes after, as for qsort().
 *   The order must be consistent (a total preorder) while the call runs;
 *   elements that compare equal keep their order.
 */
typedef int32_t (*QV_compare_function)(const void *first_element,
                                       const void *second_element,
                                       void *user_pointer);

/**
 * QV_predicate_function - what QV_erase_if() asks of each element.
 * @element: the element in question.
 * @user_pointer: the caller's context, exactly as given to QV_erase_if().
 *
 * Return: non-zero to release @element, zero to keep it.
 */
typedef int32_t (*QV_predicate_function)(const void *element,
                                         void *user_pointer);

/* ---- Helpers of this header; not for callers ---- */

static inline QV_operand *QV_detail_link(const void *element) {
  return (QV_operand *)element;
}

static inline QV_operand *QV_detail_next(const QV_operand *element) {
  return (QV_operand *)element->QV_next;
}

static inline QV_operand *QV_detail_head(void *operand) {
  QV_operand *e = QV_detail_link(operand);
  if (e == NULL) {
    return NULL;
  }
  while (e->QV_prev != NULL) {
    e = (QV_operand *)e->QV_prev;
  }
  return e;
}

/*
 * Merges two runs chained by QV_next alone; their QV_prev links are not
 * read or written. On ties @a's element goes first. Neither run is empty.
 */
static inline QV_operand *QV_detail_merge_runs(QV_operand *a, QV_operand *b,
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
static inline QV_operand *QV_detail_merge_list(QV_operand *a, QV_operand *b,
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
 * The front step of QV_detail_merge_both_ways(): takes the first element of
 * the two runs @a and @b (on ties @a's) off its run. Either run may be
 * spent.
 */
static inline QV_operand *QV_detail_take_first(QV_operand **a, QV_operand **b,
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
static inline QV_operand *QV_detail_take_last(QV_operand **a_tail,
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
static inline QV_operand *QV_detail_merge_both_ways(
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
      taken = QV_detail_take_first(&a, &b, user_pointer, compare);
      if (front == NULL) {
        head = taken;
      } else {
        front->QV_next = taken;
      }
      taken->QV_prev = front;
      front = taken;
    }
    taken = QV_detail_take_last(&a_tail, &b_tail, user_pointer, compare);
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
static inline QV_operand *QV_detail_turn(QV_operand *head) {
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
#define QV_DETAIL_SORT_LEVELS 64
#define QV_DETAIL_SORT_BOTH_WAYS 11

/* Links QV_prev along a run linked by QV_next alone; returns its tail. */
static inline QV_operand *QV_detail_link_back(QV_operand *head) {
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
static inline QV_operand *QV_detail_sort_presorted(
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
  return QV_detail_turn(head);
}

/* Links the neighbours @a and @b into a run of two, by QV_next alone; on a
 * tie @a goes first. Returns the run's head. */
static inline QV_operand *QV_detail_sort_pair(QV_operand *a, QV_operand *b,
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
static inline int QV_detail_sort_carry(QV_operand **pending,
                                       QV_operand **pending_tail, int levels,
                                       QV_operand *a, void *user_pointer,
                                       QV_compare_function compare) {
  QV_operand *a_tail = NULL;
  int i;
  for (i = 0; i < levels && pending[i] != NULL; ++i) {
    if (i + 1 < QV_DETAIL_SORT_BOTH_WAYS) {
      a = QV_detail_merge_runs(pending[i], a, user_pointer, compare);
    } else if (i + 1 == QV_DETAIL_SORT_BOTH_WAYS) {
      a = QV_detail_merge_list(pending[i], a, user_pointer, compare, &a_tail);
    } else {
      a = QV_detail_merge_both_ways(pending[i], pending_tail[i], a, a_tail,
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
static inline QV_operand *QV_detail_sort_collapse(QV_operand **pending,
                                                  QV_operand **pending_tail,
                                                  int levels, QV_operand *run,
                                                  size_t run_count,
                                                  void *user_pointer,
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
    } else if (i < QV_DETAIL_SORT_BOTH_WAYS && i + 1 < levels) {
      run = QV_detail_merge_runs(pending[i], run, user_pointer, compare);
    } else if (i < QV_DETAIL_SORT_BOTH_WAYS) {
      return QV_detail_merge_list(pending[i], run, user_pointer, compare,
                                  &run_tail);
    } else {
      if (run_tail == NULL) { /* short, so far linked by QV_next alone */
        run_tail = QV_detail_link_back(run);
      }
      run = QV_detail_merge_both_ways(pending[i], pending_tail[i], run,
                                      run_tail, count + run_count, &run_tail,
                                      user_pointer, compare);
    }
    run_count += count;
  }
  if (run_tail == NULL) {
    QV_detail_link_back(run);
  }
  return run;
}

/* ---- Sorting and merging ---- */

/**
 * QV_sort() - sort a whole list, stably.
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of @compare; may be NULL.
 * @compare: the order; see QV_compare_function.
 *
 * Links: both links of every element, unless the list is already in order
 *   (nothing is written) or in strictly descending order (it is reversed,
 *   as by QV_reverse()). The elements stay where they are in memory; only
 *   their order changes. Elements that compare equal keep their order.
 * NULL: a NULL @operand sorts nothing and returns NULL.
 * Requires: @compare is a valid function and its order is consistent for
 *   the length of the call; it must not change any list. It is called
 *   without a check whenever the list has two elements or more.
 * Ownership: every element stays the caller's, still on the one list.
 * Cost: at most about N log2 N comparisons, close to log2(N!) on average
 *   (the least that any comparison sort can average); N - 1 when the list
 *   is already in order. A bottom-up merge sort: never allocates; the extra
 *   memory is two stack arrays of 64 pointers (1 KiB). Runs of 4096 and
 *   more merge from both ends at once, so that two loads from memory are
 *   in flight where a one-way merge waits for one.
 * Return: the new head; NULL when @operand is NULL.
 * Threads: @compare runs on the calling thread.
 *
 * Example:
 *	static int32_t by_priority(const void *first, const void *second,
 *				   void *user_pointer)
 *	{
 *		const struct task *x = first;
 *		const struct task *y = second;
 *		(void)user_pointer;
 *		return (x->priority > y->priority) -
 *		       (x->priority < y->priority);
 *	}
 *
 *	a->priority = 3;
 *	b->priority = 1;
 *	c->priority = 2;
 *	struct task *head = QV_sort(c, NULL, by_priority);
 *	assert(head == b);	// a, b, c  ->  b, c, a
 */
static inline void *QV_sort(void *operand, void *user_pointer,
                            QV_compare_function compare) {
  QV_operand *pending[QV_DETAIL_SORT_LEVELS];
  QV_operand *pending_tail[QV_DETAIL_SORT_LEVELS];
  int levels = 0;
  QV_operand *head = QV_detail_head(operand);
  QV_operand *sorted;
  QV_operand *e;
  QV_operand *run = NULL;
  size_t run_count = 0;

  if (head == NULL || head->QV_next == NULL) {
    return head;
  }
  sorted = QV_detail_sort_presorted(head, user_pointer, compare);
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
    levels =
        QV_detail_sort_carry(pending, pending_tail, levels,
                             QV_detail_sort_pair(a, b, user_pointer, compare),
                             user_pointer, compare);
  }
  return QV_detail_sort_collapse(pending, pending_tail, levels, run, run_count,
                                 user_pointer, compare);
}

/**
 * QV_merge() - merge two sorted lists into one, stably.
 * @first_list: any element of the first list, or NULL for the empty list.
 * @second_list: any element of the second list, or NULL.
 * @user_pointer: handed unchanged to every call of @compare; may be NULL.
 * @compare: the order both lists are sorted in; see QV_compare_function.
 *
 * Links: both links of each element placed by a comparison, and the QV_prev
 *   of the first element of whichever list is left over when the other
 *   runs out; the rest of that list is linked on as it is. On ties the
 *   first list's elements come first.
 * NULL: with one list NULL, the other is the result and nothing is
 *   written; both NULL give NULL.
 * Requires: the two lists are distinct, and each is sorted by @compare;
 *   @compare is valid whenever both lists are non-empty, and must not
 *   change any list.
 * Ownership: every element stays the caller's, now on one list.
 * Cost: one step per element from each handle back to its head, then at
 *   most N - 1 comparisons and one step per element placed. Never
 *   allocates.
 * Return: the head of the merged list; NULL when both are NULL.
 * Threads: @compare runs on the calling thread.
 *
 * Example:
 *	static int32_t by_priority(const void *first, const void *second,
 *				   void *user_pointer)
 *	{
 *		const struct task *x = first;
 *		const struct task *y = second;
 *		(void)user_pointer;
 *		return (x->priority > y->priority) -
 *		       (x->priority < y->priority);
 *	}
 *
 *	a->priority = 1;	// a and c are one sorted list,
 *	c->priority = 3;
 *	b->priority = 2;	// b and d another
 *	d->priority = 4;
 *	QV_append(b, d);
 *	struct task *head = QV_merge(c, d, NULL, by_priority);
 *	assert(head == a);	// a, c  ->  a, b, c, d
 */
static inline void *QV_merge(void *first_list, void *second_list,
                             void *user_pointer, QV_compare_function compare) {
  QV_operand *a = QV_detail_head(first_list);
  QV_operand *b = QV_detail_head(second_list);
  if (a == NULL) {
    return b;
  }
  if (b == NULL) {
    return a;
  }
  return QV_detail_merge_list(a, b, user_pointer, compare, NULL);
}

/* ---- Moving elements ---- */

/**
 * QV_reverse() - reverse the order of a whole list.
 * @operand: any element of the list, or NULL for the empty list.
 *
 * Links: swaps the two links of every element of the list, so the tail
 *   becomes the head.
 * NULL: a NULL @operand reverses nothing and returns NULL.
 * Ownership: every element stays the caller's, on the same list.
 * Cost: one step per element from @operand back to the head, then one
 *   step and two writes per element. Never allocates.
 * Return: the new head (the old tail); NULL when @operand is NULL.
 *
 * Example:
 *	struct task *head = QV_reverse(b);	// a, b, c  ->  c, b, a
 *	assert(head == c);
 */
static inline void *QV_reverse(void *operand) {
  QV_operand *head = QV_detail_head(operand);
  return head == NULL ? NULL : QV_detail_turn(head);
}

/**
 * QV_splice() - move a run of elements to directly after another element.
 * @operand: the element to move the run in after, on this list or another;
 *   NULL makes the run a list by itself.
 * @first: the first element of the run.
 * @last: the last element of the run; @first itself for a run of one.
 *
 * Links: joins the run's old neighbours to each other (or makes one of them
 *   the new head or tail of what remains), then links @first after
 *   @operand and @last before @operand's old successor. The links inside
 *   the run are not written.
 * NULL: with a NULL @operand, @first's QV_prev and @last's QV_next become
 *   NULL and the run is a list of its own. With a NULL @first or @last
 *   nothing is written.
 * Requires: @first and @last are on one list, @first not after @last;
 *   @operand is not on the run (it may be the element just before or just
 *   after it, which leaves the list as it was).
 * Ownership: every element stays the caller's. A handle to the old list
 *   that was on the run now names the run's new list.
 * Cost: O(1), whatever the length of the run; touches at most six
 *   elements.
 *
 * Example:
 *	QV_splice(d, b, c);	// a, b, c, d  ->  a, d, b, c
 */
static inline void QV_splice(void *operand, void *first, void *last) {
  QV_operand *at = QV_detail_link(operand);
  QV_operand *f = QV_detail_link(first);
  QV_operand *l = QV_detail_link(last);
  QV_operand *before;
  QV_operand *after;
  if (f == NULL || l == NULL) {
    return;
  }

  before = (QV_operand *)f->QV_prev;
  after = QV_detail_next(l);
  if (before != NULL) {
    before->QV_next = after;
  }
  if (after != NULL) {
    after->QV_prev = before;
  }

  if (at == NULL) {
    f->QV_prev = NULL;
    l->QV_next = NULL;
    return;
  }
  after = QV_detail_next(at);
  at->QV_next = f;
  f->QV_prev = at;
  l->QV_next = after;
  if (after != NULL) {
    after->QV_prev = l;
  }
}

/* ---- Release ---- */

/**
 * QV_erase_if() - release every element that a predicate picks.
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of @predicate; may be NULL.
 * @predicate: says, for each element, whether to release it.
 *
 * Links: finds the head, then asks @predicate about each element once,
 *   head to tail, reading the element's successor first; each element it
 *   picks is taken out of the list as by QV_erase(), its neighbours joined,
 *   and released with free() before the next element is asked about. At
 *   every call the list is sound: the elements already released are no
 *   longer on it. The links of the elements kept are written only there.
 * NULL: a NULL @operand asks nothing, releases nothing and returns NULL.
 * Requires: @predicate is a valid function whenever the list is not empty;
 *   it must not change any list.
 * Ownership: the elements picked are released and must not be used again,
 *   whatever handle named them; so must a handle that was one of them.
 *   The elements kept stay the caller's.
 * Cost: one step per element back to the head, then one step and one call
 *   per element, and one free() per element released.
 * Return: the head of what remains; NULL when nothing does.
 * Threads: @predicate runs on the calling thread.
 *
 * Example:
 *	static int32_t is_done(const void *element, void *user_pointer)
 *	{
 *		const struct task *t = element;
 *		(void)user_pointer;
 *		return t->priority < 0;
 *	}
 *
 *	b->priority = -1;
 *	struct task *head = QV_erase_if(c, NULL, is_done);  // a, b, c  ->  a, c
 *	assert(head == a);	// b is released; NULL had all been done
 */
static inline void *QV_erase_if(void *operand, void *user_pointer,
                                QV_predicate_function predicate) {
  QV_operand *head = QV_detail_head(operand);
  QV_operand *e = head;
  while (e != NULL) {
    QV_operand *next = QV_detail_next(e);
    if (predicate(e, user_pointer) != 0) {
      QV_operand *prev = (QV_operand *)e->QV_prev;
      if (prev != NULL) {
        prev->QV_next = next;
      } else {
        head = next;
      }
      if (next != NULL) {
        next->QV_prev = prev;
      }
      free(e);
    }
    e = next;
  }
  /* The analyzer lets the list lead back round to its head, so that the
   * head it returns was released; a sound list, which the contract asks
   * for, never does. */
  /* NOLINTNEXTLINE(clang-analyzer-unix.Malloc) */
  return head;
}

#ifdef __cplusplus
}
#endif

#endif /* QV_ALGORITHMS_H */
