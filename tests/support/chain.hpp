// SPDX-License-Identifier: MIT
// Test fixtures in pictures: a chain of lettered elements built from a
// shape, read back as a shape, and compared link by link.
//
// A shape is a space-separated set of lists, each a word of element names:
// "abc x" is the list a, b, c and the lone element x. A '*' at either end of
// a word gives that end a stale link (a marker value that is never
// dereferenced) instead of NULL: "*x*" is an element whose links hold
// garbage, "x*" one whose QV_next does.
#pragma once

#include <QV.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv_test {

struct Element {
  QV_operand link;  // first, as every element's must be
  char name;
};

struct Links {
  void *next;
  void *prev;
  friend bool operator==(const Links &a, const Links &b) {
    return a.next == b.next && a.prev == b.prev;
  }
};

class Chain {
 public:
  // Allocates every named element with calloc, so that the library may
  // free() them, and links them as the shape says.
  explicit Chain(std::string_view shape);
  ~Chain();
  Chain(const Chain &) = delete;
  Chain &operator=(const Chain &) = delete;

  // The element with this name; '\0' gives NULL.
  void *operator[](char name) const;

  // The marker that '*' stands for.
  static void *Stale();

  // Every element's links, to compare against after an operation.
  std::map<char, Links> Snapshot() const;

  // Checks every link of every element: those named in `after` must be
  // linked exactly as its shape says, and the others, unless released,
  // must still hold what `before` recorded.
  ::testing::AssertionResult Matches(const std::map<char, Links> &before,
                                     std::string_view after) const;

  // Names of the elements in released order; they are no longer owned.
  std::string Release(const std::vector<void *> &released);

 private:
  char NameOf(const void *element) const;
  std::string Describe(const void *link) const;

  std::map<char, Element *> elements_;
  std::map<char, bool> released_;
};

}  // namespace qv_test
