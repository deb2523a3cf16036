/* SPDX-License-Identifier: MIT */
/*
 * QV_algorithms.h - the header-only half: loops, readers, sorting, moving
 * and releasing over qv lists.
 *
 * Header-only: every function here is static inline and compiles into the
 * caller. The shared object is not involved; its boundary stays the ten
 * functions of QV.h, so a program that loads libqv through a C FFI (ctypes,
 * say) cannot call these and does the same work in its own language.
 *
 * The elements, handles, ownership and NULL rules are those of QV.h: an
 * element begins with a QV_operand, a list is named by any of its elements,
 * and NULL is the empty list. Nothing here allocates; only QV_erase_if()
 * and QV_unique() release memory, with free(), and the _full forms hand
 * the elements they take out to the caller's function instead: see
 * QV_ELEMENT_OF() for a record whose link is not at its start.
 *
 * Threads: each function reads or writes links of the whole list it is
 *   given (QV_splice() writes those of up to six elements, QV_detach() of
 *   three), so on one list it must not overlap any other call; lists that
 *   share no element may be worked on at once.
 */
#ifndef QV_ALGORITHMS_H
#define QV_ALGORITHMS_H

#if !defined(__cplusplus) && \
    (!defined(__STDC_VERSION__) || __STDC_VERSION__ < 199901L)
#error \
    "QV_algorithms.h needs C99 or later (-std=c99): it uses inline functions, declarations in for loops and stdint.h"
#else

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "QV.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * QV_compare_function - the order that QV_sort(), QV_merge() and
 *   QV_insert_sorted() keep; QV_sort()'s example shows one.
 * @first_element: the element that came first: earlier in the list that
 *   QV_sort() is given, from the first list of QV_merge(), the list's
 *   element (not the newcomer) in QV_insert_sorted().
 * @second_element: the other element.
 * @user_pointer: the caller's context, exactly as given to the call.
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

/**
 * QV_dispose_function - what the _full forms call in place of free().
 * @element: the element, out of the list or, for QV_free_full(), about to
 *   go with it; its successor has been read.
 * @user_pointer: the caller's context, exactly as given to the _full form.
 */
typedef void (*QV_dispose_function)(void *element, void *user_pointer);

/* ---- Helpers of this header; not for callers ---- */

/* The functions that take a callback are inlined whole into their caller,
 * so that a callback the caller can see (a static function, or the typed
 * forms' adapters in QV.hpp) is inlined into every comparison, not called
 * through a pointer; the qv::sort benchmark of bench/sort_bench.cpp holds
 * the typed forms to their time. */
#if defined(__GNUC__)
#define QV_DETAIL_INLINE static inline __attribute__((__always_inline__))
#else
#define QV_DETAIL_INLINE static inline
#endif

/* The one place where a handle taken for reading becomes an element the
 * caller may write, as the readers' results are: through uintptr_t, so that
 * a caller's -Wcast-qual has nothing to say (header.* builds with it). */
static inline QV_operand *QV_detail_link(const void *element) {
  /* The integer holds the same pointer, so nothing is lost to the optimizer
   * that a plain cast would keep. */
  /* NOLINTNEXTLINE(performance-no-int-to-ptr) */
  return (QV_operand *)(uintptr_t)element;
}

static inline QV_operand *QV_detail_next(const QV_operand *element) {
  return (QV_operand *)element->QV_next;
}

/* The head of a handle's list: where the functions and loops that walk a
 * whole list start. */
static inline QV_operand *QV_detail_head(const void *operand) {
  QV_operand *e = QV_detail_link(operand);
  if (e == NULL) {
    return NULL;
  }
  while (e->QV_prev != NULL) {
    e = (QV_operand *)e->QV_prev;
  }
  return e;
}

static inline QV_operand *QV_detail_along(const QV_operand *e, int forward) {
  return (QV_operand *)(forward ? e->QV_next : e->QV_prev);
}

/* Brent's cycle finder beside a walk: a compare a step, no memory. */
typedef struct {
  const QV_operand *mark;
  size_t power;
  size_t steps;
} QV_detail_brent;

static inline QV_detail_brent QV_detail_brent_from(const QV_operand *start) {
  QV_detail_brent b;
  b.mark = start;
  b.power = 1;
  b.steps = 0;
  return b;
}

/* Whether the walk, now at @e, has come back to the mark; moves the mark
 * on otherwise. On a meeting, @steps is the length of the round. */
static inline int QV_detail_brent_meets(QV_detail_brent *b,
                                        const QV_operand *e) {
  ++b->steps;
  if (e == b->mark) {
    return 1;
  }
  if (b->steps == b->power) {
    b->mark = e;
    b->power *= 2;
    b->steps = 0;
  }
  return 0;
}

/*
 * Merges two runs chained by QV_next alone; their QV_prev links are not
 * read or written. On ties @a's element goes first. Neither run is empty.
 */
QV_DETAIL_INLINE QV_operand *QV_detail_merge_runs(QV_operand *a, QV_operand *b,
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
 * element it places. When one run runs out, the other is linked on behind
 * as it is: only its first element's QV_prev is written, and that element
 * is stored in @rest_out when it is not NULL. On ties @a's element goes
 * first.
 */
QV_DETAIL_INLINE QV_operand *QV_detail_merge_list(QV_operand *a, QV_operand *b,
                                                  void *user_pointer,
                                                  QV_compare_function compare,
                                                  QV_operand **rest_out) {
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
  if (rest_out != NULL) {
    *rest_out = rest;
  }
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

/* ---- The checks of a QV_CHECKED build ---- */

/*
 * Inline code cannot know which build of the library the program loads,
 * so the program asks for these checks itself: defined before this header
 * is included (-DQV_CHECKED), QV_CHECKED makes every function and loop
 * here check what its contract requires before it writes, and stop at the
 * first broken rule as the checked build of the library does, with one
 * line on standard error ("libqv: QV_splice(...): ...") and abort().
 * The checks are in QV_checked.h; docs/CHECKED.md says what each checks,
 * and at what cost. Without the macro that file is not read, each hook
 * expands to nothing, and the object code is that of a header without the
 * hooks (tests/checked/inline_unchanged.sh compares the two).
 */
#if defined(QV_CHECKED)
#include "QV_checked.h"
#else
#define QV_DETAIL_CHECKED(call)
#define QV_DETAIL_LOOP(name, variables, handle, forward)
#define QV_DETAIL_START(end, handle) QV_detail_##end(handle)
#define QV_DETAIL_STEP(element, link) QV_detail_link(element)->link
#define QV_DETAIL_AHEAD(element, link) QV_detail_link(element)->link
#define QV_DETAIL_ON(element) (element)
#endif

/* ---- Loops ---- */

/* The tail of a handle's list: where the reverse loops start. Typed as
 * QV_detail_head() is: returning void *, Clang loads each link twice on
 * the walk, which a hand-written walk does not. */
static inline QV_operand *QV_detail_last_of(const void *handle) {
  QV_operand *e = QV_detail_link(handle);
  if (e == NULL) {
    return NULL;
  }
  while (e->QV_next != NULL) {
    e = (QV_operand *)e->QV_next;
  }
  return e;
}

/* Stores a link in the caller's element variable, of any element type: C
 * converts from void * by itself, C++ through a function template below. */
#ifdef __cplusplus
#define QV_DETAIL_SET(variable, value) QV_detail_set((variable), (value))
#else
#define QV_DETAIL_SET(variable, value) ((variable) = (void *)(value))
#endif

/**
 * QV_FOREACH() - a loop over a list, head to tail.
 * @element: the loop variable, a pointer to the caller's element type,
 *   declared by the caller; NULL once the loop has run to its end.
 * @handle: any element of the list, or NULL for the empty list; evaluated
 *   once, before the first element.
 *
 * Links: none are written. @element's QV_next is read after the body, so
 *   the body must not drop or erase @element (the _SAFE forms below may);
 *   an element it links in directly after @element is visited next.
 * NULL: a NULL @handle runs the body no time.
 * Cost: one step per element from @handle back to the head, then
 *   for (e = head; e != NULL; e = e->QV_next). Without QV_CHECKED, this
 *   loop and the three below compile to the instructions of that walk and
 *   loop written by hand from the same handle (the walk over QV_operand),
 *   at -O2 and -O3 with GCC and, where installed, Clang, for a body that
 *   calls a function and one that adds to a volatile sum; only padding,
 *   addresses and symbol names may differ (tests/c/loops_hand_code.sh).
 *   bench/instruction_gate.sh holds their instructions per element, and
 *   the benchmark's loop rows their time.
 *
 * Example:
 *	struct task *t;
 *	struct task *next;
 *	int sum = 0;
 *	a->priority = 1;
 *	b->priority = -1;
 *	c->priority = 3;
 *	QV_FOREACH_SAFE(t, next, c) {	// a, b, c  ->  a, c
 *		if (t->priority < 0) {
 *			QV_erase(t);
 *		}
 *	}
 *	QV_FOREACH(t, c) {
 *		sum += t->priority;
 *	}
 *	assert(sum == 4 && t == NULL);
 */
#define QV_FOREACH(element, handle)                           \
  QV_DETAIL_LOOP("QV_FOREACH", #element, handle, 1)           \
  for (QV_DETAIL_SET(element, QV_DETAIL_START(head, handle)); \
       (element) != NULL;                                     \
       QV_DETAIL_SET(element, QV_DETAIL_STEP(element, QV_next)))

/**
 * QV_FOREACH_REVERSE() - as QV_FOREACH(), tail to head.
 * @element: the loop variable; NULL once the loop has run to its end.
 * @handle: any element of the list, or NULL; evaluated once.
 *
 * Links: as QV_FOREACH(), over QV_prev: an element the body links in
 *   directly before @element is visited next.
 * Cost: one step per element from @handle on to the tail, then the loop
 *   over QV_prev.
 */
#define QV_FOREACH_REVERSE(element, handle)                      \
  QV_DETAIL_LOOP("QV_FOREACH_REVERSE", #element, handle, 0)      \
  for (QV_DETAIL_SET(element, QV_DETAIL_START(last_of, handle)); \
       (element) != NULL;                                        \
       QV_DETAIL_SET(element, QV_DETAIL_STEP(element, QV_prev)))

/**
 * QV_FOREACH_SAFE() - as QV_FOREACH(), reading the next element before
 *   the body, so that the body may take out the element it is at.
 * @element: the loop variable; NULL once the loop has run to its end.
 * @next: a second variable of @element's type: @element's QV_next, read
 *   before the body runs.
 * @handle: any element of the list, or NULL; evaluated once.
 *
 * Links: the body may drop, erase or move @element, and link elements in
 *   anywhere but between @element and @next, where they are not visited;
 *   it must not take out @next (or must set @next to go on from).
 * Cost: as QV_FOREACH(): the loop is
 *   for (e = head, next = NULL; e != NULL && (next = e->QV_next, 1);
 *        e = next), so @next too is NULL once it has run to its end.
 */
#define QV_FOREACH_SAFE(element, next, handle)                      \
  QV_DETAIL_LOOP("QV_FOREACH_SAFE", #element ", " #next, handle, 1) \
  for (QV_DETAIL_SET(element, QV_DETAIL_START(head, handle)),       \
       QV_DETAIL_SET(next, NULL);                                   \
       (element) != NULL &&                                         \
       (QV_DETAIL_SET(next, QV_DETAIL_AHEAD(element, QV_next)), 1); \
       QV_DETAIL_SET(element, QV_DETAIL_ON(next)))

/**
 * QV_FOREACH_REVERSE_SAFE() - as QV_FOREACH_SAFE(), tail to head.
 * @element: the loop variable; NULL once the loop has run to its end.
 * @previous: a second variable of @element's type: @element's QV_prev,
 *   read before the body runs; the body must not take it out.
 * @handle: any element of the list, or NULL; evaluated once.
 */
#define QV_FOREACH_REVERSE_SAFE(element, previous, handle)                   \
  QV_DETAIL_LOOP("QV_FOREACH_REVERSE_SAFE", #element ", " #previous, handle, \
                 0)                                                          \
  for (QV_DETAIL_SET(element, QV_DETAIL_START(last_of, handle)),             \
       QV_DETAIL_SET(previous, NULL);                                        \
       (element) != NULL &&                                                  \
       (QV_DETAIL_SET(previous, QV_DETAIL_AHEAD(element, QV_prev)), 1);      \
       QV_DETAIL_SET(element, QV_DETAIL_ON(previous)))

/* ---- Reading a list ---- */

/**
 * QV_length() - the number of elements in a list; the readers QV_contains()
 *   and QV_check() below follow its contract but where they say otherwise.
 * @operand: any element of the list, or NULL for the empty list.
 *
 * Links: none are written.
 * NULL: a NULL @operand is the empty list: 0.
 * Requires: the list is sound (QV_check() says whether it is).
 * Cost: one step per element, both ways from @operand. Never allocates.
 * Return: the number of elements, @operand among them.
 *
 * Example:
 *	assert(QV_length(b) == 3 && QV_check(b) == 0);	// a, b, c
 *	assert(QV_length(NULL) == 0 && QV_check(NULL) == 0);
 *	QV_drop(b);	// a, b, c  ->  a, c
 *	assert(QV_contains(a, c) && !QV_contains(a, b));
 *	free(b);
 *	c->link.QV_next = a;	// a cycle
 *	assert(QV_check(c) == -1);
 *	c->link.QV_next = NULL;
 */
static inline size_t QV_length(const void *operand) {
  QV_DETAIL_CHECKED(length(operand));
  const QV_operand *start = (const QV_operand *)operand;
  const QV_operand *e;
  size_t n = 0;
  if (start == NULL) {
    return 0;
  }
  for (e = start; e != NULL; e = (const QV_operand *)e->QV_prev) {
    ++n;
  }
  for (e = (const QV_operand *)start->QV_next; e != NULL;
       e = (const QV_operand *)e->QV_next) {
    ++n;
  }
  return n;
}

/**
 * QV_contains() - as QV_length(), whether an element is on a list.
 * @operand: any element of the list, or NULL for the empty list.
 * @element: the element to look for, or NULL.
 *
 * Links: an element dropped from the list is not on it, though its own
 *   links still name elements that are.
 * NULL: NULL is on no list, and the empty list holds nothing: 0.
 * Cost: at most one step per element, both ways from @operand.
 * Return: non-zero when @element is on the list of @operand, 0 otherwise.
 */
static inline int32_t QV_contains(const void *operand, const void *element) {
  QV_DETAIL_CHECKED(contains(operand, element));
  const QV_operand *e;
  if (operand == NULL || element == NULL) {
    return 0;
  }
  for (e = (const QV_operand *)operand; e != NULL;
       e = (const QV_operand *)e->QV_prev) {
    if (e == element) {
      return 1;
    }
  }
  for (e = (const QV_operand *)((const QV_operand *)operand)->QV_next;
       e != NULL; e = (const QV_operand *)e->QV_next) {
    if (e == element) {
      return 1;
    }
  }
  return 0;
}

/* Whether following one kind of link from @start comes back to an element
 * it passed: at most about three steps per element passed, whatever the
 * shape. */
static inline int QV_detail_loops(const QV_operand *start, int forward) {
  QV_detail_brent b = QV_detail_brent_from(start);
  const QV_operand *e = start;
  while ((e = QV_detail_along(e, forward)) != NULL) {
    if (QV_detail_brent_meets(&b, e)) {
      return 1;
    }
  }
  return 0;
}

/* What QV_check() and qv::check() find, in the order of qv::defect: 0 for
 * a sound list, 1 for a cycle along one kind of link, 2 for links that do
 * not agree (or a handle off the way from the head to the tail). */
#define QV_DETAIL_SOUND 0
#define QV_DETAIL_CYCLE 1
#define QV_DETAIL_BROKEN 2

static inline int QV_detail_check(const void *operand) {
  const QV_operand *start = (const QV_operand *)operand;
  const QV_operand *head;
  const QV_operand *e;
  int seen_start = 0;
  if (start == NULL) {
    return QV_DETAIL_SOUND;
  }
  if (QV_detail_loops(start, 0)) {
    return QV_DETAIL_CYCLE;
  }
  head = QV_detail_head(start);
  if (QV_detail_loops(head, 1)) {
    return QV_DETAIL_CYCLE;
  }
  for (e = head; e != NULL; e = (const QV_operand *)e->QV_next) {
    const QV_operand *next = (const QV_operand *)e->QV_next;
    seen_start = seen_start || e == start;
    if (next != NULL && next->QV_prev != e) {
      return QV_DETAIL_BROKEN;
    }
  }
  return seen_start ? QV_DETAIL_SOUND : QV_DETAIL_BROKEN;
}

/**
 * QV_check() - as QV_length(), whether a list is sound, for debugging.
 * @operand: any element of the list, or NULL for the empty list.
 *
 * Links: only those of the elements that links from @operand lead to are
 *   read.
 * NULL: the empty list is sound: 0.
 * Requires: every link is NULL or names an element (of any list, sound or
 *   not), and not that the list is sound: the check follows links, so a
 *   link to freed memory is read.
 * Cost: O(N): a cycle finder along QV_prev from @operand and along QV_next
 *   from the head, then one walk head to tail, so it ends on any shape, a
 *   cycle of any length in either direction included
 *   (tests/c/loops_test.c holds it to every broken shape of up to six
 *   elements, from every element). Never allocates.
 * Return: 0 when the whole list is sound: every QV_next and QV_prev pair
 *   agrees, both ends are NULL, no cycle either way, and @operand is on
 *   the way from the head to the tail; -1 otherwise.
 */
static inline int32_t QV_check(const void *operand) {
  return QV_detail_check(operand) == QV_DETAIL_SOUND ? 0 : -1;
}

/* ---- Sorting and merging ---- */

/*
 * How QV_sort() sorts.
 *
 * A first walk compares each element with the next for as long as they
 * keep the order of the first two: a list in order costs N - 1
 * comparisons and no write, and a strictly descending one is turned round
 * (stable, as no two of its elements compare equal). Any other list is
 * sorted by a bottom-up merge sort in one more walk and a final merge, and
 * the first walk's first comparison is its first step: it has sorted the
 * first pair.
 *
 * What merges when. The walk cuts the list into pairs, sorts each with one
 * comparison and pushes it, as a sorted run, onto a stack of pending runs.
 * Before it pushes a pair, with p pairs pushed so far, let k be the number
 * of one bits at the bottom of p: if p has a bit set above them, the two
 * runs just below the k newest are merged into one, and both are 2^k
 * pairs long. So two runs of 2^k pairs merge as soon as 2^k more pairs
 * have followed them, and no sooner. After the walk, an odd last element
 * is pushed as a run of its own and the runs are merged newest first,
 * each into the one below it; the last merge links the whole list both
 * ways, the only walk that writes the back links of short runs.
 *
 * Why it is balanced. A run of 2^j pairs has at least 2^(j-1) pairs
 * above it from the moment it is made (the 2^(j-1) that were waited for),
 * and fewer than 2^(j+1): above it are at most two runs of each shorter
 * length. So no merge, in the walk or after it, joins runs more than 2:1
 * apart in length, which keeps the comparisons within a few thousandths
 * of a top-down merge sort's on average (tests/sort_counts_test.cpp holds
 * the bounds QV_sort() states). The walk merges the newest runs, still in
 * the caches while 3 * 2^k pairs fit there.
 *
 * Invariants. Every pending run is sorted and ends in NULL; from the bottom
 * of the stack up the runs hold the elements taken so far, in the order
 * of the list; only runs next to each other on the stack are merged, the
 * older first, and a merge takes the first run's element on ties: so the
 * sort is stable. There are at most two runs of each length on the stack,
 * so QV_DETAIL_SORT_PENDING runs cover any size_t. A run shorter than
 * QV_DETAIL_SORT_BOTH_WAYS is linked by QV_next alone; a longer one is
 * linked both ways and knows its tail, and two such runs merge from both
 * ends at once (QV_detail_merge_ends()).
 */

#define QV_DETAIL_SORT_PENDING 128

/* Runs this long and longer are linked both ways, and two of them merge
 * from both ends at once: once the runs are out of the first caches each
 * step of a merge waits for memory, and two ends keep two loads in flight
 * where one end waits for one. */
#define QV_DETAIL_SORT_BOTH_WAYS 4096

/* A sorted run of the sort: @tail is NULL while it is linked by QV_next
 * alone. */
typedef struct {
  QV_operand *head;
  QV_operand *tail;
  size_t count;
} QV_detail_sort_run;

/* Joins @a and @b, long runs linked both ways, when they do not overlap,
 * for one or two comparisons; returns whether it did. */
QV_DETAIL_INLINE int QV_detail_sort_join(QV_detail_sort_run a,
                                         QV_detail_sort_run b,
                                         QV_detail_sort_run *m,
                                         void *user_pointer,
                                         QV_compare_function compare) {
  QV_detail_sort_run first;
  QV_detail_sort_run second;
  if (compare(a.tail, b.head, user_pointer) <= 0) {
    first = a;
    second = b;
  } else if (compare(a.head, b.tail, user_pointer) > 0) {
    first = b;
    second = a;
  } else {
    return 0;
  }
  first.tail->QV_next = second.head;
  second.head->QV_prev = first.tail;
  m->head = first.head;
  m->tail = second.tail;
  return 1;
}

/* The front's step: takes the first of what is left of the runs at @a and
 * @b (on ties @a's; a run is spent when its pointer is NULL) and links it
 * on after @*front, the last it placed, or stores it in @head. */
QV_DETAIL_INLINE void QV_detail_place_first(QV_operand **a, QV_operand **b,
                                            QV_operand **front,
                                            QV_operand **head,
                                            void *user_pointer,
                                            QV_compare_function compare) {
  QV_operand *taken;
  /* Branches, not a pointer to the run, keep the runs in registers. */
  if (*b == NULL || (*a != NULL && compare(*a, *b, user_pointer) <= 0)) {
    taken = *a;
    /* Not NULL: the quotas of the two ends never spend both runs. */
    /* Read here, not through QV_detail_next(), so that the analyzer's
     * report lands on the line that answers it. */
    /* NOLINTNEXTLINE(clang-analyzer-core.NullDereference) */
    *a = (QV_operand *)taken->QV_next;
  } else {
    taken = *b;
    *b = QV_detail_next(taken);
  }
  if (*front == NULL) {
    *head = taken;
  } else {
    (*front)->QV_next = taken;
  }
  taken->QV_prev = *front;
  *front = taken;
}

/* The back's step: takes the last of what is left of the runs that end at
 * @a_tail and @b_tail (on ties @b's), by QV_prev, and links it in before
 * @*back, the first it placed, or stores it in @tail. Returns whether it
 * was @a's. */
QV_DETAIL_INLINE int QV_detail_place_last(QV_operand **a_tail,
                                          QV_operand **b_tail,
                                          QV_operand **back, QV_operand **tail,
                                          void *user_pointer,
                                          QV_compare_function compare) {
  QV_operand *taken;
  const int from_a =
      *b_tail == NULL ||
      (*a_tail != NULL && compare(*a_tail, *b_tail, user_pointer) > 0);
  if (from_a) {
    taken = *a_tail;
    /* Not NULL: the back places half, so one run has an element left. */
    /* NOLINTNEXTLINE(clang-analyzer-core.NullDereference) */
    *a_tail = (QV_operand *)taken->QV_prev;
  } else {
    taken = *b_tail;
    *b_tail = (QV_operand *)taken->QV_prev;
  }
  taken->QV_next = *back;
  if (*back == NULL) {
    *tail = taken;
  } else {
    (*back)->QV_prev = taken;
  }
  *back = taken;
  return from_a;
}

/* Ends a two-ended merge whose back stopped: merges what is left of the
 * runs, from a.head to a.tail and from b.head to b.tail, one way after
 * @front. Neither is spent at either end, as each run holds a third of the
 * elements or more. Returns the last element placed. */
QV_DETAIL_INLINE QV_operand *QV_detail_merge_rest(QV_detail_sort_run a,
                                                  QV_detail_sort_run b,
                                                  QV_operand *front,
                                                  void *user_pointer,
                                                  QV_compare_function compare) {
  QV_operand *rest;
  a.tail->QV_next = NULL;
  b.tail->QV_next = NULL;
  rest = QV_detail_merge_list(a.head, b.head, user_pointer, compare, NULL);
  front->QV_next = rest;
  rest->QV_prev = front;
  return a.tail->QV_next == NULL ? a.tail : b.tail;
}

/*
 * Merges @a and @b, each QV_DETAIL_SORT_BOTH_WAYS long or more and linked
 * both ways, from both ends at once: the front places the first n - n / 2
 * elements of the merged order, the back the last n / 2, a step of each in
 * turn, so they never take the same element and each writes the links of
 * what it places only. Runs that do not overlap are joined for one or two
 * comparisons.
 *
 * A one-way merge links the last stretch of one run on without comparing,
 * once the other run is spent; the back meets that stretch first and
 * compares each of its elements. So when the back's first elements all
 * come from one run, as many as a twelfth of that run, it stops there and
 * the front merges the rest one way: with 16 distinct keys or more the
 * back goes on (its last stretch is a sixteenth of a run), with fewer it
 * stops. Merging runs of one length, it makes at most n / 24 + 2
 * comparisons more than a one-way merge of the same runs, as
 * tests/algorithms_test.cpp holds.
 */
QV_DETAIL_INLINE QV_detail_sort_run
QV_detail_merge_ends(QV_detail_sort_run a, QV_detail_sort_run b,
                     void *user_pointer, QV_compare_function compare) {
  QV_detail_sort_run m;
  QV_operand *front = NULL;
  QV_operand *back = NULL;
  size_t front_left;
  size_t back_left;
  int one_run = -1; /* 1 or 0 while all the back took is @a's or @b's */
  m.count = a.count + b.count;
  m.head = NULL;
  m.tail = NULL;
  if (QV_detail_sort_join(a, b, &m, user_pointer, compare)) {
    return m;
  }
  front_left = m.count - m.count / 2;
  back_left = m.count / 2;
  /* a.head and b.head are the front's pointers into the runs, a.tail and
   * b.tail the back's. */
  for (; front_left > 0; --front_left) {
    QV_detail_place_first(&a.head, &b.head, &front, &m.head, user_pointer,
                          compare);
    if (back_left > 0) {
      const int from_a = QV_detail_place_last(&a.tail, &b.tail, &back, &m.tail,
                                              user_pointer, compare);
      --back_left;
      one_run = back_left + 1 == m.count / 2 || one_run == from_a ? from_a : -1;
      if (one_run >= 0 &&
          m.count / 2 - back_left == (one_run ? a.count : b.count) / 12) {
        front = QV_detail_merge_rest(a, b, front, user_pointer, compare);
        break;
      }
    }
  }
  /* Neither NULL: both ends placed at least one of the n >= 8192. */
  /* NOLINTNEXTLINE(clang-analyzer-core.NullDereference) */
  front->QV_next = back;
  /* NOLINTNEXTLINE(clang-analyzer-core.NullDereference) */
  back->QV_prev = front;
  return m;
}

/* Links QV_prev along a run from @e on, whose QV_prev is right; returns
 * the run's tail. */
QV_DETAIL_INLINE QV_operand *QV_detail_link_back(QV_operand *e) {
  for (; e->QV_next != NULL; e = QV_detail_next(e)) {
    QV_detail_next(e)->QV_prev = e;
  }
  return e;
}

/*
 * Merges two runs of the sort, @a the older: from both ends when both are
 * long, one way otherwise, linking the result both ways when it is long
 * or @whole (the last merge). A long run that is left over when the other
 * is spent keeps its back links, so only a short one is walked to link it.
 */
QV_DETAIL_INLINE QV_detail_sort_run
QV_detail_sort_merge(QV_detail_sort_run a, QV_detail_sort_run b, int whole,
                     void *user_pointer, QV_compare_function compare) {
  QV_detail_sort_run m;
  QV_operand *rest;
  if (a.count >= QV_DETAIL_SORT_BOTH_WAYS &&
      b.count >= QV_DETAIL_SORT_BOTH_WAYS) {
    return QV_detail_merge_ends(a, b, user_pointer, compare);
  }
  m.count = a.count + b.count;
  m.tail = NULL;
  if (!whole && m.count < QV_DETAIL_SORT_BOTH_WAYS) {
    m.head = QV_detail_merge_runs(a.head, b.head, user_pointer, compare);
    return m;
  }
  m.head = QV_detail_merge_list(a.head, b.head, user_pointer, compare, &rest);
  if (a.tail != NULL && a.tail->QV_next == NULL) {
    m.tail = a.tail;
  } else if (b.tail != NULL && b.tail->QV_next == NULL) {
    m.tail = b.tail;
  } else {
    m.tail = QV_detail_link_back(rest);
  }
  return m;
}

/* The pair at @first as a run, in order: compared, unless @known, when
 * @descending says which way it goes. */
QV_DETAIL_INLINE QV_detail_sort_run
QV_detail_sort_pair(QV_operand *first, int known, int descending,
                    void *user_pointer, QV_compare_function compare) {
  QV_detail_sort_run run;
  QV_operand *second = QV_detail_next(first);
  if (known ? descending : compare(first, second, user_pointer) > 0) {
    run.head = second;
    second->QV_next = first;
    first->QV_next = NULL;
  } else {
    run.head = first;
    second->QV_next = NULL;
  }
  run.tail = NULL;
  run.count = 2;
  return run;
}

/* Pushes @run, the pair after @pairs others, onto the @top runs of
 * @pending, first merging the two runs below the newest k when @pairs has
 * k one bits at its bottom and a bit set above them. Returns the new top. */
QV_DETAIL_INLINE size_t QV_detail_sort_push(QV_detail_sort_run *pending,
                                            size_t top, size_t pairs,
                                            QV_detail_sort_run run,
                                            void *user_pointer,
                                            QV_compare_function compare) {
  size_t i = top - 1;
  for (; (pairs & 1) != 0; pairs >>= 1) {
    --i;
  }
  if (pairs != 0) {
    /* i + 1 and i - 1 exist: two runs of this length are below the rest. */
    pending[i - 1] = QV_detail_sort_merge(pending[i - 1], pending[i], 0,
                                          user_pointer, compare);
    for (; i + 1 < top; ++i) {
      pending[i] = pending[i + 1];
    }
    --top;
  }
  pending[top] = run;
  return top + 1;
}

/**
 * QV_sort() - sort a whole list, stably.
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of @compare; may be NULL.
 * @compare: the order; see QV_compare_function.
 *
 * The contract of the sorted family: QV_merge() and QV_insert_sorted()
 * say only where they differ from it.
 *
 * Links: both links of every element, unless the list is already in order
 *   (nothing is written) or in strictly descending order (it is reversed,
 *   as by QV_reverse()). The elements stay where they are in memory; only
 *   their order changes. Elements that compare equal keep their order.
 * NULL: a NULL @operand sorts nothing and returns NULL.
 * Requires: @compare is a valid function and its order is consistent for
 *   the length of the call; it must not change any list. It is called
 *   without a check whenever the list has two elements or more, its first
 *   argument always an element that was before its second in the list.
 * Ownership: every element stays the caller's, still on the one list.
 * Cost: N - 1 comparisons when the list is in order or strictly
 *   descending. Otherwise those of a bottom-up merge sort whose merges
 *   are never more than 2:1 apart: averaged over shuffled keys, at most
 *   1.01 times those of a top-down merge sort (which halves the list at
 *   every level), plus 2, from 16 elements on. Per input, against a
 *   top-down sort's count on the same keys plus the comparisons of the
 *   first walk, on the shapes tests/sort_counts_test.cpp draws at every
 *   length from 2 to 300 and at lengths up to 2^20 + 1: at most 1.15 times
 *   below 300 elements and 1.05 times from 300 on with keys drawn at
 *   random (shuffled, 16 or 2 distinct values, runs of 8 equal keys in
 *   shuffled order); at most 1.25 and 1.20 times on keys laid out in an
 *   order (runs of 8 or 16 equal keys descending, a sawtooth, an organ
 *   pipe), where the two sorts cut runs of equal keys in different places.
 *   Never allocates, and never recurses: the extra memory is a stack
 *   array of 128 runs (3 KiB).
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
QV_DETAIL_INLINE void *QV_sort(void *operand, void *user_pointer,
                               QV_compare_function compare) {
  QV_DETAIL_CHECKED(sort(operand, user_pointer, compare));
  QV_detail_sort_run pending[QV_DETAIL_SORT_PENDING];
  QV_operand *head = QV_detail_head(operand);
  QV_operand *e;
  size_t top = 0;
  size_t pairs = 0;
  int descending;
  if (head == NULL || head->QV_next == NULL) {
    return head;
  }
  e = QV_detail_next(head);
  descending = compare(head, e, user_pointer) > 0;
  while (e->QV_next != NULL &&
         (compare(e, e->QV_next, user_pointer) > 0) == descending) {
    e = QV_detail_next(e);
  }
  if (e->QV_next == NULL) {
    return descending ? QV_detail_turn(head) : head;
  }
  for (e = head; e != NULL && e->QV_next != NULL; ++pairs) {
    QV_operand *const first = e;
    e = QV_detail_next(QV_detail_next(first));
    /* The first pair is sorted already: the first walk compared it. */
    top = QV_detail_sort_push(pending, top, pairs,
                              QV_detail_sort_pair(first, pairs == 0, descending,
                                                  user_pointer, compare),
                              user_pointer, compare);
  }
  if (e != NULL) {
    pending[top].head = e;
    pending[top].tail = NULL;
    pending[top].count = 1;
    ++top;
  }
  while (--top > 0) {
    pending[top - 1] = QV_detail_sort_merge(pending[top - 1], pending[top],
                                            top == 1, user_pointer, compare);
  }
  return pending[0].head;
}

/**
 * QV_merge() - merge two sorted lists into one, stably.
 * @first_list: any element of the first list, or NULL for the empty list.
 * @second_list: any element of the second list, or NULL.
 * @user_pointer: handed unchanged to every call of @compare; may be NULL.
 * @compare: the order both lists are sorted in; see QV_compare_function.
 *
 * As QV_sort(), for two lists already sorted:
 *
 * Links: both links of each element placed by a comparison, and the QV_prev
 *   of the first element of whichever list is left over when the other
 *   runs out; the rest of that list is linked on as it is. On ties the
 *   first list's elements come first.
 * NULL: with one list NULL, the other is the result and nothing is
 *   written; both NULL give NULL.
 * Requires: the two lists are distinct and each is sorted by @compare,
 *   which is called, as for QV_sort(), whenever both are non-empty, with
 *   an element of the first list as its first argument.
 * Cost: one step per element from each handle back to its head, then at
 *   most N - 1 comparisons and one step per element placed.
 * Return: the head of the merged list; NULL when both are NULL.
 *
 * Example:
 *	a->priority = 1;	// a and c are one sorted list,
 *	c->priority = 3;
 *	b->priority = 2;	// b and d another
 *	d->priority = 4;
 *	QV_append(b, d);
 *	struct task *head = QV_merge(c, d, NULL, by_priority);
 *	assert(head == a);	// a, c  ->  a, b, c, d
 */
QV_DETAIL_INLINE void *QV_merge(void *first_list, void *second_list,
                                void *user_pointer,
                                QV_compare_function compare) {
  QV_DETAIL_CHECKED(merge(first_list, second_list, user_pointer, compare));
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

/**
 * QV_insert_sorted() - link an element into a sorted list, in order.
 * @operand: any element of the sorted list, or NULL for the empty list.
 * @insertee: the element to link in, on no list; its links are not read.
 * @user_pointer: handed unchanged to every call of @compare; may be NULL.
 * @compare: the order the list is sorted in; see QV_compare_function.
 *
 * As QV_sort(), for one element into a sorted list:
 *
 * Links: both links of @insertee, and one link of each of its new
 *   neighbours. @insertee goes after every element that compares equal to
 *   it, so that inserting one by one keeps the order of arrival, as a
 *   stable sort would.
 * NULL: onto a NULL @operand, @insertee becomes a list of its own, and no
 *   comparison is made; a NULL @insertee links nothing in and returns the
 *   head.
 * Requires: the list is sorted by @compare, which is called with an
 *   element of the list first and @insertee second; @insertee is on no
 *   list (an element still linked leaves its old neighbours naming it).
 * Cost: one step per element from @operand back to the head, then one
 *   comparison per element that goes before @insertee, and one more unless
 *   it goes last: at most N comparisons.
 * Return: the head of the list, which is @insertee when it goes first.
 *
 * Example:
 *	a->priority = 1;
 *	c->priority = 3;
 *	b->priority = 2;
 *	struct task *head = QV_insert_sorted(c, b, NULL, by_priority);
 *	assert(head == a);	// a, c  ->  a, b, c
 */
QV_DETAIL_INLINE void *QV_insert_sorted(void *operand, void *insertee,
                                        void *user_pointer,
                                        QV_compare_function compare) {
  QV_DETAIL_CHECKED(insert_sorted(operand, insertee, user_pointer, compare));
  QV_operand *x = QV_detail_link(insertee);
  QV_operand *head = QV_detail_head(operand);
  QV_operand *before = NULL;
  QV_operand *e = head;
  if (x == NULL) {
    return head;
  }
  while (e != NULL && compare(e, x, user_pointer) <= 0) {
    before = e;
    e = QV_detail_next(e);
  }
  x->QV_prev = before;
  x->QV_next = e;
  if (e != NULL) {
    e->QV_prev = x;
  }
  if (before == NULL) {
    return x;
  }
  before->QV_next = x;
  return head;
}

/* ---- Moving elements ---- */

/* Joins the elements on either side of the run @f..@l to each other; the
 * run's own outer links are left for the caller. */
static inline void QV_detail_cut(QV_operand *f, QV_operand *l) {
  QV_operand *before = (QV_operand *)f->QV_prev;
  QV_operand *after = QV_detail_next(l);
  if (before != NULL) {
    before->QV_next = after;
  }
  if (after != NULL) {
    after->QV_prev = before;
  }
}

/**
 * QV_splice() - move a run of elements to directly after another element;
 *   QV_detach() and QV_reverse() below are the other moves, with the same
 *   contract but where they say otherwise.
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
 * Requires: the lists are sound; @first and @last are on one list, @first
 *   not after @last; @operand is not on the run (it may be the element
 *   just before or just after it, which leaves the list as it was).
 * Ownership: every element stays the caller's; nothing is released. A
 *   handle to the old list that was on the run now names the run's new
 *   list.
 * Cost: O(1), whatever the length of the run; touches at most six
 *   elements. Never allocates.
 *
 * Example:
 *	QV_splice(d, b, c);	// a, b, c, d  ->  a, d, b, c
 *	QV_prepend(QV_detach(c), c);	// a, d, b, c  ->  c, a, d, b
 *	assert(QV_reverse(d) == b);	// c, a, d, b  ->  b, d, a, c
 */
static inline void QV_splice(void *operand, void *first, void *last) {
  QV_DETAIL_CHECKED(splice(operand, first, last));
  QV_operand *at = QV_detail_link(operand);
  QV_operand *f = QV_detail_link(first);
  QV_operand *l = QV_detail_link(last);
  QV_operand *after;
  if (f == NULL || l == NULL) {
    return;
  }

  QV_detail_cut(f, l);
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

/**
 * QV_detach() - as QV_splice(NULL, @operand, @operand): take an element
 *   out of its list and leave it alone, ready to be linked anywhere.
 * @operand: the element to take out; NULL takes nothing out.
 *
 * Links: joins the element's neighbours to each other, as QV_drop() does,
 *   then sets both of its own links to NULL: it is a list of one.
 * NULL: a NULL @operand writes nothing and returns NULL.
 * Cost: O(1); touches at most three elements.
 * Return: the old successor, else the old predecessor, else NULL: what
 *   remains, so QV_prepend(QV_detach(e), e) moves e to the front.
 */
static inline void *QV_detach(void *operand) {
  QV_DETAIL_CHECKED(detach(operand));
  QV_operand *e = QV_detail_link(operand);
  void *rest;
  if (e == NULL) {
    return NULL;
  }
  rest = e->QV_next != NULL ? e->QV_next : e->QV_prev;
  QV_detail_cut(e, e);
  e->QV_prev = NULL;
  e->QV_next = NULL;
  return rest;
}

/**
 * QV_reverse() - as QV_splice(), reversing the order of a whole list.
 * @operand: any element of the list, or NULL for the empty list.
 *
 * Links: swaps the two links of every element of the list, so the tail
 *   becomes the head.
 * NULL: a NULL @operand reverses nothing and returns NULL.
 * Cost: one step per element from @operand back to the head, then one
 *   step and two writes per element.
 * Return: the new head (the old tail); NULL when @operand is NULL.
 */
static inline void *QV_reverse(void *operand) {
  QV_DETAIL_CHECKED(reverse(operand));
  QV_operand *head = QV_detail_head(operand);
  return head == NULL ? NULL : QV_detail_turn(head);
}

static inline void *QV_detail_element_of(const void *link, size_t offset) {
  return link == NULL ? NULL : (char *)QV_detail_link(link) - offset;
}

/**
 * QV_ELEMENT_OF() - the record that holds a link: for a record on several
 *   lists, each linked through a QV_operand member of its own.
 * @link: a pointer to the @member of a @type record, or NULL; read once.
 * @type: the record's type.
 * @member: the QV_operand member of @type that @link points to.
 *
 * NULL: a NULL @link gives NULL, so that the end of a list stays NULL.
 * Requires: each list links its own member, so every handle, result and
 *   callback argument is a link. QV_erase(), QV_free(), QV_erase_if() and
 *   QV_unique() free() the link they are given, so they need it at the
 *   block's start; release through any other with the _full forms, whose
 *   @dispose frees the QV_ELEMENT_OF() of what it gets.
 * Cost: a subtraction.
 * Return: the record, as a @type pointer: name @type const for a const
 *   record.
 *
 * Example:
 *	struct job {
 *		QV_operand by_arrival;	// first: free() takes the job
 *		QV_operand by_priority;	// the job on a second list
 *	};
 *	struct job j;
 *	assert(QV_ELEMENT_OF(&j.by_priority, struct job, by_priority) == &j);
 *	assert(QV_ELEMENT_OF(NULL, struct job, by_priority) == NULL);
 */
#define QV_ELEMENT_OF(link, type, member) \
  ((type *)QV_detail_element_of((link), offsetof(type, member)))

/* ---- Release ---- */

/**
 * QV_erase_if_full() - take out every element that a predicate picks and
 *   hand each to the caller's function, which ends its life. The _full
 *   forms below (QV_unique_full(), QV_free_full()) and the forms that
 *   release with free() say only how they differ from it; the example
 *   shows the three _full forms.
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of both functions.
 * @predicate: says, for each element, whether to take it out.
 * @dispose: called once for each element picked, once it is out.
 *
 * Links: finds the head, then asks @predicate about each element once,
 *   head to tail, reading its successor first; each element picked is
 *   taken out, its neighbours joined, and handed to @dispose before the
 *   next is asked about, so the list is sound at every call of either
 *   function. The element's own links still name its old neighbours.
 * NULL: a NULL @operand calls nothing and returns NULL.
 * Requires: both functions are valid whenever the list is not empty;
 *   neither changes the list, and @dispose touches no element on it.
 * Ownership: each element picked passes to @dispose, and every handle that
 *   named it is dead. The elements kept stay the caller's.
 * Cost: one step per element back to the head, then one step and one call
 *   of @predicate per element, and one of @dispose per element picked.
 * Return: the head of what remains; NULL when nothing does.
 * Threads: both functions run on the calling thread.
 *
 * Example:
 *	static int32_t is_done(const void *element, void *user_pointer)
 *	{
 *		(void)user_pointer;
 *		return ((const struct task *)element)->priority < 0;
 *	}
 *
 *	static void release(void *element, void *user_pointer)
 *	{
 *		++*(int *)user_pointer;	// a pool would take it back here
 *		free(element);
 *	}
 *
 *	int released = 0;
 *	b->priority = -1;
 *	struct task *head = QV_erase_if_full(c, &released, is_done, release);
 *	assert(head == a && released == 1);	// a, b, c  ->  a, c
 *	a->priority = 2;	// by_priority is QV_sort()'s
 *	c->priority = 2;	// the tail, a duplicate, goes
 *	QV_unique_full(c, &released, by_priority, release);
 *	assert(released == 2);	// a, c  ->  a
 *	QV_free_full(a, &released, release);	// a  ->  nothing
 *	assert(released == 3);
 */
QV_DETAIL_INLINE void *QV_erase_if_full(void *operand, void *user_pointer,
                                        QV_predicate_function predicate,
                                        QV_dispose_function dispose) {
  QV_DETAIL_CHECKED(erase_if_full(operand, user_pointer, predicate, dispose));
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
      dispose(e, user_pointer);
    }
    e = next;
  }
  /* The analyzer lets the list lead back round to its head, so that the
   * head it returns was released; a sound list, which the contract asks
   * for, never does. */
  /* NOLINTNEXTLINE(clang-analyzer-unix.Malloc) */
  return head;
}

/* free() as a QV_dispose_function: what QV_erase_if() and QV_unique() hand
 * to their full forms, inlined into them like every callback here. */
static inline void QV_detail_free(void *element, void *user_pointer) {
  (void)user_pointer;
  free(element);
}

/**
 * QV_erase_if() - QV_erase_if_full(), releasing each element picked with
 *   free().
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of @predicate.
 * @predicate: says, for each element, whether to release it.
 *
 * Requires: the elements picked are blocks that free() takes, each with
 *   its link at the block's start (see QV_ELEMENT_OF()).
 */
QV_DETAIL_INLINE void *QV_erase_if(void *operand, void *user_pointer,
                                   QV_predicate_function predicate) {
  QV_DETAIL_CHECKED(erase_if(operand, user_pointer, predicate));
  return QV_erase_if_full(operand, user_pointer, predicate, QV_detail_free);
}

/**
 * QV_unique_full() - as QV_erase_if_full(), taking out every element equal
 *   to the one kept before it.
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of both functions.
 * @compare: called as @compare(kept, element), kept being the element kept
 *   last before @element; 0 means equal.
 * @dispose: called once for each element taken out, once it is out.
 *
 * Links: the first of each run of equal neighbours stays, the head always.
 * Requires: both functions are valid whenever the list has two elements
 *   or more.
 * Ownership: @operand too is dead when it was taken out (as the tail of a
 *   list built by appending often is).
 * Cost: one step per element back to the head, then N - 1 comparisons and
 *   one call of @dispose per element taken out.
 * Return: the head, NULL for the empty list: keep it as the handle. To
 *   count what was taken out, compare QV_length() before and after.
 */
QV_DETAIL_INLINE void *QV_unique_full(void *operand, void *user_pointer,
                                      QV_compare_function compare,
                                      QV_dispose_function dispose) {
  QV_DETAIL_CHECKED(unique_full(operand, user_pointer, compare, dispose));
  QV_operand *head = QV_detail_head(operand);
  QV_operand *kept = head;
  QV_operand *e = head == NULL ? NULL : QV_detail_next(head);
  while (e != NULL) {
    QV_operand *next = QV_detail_next(e);
    if (compare(kept, e, user_pointer) == 0) {
      kept->QV_next = next;
      if (next != NULL) {
        next->QV_prev = kept;
      }
      dispose(e, user_pointer);
    } else {
      kept = e;
    }
    e = next;
  }
  return head;
}

/**
 * QV_unique() - QV_unique_full(), releasing each element taken out with
 *   free().
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of @compare.
 * @compare: as for QV_unique_full().
 *
 * Requires: the elements are blocks that free() takes, each with its link
 *   at the block's start (see QV_ELEMENT_OF()).
 */
QV_DETAIL_INLINE void *QV_unique(void *operand, void *user_pointer,
                                 QV_compare_function compare) {
  QV_DETAIL_CHECKED(unique(operand, user_pointer, compare));
  return QV_unique_full(operand, user_pointer, compare, QV_detail_free);
}

/**
 * QV_free_full() - QV_free(), handing each element to the caller's
 *   function in place of free(): for a pool's blocks, a link that is not
 *   at the block's start, or a payload that owns memory.
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call of @dispose.
 * @dispose: called once for each element, head to tail, after its
 *   successor is read.
 *
 * Requires: @dispose touches no other element of the list.
 */
QV_DETAIL_INLINE void QV_free_full(void *operand, void *user_pointer,
                                   QV_dispose_function dispose) {
  QV_DETAIL_CHECKED(free_full(operand, user_pointer, dispose));
  QV_operand *e = QV_detail_head(operand);
  while (e != NULL) {
    QV_operand *next = QV_detail_next(e);
    dispose(e, user_pointer);
    e = next;
  }
}

#ifdef __cplusplus
}

/* QV_DETAIL_SET() in C++: a link stored in a variable of any element type,
 * which C++ does not convert from void * by itself. */
template <typename T>
inline void QV_detail_set(T *&variable, const void *value) {
  variable = static_cast<T *>(const_cast<void *>(value));
}
#endif

#endif /* the language version */
#endif /* QV_ALGORITHMS_H */
