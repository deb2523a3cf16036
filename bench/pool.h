/* SPDX-License-Identifier: MIT */
/* pool.c: arrays whose elements free() gives back to the harness. */
#ifndef QV_BENCH_POOL_H
#define QV_BENCH_POOL_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void pool_register(const void *begin, size_t bytes);
void pool_unregister(const void *begin);

#ifdef __cplusplus
}

#include <vector>

// `count` elements of type T whose release by free() is a no-op.
template <typename T>
struct Spares {
  explicit Spares(size_t count) : items(count) {
    pool_register(items.data(), items.size() * sizeof(T));
  }
  ~Spares() { pool_unregister(items.data()); }
  Spares(const Spares &) = delete;
  Spares &operator=(const Spares &) = delete;
  std::vector<T> items;
};
#endif

#endif /* QV_BENCH_POOL_H */
