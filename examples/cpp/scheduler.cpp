// SPDX-License-Identifier: MIT
// A record on two lists at once, from C++ through QV.hpp: tasks wait on a
// run queue in order of arrival, through their own link, and a task with
// a deadline is also on a timer list in order of deadline, through a
// member link. Each list is walked and changed typed, tasks move from one
// to the other, and each task is released once: with free() through its
// own link, with a disposer through the member.
// It fails unless every step gives what it should.
#include <QV.hpp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

struct Task {
  QV_operand run;  // first member: a Task* is the run queue's element
  char name;
  int deadline;      // on the timer list when not 0
  bool sleeping;     // on the timer list alone, off the run queue
  QV_operand timer;  // the timer list's link, further in
};

bool Sooner(const Task &x, const Task &y) { return x.deadline < y.deadline; }

Task *NewTask(char name) {
  // calloc, not new: the run queue releases with free().
  auto *task = static_cast<Task *>(std::calloc(1, sizeof(Task)));
  if (task == nullptr) throw std::bad_alloc();
  task->name = name;
  return task;
}

// The names on each list, head to tail, printed and compared.
std::string Queue(const Task *handle) {
  std::string names;
  for (const Task &t : qv::elements(handle)) names += t.name;
  return names;
}
std::string Timers(const Task *handle) {
  std::string names;
  for (const Task &t : qv::elements<&Task::timer>(handle)) names += t.name;
  return names;
}

bool Step(const char *what, const Task *queue, const Task *timers,
          const char *want_queue, const char *want_timers) {
  const std::string q = Queue(queue);
  const std::string t = Timers(timers);
  std::printf("%-28s run queue %-6s timers %s\n", what, q.c_str(), t.c_str());
  return q == want_queue && t == want_timers &&
         qv::check(queue) == qv::defect::none &&
         qv::check<&Task::timer>(timers) == qv::defect::none;
}

int main() {
  bool ok = true;
  Task *queue = nullptr;  // the tail: appending through it is O(1)
  for (char name : std::string("abcde")) {
    Task *task = NewTask(name);
    qv::append(queue, task);
    queue = task;
  }
  // b, d and e wait with a timeout: on both lists at once.
  Task *timers = nullptr;  // the head, soonest first
  const int timeouts[] = {30, 10, 20};
  const char with_timeout[] = "bde";
  for (int i = 0; i < 3; ++i) {
    Task *task = queue;
    while (task->name != with_timeout[i]) task = qv::prev(task);
    task->deadline = timeouts[i];
    timers = qv::insert_sorted<&Task::timer>(timers, task, Sooner);
  }
  ok &= Step("arrived, three with timeouts", queue, timers, "abcde", "deb");

  // a runs to its end: it is on the run queue alone, where free() may
  // release it, since its own link is at its start.
  qv::erase(qv::first(queue));
  ok &= Step("a done", queue, timers, "bcde", "deb");

  // c goes to sleep until 15: off the run queue, onto the timer list.
  Task *c = qv::next(qv::first(queue));
  qv::drop(c);
  c->run = QV_operand{};
  c->deadline = 15;
  c->sleeping = true;
  timers = qv::insert_sorted<&Task::timer>(timers, c, Sooner);
  ok &= Step("c sleeps until 15", queue, timers, "bde", "dceb");

  // At 20, d, c and e are due: the sleeper wakes onto the run queue, the
  // others time out and end. The view reads the next task before handing
  // out this one, so the loop may take it off the list.
  Task *later = qv::last<&Task::timer>(timers);  // b: not due, survives
  for (Task &t : qv::elements<&Task::timer>(timers)) {
    if (t.deadline > 20) break;
    qv::drop<&Task::timer>(&t);
    t.timer = QV_operand{};
    t.deadline = 0;
    if (t.sleeping) {
      t.sleeping = false;
      qv::append(queue, &t);
      queue = &t;
    } else {
      if (&t == queue) queue = qv::prev(queue);
      qv::erase(&t);
    }
  }
  timers = qv::first<&Task::timer>(later);
  ok &= Step("at 20: c wakes, d, e end", queue, timers, "bc", "b");

  // The rest: through the timer list a disposer gets the task itself, as
  // allocated, and takes it off the run queue before releasing it; what
  // remains goes through the run queue, with free().
  Task *survivor = qv::first(queue);
  qv::free_all_and_dispose<&Task::timer>(timers, [&survivor](Task *t) {
    if (t == survivor) survivor = qv::next(t);
    qv::erase(t);  // its own link: free() gets the block
  });
  ok &= Step("b released by its timer", survivor, nullptr, "c", "");
  qv::free_all(survivor);

  if (!ok) std::fprintf(stderr, "scheduler: wrong result\n");
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
