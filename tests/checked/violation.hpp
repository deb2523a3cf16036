// SPDX-License-Identifier: MIT
// One row of a table of contract violations, and how a row is run: in a
// child process, where a checked build must abort with exactly the row's
// line and a build without the checks must show what they stand between.
// Shared by the library's table (violations_test.cpp) and the header-only
// half's (inline_violations_test.cpp).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "support/chain.hpp"

namespace qv_test {

inline std::string Format(const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// What a build without the checks does with the row; kUnseen where the
// harm is in memory read after its release, which only a sanitizer sees.
enum class Without { kLoops, kCrashes, kReturns, kUnseen };

struct Violation {
  const char *name;
  const char *shape;
  void (*act)(const Chain &);             // the bad call, after setup
  std::string (*message)(const Chain &);  // the checked build's line
  Without without;                        // what happens without checks
  bool (*damage)(const Chain &);          // kReturns: what it left
};

inline void PrintTo(const Violation &v, std::ostream *os) { *os << v.name; }

// The one line a check prints, matched whole.
inline std::string Regex(const std::string &literal) {
  std::string out = "^libqv: ";
  for (char ch : literal) {
    if (std::strchr("\\^$.|?*+()[]{}", ch) != nullptr) out += '\\';
    out += ch;
  }
  return out + "\n$";
}

// Runs the row on a child's copy of its scene, so the parent's elements
// are all still there for the chain to free.
inline void ExpectViolation(const Violation &v, bool checked) {
  Chain scene(v.shape);
  if (checked) {
    EXPECT_EXIT(v.act(scene), ::testing::KilledBySignal(SIGABRT),
                Regex(v.message(scene)));
    return;
  }
  switch (v.without) {
    case Without::kLoops:
      EXPECT_EXIT(
          {
            alarm(1);
            v.act(scene);
            std::_Exit(0);
          },
          ::testing::KilledBySignal(SIGALRM), "");
      break;
    case Without::kCrashes:
      EXPECT_EXIT(
          {
            alarm(5);
            v.act(scene);
            std::_Exit(0);
          },
          // A signal, or under a sanitizer the report's exit status.
          [](int status) {
            const bool crashed =
                WIFSIGNALED(status) && WTERMSIG(status) != SIGALRM;
            const bool reported = WIFEXITED(status) && WEXITSTATUS(status) != 0;
            return crashed || reported;
          },
          "");
      break;
    case Without::kReturns:
      EXPECT_EXIT(
          {
            v.act(scene);
            std::_Exit(v.damage(scene) ? 3 : 4);
          },
          ::testing::ExitedWithCode(3), "");
      break;
    case Without::kUnseen:
      break;
  }
}

}  // namespace qv_test
