/* SPDX-License-Identifier: MIT */
/* A program with one bad call, built against the installed library: the
 * element b is dropped twice, after x took its place. On the default
 * flavour the second drop cuts x out again without a word; on the checked
 * flavour it aborts with a line that names the call. */
#include <QV.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  QV_operand *a = calloc(1, sizeof *a);
  QV_operand *b = calloc(1, sizeof *b);
  QV_operand *c = calloc(1, sizeof *c);
  QV_operand *x = calloc(1, sizeof *x);
  if (a == NULL || b == NULL || c == NULL || x == NULL) return EXIT_FAILURE;
  QV_append(a, b);
  QV_append(b, c);
  QV_drop(b);
  QV_insert_right(a, x);
  QV_drop(b); /* the bad call */
  printf("a=%p x=%p; the list now skips x\n", (void *)a, (void *)x);
  QV_free(a);
  free(b);
  free(x);
  return EXIT_SUCCESS;
}
