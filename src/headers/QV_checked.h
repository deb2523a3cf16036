/* SPDX-License-Identifier: MIT */
/*
 * QV_checked.h - the checks that QV_CHECKED adds to QV_algorithms.h.
 *
 * Not for inclusion on its own: QV_algorithms.h includes it when the
 * program defines QV_CHECKED before including it, and these functions
 * use its helpers. Each QV_DETAIL_ hook defined last here has an empty
 * twin in QV_algorithms.h, which is all a build without the macro sees.
 */
#ifndef QV_CHECKED_H
#define QV_CHECKED_H

#if !defined(QV_ALGORITHMS_H)
#error \
    "QV_checked.h is included by QV_algorithms.h: include that, with QV_CHECKED defined"
#else

#include <stdarg.h>
#include <stdio.h>

/* The call as the caller wrote it: its name, a loop's variables, up to
 * three pointers and, for the callbacks, "..." (or "NULL" when the report
 * is about one). */
typedef struct {
  const char *name;
  const char *variables;
  const void *argument[3];
  int arguments;
  const char *rest;
} QV_detail_call;

/* An address as the reports print it, NULL spelt out. */
typedef struct {
  char s[24];
} QV_detail_text;

static inline void QV_detail_name(QV_detail_text *text, const void *element) {
  if (element == NULL) {
    (void)snprintf(text->s, sizeof text->s, "NULL");
  } else {
    (void)snprintf(text->s, sizeof text->s, "%p",
                   (void *)QV_detail_link(element));
  }
}

#if defined(__GNUC__)
__attribute__((__noreturn__, __format__(__printf__, 2, 3)))
#endif
static inline void
QV_detail_fail(const QV_detail_call *call, const char *rule, ...) {
  va_list list;
  int i;
  (void)fprintf(stderr, "libqv: %s(", call->name);
  if (call->variables != NULL) {
    (void)fprintf(stderr, "%s, ", call->variables);
  }
  for (i = 0; i < call->arguments; ++i) {
    QV_detail_text text;
    QV_detail_name(&text, call->argument[i]);
    (void)fprintf(stderr, "%s%s", i == 0 ? "" : ", ", text.s);
  }
  if (call->rest != NULL) {
    (void)fprintf(stderr, ", %s", call->rest);
  }
  (void)fputs("): ", stderr);
  va_start(list, rule);
  (void)vfprintf(stderr, rule, list);
  va_end(list);
  (void)fputs("\n", stderr);
  (void)fflush(stderr);
  abort();
}

static inline const char *QV_detail_link_name(int forward) {
  return forward ? "QV_next" : "QV_prev";
}

/* Before the walk steps from @e to @to along one kind of link, @to must
 * link back: so a walk that keeps going meets only sound links, and comes
 * round again only on a ring. */
static inline void QV_detail_agrees(const QV_detail_call *call,
                                    const QV_operand *e, const QV_operand *to,
                                    int forward) {
  const QV_operand *back = QV_detail_along(to, !forward);
  if (back != e) {
    QV_detail_text back_text;
    QV_detail_name(&back_text, back);
    QV_detail_fail(
        call, "the list is broken at %p: its %s %p has %s %s, not it",
        (void *)QV_detail_link(e), QV_detail_link_name(forward),
        (void *)QV_detail_link(to), QV_detail_link_name(!forward), back_text.s);
  }
}

/* Links that agree and still come round again make a ring: named from the
 * element met, as the checked library names one. */
#if defined(__GNUC__)
__attribute__((__noreturn__))
#endif
static inline void
QV_detail_fail_cycle(const QV_detail_call *call, const QV_operand *met,
                     int forward) {
  const QV_operand *before = QV_detail_along(met, !forward);
  if (before == met) {
    QV_detail_fail(call,
                   "the walk along %s meets %p, which is linked to itself",
                   QV_detail_link_name(forward), (void *)QV_detail_link(met));
  }
  QV_detail_fail(call, "the %s links run in a cycle: %p leads back to %p",
                 QV_detail_link_name(forward), (void *)QV_detail_link(before),
                 (void *)QV_detail_link(met));
}

/* The end that one kind of link leads to from @e, on links that agree
 * and without coming round. */
static inline QV_operand *QV_detail_end(const QV_detail_call *call,
                                        QV_operand *e, int forward) {
  QV_detail_brent b = QV_detail_brent_from(e);
  while (QV_detail_along(e, forward) != NULL) {
    QV_operand *to = QV_detail_along(e, forward);
    QV_detail_agrees(call, e, to, forward);
    if (QV_detail_brent_meets(&b, to)) {
      QV_detail_fail_cycle(call, to, forward);
    }
    e = to;
  }
  return e;
}

/*
 * The walk a sound list allows, from @operand back to the head and on to
 * the tail: every link it follows is linked back, and it ends (a ring,
 * whose links all agree, is met on the way back). Stops at
 * @stranger, when the walk meets it (an element that must not be on the
 * list), with @why. Returns the head.
 */
static inline QV_operand *QV_detail_walk_list(const QV_detail_call *call,
                                              const void *operand,
                                              const void *stranger,
                                              const char *why) {
  QV_operand *head = QV_detail_end(call, QV_detail_link(operand), 0);
  QV_operand *e = head;
  /* From the head, links that agree cannot come round: the element a
   * cycle entered would need two predecessors, and the head has none. */
  for (;;) {
    QV_operand *next;
    if (stranger != NULL && e == stranger) {
      QV_detail_fail(call, "%s", why);
    }
    next = QV_detail_next(e);
    if (next == NULL) {
      return head;
    }
    QV_detail_agrees(call, e, next, 1);
    e = next;
  }
}

static inline QV_detail_call QV_detail_call_of(const char *name,
                                               const void *argument_1,
                                               const void *argument_2,
                                               const void *argument_3,
                                               int arguments, int functions) {
  QV_detail_call call;
  call.name = name;
  call.variables = NULL;
  call.argument[0] = argument_1;
  call.argument[1] = argument_2;
  call.argument[2] = argument_3;
  call.arguments = arguments;
  call.rest = functions ? "..." : NULL;
  return call;
}

/* A callback the call would make, NULL. */
static inline void QV_detail_require(QV_detail_call *call, int missing,
                                     const char *what, const char *when) {
  if (missing) {
    call->rest = "NULL";
    QV_detail_fail(call, "%s is NULL and %s", what, when);
  }
}

/* The calls that read or write one whole list, QV_contains() with the
 * element it looks for as a second argument. */
static inline void QV_detail_checked_list(const char *name, const void *operand,
                                          const void *element, int arguments) {
  QV_detail_call call =
      QV_detail_call_of(name, operand, element, NULL, arguments, 0);
  if (operand != NULL) {
    (void)QV_detail_walk_list(&call, operand, NULL, "");
  }
}
#define QV_detail_checked_length(o) \
  QV_detail_checked_list("QV_length", o, NULL, 1)
#define QV_detail_checked_reverse(o) \
  QV_detail_checked_list("QV_reverse", o, NULL, 1)
#define QV_detail_checked_contains(o, e) \
  QV_detail_checked_list("QV_contains", o, e, 2)

/* The calls that take a list, a context and one or two callbacks, the
 * second always a dispose function: the ones they call on a list of @needs
 * elements or more must not be NULL. */
static inline void QV_detail_checked_calling(
    const char *name, const void *operand, const void *user_pointer, int needs,
    int first_missing, const char *first_what, int dispose_missing) {
  QV_detail_call call =
      QV_detail_call_of(name, operand, user_pointer, NULL, 2, 1);
  const char *when = needs == 1 ? "the list is not empty"
                                : "the list has two elements or more";
  QV_operand *head;
  if (operand == NULL) {
    return;
  }
  head = QV_detail_walk_list(&call, operand, NULL, "");
  if (needs == 1 || head->QV_next != NULL) {
    QV_detail_require(&call, first_missing, first_what, when);
    QV_detail_require(&call, dispose_missing, "the dispose function", when);
  }
}
#define QV_detail_checked_sort(o, u, c)                          \
  QV_detail_checked_calling("QV_sort", (o), (u), 2, (c) == NULL, \
                            "the compare function", 0)
#define QV_detail_checked_unique(o, u, c)                          \
  QV_detail_checked_calling("QV_unique", (o), (u), 2, (c) == NULL, \
                            "the compare function", 0)
#define QV_detail_checked_unique_full(o, u, c, d)                       \
  QV_detail_checked_calling("QV_unique_full", (o), (u), 2, (c) == NULL, \
                            "the compare function", (d) == NULL)
#define QV_detail_checked_erase_if(o, u, p)                          \
  QV_detail_checked_calling("QV_erase_if", (o), (u), 1, (p) == NULL, \
                            "the predicate", 0)
#define QV_detail_checked_erase_if_full(o, u, p, d)                       \
  QV_detail_checked_calling("QV_erase_if_full", (o), (u), 1, (p) == NULL, \
                            "the predicate", (d) == NULL)
#define QV_detail_checked_free_full(o, u, d)                          \
  QV_detail_checked_calling("QV_free_full", (o), (u), 1, (d) == NULL, \
                            "the dispose function", 0)

static inline void QV_detail_checked_merge(const void *first_list,
                                           const void *second_list,
                                           const void *user_pointer,
                                           QV_compare_function compare) {
  QV_detail_call call = QV_detail_call_of("QV_merge", first_list, second_list,
                                          user_pointer, 3, 1);
  QV_operand *a;
  QV_operand *b;
  if (first_list == NULL || second_list == NULL) {
    return;
  }
  a = QV_detail_walk_list(&call, first_list, NULL, "");
  b = QV_detail_walk_list(&call, second_list, NULL, "");
  if (a == b) {
    QV_detail_fail(&call,
                   "both handles are on one list, whose head is %p: merge "
                   "two distinct lists",
                   (void *)a);
  }
  QV_detail_require(&call, compare == NULL, "the compare function",
                    "both lists are not empty");
}

/* One word of this process's memory as the kernel reads it, which reports
 * memory no longer mapped instead of faulting: for the links of an element
 * that the contract says may hold anything. */
typedef struct {
  void *base;
  size_t length;
} QV_detail_iovec;
#if defined(__linux__) && defined(__GNUC__)
long QV_detail_process_vm_readv(
    int pid, const QV_detail_iovec *local, unsigned long local_count,
    const QV_detail_iovec *remote, unsigned long remote_count,
    unsigned long flags) __asm__("process_vm_readv");
int QV_detail_getpid(void) __asm__("getpid");
#endif

static inline int QV_detail_read_word(const void *address, void **value) {
#if defined(__linux__) && defined(__GNUC__)
  QV_detail_iovec local;
  QV_detail_iovec remote;
  local.base = (void *)value;
  local.length = sizeof *value;
  remote.base = (void *)QV_detail_link(address);
  remote.length = sizeof *value;
  return QV_detail_process_vm_readv(QV_detail_getpid(), &local, 1, &remote, 1,
                                    0) == (long)sizeof *value;
#else
  (void)address;
  (void)value;
  return 0;
#endif
}

/* Whether the element that @newcomer's link names links back to it: then
 * it is still on a list. The link's memory is read through the kernel. */
static inline void QV_detail_not_linked(const QV_detail_call *call,
                                        const QV_operand *newcomer,
                                        int forward) {
  const QV_operand *neighbour = QV_detail_along(newcomer, forward);
  void *back = NULL;
  const char *word;
  if (neighbour == NULL || neighbour == newcomer) {
    return;
  }
  word = (const char *)neighbour + (forward ? offsetof(QV_operand, QV_prev)
                                            : offsetof(QV_operand, QV_next));
  if (QV_detail_read_word(word, &back) && back == newcomer) {
    QV_detail_fail(call,
                   "the insertee is still on a list, where %p links to it as "
                   "its %s: take it off that list (QV_drop) first",
                   (void *)QV_detail_link(neighbour),
                   QV_detail_link_name(!forward));
  }
}

static inline void QV_detail_checked_insert_sorted(
    const void *operand, const void *insertee, const void *user_pointer,
    QV_compare_function compare) {
  QV_detail_call call = QV_detail_call_of("QV_insert_sorted", operand, insertee,
                                          user_pointer, 3, 1);
  const QV_operand *x = QV_detail_link(insertee);
  if (x == NULL) {
    return;
  }
  if (operand != NULL) {
    (void)QV_detail_walk_list(&call, operand, insertee,
                              "the insertee is on the list already: take it "
                              "out (QV_drop) before inserting it");
    QV_detail_require(&call, compare == NULL, "the compare function",
                      "the list is not empty");
  }
  QV_detail_not_linked(&call, x, 0);
  QV_detail_not_linked(&call, x, 1);
}

/* An element's neighbour on one side, if it has one, links back to it. */
static inline void QV_detail_linked_on(const QV_detail_call *call,
                                       const void *element, int forward) {
  const QV_operand *e = (const QV_operand *)element;
  if (QV_detail_along(e, forward) != NULL) {
    QV_detail_agrees(call, e, QV_detail_along(e, forward), forward);
  }
}

/* Both of the element's neighbours link back to it: a stale link would
 * otherwise be followed and written through. */
static inline void QV_detail_checked_detach(const void *operand) {
  QV_detail_call call =
      QV_detail_call_of("QV_detach", operand, NULL, NULL, 1, 0);
  if (operand == NULL) {
    return;
  }
  QV_detail_linked_on(&call, operand, 0);
  QV_detail_linked_on(&call, operand, 1);
}

static inline void QV_detail_checked_splice(const void *operand,
                                            const void *first,
                                            const void *last) {
  QV_detail_call call =
      QV_detail_call_of("QV_splice", operand, first, last, 3, 0);
  QV_operand *e = QV_detail_link(first);
  QV_detail_brent b = QV_detail_brent_from(e);
  if (first == NULL || last == NULL) {
    return;
  }
  QV_detail_linked_on(&call, e, 0);
  /* The run, from @first on to @last: it must get there, on links that
   * agree, without passing @operand. */
  for (;;) {
    QV_operand *next;
    if (e == operand) {
      QV_detail_fail(&call,
                     "the operand is on the run it would move: move the run "
                     "in after an element outside it");
    }
    if (e == last) {
      break;
    }
    next = QV_detail_next(e);
    if (next == NULL) {
      QV_detail_fail(&call,
                     "the last element is not on the way along QV_next from "
                     "the first: they are on two lists, or the last comes "
                     "first");
    }
    QV_detail_agrees(&call, e, next, 1);
    if (QV_detail_brent_meets(&b, next)) {
      QV_detail_fail_cycle(&call, next, 1);
    }
    e = next;
  }
  QV_detail_linked_on(&call, e, 1);
  if (operand != NULL) {
    QV_detail_linked_on(&call, operand, 1);
  }
}

/*
 * The state of a checked loop: its call, the element it reads ahead of
 * (the _SAFE forms) and the cycle finder. A body may link an element met
 * before in again ahead of the walk, so an element met twice is a cycle
 * only once as many links from it as the walk took to meet it again lead
 * back to it; each such look follows at most as many links as the walk
 * took since the last, so the loop stays linear.
 */
typedef struct {
  QV_detail_call call;
  QV_detail_brent brent;
  QV_operand *start;
  const QV_operand *at;
  int forward;
  int once;
} QV_detail_walk;

static inline QV_detail_walk QV_detail_walk_begin(const char *name,
                                                  const char *variables,
                                                  const void *handle,
                                                  int forward) {
  QV_detail_walk w;
  QV_operand *e = QV_detail_link(handle);
  w.call = QV_detail_call_of(name, handle, NULL, NULL, 1, 0);
  w.call.variables = variables;
  w.forward = forward;
  w.once = 1;
  w.at = NULL;
  w.start = e == NULL ? NULL : QV_detail_end(&w.call, e, !forward);
  w.brent = QV_detail_brent_from(w.start);
  return w;
}

/* The same for an iterator, which walks from wherever it is made. */
static inline QV_detail_walk QV_detail_walk_of(const char *name, int forward) {
  QV_detail_walk w = QV_detail_walk_begin(name, NULL, NULL, forward);
  w.call.arguments = 0;
  return w;
}

static inline int QV_detail_comes_back(const QV_operand *e, int forward,
                                       size_t length) {
  const QV_operand *cur = e;
  size_t i;
  for (i = 0; i < length && cur != NULL; ++i) {
    cur = QV_detail_along(cur, forward);
    if (cur == e) {
      return 1;
    }
  }
  return 0;
}

/* The step from @element, which must still be on the list. */
static inline void *QV_detail_walk_step(QV_detail_walk *w,
                                        const void *element) {
  const QV_operand *e = (const QV_operand *)element;
  QV_operand *to = QV_detail_along(e, w->forward);
  w->at = e;
  if (w->start == NULL) { /* an iterator's first step */
    w->start = QV_detail_link(e);
  }
  if (to == NULL) {
    return NULL;
  }
  if (QV_detail_along(to, !w->forward) != e) {
    QV_detail_text back;
    if (to == w->start) { /* round to where the loop began */
      QV_detail_fail(&w->call,
                     "the %s links run in a cycle: %p leads back to %p",
                     QV_detail_link_name(w->forward), (void *)QV_detail_link(e),
                     (void *)to);
    }
    QV_detail_name(&back, QV_detail_along(to, !w->forward));
    QV_detail_fail(
        &w->call,
        "the loop goes on from %p to its %s %p, whose %s is %s, not it: the "
        "body took %p out (the _SAFE forms allow that), or a link is broken",
        (void *)QV_detail_link(e), QV_detail_link_name(w->forward), (void *)to,
        QV_detail_link_name(!w->forward), back.s, (void *)QV_detail_link(e));
  }
  if (QV_detail_brent_meets(&w->brent, to)) {
    if (QV_detail_comes_back(to, w->forward, w->brent.steps)) {
      QV_detail_fail_cycle(&w->call, to, w->forward);
    }
    w->brent.mark = to; /* met again, not a cycle */
    w->brent.steps = 0;
  }
  return to;
}

/* The _SAFE forms go on to @ahead, read before the body: it must still be
 * on the list. */
static inline void *QV_detail_walk_on(QV_detail_walk *w, const void *ahead) {
  const QV_operand *e = (const QV_operand *)ahead;
  const QV_operand *back;
  if (e == NULL) {
    return NULL;
  }
  back = QV_detail_along(e, !w->forward);
  if (back != NULL && QV_detail_along(back, w->forward) != e) {
    QV_detail_text other;
    QV_detail_name(&other, QV_detail_along(back, w->forward));
    QV_detail_fail(
        &w->call,
        "the loop goes on to %p, read as the %s of %p before the "
        "body, but its %s %p has %s %s, not it: the body took it "
        "out, or a link is broken",
        (void *)QV_detail_link(e), QV_detail_link_name(w->forward),
        (void *)QV_detail_link(w->at), QV_detail_link_name(!w->forward),
        (void *)QV_detail_link(back), QV_detail_link_name(w->forward), other.s);
  }
  return QV_detail_link(e);
}

#define QV_DETAIL_CHECKED(call) QV_detail_checked_##call
#define QV_DETAIL_CAT2(a, b) a##b
#define QV_DETAIL_CAT(a, b) QV_DETAIL_CAT2(a, b)
#define QV_DETAIL_W QV_DETAIL_CAT(QV_detail_walk_, __LINE__)
#define QV_DETAIL_LOOP(name, variables, handle, forward)           \
  for (QV_detail_walk QV_DETAIL_W =                                \
           QV_detail_walk_begin(name, variables, handle, forward); \
       QV_DETAIL_W.once; QV_DETAIL_W.once = 0)
#define QV_DETAIL_START(end, handle) QV_DETAIL_W.start
#define QV_DETAIL_STEP(element, link) QV_detail_walk_step(&QV_DETAIL_W, element)
#define QV_DETAIL_AHEAD(element, link) \
  QV_detail_walk_step(&QV_DETAIL_W, element)
#define QV_DETAIL_ON(element) QV_detail_walk_on(&QV_DETAIL_W, element)

#endif /* included by QV_algorithms.h */
#endif /* QV_CHECKED_H */
