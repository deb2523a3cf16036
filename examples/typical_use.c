/* The typical life of a list: build it by appending, visit it, erase an
 * element, release the rest. The chain is printed after every step. */
#include <QV.h>

#include <stdio.h>
#include <stdlib.h>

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
	return 0;
}

static void print_chain(const char *step, void *handle)
{
	int printed = 0;
	printf("%-22s ", step);
	QV_iterate(handle, &printed, print_task);
	printf("%s\n", printed ? "" : "(empty)");
}

int main(void)
{
	struct task *a = task_new('a');
	struct task *b = task_new('b');
	struct task *c = task_new('c');
	void *tail = a; /* keeping the tail as the handle makes appends O(1) */

	print_chain("start with a:", tail);

	QV_append(tail, b);
	tail = b;
	print_chain("append b:", tail);

	QV_append(tail, c);
	tail = c;
	print_chain("append c:", tail);

	/* a is the head; the rest stays reachable from the tail. */
	if (QV_erase(a) != 0) {
		fprintf(stderr, "a should have had a neighbour\n");
		return EXIT_FAILURE;
	}
	print_chain("erase a:", tail);

	QV_free(tail);
	print_chain("free the list:", NULL);
	return EXIT_SUCCESS;
}
