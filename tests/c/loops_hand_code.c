/* SPDX-License-Identifier: MIT */
/* Each loop macro of QV_algorithms.h beside the loop a person would write
 * from the same handle: loops_hand_code.sh compiles this file and requires
 * each macro_NAME function's instructions to be hand_NAME's. Two bodies:
 * a call the compiler cannot see into, and a volatile sum, which keeps the
 * loop in the function without a call in it. Compiled, not run. */
#include <QV_algorithms.h>

struct item {
	QV_operand link;
	int value;
};

void visit(struct item *e);
volatile int qv_sum;

/* The walk from the handle to the head, or to the tail, that the macros'
 * contract requires before their first element, over the links a person
 * holds: a handle of any element type, walked as QV_operand, as the
 * macros take it. (Walked as struct item *, Clang 14 lays out the walk's
 * first step its own way, a few instructions once a loop; the per-element
 * loop is the same.) */
static QV_operand *to_head(const void *handle)
{
	QV_operand *e = (QV_operand *)handle;
	if (e == NULL) {
		return NULL;
	}
	while (e->QV_prev != NULL) {
		e = (QV_operand *)e->QV_prev;
	}
	return e;
}

static QV_operand *to_tail(const void *handle)
{
	QV_operand *e = (QV_operand *)handle;
	if (e == NULL) {
		return NULL;
	}
	while (e->QV_next != NULL) {
		e = (QV_operand *)e->QV_next;
	}
	return e;
}

#define CALL(e) visit(e)
#define SUM(e) (qv_sum += (e)->value)

/* PAIR(name, BODY): the four macros and their hand loops, with that body. */
#define PAIR(name, BODY)                                                       \
	void macro_foreach_##name(struct item *handle)                         \
	{                                                                      \
		struct item *e;                                                \
		QV_FOREACH(e, handle)                                          \
		{                                                              \
			BODY(e);                                               \
		}                                                              \
	}                                                                      \
	void hand_foreach_##name(struct item *handle)                          \
	{                                                                      \
		struct item *e;                                                \
		for (e = (struct item *)to_head(handle); e != NULL;            \
		     e = (struct item *)e->link.QV_next) {                     \
			BODY(e);                                               \
		}                                                              \
	}                                                                      \
	void macro_reverse_##name(struct item *handle)                         \
	{                                                                      \
		struct item *e;                                                \
		QV_FOREACH_REVERSE(e, handle)                                  \
		{                                                              \
			BODY(e);                                               \
		}                                                              \
	}                                                                      \
	void hand_reverse_##name(struct item *handle)                          \
	{                                                                      \
		struct item *e;                                                \
		for (e = (struct item *)to_tail(handle); e != NULL;            \
		     e = (struct item *)e->link.QV_prev) {                     \
			BODY(e);                                               \
		}                                                              \
	}                                                                      \
	void macro_safe_##name(struct item *handle)                            \
	{                                                                      \
		struct item *e;                                                \
		struct item *next;                                             \
		QV_FOREACH_SAFE(e, next, handle)                               \
		{                                                              \
			BODY(e);                                               \
		}                                                              \
	}                                                                      \
	void hand_safe_##name(struct item *handle)                             \
	{                                                                      \
		struct item *e;                                                \
		struct item *next;                                             \
		for (e = (struct item *)to_head(handle); e != NULL;            \
		     e = next) {                                               \
			next = (struct item *)e->link.QV_next;                 \
			BODY(e);                                               \
		}                                                              \
	}                                                                      \
	void macro_reverse_safe_##name(struct item *handle)                    \
	{                                                                      \
		struct item *e;                                                \
		struct item *previous;                                         \
		QV_FOREACH_REVERSE_SAFE(e, previous, handle)                   \
		{                                                              \
			BODY(e);                                               \
		}                                                              \
	}                                                                      \
	void hand_reverse_safe_##name(struct item *handle)                     \
	{                                                                      \
		struct item *e;                                                \
		struct item *previous;                                         \
		for (e = (struct item *)to_tail(handle); e != NULL;            \
		     e = previous) {                                           \
			previous = (struct item *)e->link.QV_prev;             \
			BODY(e);                                               \
		}                                                              \
	}

PAIR(call, CALL)
PAIR(sum, SUM)
