// SPDX-License-Identifier: MIT
// An element's two links as values, to compare what it holds with what a
// picture or the model says it should. Free of GoogleTest, so that the
// fuzz targets share it with the tests.
#pragma once

namespace qv_test {

struct Links {
  void *next;
  void *prev;
  friend bool operator==(const Links &a, const Links &b) {
    return a.next == b.next && a.prev == b.prev;
  }
};

}  // namespace qv_test
