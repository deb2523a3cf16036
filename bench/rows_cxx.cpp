// SPDX-License-Identifier: MIT
// The C++ peers: std::list (it allocates every node) and
// boost::intrusive::list. Both keep their ends in a header node, so they
// have no walk to an end; their traversal shows in the visit and the loop.
#include <list>
#include <vector>

#include "harness.hpp"
#include "ops.hpp"

#if QV_BENCH_HAVE_BOOST
#include <boost/intrusive/list.hpp>
#endif

namespace qv_bench {
namespace {

constexpr size_t kPicks = 4096;

// A visit with the one visit function, through a pointer the compiler
// cannot see through, and the loop that makes no call.
template <typename Element, typename List>
Row Visit(const char *who, std::shared_ptr<List> (*make)(size_t, bool)) {
  return {"visit", who, [make](size_t n, const std::string &layout) {
            return Timed(
                n, [l = make(n, layout == "shuffled"), last = 0L]() mutable {
                  long sum = 0;
                  QV_visit_function visit = AddPayload;
                  Launder(visit);
                  for (Element &e : *After(l.get(), last)) visit(&e, &sum);
                  last = sum;
                });
          }};
}

template <typename List>
Row SumLoop(const char *who, std::shared_ptr<List> (*make)(size_t, bool)) {
  return {"sum_loop", who, [make](size_t n, const std::string &layout) {
            return Timed(n, [l = make(n, layout == "shuffled")] {
              long sum = 0;
              for (const auto &e : *l) sum += e.payload;
              Keep(sum);
            });
          }};
}

// ---- std::list ----

std::shared_ptr<std::list<Item>> StdList(size_t n, bool shuffled) {
  std::list<Item> made;
  std::vector<std::list<Item>::iterator> at;
  for (size_t i = 0; i < n; ++i) {
    made.push_back(Item{{nullptr, nullptr}, static_cast<long>(i)});
    at.push_back(std::prev(made.end()));
  }
  // Splicing moves nodes without reallocating: memory keeps address order
  // while the links follow the shuffled order.
  auto list = std::make_shared<std::list<Item>>();
  for (size_t i : LinkOrder(n, shuffled))
    list->splice(list->end(), made, at[i]);
  return list;
}

const Rows std_list({
    Visit<Item>("std_list", StdList),
    SumLoop("std_list", StdList),
    {"append_tail", "std_list",
     [](size_t n, const std::string &) {
       return Timed(n, [n] {
         std::list<Item> built;
         for (size_t i = 0; i < n; ++i) built.push_back(Item{});
         Keep(built.size());
       });
     }},
    {"relink", "std_list",
     [](size_t n, const std::string &layout) {
       auto l = StdList(n, layout == "shuffled");
       std::vector<std::list<Item>::iterator> at;
       for (auto it = l->begin(); it != l->end(); ++it) at.push_back(it);
       return Timed(
           kPicks,
           [l, at, picks = InteriorPicks(n, layout == "shuffled", kPicks)] {
             // Out, and back in before its old predecessor: one unlink and one
             // link, as for the others.
             for (size_t p : picks) l->splice(std::prev(at[p]), *l, at[p]);
           });
     }},
    {"free", "std_list",
     [](size_t n, const std::string &) {
       return Rebuilt(
           n, [n] { return std::make_unique<std::list<Item>>(n); },
           [](std::unique_ptr<std::list<Item>> &built) { built.reset(); });
     }},
});

// ---- boost::intrusive::list ----

#if QV_BENCH_HAVE_BOOST
namespace bi = boost::intrusive;
struct BItem : bi::list_base_hook<bi::link_mode<bi::normal_link>> {
  long payload = 0;
};

struct BoostList : bi::list<BItem> {
  std::vector<BItem> storage;
  BoostList(size_t n, bool shuffled) : storage(n) {
    for (size_t i : LinkOrder(n, shuffled)) {
      storage[i].payload = static_cast<long>(i);
      push_back(storage[i]);
    }
  }
  ~BoostList() { clear(); }
};

std::shared_ptr<BoostList> Boost(size_t n, bool shuffled) {
  return std::make_shared<BoostList>(n, shuffled);
}

const Rows boost_intrusive({
    Visit<BItem>("boost_intrusive", Boost),
    SumLoop("boost_intrusive", Boost),
    {"append_tail", "boost_intrusive",
     [](size_t n, const std::string &) {
       return Builds<BItem>(n, [](std::vector<BItem> &v) {
         bi::list<BItem> list;
         for (BItem &e : v) list.push_back(e);
         Keep(list.size());
         list.clear();
       });
     }},
    {"relink", "boost_intrusive",
     [](size_t n, const std::string &layout) {
       return Timed(kPicks,
                    [l = Boost(n, layout == "shuffled"),
                     picks = InteriorPicks(n, layout == "shuffled", kPicks)] {
                      for (size_t p : picks) {
                        BItem &e = l->storage[p];
                        l->insert(l->erase(l->iterator_to(e)), e);
                      }
                    });
     }},
});
#endif

}  // namespace
}  // namespace qv_bench
