// SPDX-License-Identifier: MIT
// glib's GList. Its nodes hold the payload either through `data`, pointing
// at an Item (one more dependent load per element than an intrusive list),
// or in `data` itself, as GList is often used for small values.
#include <glib.h>

#include <vector>

#include "harness.hpp"
#include "ops.hpp"

namespace qv_bench {
namespace {

// The visit functions do their work themselves: a wrapper around
// AddPayload would add a jump per element to GList's side only.
void AddPayloadG(gpointer data, gpointer sum) {
  *static_cast<long *>(sum) += static_cast<Item *>(data)->payload;
}
void AddDataG(gpointer data, gpointer sum) {
  *static_cast<long *>(sum) += static_cast<long>(GPOINTER_TO_SIZE(data));
}

struct GListFix {
  std::vector<Item> items;
  std::vector<GList> nodes;
  GList *head = nullptr;
  GList *tail = nullptr;
  GListFix(size_t n, const std::string &layout, bool in_data)
      : items(n), nodes(n) {
    for (size_t i : LinkOrder(n, layout == "shuffled")) {
      items[i].payload = static_cast<long>(i);
      GList *node = &nodes[i];
      node->data = in_data ? GSIZE_TO_POINTER(i) : &items[i];
      node->prev = tail;
      node->next = nullptr;
      if (tail != nullptr) tail->next = node;
      if (head == nullptr) head = node;
      tail = node;
    }
  }
};

Row Visit(const char *who, bool in_data) {
  return {"visit", who, [in_data](size_t n, const std::string &layout) {
            auto l = std::make_shared<GListFix>(n, layout, in_data);
            return Timed(n, [l, in_data, last = 0L]() mutable {
              long sum = 0;
              g_list_foreach(After(l->head, last),
                             in_data ? AddDataG : AddPayloadG, &sum);
              last = sum;
            });
          }};
}

const Rows glist({
    {"walk_tail", "glist",
     [](size_t n, const std::string &layout) {
       auto l = std::make_shared<GListFix>(n, layout, false);
       return Timed(n, [l, end = (GList *)nullptr]() mutable {
         end = g_list_last(After(l->head, end));
       });
     }},
    {"walk_head", "glist",
     [](size_t n, const std::string &layout) {
       auto l = std::make_shared<GListFix>(n, layout, false);
       return Timed(n, [l, end = (GList *)nullptr]() mutable {
         end = g_list_first(After(l->tail, end));
       });
     }},
    Visit("glist", false),
    Visit("glist_data", true),
    {"append_head", "glist",
     [](size_t n, const std::string &) {
       return Rebuilt(
           n, [] { return static_cast<GList *>(nullptr); },
           [items = std::make_shared<std::vector<Item>>(n)](GList *&built) {
             for (Item &item : *items) built = g_list_append(built, &item);
             g_list_free(built);
           });
     },
     1000},
});

}  // namespace
}  // namespace qv_bench
