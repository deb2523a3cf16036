// SPDX-License-Identifier: MIT
// The typical life of a list, from C++ through QV.hpp: build it by appending
// through the tail, walk it with range-for, erase while walking, count it
// with for_each, release the rest. The same program in C is typical_use.c.
// It fails unless every step gives what it should.
#include <QV.hpp>
#include <cstdio>
#include <cstdlib>
#include <new>

struct Task {
  QV_operand link;  // first member: a Task* is the element
  char name;
  int priority;
};

Task *NewTask(char name, int priority) {
  // calloc, not new: QV_erase and QV_free release with free().
  auto *task = static_cast<Task *>(std::calloc(1, sizeof(Task)));
  if (task == nullptr) throw std::bad_alloc();
  task->name = name;
  task->priority = priority;
  return task;
}

void Print(const char *step, Task *handle) {
  std::printf("%-26s", step);
  for (const Task &t : qv::elements(handle))
    std::printf(" %c(%d)", t.name, t.priority);
  std::printf("%s\n", handle == nullptr ? " (empty)" : "");
}

int main() {
  Task *tail = nullptr;
  const int priorities[] = {3, 1, 4, 1, 5};
  char name = 'a';
  for (int priority : priorities) {
    Task *task = NewTask(name++, priority);
    qv::append(tail, task);  // O(1): tail is the end
    tail = task;
  }
  Print("built:", tail);

  Task *keep = tail;  // the tail survives the erasures below
  for (Task &t : qv::elements(tail)) {
    if (t.priority == 1) qv::erase(&t);  // safe: the successor is already read
  }
  Print("erased priority 1:", keep);

  int total = 0;
  qv::for_each(keep, [&](Task &t) {
    total += t.priority;
    return total >= 7 ? qv::visit::stop : qv::visit::go_on;
  });
  const bool sound = qv::check(keep) == qv::defect::none;
  const std::size_t length = qv::length(keep);
  std::printf("%-26s %d over %zu tasks, list %s\n", "summed until 7:", total,
              length, sound ? "sound" : "broken");
  // a(3) c(4) e(5) remain; the sum stops at c, the first to reach 7.
  const bool ok = sound && length == 3 && total == 7;

  qv::free_all(keep);
  Print("released:", nullptr);
  if (!ok) std::fprintf(stderr, "typical_use_cxx: wrong result\n");
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
