/* SPDX-License-Identifier: MIT */
/* A program that no part of the libqv build helped: it finds the library
 * the way its users do and runs the typical use against it. */
#include <QV.h>

#include <stdio.h>
#include <stdlib.h>

#if QV_VERSION_MAJOR != 1
#error "built against the wrong major version of libqv"
#endif

static int32_t count(void *element, void *user_pointer)
{
	(void)element;
	++*(int *)user_pointer;
	return 0;
}

int main(void)
{
	QV_operand *a = calloc(1, sizeof *a);
	QV_operand *b = calloc(1, sizeof *b);
	int visits = 0;
	if (a == NULL || b == NULL)
		return EXIT_FAILURE;
	QV_append(a, b);
	QV_iterate(b, &visits, count);
	if (visits != 2 || QV_get_first(b) != a || QV_erase(a) != 0)
		return EXIT_FAILURE;
	QV_free(b);
	printf("consumer: libqv %d.%d.%d works\n", QV_VERSION_MAJOR,
	       QV_VERSION_MINOR, QV_VERSION_PATCH);
	return EXIT_SUCCESS;
}
