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

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/links.hpp"

namespace qv_test {

struct Element {
  QV_operand link;  // first, as every element's must be
  char name;
  int key;  // what the sorting and merging tests order by
};

class Chain {
 public:
  // Allocates every named element with calloc, so that the library may
  // free() them, and links them as the shape says. keys[i], when given, is
  // the key of the element named 'a' + i; the others' keys are 0.
  explicit Chain(std::string_view shape, const std::vector<int> &keys = {});
  ~Chain();
  Chain(const Chain &) = delete;
  Chain &operator=(const Chain &) = delete;

  // The elements on one page that turns read-only once they are linked,
  // so that any write to them faults. They are not the library's to free.
  struct ReadOnly {};
  Chain(std::string_view shape, const std::vector<int> &keys, ReadOnly);

  // The element with this name; '\0' gives NULL.
  void *operator[](char name) const;
  Element *At(char name) const { return static_cast<Element *>((*this)[name]); }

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
  // A block that is none of them is named '?'.
  std::string Release(const std::vector<void *> &released);
  bool Released(char name) const;

  // The element's name, "NULL", "stale", or '?' for a foreign pointer.
  std::string Describe(const void *link) const;

 private:
  void Build(std::string_view shape, const std::vector<int> &keys,
             Element *block);

  Element *&Slot(char name);

  // By name, so that every walk over them goes in name order.
  std::array<Element *, 128> elements_{};
  std::array<bool, 128> released_{};
  void *page_ = nullptr;  // the read-only page, if the elements are on one
  size_t page_size_ = 0;
};

// One list of these keys in one block, head first: too many elements to
// name, so they are told apart by address, which grows head to tail.
inline std::vector<Element> LongList(const std::vector<int> &keys) {
  const size_t n = keys.size();
  std::vector<Element> elements(n);
  for (size_t i = 0; i < n; ++i) {
    elements[i].key = keys[i];
    elements[i].link.QV_prev = i == 0 ? nullptr : &elements[i - 1];
    elements[i].link.QV_next = i + 1 == n ? nullptr : &elements[i + 1];
  }
  return elements;
}

}  // namespace qv_test
