// SPDX-License-Identifier: MIT
// QV.hpp - a typed C++ view of libqv, header-only, at no cost.
//
// Everything here is inline and calls the ten operations of QV.h; nothing is
// added to the shared object. C++17 and later; under C++20 the views are
// standard ranges and the element requirement is a concept.
//
//	struct task {
//		QV_operand link;	// first: the task is the element
//		int priority;
//	};
//
//	task *tail = nullptr;
//	for (task *t : new_tasks) { qv::append(tail, t); tail = t; }
//	for (task &t : qv::elements(tail)) {	// head to tail
//		if (t.priority >= 0) continue;
//		if (&t == tail)			// the handle must outlive t
//			tail = qv::prev(&t);
//		qv::erase(&t);			// t itself: fine
//	}
//	qv::for_each(tail, [](task &t) { std::printf("%d\n", t.priority); });
//	qv::free_all(tail);	// nullptr if none is left
//
// An element derives from QV_operand (struct task : QV_operand { ... },
// with any data), or is a standard-layout aggregate whose first member is
// the QV_operand, as above, or declares its link with QV_ELEMENT; see
// is_element_v. A type that is none of these is rejected at compile time,
// with the rule it breaks and what to write instead.
//
// A record may also be on lists through QV_operand members at any offset,
// one list through each: every function takes the list's member as its
// first template argument, qv::append<&T::member>(handle, e); see "The
// lists through a member link" below.
//
// Ownership, NULL handling, cost and thread rules are those of QV.h: a
// handle is any element of a list, nullptr is the empty list, nothing is
// allocated, and only erase(), free_all(), erase_if() and unique() release
// memory, with free(); their _and_dispose forms hand each element to the
// caller's disposer instead, for types that free() must not end.
// Which elements need malloc: those that the four release, which must come
// from malloc(), calloc() or realloc(). The compiler refuses the four for
// a type with a destructor, and through a member link, but it cannot see
// how a block was made: an element of a type without a destructor made
// with new compiles with erase() all the same, and free() then releases
// what new gave, which is undefined. An element made with new goes to
// the disposer forms, as qv::erase_and_dispose(e, [](T *t) { delete t; }).
#ifndef QV_HPP
#define QV_HPP

#if !defined(__cplusplus) || __cplusplus < 201703L
#error \
    "QV.hpp needs C++17 or later (-std=c++17); from C++11 or C++14, include QV.h and QV_algorithms.h"
#else

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

#include "QV.h"
#include "QV_algorithms.h"

#if __cplusplus >= 202002L
#include <concepts>
#include <ranges>
#endif

namespace qv {

// ---- Which types are elements ----

namespace detail {

// True when T is an aggregate whose first member is, or begins with, a
// QV_operand: only then is T{QV_operand{}} well-formed.
template <typename T, typename = void>
struct first_member_is_link : std::false_type {};
template <typename T>
struct first_member_is_link<
    T, std::void_t<decltype(T{std::declval<QV_operand>()})>>
    : std::bool_constant<std::is_aggregate_v<T>> {};

// Whether a QV_operand * can be turned back into a T * by static_cast:
// not when the base is private, ambiguous or virtual.
template <typename T, typename = void>
struct link_casts_back : std::false_type {};
template <typename T>
struct link_casts_back<
    T, std::void_t<decltype(static_cast<T *>(std::declval<QV_operand *>()))>>
    : std::true_type {};

}  // namespace detail

/**
 * element_declared<T> - opt-in for element types that are not aggregates.
 *
 * Specialise it with QV_ELEMENT(Type, member), which also proves at compile
 * time that `member` is a QV_operand at offset 0. A class that keeps its
 * link private lets the macro see it with
 * `friend struct qv::element_declared<Type>;`.
 */
template <typename T>
struct element_declared : std::false_type {};

namespace detail {

// The rules an element type keeps, in the order they are checked: the
// first one broken is the one reported.
enum class element_rule {
  kept,
  not_polymorphic,   // no virtual function
  begins_with_link,  // a QV_operand base, first member or declared member
  public_base,       // the base is public and inherited once
  non_virtual_base,  // the base has a fixed place
  standard_layout,   // a member link is at the element's address
};

// Whether T holds its link as a base (QV_operand itself counts): then the
// link and the element convert with static_cast, wherever the base sits.
template <typename T>
inline constexpr bool link_is_base_v = std::is_base_of_v<QV_operand, T>;

template <typename T>
constexpr element_rule broken_rule() {
  if constexpr (element_declared<T>::value) {
    return element_rule::kept;  // QV_ELEMENT proved its rules
  } else if constexpr (std::is_polymorphic_v<T>) {
    return element_rule::not_polymorphic;
  } else if constexpr (link_is_base_v<T>) {
    if constexpr (!std::is_convertible_v<T *, QV_operand *>) {
      return element_rule::public_base;
    } else {
      return link_casts_back<T>::value ? element_rule::kept
                                       : element_rule::non_virtual_base;
    }
  } else if constexpr (!first_member_is_link<T>::value) {
    return element_rule::begins_with_link;
  } else {
    return std::is_standard_layout_v<T> ? element_rule::kept
                                        : element_rule::standard_layout;
  }
}

}  // namespace detail

/**
 * is_element_v<T> - whether T may be handed to this header's functions.
 *
 * T qualifies, when it is not const and has no virtual function, in one of
 * three forms:
 *   - derived from QV_operand, publicly, once and not virtually
 *     (struct task : QV_operand { ... }), with any data of its own;
 *   - a standard-layout aggregate whose first member is the QV_operand;
 *   - a standard-layout class whose QV_operand member is declared with
 *     QV_ELEMENT(Type, member), which checks that it comes first.
 * The view converts between an element and its link through the base, or,
 * for a member, by their one address, and hands the C functions the link.
 *
 * What cannot be checked at compile time: the place of a base. free()
 *   needs the block's address, and the C functions release the link's, so
 *   the operations that release with free() (erase, free_all, erase_if,
 *   unique) need the QV_operand base at the start of the element. Under
 *   the Itanium C++ ABI (GCC and Clang on Linux and the BSDs) it is, when
 *   no other base before it holds data; those operations check it when
 *   they run, at no cost where it holds, and abort with a message where it
 *   does not. The C functions and the loops of QV_algorithms.h take an
 *   element as its link's address too: hand them such an element only
 *   with its base at its start.
 */
template <typename T>
inline constexpr bool is_element_v =
    !std::is_const_v<T> &&
    detail::broken_rule<T>() == detail::element_rule::kept;

#if __cplusplus >= 202002L
/// element - the concept form of is_element_v.
template <typename T>
concept element = is_element_v<T>;
#endif

namespace detail {

// One rule per assertion, each silent unless it is the first one broken,
// so that a rejected type is told the one reason that applies and what to
// write instead.
template <typename T>
constexpr void require_element_type() {
  using U = std::remove_const_t<T>;
  constexpr element_rule broken = broken_rule<U>();
  static_assert(broken != element_rule::not_polymorphic,
                "qv: a qv element must not be polymorphic: a virtual "
                "function puts a hidden pointer where the QV_operand may "
                "have to be; keep the virtual functions out of the element, "
                "in an object it points to or in a member of an element "
                "derived from QV_operand");
  static_assert(broken != element_rule::begins_with_link,
                "qv: a qv element must begin with a QV_operand: derive from "
                "it (struct T : QV_operand { ... }), make it the first "
                "member of an aggregate, or, for a type with constructors, "
                "declare the link with QV_ELEMENT(Type, member)");
  static_assert(broken != element_rule::public_base,
                "qv: a qv element's QV_operand base must be public and "
                "inherited once: write struct T : QV_operand { ... } (or "
                "class T : public QV_operand), with no second path to "
                "QV_operand");
  static_assert(broken != element_rule::non_virtual_base,
                "qv: a qv element's QV_operand base must not be virtual: a "
                "virtual base has no fixed place to convert to and back; "
                "write struct T : QV_operand, not : virtual QV_operand");
  static_assert(broken != element_rule::standard_layout,
                "qv: a qv element whose QV_operand is its first member must "
                "be standard-layout (no data in a base class as well as in "
                "the type, no reference and no member of a type that is not "
                "standard-layout), or its address need not be its link's; "
                "derive the type from QV_operand instead, which needs no "
                "layout rule");
}

// How a record reaches the link of the list in hand: own_link, below,
// through the element's own link; member_link<Member> through a member.
struct own_link;
template <auto Member>
struct member_link;

// For the operations that write links: the elements must be mutable.
template <typename T, typename Link = own_link>
constexpr void require_element() {
  static_assert(!std::is_const_v<T>,
                "qv: this operation writes links, so it takes T *, not a "
                "pointer to const; only first, last, length, contains, check "
                "and the views read const elements");
  Link::template require<T>();  // silent for const: one message only
}

// For the operations that only read links: T may be const.
template <typename T, typename Link = own_link>
constexpr void require_reader() {
  Link::template require<T>();
}

// How an element reaches its link: through the base, which static_cast
// finds wherever it is; at the element's own address, which standard
// layout makes its first member's; or not at all, for a type a static
// assertion has already turned away, so that it is told nothing more.
enum class reach { base, address, none };

template <typename T>
constexpr reach reach_of() {
  using U = std::remove_const_t<T>;
  if constexpr (broken_rule<U>() != element_rule::kept && link_is_base_v<U>) {
    return reach::none;
  } else if constexpr (link_is_base_v<U>) {
    return reach::base;
  } else {
    return reach::address;
  }
}

template <typename T>
const QV_operand *link(const T *element) {
  if constexpr (reach_of<T>() == reach::base) {
    return element;
  } else if constexpr (reach_of<T>() == reach::address) {
    return reinterpret_cast<const QV_operand *>(element);
  } else {
    return nullptr;
  }
}

// The element of a link that the C functions hand back; T may be const.
template <typename T>
T *own_element_of(const void *link_address) {
  using Link =
      std::conditional_t<std::is_const_v<T>, const QV_operand, QV_operand>;
  auto *l = static_cast<Link *>(const_cast<void *>(link_address));
  if constexpr (reach_of<T>() == reach::base) {
    return static_cast<T *>(l);
  } else if constexpr (reach_of<T>() == reach::address) {
    return reinterpret_cast<T *>(l);
  } else {
    return nullptr;
  }
}

struct own_link {
  template <typename T>
  static constexpr void require() {
    require_element_type<T>();
  }
  template <typename T>
  static const QV_operand *link(const T *element) {
    return detail::link(element);
  }
  template <typename T>
  static T *element(const void *link_address) {
    return own_element_of<T>(link_address);
  }
};

// What the C functions are handed: the link's address. Their walks take
// void * but only read, so a const element is handed to them as it is.
template <typename Link = own_link, typename T>
void *address(T *element) {
  return const_cast<void *>(static_cast<const void *>(Link::link(element)));
}

template <typename T, typename Link = own_link>
T *element_of(const void *link_address) {
  return Link::template element<T>(link_address);
}

template <typename T, typename Link = own_link>
T *next(T *element) {
  return element_of<T, Link>(Link::link(element)->QV_next);
}
template <typename T, typename Link = own_link>
T *prev(T *element) {
  return element_of<T, Link>(Link::link(element)->QV_prev);
}

// ---- A list through a member link ----
//
// A record may hold more links than its own, each a QV_operand member at
// any offset, and be on one list through each. The member forms, at the
// end of this header, take the list's member as their first template
// argument, qv::next<&T::member>, and member_link hands the C functions
// that member's address; what they hand back
// is turned into the record by the member's offset. A data member pointer
// is that offset under the Itanium C++ ABI (GCC and Clang on Linux and
// the BSDs), and a template argument, so the compiler knows it.

// The record type of a pointer to a QV_operand data member; void for any
// other kind of pointer.
template <typename M>
struct member_record {
  using type = void;
};
template <typename C>
struct member_record<QV_operand C::*> {
  using type = C;
};

template <auto Member>
struct member_link {
  using record = typename member_record<decltype(Member)>::type;

  template <typename T>
  static constexpr bool names_link_of =
      std::is_same_v<record, std::remove_const_t<T>>;

  template <typename T>
  static constexpr void require() {
    static_assert(names_link_of<T>,
                  "qv: a list through a member link is named by &T::member, "
                  "a pointer to a QV_operand data member declared in the "
                  "element type T itself: declare the link in T "
                  "(QV_operand member), or view the records as the class "
                  "that declares it");
  }
  template <typename T>
  static const QV_operand *link(const T *element) {
    if constexpr (names_link_of<T>) {
      return element == nullptr ? nullptr : &(element->*Member);
    } else {
      return nullptr;  // already refused, and told nothing more
    }
  }
  template <typename T>
  static T *element(const void *link_address) {
    if constexpr (names_link_of<T>) {
      if (link_address == nullptr) {
        return nullptr;
      }
      using pointer = QV_operand record::*;
      static_assert(sizeof(pointer) == sizeof(std::ptrdiff_t),
                    "qv: member links read a data member pointer as its "
                    "offset, as the Itanium C++ ABI lays it out");
      constexpr pointer member = Member;
      std::ptrdiff_t offset = 0;
      std::memcpy(&offset, &member, sizeof offset);
      auto *bytes =
          static_cast<unsigned char *>(const_cast<void *>(link_address));
      return reinterpret_cast<T *>(bytes - offset);
    } else {
      return nullptr;
    }
  }
};

}  // namespace detail

// ---- Typed operations: each is one call of the operation named ----

/// first() - QV_get_first(): the head of @handle's list; nullptr for nullptr.
/// Reads links only, so @handle may point to const.
template <typename T, typename Link = detail::own_link>
T *first(T *handle) {
  detail::require_reader<T, Link>();
  return detail::element_of<T, Link>(
      QV_get_first(detail::address<Link>(handle)));
}

/// last() - QV_get_last(): the tail of @handle's list; nullptr for nullptr.
/// Reads links only, so @handle may point to const.
template <typename T, typename Link = detail::own_link>
T *last(T *handle) {
  detail::require_reader<T, Link>();
  return detail::element_of<T, Link>(
      QV_get_last(detail::address<Link>(handle)));
}

/// next() - the element after @e on its list; nullptr at the tail.
/// prev() - the element before @e; nullptr at the head.
/// @e must not be nullptr. Each reads one link and writes nothing, so @e
/// may point to const; O(1).
template <typename T, typename Link = detail::own_link>
T *next(T *e) {
  detail::require_reader<T, Link>();
  return detail::next<T, Link>(e);
}
template <typename T, typename Link = detail::own_link>
T *prev(T *e) {
  detail::require_reader<T, Link>();
  return detail::prev<T, Link>(e);
}

/// append() - QV_append(): @e, or the whole list it heads, behind the tail.
/// O(1) when @handle is the tail; keep the tail as the handle.
template <typename T, typename Link = detail::own_link>
void append(T *handle, T *e) {
  detail::require_element<T, Link>();
  QV_append(detail::address<Link>(handle), detail::address<Link>(e));
}

/// prepend() - QV_prepend(): @e, or the whole list it ends, before the head.
template <typename T, typename Link = detail::own_link>
void prepend(T *handle, T *e) {
  detail::require_element<T, Link>();
  QV_prepend(detail::address<Link>(handle), detail::address<Link>(e));
}

/// insert_left() - QV_insert_left(): @e directly before @at; O(1).
template <typename T, typename Link = detail::own_link>
void insert_left(T *at, T *e) {
  detail::require_element<T, Link>();
  QV_insert_left(detail::address<Link>(at), detail::address<Link>(e));
}

/// insert_right() - QV_insert_right(): @e directly after @at; O(1).
template <typename T, typename Link = detail::own_link>
void insert_right(T *at, T *e) {
  detail::require_element<T, Link>();
  QV_insert_right(detail::address<Link>(at), detail::address<Link>(e));
}

// drop() and erase() report what QV_drop() and QV_erase() report, and
// like them are not [[nodiscard]]: the status says whether the list went on
// (the element had a neighbour), which is information, not an error, and
// a caller who removes an element it knows to be linked has nothing to
// check.

/**
 * drop() - QV_drop(): take @e out of its list; the caller keeps it.
 * Return: true if @e had a neighbour (the rest of the list remains), false
 *   if it was alone or nullptr. This is all QV_drop's status says.
 */
template <typename T, typename Link = detail::own_link>
bool drop(T *e) {
  detail::require_element<T, Link>();
  return QV_drop(detail::address<Link>(e)) == 0;
}

namespace detail {

// The operations that release with free(), each named in its own message
// with the disposer form to use instead.
enum class releaser { erase, free_all, erase_if, unique };

// free() ends a block, never an object: the operations that release with
// it take only types whose destructor does nothing.
template <releaser R, typename T>
constexpr void require_free_releases() {
  constexpr bool trivial = std::is_trivially_destructible_v<T>;
  static_assert(trivial || R != releaser::erase,
                "qv: erase() releases the element with free(), which runs "
                "no destructor, and this type has one: use "
                "qv::erase_and_dispose(e, disposer), e.g. with "
                "[](T *t) { delete t; }");
  static_assert(trivial || R != releaser::free_all,
                "qv: free_all() releases the elements with free(), which "
                "runs no destructor, and this type has one: use "
                "qv::free_all_and_dispose(handle, disposer), e.g. with "
                "[](T *t) { delete t; }");
  static_assert(trivial || R != releaser::erase_if,
                "qv: erase_if() releases the elements with free(), which "
                "runs no destructor, and this type has one: use "
                "qv::erase_if_and_dispose(handle, pred, disposer), e.g. "
                "with [](T *t) { delete t; }");
  static_assert(trivial || R != releaser::unique,
                "qv: unique() releases the elements with free(), which "
                "runs no destructor, and this type has one: use "
                "qv::unique_and_dispose(handle, equal, disposer), e.g. "
                "with [](T *t) { delete t; }");
}

// free() must get the block's address, and the C functions hand it the
// link's: for a base link the two are one only when the ABI puts the base
// at the start, which no compile-time test can see. The addresses compare
// as a constant offset, so the check folds away where the base is first.
template <typename T>
void require_block_start(const T *element) {
  if (element != nullptr && static_cast<const void *>(link(element)) !=
                                static_cast<const void *>(element)) {
    (void)std::fputs(
        "qv: this element's QV_operand base is not at its start, so free() "
        "cannot release it: make QV_operand its first base that holds "
        "data, or release it with a disposer form\n",
        stderr);
    std::abort();
  }
}

}  // namespace detail

/**
 * erase() - QV_erase(): take @e out of its list and free() it.
 * Requires: T is trivially destructible (a compile-time error names
 *   erase_and_dispose() otherwise), and @e is a block free() takes, from
 *   malloc(), calloc() or realloc(), never from new, which no compile can
 *   see: one made with new goes to erase_and_dispose() with delete; for a
 *   derived element, its QV_operand base is at its start (checked when it
 *   runs: see is_element_v).
 * Return: true if @e had a neighbour, false if it was alone or nullptr.
 */
template <typename T>
bool erase(T *e) {
  detail::require_element<T>();
  detail::require_free_releases<detail::releaser::erase, T>();
  detail::require_block_start(e);
  return QV_erase(detail::address(e)) == 0;
}

/// free_all() - QV_free(): free() every element of @handle's list.
/// Requires: what erase() requires, of every element; the compile-time
/// error names free_all_and_dispose().
template <typename T>
void free_all(T *handle) {
  detail::require_element<T>();
  detail::require_free_releases<detail::releaser::free_all, T>();
  detail::require_block_start(handle);
  QV_free(detail::address(handle));
}

/**
 * erase_and_dispose() - take @e out of its list, as drop() does, then hand
 *   it to dispose(T *), which ends its life (delete, a pool's release).
 * NULL: a nullptr @e disposes of nothing.
 * Requires: any element type; nothing here calls free().
 * Return: true if @e had a neighbour, false if it was alone or nullptr.
 */
template <typename T, typename Disposer, typename Link = detail::own_link>
bool erase_and_dispose(T *e, Disposer dispose) {
  detail::require_element<T, Link>();
  const bool had_neighbour = QV_drop(detail::address<Link>(e)) == 0;
  if (e != nullptr) {
    dispose(e);
  }
  return had_neighbour;
}

/**
 * free_all_and_dispose() - QV_free_full(): hand every element of @handle's
 *   list to dispose(T *), head to tail, each after its successor is read.
 */
template <typename T, typename Disposer, typename Link = detail::own_link>
void free_all_and_dispose(T *handle, Disposer dispose) {
  detail::require_element<T, Link>();
  QV_free_full(detail::address<Link>(handle), &dispose,
               [](void *element, void *user_pointer) {
                 (*static_cast<Disposer *>(user_pointer))(
                     detail::element_of<T, Link>(element));
               });
}

// ---- Views: range-for from the head, or from the tail ----

// A QV_CHECKED build checks the iterators' walk as QV_FOREACH_SAFE's
// (QV_algorithms.h): it ends, and the element read ahead is still linked
// when the walk goes on to it.
#if defined(QV_CHECKED)
#define QV_DETAIL_VIEW_ON(e)   \
  detail::element_of<T, Link>( \
      QV_detail_walk_on(&walk_, detail::address<Link>(e)))
#else
#define QV_DETAIL_VIEW_ON(e) (e)
#endif

/**
 * basic_iterator - a bidirectional iterator over one list.
 *
 * It reads the successor (in its direction) when it arrives at an element,
 * before the element is handed out, so the loop body may drop or erase the
 * element it is given, as with QV_iterate; it must not remove the next one.
 * An element linked directly after the current one is not visited.
 * Decrementing end() walks from the view's handle, which every iterator
 * keeps, to the last element of the list; decrementing any other iterator
 * follows one link back from its element.
 */
template <typename T, bool Forward, typename Link = detail::own_link>
class basic_iterator {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using iterator_concept = std::bidirectional_iterator_tag;
  using value_type = std::remove_cv_t<T>;
  using difference_type = std::ptrdiff_t;
  using pointer = T *;
  using reference = T &;

  basic_iterator() = default;
  basic_iterator(T *at, T *anchor)
      : cur_(at), ahead_(step(at)), anchor_(anchor) {}

  T &operator*() const { return *cur_; }
  T *operator->() const { return cur_; }

  basic_iterator &operator++() {
    cur_ = QV_DETAIL_VIEW_ON(ahead_);
    ahead_ = step(cur_);
    return *this;
  }
  // A const result, as cert-dcl21-cpp asks, would fail C++20's
  // std::bidirectional_iterator, which needs i++ and i-- to give the
  // iterator type itself.
  // NOLINTNEXTLINE(cert-dcl21-cpp)
  basic_iterator operator++(int) {
    basic_iterator before = *this;
    ++*this;
    return before;
  }
  basic_iterator &operator--() {
    if (cur_ == nullptr) {
      cur_ = Forward ? last<T, Link>(anchor_) : first<T, Link>(anchor_);
    } else {
      cur_ = back(cur_);
    }
    ahead_ = step(cur_);
    return *this;
  }
  // NOLINTNEXTLINE(cert-dcl21-cpp): as operator++(int)
  basic_iterator operator--(int) {
    basic_iterator before = *this;
    --*this;
    return before;
  }

  friend bool operator==(const basic_iterator &a, const basic_iterator &b) {
    return a.cur_ == b.cur_;
  }
  friend bool operator!=(const basic_iterator &a, const basic_iterator &b) {
    return a.cur_ != b.cur_;
  }

 private:
#if defined(QV_CHECKED)
  QV_detail_walk walk_ = QV_detail_walk_of(
      Forward ? "qv::elements" : "qv::reverse_elements", Forward ? 1 : 0);
  T *step(T *e) {
    return e == nullptr ? nullptr
                        : detail::element_of<T, Link>(QV_detail_walk_step(
                              &walk_, detail::address<Link>(e)));
  }
#else
  static T *step(T *e) {
    if (e == nullptr) {
      return nullptr;
    }
    return Forward ? detail::next<T, Link>(e) : detail::prev<T, Link>(e);
  }
#endif
  static T *back(T *e) {
    return Forward ? detail::prev<T, Link>(e) : detail::next<T, Link>(e);
  }

  T *cur_ = nullptr;
  T *ahead_ = nullptr;   // read before *this is handed out
  T *anchor_ = nullptr;  // any element of the list, for --end()
};

/**
 * basic_view - the list that a handle names, as a range; owns nothing.
 *
 * A standard range under C++20: a view and a borrowed range (its iterators
 * hold no pointer into it), a common range (end() has the iterator's type),
 * bidirectional, and not sized (its length is a walk: qv::length()).
 * begin() finds the first element (the head, or the tail for a reverse
 * view) with one walk from the handle, or none when the handle is that
 * element; end() is free. T may be const: a view of const elements only
 * reads links.
 *
 * Requires: the handle lives while the view or its iterators are used for
 *   begin() or for decrementing end(): both read it. A loop that erases
 *   the handle may go on to the end (++ never reads it), but afterwards
 *   the view is spent: begin() and --end() would read freed memory. Keep
 *   another element as the handle, or make a new view from one.
 */
template <typename T, bool Forward, typename Link = detail::own_link>
class basic_view {
 public:
  using iterator = basic_iterator<T, Forward, Link>;

  basic_view() = default;
  explicit basic_view(T *handle) : handle_(handle) {
    detail::require_reader<T, Link>();
  }

  // A handle that is already the first element, the usual case, costs one
  // look at one link and no call.
  [[nodiscard]] iterator begin() const {
    T *start = handle_;
    if (start != nullptr) {
      if (Forward && detail::prev<T, Link>(start) != nullptr) {
        start = first<T, Link>(start);
      }
      if (!Forward && detail::next<T, Link>(start) != nullptr) {
        start = last<T, Link>(start);
      }
    }
    return iterator(start, handle_);
  }
  [[nodiscard]] iterator end() const { return iterator(nullptr, handle_); }
  [[nodiscard]] bool empty() const { return handle_ == nullptr; }

 private:
  T *handle_ = nullptr;
};

template <typename T>
using view = basic_view<T, true>;
template <typename T>
using reverse_view = basic_view<T, false>;

/// elements() - the list @handle names, head to tail, for range-for; a
/// view of const elements when @handle points to const.
template <typename T, typename Link = detail::own_link>
basic_view<T, true, Link> elements(T *handle) {
  return basic_view<T, true, Link>(handle);
}

/// reverse_elements() - the list @handle names, tail to head.
template <typename T, typename Link = detail::own_link>
basic_view<T, false, Link> reverse_elements(T *handle) {
  return basic_view<T, false, Link>(handle);
}

// ---- for_each: QV_iterate with a typed callable ----

/// What a for_each callable may return, instead of QV_iterate's -1.
enum class visit { go_on, stop };

namespace detail {

// A callable no bigger than a pointer, copyable as bytes and callable as
// const (a lambda capturing one reference, say), travels in the user
// pointer itself: the callback then reaches its captures without loading
// them from memory, exactly as a C callback reaches its context. Its
// alignment divides a pointer's (alignments are powers of two).
template <typename Fn, typename T>
inline constexpr bool fits_in_pointer_v =
    std::is_trivially_copyable_v<Fn> && sizeof(Fn) <= sizeof(void *) &&
    alignof(void *) % alignof(Fn) == 0 && std::is_invocable_v<const Fn &, T &>;

template <typename Result, typename Fn, typename T, typename Link = own_link>
int32_t visit_one(Fn &fn, void *element) {
  if constexpr (std::is_void_v<Result>) {
    fn(*element_of<T, Link>(element));
    return 0;
  } else {
    return fn(*element_of<T, Link>(element)) == visit::stop ? -1 : 0;
  }
}

}  // namespace detail

/**
 * for_each() - call @f for every element of @handle's list, head to tail.
 * @f: callable with T&; returns void (go on) or qv::visit.
 *
 * Runs through QV_iterate itself, so the rules are its rules: @f may drop or
 * erase the element it is given, but not the next one. An exception thrown
 * by @f reaches the caller of for_each().
 * A callable no bigger than a pointer that can be called as const (such as a
 * lambda with one reference capture) is passed by value, as the user
 * pointer; any other is passed by address and may keep state across calls.
 * Cost: QV_iterate's, plus nothing: @f is inlined into the callback.
 */
template <typename T, typename F, typename Link = detail::own_link>
void for_each(T *handle, F &&f) {
  detail::require_element<T, Link>();
  using Fn = std::remove_cv_t<std::remove_reference_t<F>>;
  using Result = std::invoke_result_t<std::remove_reference_t<F> &, T &>;
  static_assert(std::is_void_v<Result> || std::is_same_v<Result, visit>,
                "qv::for_each: the callable must return void or qv::visit");
  if constexpr (detail::fits_in_pointer_v<Fn, T>) {
    void *bits = nullptr;
    std::memcpy(&bits, std::addressof(f), sizeof(Fn));
    QV_iterate(
        detail::address<Link>(handle), bits,
        [](void *element, void *user_pointer) -> int32_t {
          alignas(Fn) std::array<unsigned char, sizeof(Fn)> storage;
          std::memcpy(storage.data(), &user_pointer, sizeof(Fn));
          const Fn &fn =
              *std::launder(reinterpret_cast<const Fn *>(storage.data()));
          return detail::visit_one<Result, const Fn, T, Link>(fn, element);
        });
  } else {
    using Held = std::remove_reference_t<F>;
    QV_iterate(detail::address<Link>(handle),
               const_cast<void *>(static_cast<const void *>(std::addressof(f))),
               [](void *element, void *user_pointer) -> int32_t {
                 return detail::visit_one<Result, Held, T, Link>(
                     *static_cast<Held *>(user_pointer), element);
               });
  }
}

// ---- Helpers callers would otherwise write by hand ----

/// length() - QV_length(): the number of elements in @handle's list; 0 for
/// nullptr. Cost: one step per element, both ways from @handle. Reads
/// links only.
template <typename T, typename Link = detail::own_link>
std::size_t length(const T *handle) {
  detail::require_reader<T, Link>();
  return QV_length(detail::address<Link>(handle));
}

/// contains() - QV_contains(): whether @e is an element of the list
/// @handle names. @e may be any element, or nullptr (never contained); one
/// dropped from that list is not contained, though its own links still
/// name members. Cost: at most one step per element, both ways from
/// @handle.
template <typename T, typename Link = detail::own_link>
bool contains(const T *handle, const T *e) {
  detail::require_reader<T, Link>();
  return QV_contains(detail::address<Link>(handle), detail::address<Link>(e)) !=
         0;
}

/// What check() found wrong with a list, if anything.
enum class defect {
  none,          // sound: links agree both ways and both ends are NULL
  cycle,         // following one kind of link never reaches NULL
  broken_links,  // some a->QV_next is b but b->QV_prev is not a, or back
};

/**
 * check() - an integrity check of @handle's list, for debugging.
 *
 * QV_check() with the defect named; the same walks, so it ends even on a
 * corrupted list. Cost: O(N), Brent's cycle finder along each kind of link.
 * Reads links only, so @handle may point to const.
 * Return: defect::cycle when following QV_prev from @handle, or QV_next
 *   from the head that walk reaches, comes back to an element it passed;
 *   otherwise defect::broken_links when, on the way from that head to the
 *   tail, some a->QV_next is b while b->QV_prev is not a, or when @handle
 *   is not on that way; otherwise defect::none (also for nullptr).
 */
template <typename T, typename Link = detail::own_link>
defect check(const T *handle) {
  detail::require_reader<T, Link>();
  switch (QV_detail_check(detail::address<Link>(handle))) {
    case QV_DETAIL_SOUND:
      return defect::none;
    case QV_DETAIL_CYCLE:
      return defect::cycle;
    default:
      return defect::broken_links;
  }
}

// ---- Algorithms: sort, merge, insert_sorted, reverse, splice, erase_if,
// unique ----
//
// The typed forms of QV_algorithms.h, with the same contracts. Each calls
// the C function with an adapter below as the callback, and the callable
// as the user pointer: the C functions that take a callback are inlined
// whole (QV_DETAIL_INLINE), so the adapter, and the callable in it, are
// inlined into every comparison and no call goes through a function
// pointer. A comparison is a strict weak ordering, as for std::sort:
// less(x, y) is true when x goes before y.

namespace detail {

// A QV_compare_function from @less: positive when @x goes after @y, the
// one question the sort, merge and insert_sorted ask; 0 otherwise.
template <typename T, typename Less, typename Link = own_link>
std::int32_t goes_after(const void *x, const void *y, void *less) {
  return (*static_cast<Less *>(less))(*element_of<const T, Link>(y),
                                      *element_of<const T, Link>(x))
             ? 1
             : 0;
}

// A QV_compare_function from an equality @equal: 0 when equal.
template <typename T, typename Equal, typename Link = own_link>
std::int32_t differs(const void *x, const void *y, void *equal) {
  return (*static_cast<Equal *>(equal))(*element_of<const T, Link>(x),
                                        *element_of<const T, Link>(y))
             ? 0
             : 1;
}

// A QV_predicate_function from @pred.
template <typename T, typename Pred, typename Link = own_link>
std::int32_t picks(const void *element, void *pred) {
  return (*static_cast<Pred *>(pred))(*element_of<const T, Link>(element)) ? 1
                                                                           : 0;
}

// The callable as the C functions' user pointer.
template <typename F>
void *context(F &f) {
  return static_cast<void *>(std::addressof(f));
}

}  // namespace detail

/**
 * sort() - QV_sort() with an inlined order: sorts @handle's whole list,
 * stably, and returns the new head (nullptr for nullptr).
 * @less: callable as less(const T&, const T&), true when the first goes
 *   before the second (a strict weak ordering).
 * Cost: that of QV_sort(); no allocation, 3.5 KiB of stack.
 */
template <typename T, typename Less, typename Link = detail::own_link>
T *sort(T *handle, Less less) {
  detail::require_element<T, Link>();
  return detail::element_of<T, Link>(
      QV_sort(detail::address<Link>(handle), detail::context(less),
              detail::goes_after<T, Less, Link>));
}

/**
 * merge() - QV_merge() with an inlined order: merges the sorted lists that
 * @a and @b name (either may be nullptr) and returns the head; on ties the
 * elements of @a's list come first.
 */
template <typename T, typename Less, typename Link = detail::own_link>
T *merge(T *a, T *b, Less less) {
  detail::require_element<T, Link>();
  return detail::element_of<T, Link>(
      QV_merge(detail::address<Link>(a), detail::address<Link>(b),
               detail::context(less), detail::goes_after<T, Less, Link>));
}

/**
 * insert_sorted() - QV_insert_sorted() with an inlined order: links the
 * lone @e into the list @handle names, sorted by @less, after every element
 * equal to it, and returns the head (@e alone onto nullptr).
 */
template <typename T, typename Less, typename Link = detail::own_link>
T *insert_sorted(T *handle, T *e, Less less) {
  detail::require_element<T, Link>();
  return detail::element_of<T, Link>(QV_insert_sorted(
      detail::address<Link>(handle), detail::address<Link>(e),
      detail::context(less), detail::goes_after<T, Less, Link>));
}

/// reverse() - QV_reverse(): turns @handle's list round; returns the new head.
template <typename T, typename Link = detail::own_link>
T *reverse(T *handle) {
  detail::require_element<T, Link>();
  return detail::element_of<T, Link>(QV_reverse(detail::address<Link>(handle)));
}

/// splice() - QV_splice(): moves the run @first..@last in after @at, or
/// makes it a list of its own when @at is nullptr; O(1).
template <typename T, typename Link = detail::own_link>
void splice(T *at, T *first, T *last) {
  detail::require_element<T, Link>();
  QV_splice(detail::address<Link>(at), detail::address<Link>(first),
            detail::address<Link>(last));
}

/// detach() - QV_detach(): takes @e out, its links cleared, and returns its
/// old successor, else its old predecessor, else nullptr; O(1).
template <typename T, typename Link = detail::own_link>
T *detach(T *e) {
  detail::require_element<T, Link>();
  return detail::element_of<T, Link>(QV_detach(detail::address<Link>(e)));
}

/**
 * erase_if() - QV_erase_if() with an inlined predicate: releases with free(),
 * head to tail, every element of @handle's list for which pred(const T&)
 * is true, and returns the head of what remains (nullptr if nothing does).
 * An exception thrown by @pred leaves the list sound, with the elements
 * already released out of it. Requires what erase() requires; for a type
 * with a destructor the compile-time error names erase_if_and_dispose().
 */
template <typename T, typename Pred>
T *erase_if(T *handle, Pred pred) {
  detail::require_element<T>();
  detail::require_free_releases<detail::releaser::erase_if, T>();
  detail::require_block_start(handle);
  return detail::element_of<T>(QV_erase_if(
      detail::address(handle), detail::context(pred), detail::picks<T, Pred>));
}

/**
 * unique() - QV_unique() with an inlined equality: releases with free()
 * every element of @handle's list for which equal(kept, e) is true, kept
 * being the element kept last before it, so that the first of each run of
 * equal neighbours stays; returns the head, which stays (nullptr for
 * nullptr): @handle is dead if it was released, as the tail often is.
 * An exception thrown by @equal leaves the list sound, as for erase_if().
 * Requires what erase() requires; for a type with a destructor the
 * compile-time error names unique_and_dispose().
 */
template <typename T, typename Equal>
T *unique(T *handle, Equal equal) {
  detail::require_element<T>();
  detail::require_free_releases<detail::releaser::unique, T>();
  detail::require_block_start(handle);
  return detail::element_of<T>(QV_unique(detail::address(handle),
                                         detail::context(equal),
                                         detail::differs<T, Equal>));
}

// ---- The releasing algorithms with a disposer of the caller's ----

namespace detail {

// The one user pointer of the C functions' full forms: the callable that
// asks, and the disposer, each by address.
struct ask_and_dispose {
  void *ask;
  void *dispose;
};

template <typename T, typename Pred, typename Link = own_link>
std::int32_t picks_first(const void *element, void *both) {
  return picks<T, Pred, Link>(element,
                              static_cast<ask_and_dispose *>(both)->ask);
}

template <typename T, typename Equal, typename Link = own_link>
std::int32_t differs_first(const void *x, const void *y, void *both) {
  return differs<T, Equal, Link>(x, y,
                                 static_cast<ask_and_dispose *>(both)->ask);
}

template <typename T, typename Disposer, typename Link = own_link>
void disposes_second(void *element, void *both) {
  (*static_cast<Disposer *>(static_cast<ask_and_dispose *>(both)->dispose))(
      element_of<T, Link>(element));
}

}  // namespace detail

/**
 * erase_if_and_dispose() - erase_if() for elements that free() must not
 *   end: QV_erase_if_full() with an inlined predicate and disposer.
 * @handle: any element of the list, or nullptr for the empty list.
 * @pred: callable as pred(const T&); true to take the element out.
 * @dispose: callable as dispose(T *); ends the element's life (delete, a
 *   pool's release).
 *
 * Links: head to tail, each element @pred is true for is taken out of the
 *   list, its neighbours joined, and handed to @dispose before the next
 *   element is asked about: the list is sound at every call of either. An
 *   exception thrown by either leaves the list sound, with the elements
 *   already handed over out of it (and the one @dispose threw on too).
 * NULL: a nullptr @handle asks nothing and disposes of nothing.
 * Requires: neither callable changes the list; @dispose touches no element
 *   still on it. Any element type: nothing here calls free().
 * Ownership: each element taken out passes to @dispose; a handle that
 *   named one is dead. The elements kept stay the caller's.
 * Cost: that of QV_erase_if(), with a call of @dispose for each element
 *   taken out in place of free().
 * Return: the head of what remains; nullptr when nothing does.
 *
 * Example:
 *	int released = 0;
 *	b->priority = -1;
 *	task *head = qv::erase_if_and_dispose(	// a, b, c  ->  a, c
 *	    c, [](const task &t) { return t.priority < 0; },
 *	    [&released](task *t) { ++released; std::free(t); });
 *	assert(head == a && released == 1);
 */
template <typename T, typename Pred, typename Disposer,
          typename Link = detail::own_link>
T *erase_if_and_dispose(T *handle, Pred pred, Disposer dispose) {
  detail::require_element<T, Link>();
  detail::ask_and_dispose both{detail::context(pred), detail::context(dispose)};
  return detail::element_of<T, Link>(QV_erase_if_full(
      detail::address<Link>(handle), &both, detail::picks_first<T, Pred, Link>,
      detail::disposes_second<T, Disposer, Link>));
}

/**
 * unique_and_dispose() - unique() for elements that free() must not end:
 *   QV_unique_full() with an inlined equality and disposer.
 * @handle: any element of the list, or nullptr for the empty list.
 * @equal: callable as equal(const T& kept, const T& e); true when @e is
 *   equal to the element kept last before it.
 * @dispose: callable as dispose(T *); ends the element's life.
 *
 * Links: each element that @equal finds equal to the element kept last
 *   before it is taken out, its neighbours joined, and handed to @dispose
 *   before the next comparison, so that the first of each run of equal
 *   neighbours stays and the list is sound at every call of either. An
 *   exception thrown by either leaves the list sound, as for
 *   erase_if_and_dispose().
 * NULL: a nullptr @handle compares nothing and disposes of nothing.
 * Requires: neither callable changes the list; @dispose touches no element
 *   still on it. Any element type: nothing here calls free().
 * Ownership: each element taken out passes to @dispose; a handle that
 *   named one is dead. The elements kept stay the caller's.
 * Cost: that of QV_unique(): N - 1 calls of @equal, and a call of @dispose
 *   for each element taken out in place of free().
 * Return: the head, which stays; nullptr for nullptr. @handle is dead
 *   if it was taken out; for the number taken out, compare length()
 *   before and after.
 *
 * Example:
 *	a->priority = 1;
 *	b->priority = 2;
 *	c->priority = 2;	// the tail, a duplicate, goes
 *	task *head = qv::unique_and_dispose(	// a, b, c  ->  a, b
 *	    tail,
 *	    [](const task &x, const task &y) {
 *		    return x.priority == y.priority;
 *	    },
 *	    [](task *t) { std::free(t); });
 *	assert(head == a);
 *	tail = qv::last(head);
 */
template <typename T, typename Equal, typename Disposer,
          typename Link = detail::own_link>
T *unique_and_dispose(T *handle, Equal equal, Disposer dispose) {
  detail::require_element<T, Link>();
  detail::ask_and_dispose both{detail::context(equal),
                               detail::context(dispose)};
  return detail::element_of<T, Link>(
      QV_unique_full(detail::address<Link>(handle), &both,
                     detail::differs_first<T, Equal, Link>,
                     detail::disposes_second<T, Disposer, Link>));
}

// ---- The lists through a member link ----

/**
 * The member forms - every function above but the ones that release with
 *   free(), for the list through a member link: qv::append<&T::member>(h,
 *   e), qv::elements<&T::member>(h), qv::sort<&T::member>(h, less), ...
 * @Member: the first template argument, a pointer to a QV_operand data
 *   member of T itself; it names the list, and every element argument and
 *   result is the record T that holds the member.
 *
 * Links: only Member's links are read and written, so a record is on one
 *   list through each of its links at once, as independently as if each
 *   were another record's; the element's own link, if it has one, is
 *   left to the forms without Member.
 * NULL: as for the form without Member.
 * Requires: T is any class that holds Member: it need not be an element
 *   itself (is_element_v), may be polymorphic and have a destructor.
 *   Member is at any offset, so free() could not release the record from
 *   its address: erase, free_all, erase_if and unique do not compile
 *   through a member, and their messages name the disposer forms, which
 *   hand the disposer the record, as allocated.
 * Ownership: as for the form without Member; the record stays on its other
 *   lists, so a disposer must take it off them before ending it.
 * Cost: as for the form without Member: turning a link back into its
 *   record is a subtraction, and walks nothing.
 * Return: as for the form without Member, the records typed.
 */
template <auto Member, typename T>
T *first(T *handle) {
  return qv::first<T, detail::member_link<Member>>(handle);
}
template <auto Member, typename T>
T *last(T *handle) {
  return qv::last<T, detail::member_link<Member>>(handle);
}
template <auto Member, typename T>
T *next(T *e) {
  return qv::next<T, detail::member_link<Member>>(e);
}
template <auto Member, typename T>
T *prev(T *e) {
  return qv::prev<T, detail::member_link<Member>>(e);
}
template <auto Member, typename T>
void append(T *handle, T *e) {
  qv::append<T, detail::member_link<Member>>(handle, e);
}
template <auto Member, typename T>
void prepend(T *handle, T *e) {
  qv::prepend<T, detail::member_link<Member>>(handle, e);
}
template <auto Member, typename T>
void insert_left(T *at, T *e) {
  qv::insert_left<T, detail::member_link<Member>>(at, e);
}
template <auto Member, typename T>
void insert_right(T *at, T *e) {
  qv::insert_right<T, detail::member_link<Member>>(at, e);
}
template <auto Member, typename T>
bool drop(T *e) {
  return qv::drop<T, detail::member_link<Member>>(e);
}
template <auto Member, typename T, typename Disposer>
bool erase_and_dispose(T *e, Disposer dispose) {
  return qv::erase_and_dispose<T, Disposer, detail::member_link<Member>>(
      e, std::move(dispose));
}
template <auto Member, typename T, typename Disposer>
void free_all_and_dispose(T *handle, Disposer dispose) {
  qv::free_all_and_dispose<T, Disposer, detail::member_link<Member>>(
      handle, std::move(dispose));
}
template <auto Member, typename T>
basic_view<T, true, detail::member_link<Member>> elements(T *handle) {
  return qv::elements<T, detail::member_link<Member>>(handle);
}
template <auto Member, typename T>
basic_view<T, false, detail::member_link<Member>> reverse_elements(T *handle) {
  return qv::reverse_elements<T, detail::member_link<Member>>(handle);
}
template <auto Member, typename T, typename F>
void for_each(T *handle, F &&f) {
  qv::for_each<T, F, detail::member_link<Member>>(handle, std::forward<F>(f));
}
template <auto Member, typename T>
std::size_t length(const T *handle) {
  return qv::length<T, detail::member_link<Member>>(handle);
}
template <auto Member, typename T>
bool contains(const T *handle, const T *e) {
  return qv::contains<T, detail::member_link<Member>>(handle, e);
}
template <auto Member, typename T>
defect check(const T *handle) {
  return qv::check<T, detail::member_link<Member>>(handle);
}
template <auto Member, typename T, typename Less>
T *sort(T *handle, Less less) {
  return qv::sort<T, Less, detail::member_link<Member>>(handle,
                                                        std::move(less));
}
template <auto Member, typename T, typename Less>
T *merge(T *a, T *b, Less less) {
  return qv::merge<T, Less, detail::member_link<Member>>(a, b, std::move(less));
}
template <auto Member, typename T, typename Less>
T *insert_sorted(T *handle, T *e, Less less) {
  return qv::insert_sorted<T, Less, detail::member_link<Member>>(
      handle, e, std::move(less));
}
template <auto Member, typename T>
T *reverse(T *handle) {
  return qv::reverse<T, detail::member_link<Member>>(handle);
}
template <auto Member, typename T>
void splice(T *at, T *first, T *last) {
  qv::splice<T, detail::member_link<Member>>(at, first, last);
}
template <auto Member, typename T>
T *detach(T *e) {
  return qv::detach<T, detail::member_link<Member>>(e);
}
template <auto Member, typename T, typename Pred, typename Disposer>
T *erase_if_and_dispose(T *handle, Pred pred, Disposer dispose) {
  return qv::erase_if_and_dispose<T, Pred, Disposer,
                                  detail::member_link<Member>>(
      handle, std::move(pred), std::move(dispose));
}
template <auto Member, typename T, typename Equal, typename Disposer>
T *unique_and_dispose(T *handle, Equal equal, Disposer dispose) {
  return qv::unique_and_dispose<T, Equal, Disposer,
                                detail::member_link<Member>>(
      handle, std::move(equal), std::move(dispose));
}

namespace detail {

template <typename T>
inline constexpr bool never = false;

// free() must get the block's address, and through a member it would get
// the member's: no release with free() compiles through one.
template <releaser R, typename T>
constexpr void require_no_member_release() {
  static_assert(never<T> || R != releaser::erase,
                "qv: erase() releases the element with free(), which needs "
                "the link at the block's start, and through a member link "
                "it would get the member's address: use "
                "qv::erase_and_dispose<&T::member>(e, disposer), e.g. with "
                "[](T *t) { std::free(t); } or [](T *t) { delete t; }");
  static_assert(never<T> || R != releaser::free_all,
                "qv: free_all() releases the elements with free(), which "
                "needs the link at the block's start, and through a member "
                "link it would get the member's address: use "
                "qv::free_all_and_dispose<&T::member>(handle, disposer), "
                "e.g. with [](T *t) { std::free(t); }");
  static_assert(never<T> || R != releaser::erase_if,
                "qv: erase_if() releases the elements with free(), which "
                "needs the link at the block's start, and through a member "
                "link it would get the member's address: use "
                "qv::erase_if_and_dispose<&T::member>(handle, pred, "
                "disposer), e.g. with [](T *t) { std::free(t); }");
  static_assert(never<T> || R != releaser::unique,
                "qv: unique() releases the elements with free(), which "
                "needs the link at the block's start, and through a member "
                "link it would get the member's address: use "
                "qv::unique_and_dispose<&T::member>(handle, equal, "
                "disposer), e.g. with [](T *t) { std::free(t); }");
}

}  // namespace detail

// Declared so that a release through a member is told why it cannot be,
// and what to write instead; none of them compiles.
template <auto Member, typename T>
bool erase(T *e) {
  detail::require_no_member_release<detail::releaser::erase, T>();
  return e != nullptr;
}
template <auto Member, typename T>
void free_all(T *handle) {
  detail::require_no_member_release<detail::releaser::free_all, T>();
  (void)handle;
}
template <auto Member, typename T, typename Pred>
T *erase_if(T *handle, Pred pred) {
  detail::require_no_member_release<detail::releaser::erase_if, T>();
  (void)pred;
  return handle;
}
template <auto Member, typename T, typename Equal>
T *unique(T *handle, Equal equal) {
  detail::require_no_member_release<detail::releaser::unique, T>();
  (void)equal;
  return handle;
}

}  // namespace qv

#if __cplusplus >= 202002L
// A view only names a list it does not own, is cheap to copy, and its
// iterators outlive it.
template <typename T, bool Forward, typename Link>
inline constexpr bool
    std::ranges::enable_view<qv::basic_view<T, Forward, Link>> = true;
template <typename T, bool Forward, typename Link>
inline constexpr bool
    std::ranges::enable_borrowed_range<qv::basic_view<T, Forward, Link>> = true;
#endif

/**
 * QV_ELEMENT(Type, member) - declare a non-aggregate element type.
 *
 * At global scope, after Type is complete: proves that `member` is a
 * QV_operand of Type at offset 0 of a standard-layout Type with no virtual
 * function, and lets the qv:: functions take Type*. Standard layout asks
 * for all of Type's data under one access level: a class that keeps its
 * data private keeps the link private too, and lets the macro see it with
 * `friend struct qv::element_declared<Type>;` in the class. Each rule
 * broken is reported by its own message.
 */
#define QV_ELEMENT(Type, member)                                               \
  template <>                                                                  \
  struct qv::element_declared<Type> : std::true_type {                         \
   private:                                                                    \
    /* Access is checked here, in a friend of Type if Type names one, and  */  \
    /* a member out of reach makes the pointer's type void, not an error.  */  \
    template <typename QV_T>                                                   \
    static auto qv_link(int) -> decltype(&QV_T::member);                       \
    template <typename QV_T>                                                   \
    static void qv_link(...);                                                  \
    using qv_link_pointer = decltype(qv_link<Type>(0));                        \
    static constexpr bool qv_reached = !std::is_void_v<qv_link_pointer>;       \
    static constexpr bool qv_is_link =                                         \
        std::is_same_v<qv_link_pointer, QV_operand Type::*>;                   \
    static constexpr bool qv_plain = !std::is_polymorphic_v<Type>;             \
    static constexpr bool qv_laid_out = std::is_standard_layout_v<Type>;       \
    /* offsetof is asked only of a standard-layout Type's own QV_operand. */   \
    template <typename QV_T, bool = qv_is_link&& qv_laid_out>                  \
    struct qv_first : std::true_type {};                                       \
    template <typename QV_T>                                                   \
    struct qv_first<QV_T, true>                                                \
        : std::bool_constant<offsetof(QV_T, member) == 0> {};                  \
    static_assert(qv_reached, "qv: QV_ELEMENT(" #Type ", " #member "): " #Type \
                              "::" #member                                     \
                              " is private or missing: if it is private, "     \
                              "let the macro see it with friend struct "       \
                              "qv::element_declared<" #Type ">; in " #Type);   \
    static_assert(!qv_reached || qv_is_link,                                   \
                  "qv: QV_ELEMENT(" #Type ", " #member "): " #Type             \
                  "::" #member                                                 \
                  " must be a QV_operand, a data member of " #Type " itself"); \
    static_assert(!qv_is_link || qv_plain,                                     \
                  "qv: QV_ELEMENT(" #Type ", " #member "): " #Type             \
                  " must not be polymorphic: a virtual function puts a "       \
                  "hidden pointer where the link must be; keep the virtual "   \
                  "functions in an object " #Type " points to");               \
    static_assert(                                                             \
        !qv_is_link || !qv_plain || qv_laid_out,                               \
        "qv: QV_ELEMENT(" #Type ", " #member "): " #Type                       \
        " must be standard-layout, all its data under one access "             \
        "level and none in a base: for private data make the link "            \
        "private too and add friend struct qv::element_declared<" #Type        \
        ">; to " #Type ", or derive " #Type " from QV_operand instead");       \
    static_assert(qv_first<Type>::value,                                       \
                  "qv: QV_ELEMENT(" #Type ", " #member "): " #Type             \
                  "::" #member                                                 \
                  " must be the first member, at "                             \
                  "offset 0: declare it before the other data");               \
  }

#endif  // the language version
#endif  // QV_HPP
