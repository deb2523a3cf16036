/* SPDX-License-Identifier: MIT */
/* A small least-recently-used cache, as a user writes it: entries on one
 * list, the most recently used at the head; a hit moves its entry to the
 * front with QV_detach and QV_prepend, a put into a full cache erases the
 * tail. Every access is also appended to a log whose handle is its tail,
 * and QV_unique folds the log's repeats, the tail among them. A table of
 * scripts, each checked for the cache's order, what it evicted and the
 * folded log; it runs on the default and the checked build and under the
 * sanitizers. Exits non-zero on the first wrong result, naming the row. */
#include <QV.h>
#include <QV_algorithms.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct entry {
	QV_operand link;
	char key;
	int value;
};

struct cache {
	struct entry *head; /* the most recently used; NULL when empty */
	size_t size;
	size_t capacity;
	char evicted[16];
};

static struct entry *entry_new(char key, int value)
{
	struct entry *e = calloc(1, sizeof *e);
	if (e == NULL) {
		perror("calloc");
		exit(EXIT_FAILURE);
	}
	e->key = key;
	e->value = value;
	return e;
}

static void touch(struct cache *c, struct entry *e)
{
	QV_prepend(QV_detach(e), e);
	c->head = e;
}

static struct entry *get(struct cache *c, char key)
{
	struct entry *e;
	QV_FOREACH(e, c->head)
	{
		if (e->key == key) {
			touch(c, e);
			return e;
		}
	}
	return NULL;
}

static void put(struct cache *c, char key, int value)
{
	struct entry *e = get(c, key);
	if (e != NULL) {
		e->value = value;
		return;
	}
	if (c->size == c->capacity) {
		struct entry *last = QV_get_last(c->head);
		size_t n = strlen(c->evicted);
		c->evicted[n] = last->key;
		if (last == c->head)
			c->head = NULL;
		QV_erase(last);
		c->size--;
	}
	e = entry_new(key, value);
	QV_prepend(c->head, e);
	c->head = e;
	c->size++;
}

static int32_t compare_keys(const void *kept, const void *element,
			    void *user_pointer)
{
	(void)user_pointer;
	return ((const struct entry *)kept)->key !=
	       ((const struct entry *)element)->key;
}

static void read_list(const struct entry *handle, char *out)
{
	const struct entry *e;
	size_t n = 0;
	QV_FOREACH(e, handle)
	{
		out[n++] = e->key;
	}
	out[n] = '\0';
}

struct script {
	const char *name;
	size_t capacity;
	const char *steps; /* "+k" puts k, "?k" gets it */
	const char *order; /* the cache afterwards, most recent first */
	const char *evicted;
	const char *log; /* the keys accessed, repeats in a row folded */
};

static const struct script scripts[] = {
	{"MoveTheTail", 3, "+a+b+c?a", "acb", "", "abca"},
	{"MoveTheHead", 3, "+a+b+c?c?c", "cba", "", "abc"},
	{"MoveTheMiddle", 3, "+a+b+c?b", "bca", "", "abcb"},
	{"MoveALoneEntry", 1, "+a?a?a", "a", "", "a"},
	{"EvictTheLeastRecent", 2, "+a+b?a+c", "ca", "b", "abac"},
	{"EvictALoneEntry", 1, "+a+b+b", "b", "a", "ab"},
	{"MissOnEmpty", 2, "?z", "", "", "z"},
	{"UpdateMovesToo", 3, "+a+b+c+a", "acb", "", "abca"},
	{"RepeatsEverywhere", 2, "+a+a?a+b?b?a?a", "ab", "", "aba"},
};

static int run(const struct script *s)
{
	struct cache c = {NULL, 0, s->capacity, ""};
	struct entry *log = NULL; /* the tail: appends stay O(1) */
	char order[16];
	char folded[32];
	int ok = 1;
	for (const char *step = s->steps; *step != '\0'; step += 2) {
		struct entry *access = entry_new(step[1], 0);
		if (step[0] == '+')
			put(&c, step[1], (int)(step - s->steps));
		else
			(void)get(&c, step[1]);
		QV_append(log, access);
		log = access;
	}
	/* The log's tail may be a repeat, which QV_unique releases: only
	 * what it returns names the list afterwards. */
	log = QV_get_last(QV_unique(log, NULL, compare_keys));
	read_list(c.head, order);
	read_list(log, folded);
	if (strcmp(order, s->order) != 0 ||
	    strcmp(c.evicted, s->evicted) != 0 || strcmp(folded, s->log) != 0 ||
	    QV_check(c.head) != 0 || QV_length(c.head) != c.size) {
		fprintf(stderr,
			"lru_test: %s: order %s, evicted %s, log %s; expected "
			"%s, %s, %s\n",
			s->name, order, c.evicted, folded, s->order, s->evicted,
			s->log);
		ok = 0;
	}
	QV_free(c.head);
	QV_free(log);
	return ok;
}

int main(void)
{
	int ok = 1;
	for (size_t i = 0; i < sizeof scripts / sizeof *scripts; i++)
		ok &= run(&scripts[i]);
	if (ok)
		printf("lru_test: every script as expected\n");
	return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
