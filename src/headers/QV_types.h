/* SPDX-License-Identifier: MIT */
/*
 * QV_types.h - the link header that every list element begins with.
 *
 * An element is any block of the caller's whose first member is a
 * QV_operand. The element's address is the header's address, and that one
 * address is what every qv operation takes and returns. Whatever follows
 * the header is the caller's payload; the library never reads or writes it.
 *
 *	struct task {
 *		QV_operand link;	// must come first
 *		int priority;
 *	};
 *
 * A zero-filled element (both links NULL) is a valid list of one.
 */
#ifndef QV_TYPES_H
#define QV_TYPES_H

#ifdef __cplusplus
extern "C" {
#endif

/**
 * QV_operand - the two links of a list element.
 * @QV_next: the element that follows this one; NULL at the tail.
 * @QV_prev: the element that precedes this one; NULL at the head.
 *
 * Layout: exactly two pointers, QV_next at offset 0 and QV_prev at
 *   offset 8; 16 bytes on x86-64. There is no count, flag or owner: a
 *   list is nothing but its elements, named by any one of them, and the
 *   NULL pointer is the empty list.
 * Invariants kept by every operation: a's QV_next is b exactly when b's
 *   QV_prev is a; following QV_next reaches the tail and following QV_prev
 *   reaches the head (a list is never circular); an element belongs to at
 *   most one list.
 */
typedef struct QV_operand {
  void *QV_next;
  void *QV_prev;
} QV_operand;

#ifdef __cplusplus
}
#endif

#endif /* QV_TYPES_H */
