// SPDX-License-Identifier: MIT
// What clang-tidy reads of the C++ view: every template of QV.hpp, made
// concrete with each kind of element and callable it takes, so that the
// checks see the code a caller's program gets. Read by
// .ci/static-analysis.sh, never built or run: the tests run these paths.
#include <cstdint>
#include <cstdlib>

#include "QV.hpp"

namespace qv_tidy {

// An aggregate element, and one declared by QV_ELEMENT.
struct Task {
  QV_operand link;
  int priority;
};

// Not an aggregate: it has a constructor. Its data stays public, as the
// data of a standard-layout element must share one access level and
// QV_ELEMENT must reach the link.
struct Node {
  explicit Node(int node_key) : key(node_key) {}
  QV_operand link{};  // NOLINT(misc-non-private-member-variables-in-classes)
  int key;            // NOLINT(misc-non-private-member-variables-in-classes)
};

// Derived from its link, with data of its own.
struct Job : QV_operand {
  int priority = 0;
};

// Its data private, the link too, and the declaration befriended.
class Entry {
 public:
  explicit Entry(int entry_key) : key_(entry_key) {}
  [[nodiscard]] int key() const { return key_; }

 private:
  friend struct qv::element_declared<Entry>;
  QV_operand link_{};
  int key_;
};

}  // namespace qv_tidy

QV_ELEMENT(qv_tidy::Node, link);
QV_ELEMENT(qv_tidy::Entry, link_);

namespace qv_tidy {

// Every operation and helper, on one list.
int Operations(Task *a, Task *b, Task *c) {
  qv::append(a, b);
  qv::prepend(a, c);
  qv::insert_left(b, c);
  qv::insert_right(b, c);
  qv::splice(a, b, b);
  qv::prepend(qv::detach(b), b);
  Task *head = qv::first(b);
  const Task *tail = qv::last(static_cast<const Task *>(b));
  const bool dropped = qv::drop(c);
  int total = static_cast<int>(qv::length(tail)) + (dropped ? 1 : 0);
  total += qv::contains(tail, static_cast<const Task *>(head)) ? 1 : 0;
  total += qv::check(tail) == qv::defect::none ? 1 : 0;
  head = qv::reverse(head);
  const bool erased = qv::erase(qv::last(head));
  qv::free_all(head);
  return total + (erased ? 1 : 0);
}

// Both views and both iterator directions, forward and back.
int Views(Task *handle, const Task *reader) {
  int sum = 0;
  for (Task &t : qv::elements(handle)) {
    sum += t.priority;
  }
  for (const Task &t : qv::reverse_elements(reader)) {
    sum += t.priority;
  }
  const qv::view<Task> view = qv::elements(handle);
  auto it = view.end();
  --it;
  it--;
  ++it;
  it++;
  sum += (it == view.begin() || it != view.end()) ? it->priority : 0;
  sum += view.empty() ? 0 : (*view.begin()).priority;
  return sum;
}

// for_each with a callable carried in the user pointer and with one passed
// by address, returning void and qv::visit.
int Visits(Task *handle) {
  int sum = 0;
  qv::for_each(handle, [&sum](Task &t) { sum += t.priority; });
  qv::for_each(handle, [&sum](Task &t) {
    sum += t.priority;
    return sum > 100 ? qv::visit::stop : qv::visit::go_on;
  });
  int calls = 0;
  int limit = 10;
  qv::for_each(handle, [&sum, &calls, limit](Task &t) {
    sum += t.priority;
    return ++calls < limit ? qv::visit::go_on : qv::visit::stop;
  });
  return sum;
}

// The algorithms, with an inlined order and predicate, one to a function so
// that the analyzer follows each all the way in.
bool ByPriority(const Task &x, const Task &y) {
  return x.priority < y.priority;
}

Task *Sort(Task *handle) { return qv::sort(handle, ByPriority); }

Task *Merge(Task *one, Task *other) {
  return qv::merge(one, other, [](const Task &x, const Task &y) {
    return x.priority < y.priority;
  });
}

Task *EraseIf(Task *handle) {
  return qv::erase_if(handle, [](const Task &t) { return t.priority < 0; });
}

Task *InsertSorted(Task *handle, Task *insertee) {
  return qv::insert_sorted(handle, insertee, ByPriority);
}

Task *Unique(Task *handle) {
  return qv::unique(handle, [](const Task &x, const Task &y) {
    return x.priority == y.priority;
  });
}

// The disposer forms, which take any element type.
Task *EraseIfAndDispose(Task *handle) {
  return qv::erase_if_and_dispose(
      handle, [](const Task &t) { return t.priority < 0; },
      [](Task *t) { std::free(t); });
}

Task *UniqueAndDispose(Task *handle) {
  return qv::unique_and_dispose(
      handle,
      [](const Task &x, const Task &y) { return x.priority == y.priority; },
      [](Task *t) { std::free(t); });
}

// A derived element goes through the same templates, the releasing ones
// with their check of where the base is.
int Derived(Job *a, Job *b) {
  qv::append(a, b);
  Job *head = qv::sort(
      b, [](const Job &x, const Job &y) { return x.priority < y.priority; });
  int sum = 0;
  for (const Job &j : qv::elements(head)) {
    sum += j.priority;
  }
  head = qv::erase_if(head, [](const Job &j) { return j.priority < 0; });
  qv::free_all(head);
  return sum;
}

// And one whose data, link and all, is private.
int Private(Entry *a, Entry *b) {
  qv::append(a, b);
  int sum = 0;
  qv::for_each(a, [&sum](Entry &e) { sum += e.key(); });
  return sum + static_cast<int>(qv::length(b));
}

// The loops of QV_algorithms.h, from C++.
int Loops(Task *handle) {
  Task *t = nullptr;
  Task *other = nullptr;
  int sum = 0;
  QV_FOREACH(t, handle) { sum += t->priority; }
  QV_FOREACH_SAFE(t, other, handle) { sum += t->priority; }
  return sum;
}

// A declared element type goes through the same templates.
Node *SortDeclared(Node *handle) {
  return qv::sort(handle,
                  [](const Node &x, const Node &y) { return x.key < y.key; });
}

std::int32_t SumDeclared(const Node *handle) {
  std::int32_t sum = 0;
  for (const Node &n : qv::elements(handle)) {
    sum += n.key;
  }
  return sum;
}

// A record on two lists: its own, and one through a member further in,
// with every member form.
struct Timed {
  QV_operand run;
  int deadline;
  QV_operand timer;
};

bool ByDeadline(const Timed &x, const Timed &y) {
  return x.deadline < y.deadline;
}

int Members(Timed *a, Timed *b, Timed *c) {
  qv::append<&Timed::timer>(a, b);
  qv::prepend<&Timed::timer>(a, c);
  qv::insert_left<&Timed::timer>(b, c);
  qv::insert_right<&Timed::timer>(b, c);
  qv::splice<&Timed::timer>(a, b, b);
  qv::prepend<&Timed::timer>(qv::detach<&Timed::timer>(b), b);
  Timed *head = qv::first<&Timed::timer>(b);
  const Timed *tail = qv::last<&Timed::timer>(static_cast<const Timed *>(b));
  int sum = qv::next<&Timed::timer>(head) == nullptr ? 0 : 1;
  sum += qv::prev<&Timed::timer>(tail) == nullptr ? 0 : 1;
  sum += qv::drop<&Timed::timer>(c) ? 1 : 0;
  sum += static_cast<int>(qv::length<&Timed::timer>(tail));
  sum += qv::contains<&Timed::timer>(tail, static_cast<const Timed *>(head))
             ? 1
             : 0;
  sum += qv::check<&Timed::timer>(tail) == qv::defect::none ? 1 : 0;
  head = qv::reverse<&Timed::timer>(head);
  head = qv::sort<&Timed::timer>(head, ByDeadline);
  head = qv::merge<&Timed::timer>(head, c, ByDeadline);
  for (const Timed &t : qv::elements<&Timed::timer>(tail)) {
    sum += t.deadline;
  }
  for (Timed &t : qv::reverse_elements<&Timed::timer>(head)) {
    sum += t.deadline;
  }
  qv::for_each<&Timed::timer>(head, [&sum](Timed &t) { sum += t.deadline; });
  auto dispose = [](Timed *t) {
    qv::drop(t);
    std::free(t);
  };
  head = qv::unique_and_dispose<&Timed::timer>(
      head,
      [](const Timed &x, const Timed &y) { return x.deadline == y.deadline; },
      dispose);
  head = qv::erase_if_and_dispose<&Timed::timer>(
      head, [](const Timed &t) { return t.deadline < 0; }, dispose);
  Timed *rest = qv::next<&Timed::timer>(head);
  sum += qv::erase_and_dispose<&Timed::timer>(head, dispose) ? 1 : 0;
  qv::free_all_and_dispose<&Timed::timer>(rest, dispose);
  return sum;
}

}  // namespace qv_tidy
