// SPDX-License-Identifier: MIT
// Side-by-side timings of libqv, its limit (the same work inline), the
// control (control.c) and the lists a user would pick instead: glib's
// GList, BSD TAILQ, POSIX insque/remque, boost::intrusive::list and
// std::list. The rows are in rows_*.cpp, one file per family; every
// contender runs the same work on the same layout: N elements in one array,
// linked in address order or in a shuffled order. Peers missing at build
// time are left out with a note.
#include <cstdio>

#include "harness.hpp"

int main(int argc, char **argv) {
#if !QV_BENCH_HAVE_GLIB
  std::fprintf(stderr, "note: glib's GList not found at build time; skipped\n");
#endif
#if !QV_BENCH_HAVE_BOOST
  std::fprintf(stderr,
               "note: boost::intrusive not found at build time; skipped\n");
#endif
  return qv_bench::Main(
      argc, argv, {"qv", {16, 1000, 1000000}, {"ordered", "shuffled"}, {}});
}
