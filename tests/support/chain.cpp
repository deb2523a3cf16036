// SPDX-License-Identifier: MIT
#include "chain.hpp"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace qv_test {
namespace {

char stale_marker;

struct ParsedList {
  std::string names;
  bool stale_head = false;
  bool stale_tail = false;
};

std::vector<ParsedList> Parse(std::string_view shape) {
  std::vector<ParsedList> lists;
  std::istringstream words{std::string(shape)};
  for (std::string word; words >> word;) {
    ParsedList list;
    if (word.front() == '*') {
      list.stale_head = true;
      word.erase(0, 1);
    }
    if (!word.empty() && word.back() == '*') {
      list.stale_tail = true;
      word.pop_back();
    }
    if (word.empty()) throw std::invalid_argument("empty list in shape");
    list.names = word;
    lists.push_back(list);
  }
  return lists;
}

// The links element `i` of `list` has in the picture: its neighbours, or at
// either end NULL or the stale marker.
Links LinksAt(const ParsedList &list, size_t i, const Chain &chain) {
  const bool first = i == 0;
  const bool last = i + 1 == list.names.size();
  return {last ? (list.stale_tail ? Chain::Stale() : nullptr)
               : chain[list.names[i + 1]],
          first ? (list.stale_head ? Chain::Stale() : nullptr)
                : chain[list.names[i - 1]]};
}

}  // namespace

void *Chain::Stale() { return &stale_marker; }

Chain::Chain(std::string_view shape) {
  for (const ParsedList &list : Parse(shape)) {
    for (char name : list.names) {
      if (elements_.count(name) != 0) {
        throw std::invalid_argument("element named twice in shape");
      }
      auto *element = static_cast<Element *>(std::calloc(1, sizeof(Element)));
      if (element == nullptr) throw std::bad_alloc();
      element->name = name;
      elements_[name] = element;
    }
    for (size_t i = 0; i < list.names.size(); ++i) {
      const Links links = LinksAt(list, i, *this);
      Element *element = elements_[list.names[i]];
      element->link.QV_next = links.next;
      element->link.QV_prev = links.prev;
    }
  }
}

Chain::~Chain() {
  for (auto &[name, element] : elements_) {
    if (!released_[name]) std::free(element);
  }
}

void *Chain::operator[](char name) const {
  if (name == '\0') return nullptr;
  auto found = elements_.find(name);
  if (found == elements_.end()) throw std::invalid_argument("no such element");
  return found->second;
}

std::map<char, Links> Chain::Snapshot() const {
  std::map<char, Links> links;
  for (const auto &[name, element] : elements_) {
    links[name] = {element->link.QV_next, element->link.QV_prev};
  }
  return links;
}

::testing::AssertionResult Chain::Matches(const std::map<char, Links> &before,
                                          std::string_view after) const {
  std::map<char, Links> expected = before;
  for (const ParsedList &list : Parse(after)) {
    for (size_t i = 0; i < list.names.size(); ++i) {
      expected[list.names[i]] = LinksAt(list, i, *this);
    }
  }
  std::ostringstream faults;
  for (const auto &[name, element] : elements_) {
    if (released_.count(name) != 0 && released_.at(name)) continue;
    const Links want = expected.at(name);
    const Links got{element->link.QV_next, element->link.QV_prev};
    if (!(want == got)) {
      faults << "\n  " << name << ": next " << Describe(got.next) << " prev "
             << Describe(got.prev) << ", expected next " << Describe(want.next)
             << " prev " << Describe(want.prev);
    }
  }
  if (faults.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "links differ from \"" << after << "\":" << faults.str();
}

std::string Chain::Release(const std::vector<void *> &released) {
  std::string names;
  for (void *element : released) {
    const char name = NameOf(element);
    names += name;
    if (name != '?') released_[name] = true;
  }
  return names;
}

char Chain::NameOf(const void *element) const {
  for (const auto &[name, candidate] : elements_) {
    if (candidate == element) return name;
  }
  return '?';
}

std::string Chain::Describe(const void *link) const {
  if (link == nullptr) return "NULL";
  if (link == Stale()) return "stale";
  return std::string(1, NameOf(link));
}

}  // namespace qv_test
