// SPDX-License-Identifier: MIT
// A free() for test programs that records, while a FreeRecorder is alive,
// every block released through it, and always releases the block for real.
// The library imports free() dynamically, so its calls land here.
#pragma once

#include <vector>

namespace qv_test {

class FreeRecorder {
 public:
  FreeRecorder();
  ~FreeRecorder();
  FreeRecorder(const FreeRecorder &) = delete;
  FreeRecorder &operator=(const FreeRecorder &) = delete;

  // Ends the recording and returns the released blocks in call order.
  // Call it before anything else may free memory.
  std::vector<void *> Stop();
};

}  // namespace qv_test
