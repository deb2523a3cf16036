// SPDX-License-Identifier: MIT
// Exhaustive small-scope check: every arrangement of up to six elements into
// lists, every operation, every element (and NULL) as the operand, and every
// legal kind of new element, applied both to real elements and to a model
// that knows lists only as sequences. Every link of every element must
// agree afterwards, and so must results, releases and visits.
//
// Links that an operation must neither read nor write hold marker values
// (addresses that are never dereferenced): the ends of lists it does not
// touch, the QV_next of a lone appendee, the QV_prev of a lone prependee, the
// stale links of an insertee. Any write to one of them shows up as a
// difference.
#include <QV.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "support/arrangements.hpp"
#include "support/chain.hpp"
#include "support/list_model.hpp"
#include "support/recording_free.hpp"

namespace qv_test {
namespace {

constexpr int kMaxElements = 6;

// QV_EXHAUSTIVE_ELEMENTS lowers the bound, for runs under valgrind, where
// six elements take minutes.
int MaxElements() {
  static const int max = [] {
    const char *env = std::getenv("QV_EXHAUSTIVE_ELEMENTS");
    const int n = env == nullptr ? kMaxElements : std::atoi(env);
    return n < 0 || n > kMaxElements ? kMaxElements : n;
  }();
  return max;
}

// QV_EXHAUSTIVE_CLEARED=1 leaves out the new elements of QV_append and
// QV_prepend whose links the default flavour never reads but the header
// says must be cleared (an appendee's QV_prev, a prependee's QV_next, both
// of a prependee's onto the empty list), and the lone ones whose kept link
// holds a stale value, which the header's "alone" rules out too: the
// checked flavour rejects them.
bool ClearedOnly() {
  static const bool cleared = [] {
    const char *env = std::getenv("QV_EXHAUSTIVE_CLEARED");
    return env != nullptr && std::atoi(env) != 0;
  }();
  return cleared;
}

// Distinct markers per element and field, so that a swap shows too.
char marker_storage[kMaxElements][2];
void *MarkerNext(int id) { return &marker_storage[id][0]; }
void *MarkerPrev(int id) { return &marker_storage[id][1]; }

// ---- One case: real elements beside the model ----

class Case {
 public:
  // The chain starts as the picture of `lists`; Materialise() then writes
  // the links the model holds, markers included.
  Case(const Arrangement &lists, std::string name)
      : name_(std::move(name)), chain_(Picture(lists)) {
    std::vector<ModelList> model_lists;
    for (const auto &ids : lists) model_lists.push_back({ids});
    model_ = std::make_unique<ListModel>(std::move(model_lists));
    int n = 0;
    for (const auto &ids : lists) n += static_cast<int>(ids.size());
    for (int id = 0; id < n; ++id) elements_.push_back(chain_[Letter(id)]);
  }

  ListModel &model() { return *model_; }
  void *operator[](int id) const { return id < 0 ? nullptr : elements_[id]; }
  const std::vector<void *> &elements() const { return elements_; }
  int size() const { return static_cast<int>(elements_.size()); }

  // Marks with markers the ends of every list that holds none of `ids`.
  void MarkUntouchedEnds(std::initializer_list<int> ids) {
    for (ModelList &list : model_->Lists()) {
      bool touched = false;
      for (int id : ids) {
        touched = touched || std::find(list.ids.begin(), list.ids.end(), id) !=
                                 list.ids.end();
      }
      if (!touched) {
        list.head_prev = MarkerPrev(list.ids.front());
        list.tail_next = MarkerNext(list.ids.back());
      }
    }
  }

  // Writes the model's links into the real elements.
  void Materialise() {
    for (int id = 0; id < size(); ++id) {
      const Links links = model_->LinksOf(id, elements_);
      auto *e = static_cast<Element *>(elements_[id]);
      e->link.QV_next = links.next;
      e->link.QV_prev = links.prev;
    }
  }

  // Compares every link of every unreleased element, and the releases;
  // `why` names each element that differs, with what it holds and should.
  // The released blocks are no longer the chain's to free.
  bool Agrees(const std::vector<void *> &released, std::string *why) {
    std::ostringstream out;
    for (int id = 0; id < size(); ++id) {
      if (model_->IsReleased(id)) continue;  // its memory is gone
      const auto *e = static_cast<const Element *>(elements_[id]);
      const Links want = model_->LinksOf(id, elements_);
      if (!(Links{e->link.QV_next, e->link.QV_prev} == want)) {
        out << "; " << Letter(id) << " has next " << Describe(e->link.QV_next)
            << " prev " << Describe(e->link.QV_prev) << ", want next "
            << Describe(want.next) << " prev " << Describe(want.prev);
      }
    }
    std::vector<void *> want;
    for (int id : model_->Released()) want.push_back(elements_[id]);
    if (want != released) {
      out << "; released";
      for (void *block : released) out << ' ' << Describe(block);
      out << ", want";
      for (void *block : want) out << ' ' << Describe(block);
    }
    chain_.Release(released);
    *why = out.str();
    return why->empty();
  }

  // An element's name, NULL, or which marker a link holds.
  std::string Describe(const void *p) const {
    if (p == nullptr) return "NULL";
    for (int id = 0; id < size(); ++id) {
      const char name = Letter(id);
      if (p == elements_[id]) return std::string(1, name);
      if (p == MarkerNext(id)) return std::string("marker-next-") + name;
      if (p == MarkerPrev(id)) return std::string("marker-prev-") + name;
    }
    return "?";
  }

  const std::string &name() const { return name_; }

 private:
  std::string name_;
  Chain chain_;
  std::unique_ptr<ListModel> model_;
  std::vector<void *> elements_;
};

// Counts and reports cases; stops reporting after a few failures.
struct Tally {
  uint64_t cases = 0;
  int failures = 0;
  void Check(bool ok, const std::string &what) {
    ++cases;
    if (!ok && ++failures <= 5) ADD_FAILURE() << what;
  }
};

uint64_t total_cases = 0;

// Runs `body` for every arrangement of 0..kMaxElements elements.
void ForEverySize(const std::function<void(const Arrangement &, int)> &body) {
  for (int n = 0; n <= MaxElements(); ++n) {
    ForEachArrangement(n, [&](const Arrangement &lists) { body(lists, n); });
  }
}

std::string Name(const char *op, const Arrangement &lists, int operand,
                 int newcomer = -1, const char *variant = "") {
  std::ostringstream s;
  s << op << " on \"" << Picture(lists) << "\" operand "
    << (operand < 0 ? std::string("NULL") : std::string(1, Letter(operand)));
  if (newcomer >= 0) s << " new " << Letter(newcomer);
  s << variant;
  return s.str();
}

// ---- Navigation ----

TEST(Exhaustive, Walks) {
  Tally tally;
  ForEverySize([&](const Arrangement &lists, int n) {
    for (int operand = -1; operand < n; ++operand) {
      for (bool first : {true, false}) {
        Case c(lists, Name(first ? "get_first" : "get_last", lists, operand));
        c.MarkUntouchedEnds({operand});
        int want = -1;
        if (operand >= 0) {
          ModelList &list = c.model().List(operand);
          // The end a walk does not seek is never read.
          if (first) list.tail_next = MarkerNext(list.ids.back());
          if (!first) list.head_prev = MarkerPrev(list.ids.front());
          want = first ? c.model().Head(operand) : c.model().Tail(operand);
        }
        c.Materialise();
        FreeRecorder recorder;
        void *got = first ? QV_get_first(c[operand]) : QV_get_last(c[operand]);
        const auto released = recorder.Stop();
        std::string why;
        const bool ok = c.Agrees(released, &why) && got == c[want];
        if (got != c[want]) {
          why += "; found " + c.Describe(got) + ", want " + c.Describe(c[want]);
        }
        tally.Check(ok, c.name() + why);
      }
    }
  });
  std::printf("walks: %" PRIu64 " cases\n", tally.cases);
  total_cases += tally.cases;
}

// ---- Linking ----

enum class Link { kAppend, kPrepend, kInsertLeft, kInsertRight };

const char *LinkName(Link op) {
  switch (op) {
    case Link::kAppend:
      return "append";
    case Link::kPrepend:
      return "prepend";
    case Link::kInsertLeft:
      return "insert_left";
    case Link::kInsertRight:
      return "insert_right";
  }
  return "?";
}

void CallLink(Link op, void *operand, void *newcomer) {
  switch (op) {
    case Link::kAppend:
      QV_append(operand, newcomer);
      break;
    case Link::kPrepend:
      QV_prepend(operand, newcomer);
      break;
    case Link::kInsertLeft:
      QV_insert_left(operand, newcomer);
      break;
    case Link::kInsertRight:
      QV_insert_right(operand, newcomer);
      break;
  }
}

// How the new element's own links are set before the call.
struct Variant {
  bool stale_prev;
  bool stale_next;
};

// The new elements each operation accepts, with the links they may hold.
std::vector<Variant> LegalVariants(Link op, Case &c, int operand, int y) {
  ListModel &m = c.model();
  const bool lone = m.List(y).ids.size() == 1;
  std::vector<Variant> variants;
  switch (op) {
    case Link::kAppend:
      // The head of any list; its QV_prev is written, and its QV_next is
      // kept, so a lone appendee's QV_next may hold anything.
      if (m.Head(y) != y) break;
      for (bool stale_next : {false, true}) {
        if (stale_next && (!lone || ClearedOnly())) break;
        variants.push_back({false, stale_next});
        if (!ClearedOnly()) variants.push_back({true, stale_next});
      }
      break;
    case Link::kPrepend:
      // The tail of any list, or a lone element when the list is empty.
      if (m.Tail(y) != y || (operand < 0 && !lone)) break;
      for (bool stale_prev : {false, true}) {
        if (stale_prev && !lone) break;
        if (stale_prev && ClearedOnly()) break;
        variants.push_back({stale_prev, false});
        if (!ClearedOnly()) variants.push_back({stale_prev, true});
      }
      break;
    case Link::kInsertLeft:
    case Link::kInsertRight:
      // Any lone element, whatever its links hold.
      if (lone) {
        variants.push_back({false, false});
        variants.push_back({true, true});
      }
      break;
  }
  return variants;
}

void ApplyLink(Link op, ListModel &m, int operand, int y) {
  if (operand < 0) {
    ModelList &alone = m.List(y);
    alone.head_prev = nullptr;
    if (op != Link::kAppend) alone.tail_next = nullptr;
    return;
  }
  switch (op) {
    case Link::kAppend:
      m.Join(operand, y);
      break;
    case Link::kPrepend:
      m.Join(y, operand);
      break;
    case Link::kInsertLeft:
      m.InsertBeside(operand, y, false);
      break;
    case Link::kInsertRight:
      m.InsertBeside(operand, y, true);
      break;
  }
}

TEST(Exhaustive, Linking) {
  Tally tally;
  for (Link op :
       {Link::kAppend, Link::kPrepend, Link::kInsertLeft, Link::kInsertRight}) {
    ForEverySize([&](const Arrangement &lists, int n) {
      for (int operand = -1; operand < n; ++operand) {
        // A NULL new element writes nothing.
        {
          Case c(lists, Name(LinkName(op), lists, operand, -1, " new NULL"));
          c.MarkUntouchedEnds({operand});
          c.Materialise();
          CallLink(op, c[operand], nullptr);
          std::string why;
          const bool ok = c.Agrees({}, &why);  // before `why` is read
          tally.Check(ok, c.name() + why);
        }
        for (int y = 0; y < n; ++y) {
          Case probe(lists, "");
          if (operand >= 0 &&
              probe.model().ListOf(y) == probe.model().ListOf(operand)) {
            continue;  // never a member of the list it joins
          }
          for (Variant v : LegalVariants(op, probe, operand, y)) {
            Case c(lists, Name(LinkName(op), lists, operand, y,
                               v.stale_prev ? " stale prev" : ""));
            c.MarkUntouchedEnds({operand, y});
            ModelList &own = c.model().List(y);
            if (v.stale_prev) own.head_prev = MarkerPrev(y);
            if (v.stale_next) own.tail_next = MarkerNext(y);
            c.Materialise();
            FreeRecorder recorder;
            CallLink(op, c[operand], c[y]);
            const auto released = recorder.Stop();
            ApplyLink(op, c.model(), operand, y);
            std::string why;
            const bool ok = c.Agrees(released, &why);  // before `why` is read
            tally.Check(ok,
                        c.name() + (v.stale_next ? " stale next" : "") + why);
          }
        }
      }
    });
  }
  std::printf("linking: %" PRIu64 " cases\n", tally.cases);
  total_cases += tally.cases;
}

// ---- Unlinking and release ----

TEST(Exhaustive, UnlinkingAndRelease) {
  Tally tally;
  ForEverySize([&](const Arrangement &lists, int n) {
    for (int operand = -1; operand < n; ++operand) {
      for (const char *op : {"drop", "erase", "free"}) {
        Case c(lists, Name(op, lists, operand));
        c.MarkUntouchedEnds({operand});
        c.Materialise();
        const std::string which(op);
        FreeRecorder recorder;
        int32_t got = 0;
        if (which == "drop") got = QV_drop(c[operand]);
        if (which == "erase") got = QV_erase(c[operand]);
        if (which == "free") QV_free(c[operand]);
        const auto released = recorder.Stop();

        int32_t want = which == "free" ? 0 : -1;
        if (operand >= 0 && which == "free") c.model().ReleaseList(operand);
        if (operand >= 0 && which != "free") {
          want = c.model().Remove(operand, c.elements(), which == "erase");
        }
        std::string why;
        const bool ok = c.Agrees(released, &why) && got == want;
        if (got != want) {
          why += "; status " + std::to_string(got) + ", want " +
                 std::to_string(want);
        }
        tally.Check(ok, c.name() + why);
      }
    }
  });
  std::printf("unlinking and release: %" PRIu64 " cases\n", tally.cases);
  total_cases += tally.cases;
}

// ---- Traversal ----

enum class Script {
  kReturn,       // returns `value` everywhere
  kStop,         // returns -1 at `at`
  kDrop,         // drops the visited element at `at` (or everywhere)
  kErase,        // erases the visited element at `at` (or everywhere)
  kInsertRight,  // when visiting `at`, inserts the newcomer right of `target`
  kInsertLeft,   // when visiting `at`, inserts the newcomer left of `target`
  kAppend,       // when visiting `at`, appends the newcomer through it
};

struct Visit {
  Script script;
  int32_t value;  // for kReturn
  int at;         // -1: every element
  int target;
  int newcomer;
};

struct Walker {
  const Visit *visit;
  const Case *c;
  std::vector<int> seen;
  bool linked = false;
};

int32_t RealVisit(void *element, void *user_pointer) {
  auto *w = static_cast<Walker *>(user_pointer);
  const Visit &v = *w->visit;
  const int id = static_cast<Element *>(element)->name - 'a';
  w->seen.push_back(id);
  const bool here = v.at < 0 || v.at == id;
  if (!here) return 0;
  switch (v.script) {
    case Script::kReturn:
      return v.value;
    case Script::kStop:
      return -1;
    case Script::kDrop:
      QV_drop(element);
      break;
    case Script::kErase:
      QV_erase(element);
      break;
    case Script::kInsertRight:
    case Script::kInsertLeft:
    case Script::kAppend:
      if (w->linked) break;
      w->linked = true;
      if (v.script == Script::kInsertRight)
        QV_insert_right((*w->c)[v.target], (*w->c)[v.newcomer]);
      if (v.script == Script::kInsertLeft)
        QV_insert_left((*w->c)[v.target], (*w->c)[v.newcomer]);
      if (v.script == Script::kAppend) QV_append(element, (*w->c)[v.newcomer]);
      break;
  }
  return 0;
}

// The walk as the model sees it: the successor is taken before each visit.
std::vector<int> ModelWalk(Case &c, int operand, const Visit &v) {
  std::vector<int> seen;
  if (operand < 0) return seen;
  ListModel &m = c.model();
  bool linked = false;
  for (int cur = m.Head(operand); cur >= 0;) {
    const int next = m.After(cur);
    seen.push_back(cur);
    const bool here = v.at < 0 || v.at == cur;
    if (here) {
      if (v.script == Script::kStop) break;
      if (v.script == Script::kDrop) m.Remove(cur, c.elements(), false);
      if (v.script == Script::kErase) m.Remove(cur, c.elements(), true);
      if (!linked && (v.script == Script::kInsertRight ||
                      v.script == Script::kInsertLeft)) {
        linked = true;
        m.InsertBeside(v.target, v.newcomer, v.script == Script::kInsertRight);
      }
      if (!linked && v.script == Script::kAppend) {
        linked = true;
        m.Join(cur, v.newcomer);
      }
    }
    cur = next;
  }
  return seen;
}

std::vector<Visit> Scripts(const std::vector<int> &walked,
                           const std::vector<int> &lone_others) {
  std::vector<Visit> scripts;
  for (int32_t value : {0, -2, 1, INT32_MIN, INT32_MAX}) {
    scripts.push_back({Script::kReturn, value, -1, -1, -1});
  }
  for (Script s : {Script::kDrop, Script::kErase}) {
    scripts.push_back({s, 0, -1, -1, -1});
  }
  for (int at : walked) {
    for (Script s : {Script::kStop, Script::kDrop, Script::kErase}) {
      scripts.push_back({s, 0, at, -1, -1});
    }
    for (int y : lone_others) {
      scripts.push_back({Script::kAppend, 0, at, -1, y});
      for (int target : walked) {
        scripts.push_back({Script::kInsertRight, 0, at, target, y});
        scripts.push_back({Script::kInsertLeft, 0, at, target, y});
      }
    }
  }
  return scripts;
}

std::string Visited(const std::vector<int> &ids) {
  return "\"" + Letters(ids) + "\"";
}

// What a scripted visit function does, in words.
std::string Describe(const Visit &v) {
  const auto name = [](int id) {
    return id < 0 ? std::string("?") : std::string(1, Letter(id));
  };
  const std::string where =
      v.at < 0 ? " at every element" : " at " + name(v.at);
  switch (v.script) {
    case Script::kReturn:
      return "returns " + std::to_string(v.value) + where;
    case Script::kStop:
      return "returns -1" + where;
    case Script::kDrop:
      return "drops the visited element" + where;
    case Script::kErase:
      return "erases the visited element" + where;
    case Script::kInsertRight:
      return "inserts " + name(v.newcomer) + " right of " + name(v.target) +
             where;
    case Script::kInsertLeft:
      return "inserts " + name(v.newcomer) + " left of " + name(v.target) +
             where;
    case Script::kAppend:
      return "appends " + name(v.newcomer) + " through the visited element" +
             where;
  }
  return "?";
}

TEST(Exhaustive, Traversal) {
  Tally tally;
  ForEverySize([&](const Arrangement &lists, int n) {
    for (int operand = -1; operand < n; ++operand) {
      std::vector<int> walked;
      std::vector<int> lone_others;
      for (const auto &ids : lists) {
        const bool mine =
            std::find(ids.begin(), ids.end(), operand) != ids.end();
        if (mine) walked = ids;
        if (!mine && ids.size() == 1) lone_others.push_back(ids.front());
      }
      for (const Visit &v : Scripts(walked, lone_others)) {
        Case c(lists, Name("iterate", lists, operand, v.newcomer));
        c.MarkUntouchedEnds({operand, v.newcomer});
        c.Materialise();
        Walker walker{&v, &c, {}};
        walker.seen.reserve(4 * kMaxElements);  // no free() while recording
        FreeRecorder recorder;
        QV_iterate(c[operand], &walker, RealVisit);
        const auto released = recorder.Stop();
        const std::vector<int> want = ModelWalk(c, operand, v);
        std::string why;
        const bool ok = c.Agrees(released, &why) && walker.seen == want;
        if (walker.seen != want) {
          why +=
              "; visited " + Visited(walker.seen) + ", want " + Visited(want);
        }
        tally.Check(ok, c.name() + ", visit " + Describe(v) + why);
      }
    }
  });
  std::printf("traversal: %" PRIu64 " cases\n", tally.cases);
  total_cases += tally.cases;
}

class ReportTotal : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("exhaustive check: %" PRIu64
                " cases over every arrangement of up to %d elements\n",
                total_cases, MaxElements());
  }
};

const auto *const kReport =
    ::testing::AddGlobalTestEnvironment(new ReportTotal);

}  // namespace
}  // namespace qv_test
