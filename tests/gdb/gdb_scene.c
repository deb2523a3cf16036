/* SPDX-License-Identifier: MIT */
/* A program for the gdb commands' test: it builds a few lists, one of them
 * broken by hand, and stops in qv_gdb_stop() for the debugger. */
#include <QV.h>
#include <stdlib.h>

struct item {
  QV_operand link;
  int number;
};

struct item *sound; /* head of 1, 2, 3, 4, 5 */
struct item *sound_middle;
struct item *cycle; /* 1, 2, 3, 4 whose tail leads back to 2 */
struct item *cycle_entry;
struct item *broken; /* 1, 2, 3 where 3's QV_prev names 1 */
struct item *broken_second;
struct item *long_list; /* 50 elements */

static struct item *make_list(int length, struct item **nth, int n) {
  struct item *head = NULL;
  struct item *tail = NULL;
  for (int i = 1; i <= length; ++i) {
    struct item *e = calloc(1, sizeof *e);
    if (e == NULL) exit(EXIT_FAILURE);
    e->number = i;
    QV_append(tail, e);
    tail = e;
    if (head == NULL) head = e;
    if (i == n && nth != NULL) *nth = e;
  }
  return head;
}

/* Not inlined, so that the breakpoint finds it. */
__attribute__((noinline)) void qv_gdb_stop(void) {
  __asm__ volatile("" ::: "memory");
}

int main(void) {
  sound = make_list(5, &sound_middle, 3);
  cycle = make_list(4, &cycle_entry, 2);
  ((struct item *)QV_get_last(cycle))->link.QV_next = cycle_entry;
  broken = make_list(3, &broken_second, 2);
  ((struct item *)broken_second->link.QV_next)->link.QV_prev = broken;
  long_list = make_list(50, NULL, 0);
  qv_gdb_stop();
  QV_free(sound);
  QV_free(long_list);
  return 0;
}
