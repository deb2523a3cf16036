/* SPDX-License-Identifier: MIT */
/* The names a C caller writes instead of numbers: QV_CONTINUE and QV_STOP
 * as a visit function's results, one row each beside the plain 1 that
 * other libraries' callers expect to stop, and QV_VERSION with
 * QV_VERSION_AT_LEAST in #if, against the version parts they are made of. */
#include <QV.h>
#include <stdio.h>
#include <stdlib.h>

#if QV_VERSION !=                                                              \
	QV_VERSION_MAJOR * 10000 + QV_VERSION_MINOR * 100 + QV_VERSION_PATCH
#error "QV_VERSION is not made of the version's parts"
#endif
#if !QV_VERSION_AT_LEAST(QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_PATCH)
#error "QV_VERSION_AT_LEAST is false for the headers' own version"
#endif
#if !QV_VERSION_AT_LEAST(0, 99, 99) || !QV_VERSION_AT_LEAST(1, 0, 0)
#error "QV_VERSION_AT_LEAST is false for an earlier version"
#endif
#if QV_VERSION_AT_LEAST(QV_VERSION_MAJOR, QV_VERSION_MINOR,                    \
			QV_VERSION_PATCH + 1) ||                               \
	QV_VERSION_AT_LEAST(QV_VERSION_MAJOR, QV_VERSION_MINOR + 1, 0) ||      \
	QV_VERSION_AT_LEAST(QV_VERSION_MAJOR + 1, 0, 0)
#error "QV_VERSION_AT_LEAST is true for a later version"
#endif

struct script {
	int32_t result; /* what the visit returns at the second element */
	int visits;
};

static int32_t visit(void *element, void *user_pointer)
{
	struct script *s = user_pointer;
	(void)element;
	return ++s->visits == 2 ? s->result : QV_CONTINUE;
}

int main(void)
{
	static const struct {
		const char *name;
		int32_t result;
		int visits; /* of the three elements */
	} rows[] = {
		{"QV_CONTINUE", QV_CONTINUE, 3},
		{"QV_STOP", QV_STOP, 2},
		{"1", 1, 3},
	};
	QV_operand elements[3] = {{NULL, NULL}, {NULL, NULL}, {NULL, NULL}};
	int failed = 0;
	size_t i;

	QV_append(&elements[0], &elements[1]);
	QV_append(&elements[1], &elements[2]);
	for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
		struct script s = {0, 0};
		s.result = rows[i].result;
		QV_iterate(&elements[2], &s, visit);
		if (s.visits != rows[i].visits) {
			printf("FAIL: a visit returning %s at the second "
			       "element: %d visits, not %d\n",
			       rows[i].name, s.visits, rows[i].visits);
			failed = 1;
		}
	}
	if (!failed)
		printf("QV_CONTINUE and 1 go on, QV_STOP stops; QV_VERSION "
		       "%d\n",
		       QV_VERSION);
	return failed ? EXIT_FAILURE : EXIT_SUCCESS;
}
