/* SPDX-License-Identifier: MIT */
/*
 * control.h - the straightforward C code of each measured operation, with
 * the library's contract (the same NULL cases, the same links written),
 * built at plain -O2 into a shared object of its own. A change that makes
 * the library's code shape worse than what any compiler makes of the
 * obvious loop shows as a ratio to these.
 */
#ifndef QV_BENCH_CONTROL_H
#define QV_BENCH_CONTROL_H

#include <QV.h>

#ifdef __cplusplus
extern "C" {
#endif

void *control_get_first(void *operand);
void *control_get_last(void *operand);
void control_append(void *operand, void *appendee);
void control_insert_right(void *operand, void *insertee);
int32_t control_drop(void *operand);
int32_t control_erase(void *operand);
void control_free(void *operand);
void control_iterate(void *operand, void *user_pointer,
                     QV_visit_function user_function);

/* The benchmarks' visit function (adds the payload behind an element's two
 * links to the long at sum), built into this shared object: called from
 * the library, the call stays among shared objects instead of crossing into
 * the program. */
int32_t control_add_payload(void *element, void *sum);

/* The same relink, built with the insertee's two link stores kept apart,
 * as the library's are (control_scalar.c). */
void control_scalar_insert_right(void *operand, void *insertee);
int32_t control_scalar_drop(void *operand);

#ifdef __cplusplus
}
#endif

#endif /* QV_BENCH_CONTROL_H */
