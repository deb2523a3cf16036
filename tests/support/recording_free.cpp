// SPDX-License-Identifier: MIT
#include "recording_free.hpp"

#include <cstdio>
#include <cstdlib>

// The allocator underneath: a sanitizer's, when one is linked in, else
// glibc's. Taking it by name needs no dlsym(), which may itself free().
extern "C" void __interceptor_free(void *) __attribute__((weak));
extern "C" void __libc_free(void *);

namespace {

// Recording must not allocate or free, so the record is a fixed array.
constexpr int kCapacity = 4096;
void *recorded[kCapacity];
int recorded_count = 0;
bool recording = false;

}  // namespace

extern "C" void free(void *block) noexcept {
  if (recording && block != nullptr) {
    if (recorded_count == kCapacity) {
      std::fputs("recording free: too many blocks\n", stderr);
      std::abort();
    }
    recorded[recorded_count++] = block;
  }
  if (__interceptor_free != nullptr) {
    __interceptor_free(block);
  } else {
    __libc_free(block);
  }
}

namespace qv_test {

FreeRecorder::FreeRecorder() {
  recorded_count = 0;
  recording = true;
}

FreeRecorder::~FreeRecorder() { recording = false; }

std::vector<void *> FreeRecorder::Stop() {
  recording = false;
  return std::vector<void *>(recorded, recorded + recorded_count);
}

}  // namespace qv_test
