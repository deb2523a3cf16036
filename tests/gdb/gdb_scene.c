/* SPDX-License-Identifier: MIT */
/* A program for the gdb commands' test: it builds a few lists, some of them
 * broken by hand, and stops in qv_gdb_stop() for the debugger. Each list's
 * elements are also kept in an array, head first, so that the test can name
 * every address it expects. "scene N" makes long_list N elements long, for
 * timing the commands by hand. */
#define _DEFAULT_SOURCE /* MAP_ANONYMOUS */
#include <QV.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

struct item {
  QV_operand link;
  int number;
};

/* An address that is never mapped, for links that cannot be read. */
#define UNMAPPED ((void *)(uintptr_t)16)

struct item *sound; /* head of 1, 2, 3, 4, 5 */
struct item *sound_middle;
struct item *sound_at[5];
struct item *lone;  /* a list of one */
struct item *cycle; /* 1, 2, 3, 4 whose tail leads back to 2 */
struct item *cycle_entry;
struct item *cycle_at[4];
struct item *prev_cycle_at[3]; /* 1, 2, 3 where 1's QV_prev names 3 */
struct item *ring_at[3];       /* 1, 2, 3, closed both ways */
struct item *broken;           /* 1, 2, 3 where 3's QV_prev names 1 */
struct item *broken_second;
struct item *broken_at[3];
struct item *lost_next_at[2]; /* 1, 2 where 2's QV_next is unmapped */
struct item *lost_prev_at[2]; /* 1, 2 where 1's QV_prev is unmapped */
struct item *stale_at[3];     /* 1, 2, 3 with 2 dropped, its links stale */
struct item *long_list;       /* 50 elements, or as many as argv[1] says */
struct item *long_tail;
struct item *long_before_tail;
struct item *long_at[50];     /* its first 50 */
struct item *self_next_at[2]; /* 1, 2 where 2's QV_next is itself */
/* A lone element whose links end its page, the next page unmapped: its
 * links can be read, the whole struct item cannot. */
QV_operand *edge;
/* 1, 2 where 1 begins 8 bytes before a page end: its QV_next is on one
 * page, its QV_prev and number on the next, both mapped. */
struct item *across_at[2];
/* A lone element 8 bytes before the end of what is mapped: its QV_next
 * can be read, its QV_prev (at torn_end) cannot; torn_before's QV_next
 * names it. */
QV_operand *torn;
char *torn_end;
struct item *torn_before;
/* One byte fewer than the two links take, for qv list -type. */
struct short_of_links {
  char bytes[15];
} short_of_links;

/* The end of `pages` mapped pages, the page after them unmapped. */
static char *map_pages(size_t pages) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  char *start = mmap(NULL, (pages + 1) * page, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED || munmap(start + pages * page, page) != 0)
    exit(EXIT_FAILURE);
  return start + pages * page;
}

static void make_page_ends(void) {
  QV_operand *e = (QV_operand *)map_pages(1) - 1;
  e->QV_next = NULL;
  e->QV_prev = NULL;
  edge = e;

  char *end = map_pages(2);
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  across_at[0] = (struct item *)(end - page - 8);
  across_at[1] = across_at[0] + 1;
  across_at[0]->link.QV_next = across_at[1];
  across_at[0]->link.QV_prev = NULL;
  across_at[0]->number = 1;
  across_at[1]->link.QV_next = NULL;
  across_at[1]->link.QV_prev = across_at[0];
  across_at[1]->number = 2;

  torn_end = map_pages(1);
  torn = (QV_operand *)(torn_end - 8);
  torn->QV_next = NULL;
  torn_before = calloc(1, sizeof *torn_before);
  if (torn_before == NULL) exit(EXIT_FAILURE);
  torn_before->link.QV_next = torn;
}

/* Keeps the first at_length elements in at. */
static struct item *make_list(int length, struct item **at, int at_length) {
  struct item *head = NULL;
  struct item *tail = NULL;
  for (int i = 1; i <= length; ++i) {
    struct item *e = calloc(1, sizeof *e);
    if (e == NULL) exit(EXIT_FAILURE);
    e->number = i;
    QV_append(tail, e);
    tail = e;
    if (head == NULL) head = e;
    if (i <= at_length) at[i - 1] = e;
  }
  return head;
}

/* Not inlined, so that the breakpoint finds it. */
__attribute__((noinline)) void qv_gdb_stop(void) {
  __asm__ volatile("" ::: "memory");
}

int main(int argc, char **argv) {
  sound = make_list(5, sound_at, 5);
  sound_middle = sound_at[2];
  lone = make_list(1, NULL, 0);
  cycle = make_list(4, cycle_at, 4);
  cycle_entry = cycle_at[1];
  cycle_at[3]->link.QV_next = cycle_entry;
  make_list(3, prev_cycle_at, 3);
  prev_cycle_at[0]->link.QV_prev = prev_cycle_at[2];
  make_list(3, ring_at, 3);
  ring_at[0]->link.QV_prev = ring_at[2];
  ring_at[2]->link.QV_next = ring_at[0];
  broken = make_list(3, broken_at, 3);
  broken_second = broken_at[1];
  broken_at[2]->link.QV_prev = broken;
  make_list(2, lost_next_at, 2);
  lost_next_at[1]->link.QV_next = UNMAPPED;
  make_list(2, lost_prev_at, 2);
  lost_prev_at[0]->link.QV_prev = UNMAPPED;
  make_list(3, stale_at, 3);
  QV_drop(stale_at[1]);
  make_list(2, self_next_at, 2);
  self_next_at[1]->link.QV_next = self_next_at[1];
  long_list = make_list(argc > 1 ? atoi(argv[1]) : 50, long_at, 50);
  make_page_ends();
  long_tail = QV_get_last(long_list);
  long_before_tail = long_tail->link.QV_prev;
  qv_gdb_stop();
  QV_free(sound);
  QV_free(long_list);
  return 0;
}
