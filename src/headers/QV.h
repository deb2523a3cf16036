/* SPDX-License-Identifier: MIT */
/*
 * QV.h - intrusive doubly linked lists of caller-allocated elements.
 *
 * An element is a block of the caller's that begins with a QV_operand (see
 * QV_types.h). A list is named by a pointer to any of its elements, its
 * handle; NULL is the empty list. There is no list object and nothing to
 * set up or tear down: every function below may be called at any time.
 * An element is alone, a list of one, when both its links are NULL; a
 * block fresh from malloc() is not alone until both are set to NULL
 * (calloc() clears them).
 *
 * Ownership: the caller allocates every element and owns it while it is
 *   linked. The library never allocates and keeps no pointer once a call
 *   returns. Only QV_erase() and QV_free() release memory, with free(), so
 *   the elements given to them must be blocks that free() accepts, with the
 *   QV_operand at the block's start.
 * Validation: NULL is handled as documented for each function; nothing else
 *   is checked. The limits stated under "Requires" are the caller's to keep.
 * Threads: no state, no locks. Calls on lists that share no element may run
 *   at the same time on any threads. On one list, a call that writes links
 *   must not overlap any other call on that list. The calls that write no
 *   links may run side by side: the two walks QV_get_first() and
 *   QV_get_last(), and QV_iterate() with a visit function that writes no
 *   links (QV_iterate() itself writes nothing).
 * Cost: no list object caches the ends, so finding the head or the tail is
 *   one step per element. Keep the tail as the handle and QV_append() is
 *   O(1); appending through the head walks the whole list every time.
 */
#ifndef QV_H
#define QV_H

#include <stdint.h>

#include "QV_types.h"

#define QV_VERSION_MAJOR 1
#define QV_VERSION_MINOR 0
#define QV_VERSION_PATCH 0

/* The version as one number that grows with every release, for #if:
 * major * 10000 + minor * 100 + patch (minor and patch stay below 100).
 * QV_VERSION_AT_LEAST(1, 2, 0) is 1 when these headers are 1.2.0 or later,
 * 0 before. */
#define QV_VERSION \
  (QV_VERSION_MAJOR * 10000 + QV_VERSION_MINOR * 100 + QV_VERSION_PATCH)
#define QV_VERSION_AT_LEAST(major, minor, patch) \
  (QV_VERSION >= (major)*10000 + (minor)*100 + (patch))

#if defined(__GNUC__) || defined(__clang__)
#define QV_EXPORT __attribute__((visibility("default")))
#else
#define QV_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/**
 * QV_visit_function - what QV_iterate() calls for each element.
 * @element: the element being visited.
 * @user_pointer: the caller's context, exactly as given to QV_iterate().
 *
 * Return: QV_STOP (-1) stops the walk; QV_CONTINUE (0) lets it go on, and
 *   so does any other value, including 1 and other negative values.
 */
typedef int32_t (*QV_visit_function)(void *element, void *user_pointer);

/* What a visit function returns: QV_CONTINUE goes on to the next element,
 * QV_STOP ends the walk there. */
#define QV_CONTINUE 0
#define QV_STOP (-1)

/* ---- Navigation ---- */

/**
 * QV_get_first() - find the head of a list.
 * @operand: any element of the list, or NULL.
 *
 * Links: none written; only QV_prev links are followed.
 * NULL: a NULL @operand is the empty list, and the result is NULL.
 * Cost: one step per element from @operand back to the head.
 * Return: the element of @operand's list whose QV_prev is NULL (@operand
 *   itself when it is the head or alone).
 * Threads: may run beside the other calls that write no links on the same
 *   list: the walks, and QV_iterate() with a visit function that writes
 *   no links.
 */
QV_EXPORT void *QV_get_first(void *operand);

/**
 * QV_get_last() - find the tail of a list.
 * @operand: any element of the list, or NULL.
 *
 * Links: none written; only QV_next links are followed.
 * NULL: a NULL @operand is the empty list, and the result is NULL.
 * Cost: one step per element from @operand forward to the tail.
 * Return: the element of @operand's list whose QV_next is NULL (@operand
 *   itself when it is the tail or alone).
 * Threads: may run beside the other calls that write no links on the same
 *   list: the walks, and QV_iterate() with a visit function that writes
 *   no links.
 */
QV_EXPORT void *QV_get_last(void *operand);

/* ---- Linking ---- */

/**
 * QV_append() - link an element, or a whole list, behind the tail.
 * @operand: any element of the list, or NULL for the empty list.
 * @appendee: the element to add; NULL adds nothing.
 *
 * Links: the tail's QV_next and @appendee's QV_prev. @appendee's QV_next
 *   is never written, so when @appendee is the head of another list that
 *   whole list joins behind the tail.
 * NULL: with a NULL @operand, @appendee's QV_prev becomes NULL and its
 *   QV_next is kept, so @appendee (with anything behind it) is the list;
 *   keep it as the handle. With a NULL @appendee nothing is written.
 * Requires: @appendee is alone (both links NULL), or the head of another
 *   list; it is not a member of @operand's list. @operand is on the list:
 *   a dropped element still reaches it through its old links, but a
 *   dropped tail is its own tail, off the list.
 * Ownership: the caller still owns @appendee, now linked.
 * Cost: one step per element from @operand to the tail (O(1) when
 *   @operand is the tail), plus two writes.
 *
 * Example:
 *	QV_append(tail, x);	// a, b  ->  a, b, x
 *	tail = x;		// keep appends O(1)
 */
QV_EXPORT void QV_append(void *operand, void *appendee);

/**
 * QV_prepend() - link an element, or a whole list, in front of the head.
 * @operand: any element of the list, or NULL for the empty list.
 * @prependee: the element to add; NULL adds nothing.
 *
 * Links: the head's QV_prev and @prependee's QV_next. With a list to join,
 *   @prependee's QV_prev is not written, so when @prependee is the tail of
 *   another list that whole list joins in front of the head.
 * NULL: with a NULL @operand, both of @prependee's links become NULL and
 *   it is a list of one; keep it as the handle. With a NULL @prependee
 *   nothing is written.
 * Requires: with a NULL @operand, @prependee is alone (both links NULL):
 *   as the tail of another list it would be cut off, and its old neighbour
 *   would still point at it. Otherwise @prependee is alone, or the tail of
 *   another list, and not a member of @operand's list. @operand is on the
 *   list: a dropped head is its own head, off the list.
 * Ownership: the caller still owns @prependee, now linked.
 * Cost: one step per element from @operand to the head (O(1) when
 *   @operand is the head), plus two writes.
 */
QV_EXPORT void QV_prepend(void *operand, void *prependee);

/**
 * QV_insert_left() - link an element directly before another.
 * @operand: the element to insert before, or NULL for the empty list.
 * @insertee: the element to insert; NULL inserts nothing.
 *
 * Links: both of @insertee's links (whatever they held), @operand's
 *   QV_prev, and the QV_next of @operand's former predecessor if it had
 *   one; otherwise @insertee is the new head.
 * NULL: with a NULL @operand, both of @insertee's links become NULL and it
 *   is a list of one. With a NULL @insertee nothing is written.
 * Requires: @insertee belongs to no list (its old neighbours would still
 *   point at it); its link values do not matter. @operand is on a list or
 *   alone, not dropped: its stale links would be written through.
 * Ownership: the caller still owns @insertee, now linked.
 * Cost: O(1); touches at most three elements.
 */
QV_EXPORT void QV_insert_left(void *operand, void *insertee);

/**
 * QV_insert_right() - link an element directly after another.
 * @operand: the element to insert after, or NULL for the empty list.
 * @insertee: the element to insert; NULL inserts nothing.
 *
 * Links: both of @insertee's links (whatever they held), @operand's
 *   QV_next, and the QV_prev of @operand's former successor if it had
 *   one; otherwise @insertee is the new tail.
 * NULL: with a NULL @operand, both of @insertee's links become NULL and it
 *   is a list of one. With a NULL @insertee nothing is written.
 * Requires: @insertee belongs to no list (its old neighbours would still
 *   point at it); its link values do not matter. @operand is on a list or
 *   alone, not dropped: its stale links would be written through.
 * Ownership: the caller still owns @insertee, now linked.
 * Cost: O(1); touches at most three elements.
 *
 * Example:
 *	QV_insert_right(b, x);	// a, b, c  ->  a, b, x, c
 */
QV_EXPORT void QV_insert_right(void *operand, void *insertee);

/* ---- Unlinking and release ---- */

/**
 * QV_drop() - take an element out of its list without releasing it.
 * @operand: the element to take out; NULL takes nothing out.
 *
 * Links: joins the element's neighbours to each other (or makes one of
 *   them the new head or tail). The element's own links are not written:
 *   they still name its old neighbours, so it can serve to reach the rest
 *   of the list, and must be cleared before it is linked anywhere again.
 *   It is no longer on the list: nothing is inserted beside it, and a
 *   dropped head or tail is not a way to prepend or append.
 * NULL: a NULL @operand writes nothing and returns -1.
 * Ownership: the element is handed back to the caller, unreleased.
 * Cost: O(1); touches at most three elements.
 * Return: 0 if the element had a neighbour, -1 if it was alone or NULL.
 *   Neither value is an error.
 *
 * Example:
 *	QV_drop(b);	// a, b, c  ->  a, c
 *	free(b);	// still ours to release
 */
QV_EXPORT int32_t QV_drop(void *operand);

/**
 * QV_erase() - take an element out of its list and release it.
 * @operand: the element to take out and free(); NULL does nothing.
 *
 * Links: joins the element's neighbours to each other, as QV_drop() does.
 * NULL: a NULL @operand writes and releases nothing and returns -1.
 * Ownership: the element is released with free() and must not be used
 *   again; take a neighbour first if a handle to the rest is needed.
 * Cost: O(1) plus one free(); touches at most three elements.
 * Return: 0 if the element had a neighbour, -1 if it was alone or NULL.
 */
QV_EXPORT int32_t QV_erase(void *operand);

/**
 * QV_free() - release every element of a list.
 * @operand: any element of the list, or NULL for the empty list.
 *
 * Links: none written; finds the head, then walks to the tail, reading
 *   each successor before its element is released.
 * NULL: a NULL @operand releases nothing.
 * Ownership: every element of the list is released with free(), head to
 *   tail, the elements before @operand too; every handle to the list is
 *   dead afterwards.
 * Cost: one step per element back to the head, then one step and one
 *   free() per element.
 */
QV_EXPORT void QV_free(void *operand);

/* ---- Traversal ---- */

/**
 * QV_iterate() - call a function for every element, head to tail.
 * @operand: any element of the list, or NULL for the empty list.
 * @user_pointer: handed unchanged to every call; never read; may be NULL.
 * @user_function: the visit function; not called at all for an empty list.
 *
 * Links: none written by QV_iterate() itself. The walk starts at the head,
 *   whichever element names the list, and reads each element's successor
 *   before calling @user_function on it; a result of QV_STOP (-1) stops
 *   the walk, any other goes on.
 * NULL: with a NULL @operand @user_function is not called at all.
 * Requires: @user_function is a valid function whenever the list is not
 *   empty; it is called without a check. It may:
 *   - QV_drop() or QV_erase() the element it is given; the walk goes on
 *     with the element that followed it;
 *   - link new elements in: one inserted directly after the visited
 *     element, or appended while the tail is visited, is not visited; one
 *     linked further ahead is, and so is the element it is given, dropped
 *     and linked in again ahead: it is visited again;
 *   - move the element after the one it is given (drop it and link it in
 *     again elsewhere): the walk goes on from its new place, and the
 *     elements it passed over are not visited.
 *   It must not leave the element after the one it is given taken out or
 *   released: the walk goes on from a pointer it read before the visit.
 *   Nor may it free() the element it is given while that is still linked:
 *   QV_erase() takes it out first.
 * Ownership: unchanged, but for what @user_function releases; a C++
 *   exception thrown by @user_function passes through to the caller of
 *   QV_iterate(), and the library holds nothing that leaks.
 * Cost: one step per element back to the head, then one step and one call
 *   per element visited.
 * Return: none; nothing tells the caller whether the walk stopped, so a
 *   visit function that needs to say so uses @user_pointer.
 * Threads: @user_function runs on the calling thread, with no lock held.
 *   With a visit function that writes no links, QV_iterate() writes
 *   nothing, and may run beside the walks and other such iterations of
 *   the same list. A visit function that links or unlinks makes the call
 *   one that writes links: it must not overlap any other call on the list.
 *   What visit functions do to the payload is theirs to keep race-free.
 */
QV_EXPORT void QV_iterate(void *operand, void *user_pointer,
                          QV_visit_function user_function);

#ifdef __cplusplus
}
#endif

#endif /* QV_H */
