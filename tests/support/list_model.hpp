// SPDX-License-Identifier: MIT
// A model of the library that knows lists only as sequences of element ids,
// written from the contracts in QV.h and not from the implementation. The
// exhaustive check and the fuzzer run every operation on it beside the real
// elements, then compare every link.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "support/links.hpp"

namespace qv_test {

struct ModelList {
  std::vector<int> ids;
  void *head_prev = nullptr;  // what the head's QV_prev holds
  void *tail_next = nullptr;  // what the tail's QV_next holds
};

class ListModel {
 public:
  ListModel() = default;
  explicit ListModel(std::vector<ModelList> lists) : lists_(std::move(lists)) {}

  // Index of the list holding `id`, or -1 when it is in none.
  int ListOf(int id) const {
    for (size_t l = 0; l < lists_.size(); ++l) {
      const auto &ids = lists_[l].ids;
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
        return static_cast<int>(l);
      }
    }
    return -1;
  }
  bool Linked(int id) const { return ListOf(id) >= 0; }
  bool SameList(int a, int b) const {
    return Linked(a) && ListOf(a) == ListOf(b);
  }
  ModelList &List(int id) { return lists_[ListOf(id)]; }
  std::vector<ModelList> &Lists() { return lists_; }

  int Head(int id) { return List(id).ids.front(); }
  int Tail(int id) { return List(id).ids.back(); }
  size_t Length(int id) { return List(id).ids.size(); }

  // The element after `id` in its list, or -1 at the tail.
  int After(int id) {
    const auto &ids = List(id).ids;
    auto at = std::find(ids.begin(), ids.end(), id);
    return at + 1 == ids.end() ? -1 : *(at + 1);
  }

  // The links that `id` should hold; `address` maps ids to elements.
  Links LinksOf(int id, const std::vector<void *> &address) const {
    const int l = ListOf(id);
    if (l < 0) {
      auto taken = taken_out_.find(id);
      return taken == taken_out_.end() ? Links{nullptr, nullptr}
                                       : taken->second;
    }
    const ModelList &list = lists_[l];
    const auto at = std::find(list.ids.begin(), list.ids.end(), id);
    const bool first = at == list.ids.begin();
    const bool last = at + 1 == list.ids.end();
    return {last ? list.tail_next : address[*(at + 1)],
            first ? list.head_prev : address[*(at - 1)]};
  }

  // ---- The operations, on sequences ----

  // A new lone element (links NULL), or one whose links hold `prev`/`next`.
  void AddLone(int id, void *prev = nullptr, void *next = nullptr) {
    taken_out_.erase(id);
    lists_.push_back({{id}, prev, next});
  }

  // Joins the list of `back` behind the list of `front`: the result keeps
  // the front's head end and the back's tail end.
  void Join(int front_id, int back_id) {
    const int front = ListOf(front_id);
    const int back = ListOf(back_id);
    ModelList &joined = lists_[front];
    joined.ids.insert(joined.ids.end(), lists_[back].ids.begin(),
                      lists_[back].ids.end());
    joined.tail_next = lists_[back].tail_next;
    lists_.erase(lists_.begin() + back);
  }

  // Links an element that belongs to no list (lone or taken out, whatever
  // its links held) directly beside `at`.
  void InsertBeside(int at, int id, bool right) {
    Detach(id);
    auto &ids = List(at).ids;
    auto pos = std::find(ids.begin(), ids.end(), at);
    ids.insert(right ? pos + 1 : pos, id);
  }

  // Makes an element that belongs to no list a list of one, links NULL.
  void MakeLone(int id) {
    Detach(id);
    AddLone(id);
  }

  // Takes an element out of its list; unless released, it keeps the links
  // it had. Returns the status QV_drop and QV_erase report.
  int32_t Remove(int id, const std::vector<void *> &address, bool release) {
    const Links own = LinksOf(id, address);
    const int l = ListOf(id);
    std::vector<int> &ids = lists_[l].ids;
    const int32_t status = ids.size() == 1 ? -1 : 0;
    ids.erase(std::find(ids.begin(), ids.end(), id));
    if (ids.empty()) lists_.erase(lists_.begin() + l);
    if (release) {
      released_.push_back(id);
    } else {
      taken_out_[id] = own;
    }
    return status;
  }

  // Releases the whole list of `id`, head to tail.
  void ReleaseList(int id) {
    const int l = ListOf(id);
    released_.insert(released_.end(), lists_[l].ids.begin(),
                     lists_[l].ids.end());
    lists_.erase(lists_.begin() + l);
  }

  // Forgets an element taken out of its list, as when its owner frees it.
  void Forget(int id) { taken_out_.erase(id); }
  bool TakenOut(int id) const { return taken_out_.count(id) != 0; }

  // What has been released since the last call, in order.
  const std::vector<int> &Released() const { return released_; }
  bool IsReleased(int id) const {
    return std::find(released_.begin(), released_.end(), id) != released_.end();
  }
  void ClearReleased() { released_.clear(); }

 private:
  void Detach(int id) {
    const int l = ListOf(id);
    if (l >= 0) lists_.erase(lists_.begin() + l);  // a list of one
    taken_out_.erase(id);
  }

  std::vector<ModelList> lists_;
  std::map<int, Links> taken_out_;  // elements dropped, by id
  std::vector<int> released_;
};

}  // namespace qv_test
