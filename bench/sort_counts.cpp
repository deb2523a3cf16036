// SPDX-License-Identifier: MIT
// The comparisons each list sort makes, at many lengths: qv::sort, QV_sort,
// std::list::sort, boost::intrusive::list::sort and g_list_sort, each
// called the way its own users call it, with an order that counts, and the
// reference the tests hold QV_sort to (top_down, tests/support/top_down.hpp). A
// count depends on the keys alone, so it is exact and the same on every machine
// and every run: report.py draws it against log2(N!) and the committed
// bench/counts.json is checked against a fresh count at a few lengths.
//
//   qv_sort_counts [--n=N,N,...]     one line a count, tab-separated:
//                                    count KEYS N CONTENDER COMPARISONS
//
// KEYS is `distinct` (a shuffled permutation of 0..N-1) or `repeated`
// (each of 16 values N/16 times, shuffled). The lengths are every N from
// 2 to 300, then a log-spaced sample up to 1,000,000 with the powers of two,
// their neighbours and round numbers, where merge sorts change their shape.
#include <QV_algorithms.h>

#include <QV.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "top_down.hpp"

#if QV_BENCH_HAVE_GLIB
#include <glib.h>
#endif
#if QV_BENCH_HAVE_BOOST
#include <boost/intrusive/list.hpp>
#endif

namespace {

constexpr int kRepeatedValues = 16;

std::vector<size_t> Lengths() {
  std::set<size_t> n;
  for (size_t i = 2; i <= 300; ++i) n.insert(i);
  for (size_t p = 256; p <= 1000000; p *= 2) n.insert({p - 1, p, p + 1});
  for (size_t round = 500; round <= 1000000; round *= 10)
    n.insert({round, 2 * round, 5 * round});
  n.insert(1000000);
  // Sixteen a decade, rounded to three figures.
  for (int k = 40; k <= 96; ++k) {
    double v = 1;
    for (int i = 0; i < k; ++i) v *= 1.15478198468945817;  // 10^(1/16)
    size_t scale = 1;
    while (v / static_cast<double>(scale) >= 1000) scale *= 10;
    n.insert(static_cast<size_t>(v / static_cast<double>(scale) + 0.5) * scale);
  }
  std::vector<size_t> out;
  for (size_t x : n)
    if (x > 300 && x <= 1000000) out.push_back(x);
  std::vector<size_t> all(299);
  std::iota(all.begin(), all.end(), size_t{2});
  all.insert(all.end(), out.begin(), out.end());
  return all;
}

// A shuffle of its own (Fisher-Yates over mt19937_64's raw output), so the
// keys, and with them every count, are the same whatever the C++ library.
std::vector<int> Keys(size_t n, bool repeated) {
  std::vector<int> keys(n);
  for (size_t i = 0; i < n; ++i)
    keys[i] =
        repeated ? static_cast<int>(i % kRepeatedValues) : static_cast<int>(i);
  std::mt19937_64 random(20261221u + n * 2 + (repeated ? 1 : 0));
  for (size_t i = n - 1; i > 0; --i)
    std::swap(keys[i], keys[random() % (i + 1)]);
  return keys;
}

struct Element {
  QV_operand link;
  int key;
};

std::vector<Element> Linked(const std::vector<int> &keys) {
  std::vector<Element> e(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    e[i].key = keys[i];
    e[i].link.QV_prev = i == 0 ? nullptr : &e[i - 1];
    e[i].link.QV_next = i + 1 == keys.size() ? nullptr : &e[i + 1];
  }
  return e;
}

// Every contender must have sorted, or its count means nothing.
template <typename Range>
void MustBeSorted(const Range &range, size_t n, const char *who) {
  size_t count = 0;
  bool first = true;
  int prev = 0;
  for (const auto &e : range) {
    const int key = static_cast<int>(e);
    if (!first && prev > key) break;
    first = false;
    prev = key;
    ++count;
  }
  if (count != n) {
    std::fprintf(stderr, "qv_sort_counts: %s did not sort %zu keys\n", who, n);
    std::exit(1);
  }
}

long QvCxx(const std::vector<int> &keys) {
  std::vector<Element> e = Linked(keys);
  long c = 0;
  Element *head = qv::sort(&e[0], [&c](const Element &x, const Element &y) {
    return ++c, x.key < y.key;
  });
  std::vector<int> out;
  for (const Element &x : qv::elements(head)) out.push_back(x.key);
  MustBeSorted(out, keys.size(), "qv::sort");
  return c;
}

int32_t CountingCompare(const void *first, const void *second, void *count) {
  ++*static_cast<long *>(count);
  const int x = static_cast<const Element *>(first)->key;
  const int y = static_cast<const Element *>(second)->key;
  return (x > y) - (x < y);
}

long QvC(const std::vector<int> &keys) {
  std::vector<Element> e = Linked(keys);
  long c = 0;
  auto *head = static_cast<Element *>(QV_sort(&e[0], &c, CountingCompare));
  std::vector<int> out;
  for (Element *x = head; x != nullptr;
       x = static_cast<Element *>(x->link.QV_next))
    out.push_back(x->key);
  MustBeSorted(out, keys.size(), "QV_sort");
  return c;
}

long StdList(const std::vector<int> &keys) {
  std::list<int> list(keys.begin(), keys.end());
  long c = 0;
  list.sort([&c](int x, int y) { return ++c, x < y; });
  MustBeSorted(list, keys.size(), "std::list::sort");
  return c;
}

#if QV_BENCH_HAVE_BOOST
struct BoostNode : boost::intrusive::list_base_hook<> {
  int key;
  explicit operator int() const { return key; }
};

long Boost(const std::vector<int> &keys) {
  std::vector<BoostNode> nodes(keys.size());
  boost::intrusive::list<BoostNode> list;
  for (size_t i = 0; i < keys.size(); ++i) {
    nodes[i].key = keys[i];
    list.push_back(nodes[i]);
  }
  long c = 0;
  list.sort([&c](const BoostNode &x, const BoostNode &y) {
    return ++c, x.key < y.key;
  });
  MustBeSorted(list, keys.size(), "boost::intrusive::list::sort");
  list.clear();
  return c;
}
#endif

#if QV_BENCH_HAVE_GLIB
long glist_count = 0;
gint CountingData(gconstpointer a, gconstpointer b) {
  ++glist_count;
  const int x = GPOINTER_TO_INT(a);
  const int y = GPOINTER_TO_INT(b);
  return (x > y) - (x < y);
}

long GListSort(const std::vector<int> &keys) {
  GList *list = nullptr;
  for (size_t i = keys.size(); i-- > 0;)
    list = g_list_prepend(list, GINT_TO_POINTER(keys[i]));
  glist_count = 0;
  list = g_list_sort(list, CountingData);
  std::vector<int> out;
  for (GList *e = list; e != nullptr; e = e->next)
    out.push_back(GPOINTER_TO_INT(e->data));
  g_list_free(list);
  MustBeSorted(out, keys.size(), "g_list_sort");
  return glist_count;
}
#endif

}  // namespace

int main(int argc, char **argv) {
  std::vector<size_t> lengths = Lengths();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--n=", 4) != 0) {
      std::fprintf(stderr, "usage: %s [--n=N,N,...]\n", argv[0]);
      return 2;
    }
    lengths.clear();
    for (char *p = argv[i] + 4; *p != '\0';) {
      lengths.push_back(std::strtoul(p, &p, 10));
      if (*p == ',') ++p;
    }
  }
  struct Contender {
    const char *who;
    long (*count)(const std::vector<int> &);
  };
  const std::vector<Contender> contenders = {
    {"qv_cxx", QvCxx},
    {"qv_c", QvC},
    {"top_down",
     [](const std::vector<int> &keys) {
       return qv_reference::TopDownComparisons(keys);
     }},
    {"std_list", StdList},
#if QV_BENCH_HAVE_BOOST
    {"boost_intrusive", Boost},
#endif
#if QV_BENCH_HAVE_GLIB
    {"glist", GListSort},
#endif
  };
  for (const char *series : {"distinct", "repeated"}) {
    for (size_t n : lengths) {
      if (n < 2) continue;
      const std::vector<int> keys =
          Keys(n, std::strcmp(series, "repeated") == 0);
      for (const Contender &c : contenders)
        std::printf("count\t%s\t%zu\t%s\t%ld\n", series, n, c.who,
                    c.count(keys));
    }
  }
  return 0;
}
