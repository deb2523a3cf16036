/* SPDX-License-Identifier: MIT */
/* A visit function in C that stands between QV_iterate and a visit function
 * written in another language, so that a test sees what C itself saw: how
 * many elements the walk reached, and the value each call handed back. An
 * FFI may stop running the foreign function once it has raised while the
 * walk in C goes on; only a recorder on the C side tells the two apart. */
#include <stddef.h>
#include <stdint.h>

#include <QV.h>

struct probe {
	QV_visit_function visit;
	int32_t *calls;
	int32_t *results;
	int32_t capacity;
};

static int32_t record(void *element, void *user_pointer)
{
	struct probe *probe = user_pointer;
	int32_t result = probe->visit(element, NULL);
	if (*probe->calls < probe->capacity)
		probe->results[*probe->calls] = result;
	++*probe->calls;
	return result;
}

/* Walks @handle's list with @visit through QV_iterate. The count of calls
 * goes to @calls and what each call returned to @results (up to @capacity
 * of them) as the walk goes, so that both hold even when the caller's FFI
 * raises on the way out and drops this function's results. */
void qv_probe_iterate(void *handle, QV_visit_function visit, int32_t *calls,
		      int32_t *results, int32_t capacity)
{
	struct probe probe = {visit, calls, results, capacity};
	*calls = 0;
	QV_iterate(handle, &probe, record);
}
