/* SPDX-License-Identifier: MIT */
/*
 * The erase rows' elements come from arrays the harness places, not from
 * malloc: where malloc put the erased element moved the ratio of QV_erase
 * to the control at N = 1,000,000 from 1.02 to 3.72 between runs. Every
 * erase calls free (the library's QV_erase, the control's, the inline
 * loop's), and this program's free, found before libc's, gives the
 * elements of a registered array back to it and the rest to libc: every
 * contender pays the same few compares.
 */
#include "pool.h"

#include <stddef.h>
#include <stdint.h>

extern void __libc_free(void *block);

enum { kRanges = 16 };
static uintptr_t begin_of[kRanges];
static uintptr_t end_of[kRanges];

void pool_register(const void *begin, size_t bytes) {
  for (int i = 0; i < kRanges; ++i) {
    if (begin_of[i] == 0) {
      begin_of[i] = (uintptr_t)begin;
      end_of[i] = (uintptr_t)begin + bytes;
      return;
    }
  }
}

void pool_unregister(const void *begin) {
  for (int i = 0; i < kRanges; ++i)
    if (begin_of[i] == (uintptr_t)begin) begin_of[i] = end_of[i] = 0;
}

void free(void *block) {
  for (int i = 0; i < kRanges; ++i)
    if ((uintptr_t)block >= begin_of[i] && (uintptr_t)block < end_of[i]) return;
  __libc_free(block);
}
