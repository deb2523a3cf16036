// SPDX-License-Identifier: MIT
// Exhaustive small-scope check of the C++ view: every arrangement of up to
// six elements into lists, with no element or any one element dropped from
// its list (its stale links still name its old neighbours), every handle,
// both views over mutable and const elements, every iterator position, and
// the helpers length, contains and check; then check again on every shape
// with one link made wrong by hand. Each result is compared with a model
// that knows lists only as sequences of names and reads links one by one.
// Built as C++17 and as C++20 (where the steps are std::ranges::next/prev).
#include <gtest/gtest.h>

#include <QV.hpp>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/arrangements.hpp"
#include "support/chain.hpp"

namespace qv_test {
namespace {

constexpr int kMaxElements = 6;

uint64_t sound_cases = 0;
uint64_t wrong_link_cases = 0;
uint64_t defect_cases = 0;

template <typename It>
It StepForward(It it, std::ptrdiff_t k) {
#if __cplusplus >= 202002L
  return std::ranges::next(it, k);
#else
  return std::next(it, k);
#endif
}

template <typename It>
It StepBack(It it, std::ptrdiff_t k) {
#if __cplusplus >= 202002L
  return std::ranges::prev(it, k);
#else
  return std::prev(it, k);
#endif
}

std::string NameOf(int id) {
  return id < 0 ? std::string("NULL") : std::string(1, Letter(id));
}

// The chain of an arrangement, with every element of the first
// kMaxElements it leaves out as a lone element beside it, optionally with
// one element dropped: its neighbours are joined, its own links left as
// they were.
class Shape {
 public:
  Shape(const Arrangement &lists, int dropped)
      : lists_(lists), chain_(WithLoneRest(lists)) {
    for (auto &list : lists_) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != dropped) continue;
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        Element *prev = i == 0 ? nullptr : (*this)[list[i - 1]];
        Element *next = i == list.size() ? nullptr : (*this)[list[i]];
        if (prev != nullptr) prev->link.QV_next = next;
        if (next != nullptr) next->link.QV_prev = prev;
        break;
      }
    }
    lists_.erase(std::remove_if(lists_.begin(), lists_.end(),
                                [](const auto &l) { return l.empty(); }),
                 lists_.end());
    std::ostringstream name;
    name << '"' << Picture(lists) << '"';
    if (dropped >= 0) name << " with " << NameOf(dropped) << " dropped";
    name_ = name.str();
  }

  Element *operator[](int id) {
    return id < 0 ? nullptr : chain_.At(Letter(id));
  }
  // The lists after the drop, as sequences of ids.
  const Arrangement &lists() const { return lists_; }
  const std::string &name() const { return name_; }

  // The ids of the list that holds `id`, head first; empty for -1.
  std::vector<int> ListOf(int id) const {
    for (const auto &list : lists_) {
      if (std::find(list.begin(), list.end(), id) != list.end()) return list;
    }
    return {};
  }

 private:
  static std::string WithLoneRest(const Arrangement &lists) {
    std::string shape = Picture(lists);
    for (int id = 0; id < kMaxElements; ++id) {
      if (shape.find(Letter(id)) == std::string::npos) {
        shape += std::string(" ") + Letter(id);
      }
    }
    return shape;
  }

  Arrangement lists_;
  Chain chain_;
  std::string name_;
};

// Iterates one view every way there is and says what differed from `want`,
// the names it must hand out in its order.
template <typename View>
std::string ViewFaults(const View &v, const std::string &want) {
  std::ostringstream out;
  const auto n = static_cast<std::ptrdiff_t>(want.size());
  std::string forward;
  for (auto &e : v) forward += e.name;
  if (forward != want) out << " forward from begin() gave \"" << forward << '"';

  std::string backward;
  auto it = v.end();
  for (std::ptrdiff_t k = 0; k < n && it != v.begin(); ++k) {
    if (--it == v.end()) break;  // stepped off the list: nothing to read
    backward.push_back(it->name);
  }
  std::reverse(backward.begin(), backward.end());
  if (backward != want || it != v.begin()) {
    out << " backward from end() gave \"" << backward << '"'
        << (it == v.begin() ? "" : " not ending at begin()");
  }
  if ((v.begin() == v.end()) != (n == 0) || v.empty() != (n == 0)) {
    out << " begin() == end() or empty() is wrong";
  }

  for (std::ptrdiff_t k = 0; k <= n; ++k) {
    const auto from_begin = StepForward(v.begin(), k);
    const auto from_end = StepBack(v.end(), n - k);
    const char at = k < n ? want[static_cast<size_t>(k)] : '\0';
    const auto name = [&](const auto &i) {
      return i == v.end() ? std::string("end()") : std::string(1, i->name);
    };
    const std::string expected = k < n ? std::string(1, at) : "end()";
    if (name(from_begin) != expected) {
      out << " next(begin(), " << k << ") is " << name(from_begin);
    }
    if (name(from_end) != expected || from_end != from_begin) {
      out << " prev(end(), " << n - k << ") is " << name(from_end);
    }
  }
  return out.str();
}

// check() as its contract defines it, with sets of the elements passed
// instead of tortoise and hare.
qv::defect ModelCheck(const Element *handle) {
  if (handle == nullptr) return qv::defect::none;
  const auto next = [](const Element *e) {
    return static_cast<const Element *>(e->link.QV_next);
  };
  const auto prev = [](const Element *e) {
    return static_cast<const Element *>(e->link.QV_prev);
  };
  std::set<const Element *> passed;
  const Element *head = handle;
  while (passed.insert(head).second && prev(head) != nullptr) head = prev(head);
  if (prev(head) != nullptr) return qv::defect::cycle;
  passed.clear();
  std::vector<const Element *> way;
  for (const Element *e = head; e != nullptr; e = next(e)) {
    if (!passed.insert(e).second) return qv::defect::cycle;
    way.push_back(e);
  }
  for (size_t i = 0; i + 1 < way.size(); ++i) {
    if (prev(way[i + 1]) != way[i]) return qv::defect::broken_links;
  }
  return passed.count(handle) != 0 ? qv::defect::none
                                   : qv::defect::broken_links;
}

const char *DefectName(qv::defect d) {
  switch (d) {
    case qv::defect::none:
      return "none";
    case qv::defect::cycle:
      return "cycle";
    case qv::defect::broken_links:
      return "broken_links";
  }
  return "?";
}

// Counts cases and reports the first few failures in full.
struct Tally {
  uint64_t cases = 0;
  int failures = 0;
  void Check(const std::string &faults, const std::string &what) {
    ++cases;
    if (!faults.empty() && ++failures <= 5)
      ADD_FAILURE() << what << ':' << faults;
  }
};

// Everything that reads a sound shape, through handles of type T *.
template <typename T>
std::string HandleFaults(Shape &shape, int handle_id) {
  std::ostringstream out;
  T *handle = shape[handle_id];
  const std::vector<int> list = shape.ListOf(handle_id);
  const std::string want = Letters(list);
  const std::string forward = ViewFaults(qv::elements(handle), want);
  if (!forward.empty()) out << " elements():" << forward;
  const std::string reversed(want.rbegin(), want.rend());
  const std::string back = ViewFaults(qv::reverse_elements(handle), reversed);
  if (!back.empty()) out << " reverse_elements():" << back;

  if (qv::length(handle) != list.size()) {
    out << " length is " << qv::length(handle) << ", not " << list.size();
  }
  for (int id = -1; id < kMaxElements; ++id) {
    const bool member = std::find(list.begin(), list.end(), id) != list.end();
    const T *e = shape[id];
    if (qv::contains(handle, e) != member) {
      out << " contains(" << NameOf(id) << ") is " << !member;
    }
  }
  if (qv::check(handle) != qv::defect::none) {
    out << " check is " << DefectName(qv::check(handle)) << ", not none";
  }
  return out.str();
}

TEST(ViewExhaustive, SoundShapesFromEveryHandle) {
  Tally tally;
  for (int n = 0; n <= kMaxElements; ++n) {
    ForEachArrangement(n, [&](const Arrangement &lists) {
      for (int dropped = -1; dropped < n; ++dropped) {
        Shape shape(lists, dropped);
        for (int handle = -1; handle < n; ++handle) {
          if (handle >= 0 && handle == dropped) continue;  // in no list
          const std::string what = shape.name() + ", handle " + NameOf(handle);
          tally.Check(HandleFaults<Element>(shape, handle), what);
          tally.Check(HandleFaults<const Element>(shape, handle),
                      what + ", const elements");
        }
      }
    });
  }
  sound_cases = tally.cases;
}

// Every way one link of a sound shape can be wrong: each element's QV_next
// or QV_prev made NULL or any element (itself too) other than the right one.
// That gives bad forward and back links, cycles through the handle and away
// from it, and self-links; check() runs from every handle.
TEST(ViewExhaustive, CheckFindsEveryWrongLink) {
  Tally tally;
  uint64_t found = 0;
  for (int n = 1; n <= kMaxElements; ++n) {
    ForEachArrangement(n, [&](const Arrangement &lists) {
      for (int victim = 0; victim < n; ++victim) {
        for (bool forward : {true, false}) {
          for (int target = -1; target < n; ++target) {
            Shape shape(lists, -1);
            QV_operand &link = shape[victim]->link;
            void *&field = forward ? link.QV_next : link.QV_prev;
            if (field == shape[target]) continue;  // not wrong
            field = shape[target];
            for (int handle = 0; handle < n; ++handle) {
              const Element *h = shape[handle];
              const qv::defect want = ModelCheck(h);
              const qv::defect got = qv::check(h);
              found += want != qv::defect::none;
              std::string fault;
              if (got != want) {
                fault = std::string(" check is ") + DefectName(got) + ", not " +
                        DefectName(want);
              }
              tally.Check(fault, shape.name() + " with " + NameOf(victim) +
                                     (forward ? "->QV_next" : "->QV_prev") +
                                     " = " + NameOf(target) + ", handle " +
                                     NameOf(handle));
            }
          }
        }
      }
    });
  }
  wrong_link_cases = tally.cases;
  defect_cases = found;
}

class ReportTotal : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("view exhaustive check: %" PRIu64
                " cases on sound shapes and %" PRIu64
                " on shapes with one wrong link (%" PRIu64
                " of them defective), up to %d elements, C++%ld\n",
                sound_cases, wrong_link_cases, defect_cases, kMaxElements,
                __cplusplus / 100 % 100);
  }
};

const auto *const kReport =
    ::testing::AddGlobalTestEnvironment(new ReportTotal);

}  // namespace
}  // namespace qv_test
