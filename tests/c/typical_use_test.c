/* SPDX-License-Identifier: MIT */
/* The typical use of the library, from C: build a list by appending,
 * visit it, erase its head, release the rest. Exits non-zero on the first
 * broken promise. */
#include <QV.h>

#include <stdio.h>
#include <stdlib.h>

struct item {
	QV_operand link;
	int payload;
};

#define CHECK(cond)                                                            \
	do {                                                                   \
		if (!(cond)) {                                                 \
			fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__,     \
				#cond);                                        \
			exit(EXIT_FAILURE);                                    \
		}                                                              \
	} while (0)

struct tally {
	int calls;
	int sum;
	void *seen[4];
};

static int32_t add_payload(void *element, void *user_pointer)
{
	struct tally *t = user_pointer;
	if (t->calls < 4)
		t->seen[t->calls] = element;
	++t->calls;
	t->sum += ((struct item *)element)->payload;
	return 0;
}

int main(void)
{
	struct item *a = calloc(1, sizeof *a);
	struct item *b = calloc(1, sizeof *b);
	struct tally tally = {0, 0, {NULL}};
	CHECK(a != NULL && b != NULL);
	a->payload = 1;
	b->payload = 2;

	/* A zero-filled element is a list of one. */
	CHECK(QV_get_first(a) == a && QV_get_last(a) == a);

	QV_append(a, b);
	CHECK(a->link.QV_next == b && b->link.QV_prev == a);
	CHECK(a->link.QV_prev == NULL && b->link.QV_next == NULL);

	QV_iterate(b, &tally, add_payload);
	CHECK(tally.calls == 2 && tally.sum == 3);
	CHECK(tally.seen[0] == a && tally.seen[1] == b);

	CHECK(QV_erase(a) == 0);
	CHECK(b->link.QV_prev == NULL && b->link.QV_next == NULL);
	CHECK(QV_get_first(b) == b);

	QV_free(b);
	QV_free(NULL);
	puts("typical use: ok");
	return EXIT_SUCCESS;
}
