// SPDX-License-Identifier: MIT
#include "chain.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace qv_test {
namespace {

// Only the address of this variable is used. It is neither NULL nor the address of an element, so
// a stale link can be told from both.
char stale_marker;

struct ParsedList {
  std::string names;
  bool stale_head = false;
  bool stale_tail = false;
};

// Split by hand: the exhaustive checks build a chain for each of a
// million cases, and a stream would triple their time.
std::vector<ParsedList> Parse(std::string_view shape) {
  std::vector<ParsedList> lists;
  for (size_t end = 0;;) {
    const size_t start = shape.find_first_not_of(' ', end);
    if (start == std::string_view::npos) break;
    // The last word has no space after it, so find() gives npos and min() clamps that to the
    // shape's size. In "abc x" the words span [0, 3) and [4, 5), and the search from 5 then ends
    // the loop.
    end = std::min(shape.find(' ', start), shape.size());
    std::string word(shape.substr(start, end - start));
    ParsedList list;
    if (word.front() == '*') {
      list.stale_head = true;
      word.erase(0, 1);
    }
    // A lone "*" is already empty here, and back() must not be called on an empty string; it falls
    // through to the throw below.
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

size_t CountNames(const std::vector<ParsedList> &lists) {
  size_t n = 0;
  for (const ParsedList &list : lists) n += list.names.size();
  return n;
}

// The links element `i` of `list` has in the picture: its neighbours, or at
// either end NULL or the stale marker.
Links LinksAt(const ParsedList &list, size_t i, const Chain &chain) {
  // In "*ab", a gets next b and prev stale, while b gets next NULL and prev a. A neighbour is
  // looked up by name and the lookup throws if it has no element, so the whole word must be
  // allocated first.
  const bool first = i == 0;
  const bool last = i + 1 == list.names.size();
  return {last ? (list.stale_tail ? Chain::Stale() : nullptr)
               : chain[list.names[i + 1]],
          first ? (list.stale_head ? Chain::Stale() : nullptr)
                : chain[list.names[i - 1]]};
}

}  // namespace

void *Chain::Stale() { return &stale_marker; }

Element *&Chain::Slot(char name) {
  // Through unsigned char a negative char becomes 128 or more, which the range check rejects,
  // instead of a negative index.
  const auto index = static_cast<unsigned char>(name);
  if (index >= elements_.size()) {
    throw std::invalid_argument("element name out of range");
  }
  return elements_[index];
}

Chain::Chain(std::string_view shape, const std::vector<int> &keys) {
  Build(shape, keys, nullptr);
}

Chain::Chain(std::string_view shape, const std::vector<int> &keys, ReadOnly)
    : page_size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
  // Checked before mapping, because Build advances through the block without testing where it
  // ends.
  if (CountNames(Parse(shape)) * sizeof(Element) > page_size_) {
    throw std::invalid_argument("shape too large for one page");
  }
  page_ = mmap(nullptr, page_size_, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page_ == MAP_FAILED) throw std::bad_alloc();
  Build(shape, keys, static_cast<Element *>(page_));
  // This must follow Build, which writes names, keys and links into the page.
  mprotect(page_, page_size_, PROT_READ);
}

void Chain::Build(std::string_view shape, const std::vector<int> &keys,
                  Element *block) {
  // Each word takes two passes: allocate all its elements, then link them, since an element's next
  // is one that comes later in the word. No link crosses words, so one word at a time is enough.
  for (const ParsedList &list : Parse(shape)) {
    for (char name : list.names) {
      if (Slot(name) != nullptr) {
        throw std::invalid_argument("element named twice in shape");
      }
      auto *element =
          block != nullptr
              ? block++
              : static_cast<Element *>(std::calloc(1, sizeof(Element)));
      if (element == nullptr) throw std::bad_alloc();
      element->name = name;
      // A name below 'a' wraps to a huge index, so it fails the bounds test and gets key 0: 'A' -
      // 'a' is -32 before the cast.
      const size_t index = static_cast<size_t>(name - 'a');
      element->key = index < keys.size() ? keys[index] : 0;
      Slot(name) = element;
    }
    for (size_t i = 0; i < list.names.size(); ++i) {
      const Links links = LinksAt(list, i, *this);
      Element *element = Slot(list.names[i]);
      element->link.QV_next = links.next;
      element->link.QV_prev = links.prev;
    }
  }
}

Chain::~Chain() {
  // Elements on the page were not obtained from calloc, so they go with the mapping and must never
  // reach free().
  if (page_ != nullptr) {
    munmap(page_, page_size_);
    return;
  }
  for (size_t i = 0; i < elements_.size(); ++i) {
    // Released elements are skipped to avoid a double free; unused slots are NULL, which free()
    // ignores.
    if (!released_[i]) std::free(elements_[i]);
  }
}

void *Chain::operator[](char name) const {
  if (name == '\0') return nullptr;
  // The cast only reaches the non-const Slot; the slot is read here, not changed.
  Element *element = const_cast<Chain *>(this)->Slot(name);
  if (element == nullptr) throw std::invalid_argument("no such element");
  return element;
}

std::map<char, Links> Chain::Snapshot() const {
  std::map<char, Links> links;
  for (size_t i = 0; i < elements_.size(); ++i) {
    const Element *element = elements_[i];
    if (element == nullptr || released_[i]) continue;
    links[static_cast<char>(i)] = {element->link.QV_next,
                                   element->link.QV_prev};
  }
  return links;
}

::testing::AssertionResult Chain::Matches(const std::map<char, Links> &before,
                                          std::string_view after) const {
  // Starting from the old links makes untouched elements count too. With "abc" before and "ac"
  // after, a and c are held to the new shape, while b must still have next c and prev a.
  std::map<char, Links> expected = before;
  for (const ParsedList &list : Parse(after)) {
    for (size_t i = 0; i < list.names.size(); ++i) {
      expected[list.names[i]] = LinksAt(list, i, *this);
    }
  }
  std::ostringstream faults;
  for (size_t i = 0; i < elements_.size(); ++i) {
    const Element *element = elements_[i];
    const char name = static_cast<char>(i);
    if (element == nullptr || released_[i]) continue;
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

// Describe gives one character for an element but "NULL" or "stale" for those links, which
// therefore also become '?'. Once elements have been freed, call this before Snapshot or Matches:
// the flags set here keep those two, and the destructor, away from the freed memory.
std::string Chain::Release(const std::vector<void *> &released) {
  std::string names;
  for (void *element : released) {
    const std::string name = Describe(element);
    const char letter = name.size() == 1 ? name[0] : '?';
    names += letter;
    if (letter != '?') released_[static_cast<unsigned char>(letter)] = true;
  }
  return names;
}

bool Chain::Released(char name) const {
  return released_[static_cast<unsigned char>(name)];
}

std::string Chain::Describe(const void *link) const {
  if (link == nullptr) return "NULL";
  if (link == Stale()) return "stale";
  // By slot, not by reading the name: a released element's memory is gone.
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (elements_[i] != nullptr && elements_[i] == link) {
      return std::string(1, static_cast<char>(i));
    }
  }
  return "?";
}

}  // namespace qv_test
