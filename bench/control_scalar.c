/* SPDX-License-Identifier: MIT */
/*
 * The control once more, built as the library builds its stores: at plain
 * -O2 the compiler packs the insertee's two links into one 16-byte store,
 * which the library's build forbids (-fno-tree-slp-vectorize) because it
 * costs two instructions per insertion. Beside "control", this one shows
 * what that packed store alone is worth, and beside the library, what is
 * left of the gap once it is taken out.
 */
#define control_get_first control_scalar_get_first
#define control_get_last control_scalar_get_last
#define control_append control_scalar_append
#define control_insert_right control_scalar_insert_right
#define control_drop control_scalar_drop
#define control_erase control_scalar_erase
#define control_free control_scalar_free
#define control_iterate control_scalar_iterate
#include "control.c"
