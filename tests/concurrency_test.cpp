// SPDX-License-Identifier: MIT
// The threading rules, exercised all at once: threads that change lists
// sharing no element, beside threads that share one list and make only the
// calls that write no links on it, which may run side by side: the two
// walks, and QV_iterate with a visit function that writes no links. Run
// under ThreadSanitizer (the tsan preset), a write by the library to the
// shared list, or any race between the writers, shows up here.
#include <QV.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace qv_test {
namespace {

struct Item {
  QV_operand link;
  long payload;
};

Item *NewItem(long payload) {
  auto *item = static_cast<Item *>(std::calloc(1, sizeof(Item)));
  if (item == nullptr) std::abort();
  item->payload = payload;
  return item;
}

// Reads its element and writes only the caller's own total: no links.
int32_t AddPayload(void *element, void *user_pointer) {
  *static_cast<long *>(user_pointer) += static_cast<Item *>(element)->payload;
  return 0;
}

long Sum(void *handle) {
  long sum = 0;
  QV_iterate(handle, &sum, AddPayload);
  return sum;
}

constexpr int kWriters = 4;
constexpr int kReaders = 4;
constexpr int kRounds = 2000;
constexpr long kShared = 256;

// Each writer owns one list and churns it: append through the tail,
// insert, drop and relink, erase, and walk its own list.
long Churn(std::atomic<bool> &go) {
  while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
  Item *head = NewItem(0);
  void *tail = head;
  for (int round = 1; round <= kRounds; ++round) {
    Item *item = NewItem(round);
    QV_append(tail, item);
    tail = item;
    Item *middle = NewItem(-round);
    QV_insert_right(head, middle);
    QV_drop(middle);
    middle->link.QV_next = middle->link.QV_prev = nullptr;
    QV_insert_left(tail, middle);
    QV_erase(middle);
  }
  const long sum = Sum(tail);
  QV_free(head);
  return sum;
}

// Readers share one list and walk or iterate it, with nothing written to
// its links, as the rules allow.
long Walk(std::atomic<bool> &go, const std::vector<Item *> &shared) {
  while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
  long checks = 0;
  for (int round = 0; round < kRounds / 8; ++round) {
    Item *from = shared[static_cast<size_t>(round) % shared.size()];
    checks += QV_get_first(from) == shared.front();
    checks += QV_get_last(from) == shared.back();
    checks += Sum(from) == kShared * (kShared - 1) / 2;
  }
  return checks;
}

TEST(ConcurrencyTest, DisjointWritersBesideSharedReaders) {
  std::vector<Item *> shared;
  for (long i = 0; i < kShared; ++i) {
    shared.push_back(NewItem(i));
    if (i > 0) QV_append(shared[i - 1], shared[i]);
  }

  std::atomic<bool> go{false};
  std::vector<long> churned(kWriters);
  std::vector<long> walked(kReaders);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] { churned[w] = Churn(go); });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] { walked[r] = Walk(go, shared); });
  }
  go.store(true, std::memory_order_release);
  for (std::thread &t : threads) t.join();

  for (long sum : churned) EXPECT_EQ(long{kRounds} * (kRounds + 1) / 2, sum);
  for (long checks : walked) EXPECT_EQ(3L * (kRounds / 8), checks);
  QV_free(shared[kShared / 2]);
}

}  // namespace
}  // namespace qv_test
