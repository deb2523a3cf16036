/* SPDX-License-Identifier: MIT */
/* The typical life of a list: build it by appending, visit it, erase an
 * element, release the rest. The chain is printed after every step, and the
 * program fails unless every step gives what it should. */
#include <QV.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct task {
	QV_operand link; /* first member: the task's address is the element's */
	char name;
};

static struct task *task_new(char name)
{
	/* Zero-filled: both links NULL, so the task is a list of one. */
	struct task *t = calloc(1, sizeof *t);
	if (t == NULL) {
		perror("calloc");
		exit(EXIT_FAILURE);
	}
	t->name = name;
	return t;
}

static int32_t print_task(void *element, void *user_pointer)
{
	const struct task *t = element;
	int *printed = user_pointer;
	printf("%s%c", *printed ? " <-> " : "", t->name);
	++*printed;
	return QV_CONTINUE;
}

/* Prints the chain and says whether it held the names expected, in order. */
static int print_chain(const char *step, void *handle, const char *expected)
{
	int printed = 0;
	const char *want = expected;
	printf("%-22s ", step);
	QV_iterate(handle, &printed, print_task);
	printf("%s\n", printed ? "" : "(empty)");
	for (const struct task *t = QV_get_first(handle); t != NULL;
	     t = t->link.QV_next) {
		if (*want++ != t->name)
			break;
	}
	if (printed != (int)strlen(expected) || *want != '\0') {
		fprintf(stderr, "%s expected %s\n", step, expected);
		return 0;
	}
	return 1;
}

int main(void)
{
	struct task *a = task_new('a');
	struct task *b = task_new('b');
	struct task *c = task_new('c');
	void *tail = a; /* keeping the tail as the handle makes appends O(1) */

	int ok = print_chain("start with a:", tail, "a");

	QV_append(tail, b);
	tail = b;
	ok &= print_chain("append b:", tail, "ab");

	QV_append(tail, c);
	tail = c;
	ok &= print_chain("append c:", tail, "abc");

	/* a is the head; the rest stays reachable from the tail. */
	if (QV_erase(a) != 0) {
		fprintf(stderr, "a should have had a neighbour\n");
		ok = 0;
	}
	ok &= print_chain("erase a:", tail, "bc");

	QV_free(tail);
	ok &= print_chain("free the list:", NULL, "");
	return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
