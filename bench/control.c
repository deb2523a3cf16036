/* SPDX-License-Identifier: MIT */
/*
 * The obvious code for each operation, as a C programmer would first write
 * it: no loop unrolled by hand, no branch ordered for the compiler. It is
 * built with -O2 and the default code model, with none of the library's
 * flags, so it stands for what a user's own shared object would hold.
 */
#include "control.h"

#include <stdlib.h>

void *control_get_first(void *operand) {
  QV_operand *cur = operand;
  if (cur == NULL) return NULL;
  while (cur->QV_prev != NULL) cur = cur->QV_prev;
  return cur;
}

void *control_get_last(void *operand) {
  QV_operand *cur = operand;
  if (cur == NULL) return NULL;
  while (cur->QV_next != NULL) cur = cur->QV_next;
  return cur;
}

void control_append(void *operand, void *appendee) {
  QV_operand *new_oper = appendee;
  if (new_oper == NULL) return;
  if (operand == NULL) {
    new_oper->QV_prev = NULL;
    return;
  }
  QV_operand *last = control_get_last(operand);
  last->QV_next = new_oper;
  new_oper->QV_prev = last;
}

void control_insert_right(void *operand, void *insertee) {
  QV_operand *oper = operand;
  QV_operand *new_oper = insertee;
  if (new_oper == NULL) return;
  if (oper == NULL) {
    new_oper->QV_next = NULL;
    new_oper->QV_prev = NULL;
    return;
  }
  new_oper->QV_prev = oper;
  new_oper->QV_next = oper->QV_next;
  if (oper->QV_next != NULL) ((QV_operand *)oper->QV_next)->QV_prev = new_oper;
  oper->QV_next = new_oper;
}

int32_t control_drop(void *operand) {
  QV_operand *oper = operand;
  if (oper == NULL) return -1;
  QV_operand *prev = oper->QV_prev;
  QV_operand *next = oper->QV_next;
  if (prev != NULL) prev->QV_next = next;
  if (next != NULL) next->QV_prev = prev;
  return prev != NULL || next != NULL ? 0 : -1;
}

int32_t control_erase(void *operand) {
  int32_t status = control_drop(operand);
  free(operand);
  return status;
}

void control_free(void *operand) {
  QV_operand *cur = control_get_first(operand);
  while (cur != NULL) {
    QV_operand *next = cur->QV_next;
    free(cur);
    cur = next;
  }
}

void control_iterate(void *operand, void *user_pointer,
                     QV_visit_function user_function) {
  QV_operand *cur = control_get_first(operand);
  while (cur != NULL) {
    QV_operand *next = cur->QV_next;
    if (user_function(cur, user_pointer) == -1) return;
    cur = next;
  }
}

struct control_item {
  QV_operand link;
  long payload;
};

int32_t control_add_payload(void *element, void *sum) {
  *(long *)sum += ((struct control_item *)element)->payload;
  return 0;
}
