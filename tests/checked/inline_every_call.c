/* SPDX-License-Identifier: MIT */
/* Every function and loop of QV_algorithms.h, called once each: what
 * inline_unchanged.sh compiles with the header as it is and with its
 * QV_CHECKED parts taken out, to show that they leave the code alone. */
#include <QV_algorithms.h>

struct item {
  QV_operand link;
  int key;
};

static int32_t by_key(const void *first, const void *second,
                      void *user_pointer) {
  const struct item *x = (const struct item *)first;
  const struct item *y = (const struct item *)second;
  (void)user_pointer;
  return (x->key > y->key) - (x->key < y->key);
}

static int32_t is_odd(const void *element, void *user_pointer) {
  (void)user_pointer;
  return ((const struct item *)element)->key % 2;
}

static void dispose(void *element, void *user_pointer) {
  (void)user_pointer;
  free(element);
}

long every_call(struct item *list, struct item *other, struct item *x);

long every_call(struct item *list, struct item *other, struct item *x) {
  struct item *e;
  struct item *n;
  long sum = 0;
  QV_FOREACH(e, list) { sum += e->key; }
  QV_FOREACH_REVERSE(e, list) { sum += e->key; }
  QV_FOREACH_SAFE(e, n, list) { sum += e->key; }
  QV_FOREACH_REVERSE_SAFE(e, n, list) { sum += e->key; }
  sum += (long)QV_length(list) + QV_contains(list, x) + QV_check(list);
  list = (struct item *)QV_insert_sorted(list, x, NULL, by_key);
  list = (struct item *)QV_sort(list, NULL, by_key);
  list = (struct item *)QV_merge(list, other, NULL, by_key);
  list = (struct item *)QV_reverse(list);
  QV_splice(list, x, x);
  list = (struct item *)QV_erase_if(list, NULL, is_odd);
  list = (struct item *)QV_erase_if_full(list, NULL, is_odd, dispose);
  list = (struct item *)QV_unique(list, NULL, by_key);
  list = (struct item *)QV_unique_full(list, NULL, by_key, dispose);
  list = (struct item *)QV_detach(list);
  QV_free_full(list, NULL, dispose);
  return sum;
}
