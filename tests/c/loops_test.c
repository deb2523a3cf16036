/* SPDX-License-Identifier: MIT */
/* The loops and list helpers of QV_algorithms.h, on every arrangement of up
 * to six elements and from every handle, with every link checked after.
 * One source, built as C99 and as C++ (tests/CMakeLists.txt), since the
 * loops are macros that each language expands its own way. Exits non-zero
 * on the first broken promise, naming the case. */
#include <QV.h>
#include <QV_algorithms.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define SLOTS 7 /* six for the lists, one spare to link in */

struct item {
	QV_operand link;
	int id;
	int key;
};

static struct item pool[SLOTS];
static int lists[SLOTS][SLOTS]; /* the arrangement: ids, list by list */
static int lengths[SLOTS];
static int list_count;
static long cases;

static void fail(const char *what, int line)
{
	int l;
	int i;
	fprintf(stderr, "loops_test.c:%d: %s, on lists", line, what);
	for (l = 0; l < list_count; l++) {
		fputc(' ', stderr);
		for (i = 0; i < lengths[l]; i++)
			fputc('a' + lists[l][i], stderr);
	}
	fputc('\n', stderr);
	exit(EXIT_FAILURE);
}

#define CHECK(cond, what)                                                      \
	do {                                                                   \
		if (!(cond))                                                   \
			fail(what, __LINE__);                                  \
	} while (0)

static struct item *at(int id)
{
	return id < 0 ? NULL : &pool[id];
}

/* Links the pool as the arrangement says; the spare (and any id on no
 * list) gets stale-looking links of its own, never read. */
static void build(void)
{
	int l;
	int i;
	for (i = 0; i < SLOTS; i++) {
		pool[i].id = i;
		pool[i].link.QV_prev = &pool[i];
		pool[i].link.QV_next = &pool[i];
	}
	for (l = 0; l < list_count; l++) {
		for (i = 0; i < lengths[l]; i++) {
			struct item *e = at(lists[l][i]);
			e->link.QV_prev = i == 0 ? NULL : at(lists[l][i - 1]);
			e->link.QV_next = i + 1 == lengths[l]
						  ? NULL
						  : at(lists[l][i + 1]);
		}
	}
}

/* Whether every element on a list is linked as the arrangement says. */
static int links_match(void)
{
	int l;
	int i;
	for (l = 0; l < list_count; l++) {
		for (i = 0; i < lengths[l]; i++) {
			const struct item *e = at(lists[l][i]);
			const void *prev = i == 0 ? NULL : at(lists[l][i - 1]);
			const void *next = i + 1 == lengths[l]
						   ? NULL
						   : at(lists[l][i + 1]);
			if (e->link.QV_prev != prev || e->link.QV_next != next)
				return 0;
		}
	}
	return 1;
}

/* The list holding `id`, or -1. */
static int list_of(int id)
{
	int l;
	int i;
	for (l = 0; l < list_count; l++)
		for (i = 0; i < lengths[l]; i++)
			if (lists[l][i] == id)
				return l;
	return -1;
}

static void remove_from(int l, int id)
{
	int i;
	int j = 0;
	for (i = 0; i < lengths[l]; i++)
		if (lists[l][i] != id)
			lists[l][j++] = lists[l][i];
	lengths[l] = j;
}

static void insert_after(int l, int position, int id)
{
	int i;
	for (i = lengths[l]; i > position + 1; i--)
		lists[l][i] = lists[l][i - 1];
	lists[l][position + 1] = id;
	lengths[l]++;
}

/* ---- The loops: what each visits, from each handle ---- */

static void loops_visit_every_element(int l, int handle)
{
	const int n = lengths[l];
	int seen[SLOTS];
	int count = 0;
	struct item *e;
	struct item *other;
	const struct item *reader;

	build();
	QV_FOREACH(e, at(handle))
	{
		CHECK(count < n, "QV_FOREACH ran past the tail");
		seen[count++] = e->id;
	}
	CHECK(e == NULL && count == n, "QV_FOREACH missed elements");
	CHECK(memcmp(seen, lists[l], sizeof(int) * (size_t)n) == 0,
	      "QV_FOREACH out of order");

	count = 0;
	QV_FOREACH_REVERSE(e, at(handle))
	{
		CHECK(count < n && e->id == lists[l][n - 1 - count],
		      "QV_FOREACH_REVERSE out of order");
		count++;
	}
	CHECK(e == NULL && count == n, "QV_FOREACH_REVERSE missed elements");

	/* A pointer to const is a loop variable too. */
	count = 0;
	QV_FOREACH(reader, (const struct item *)at(handle))
	{
		count++;
	}
	CHECK(count == n, "QV_FOREACH over const elements");

	count = 0;
	QV_FOREACH_SAFE(e, other, at(handle))
	{
		CHECK(count < n && e->id == lists[l][count],
		      "QV_FOREACH_SAFE out of order");
		count++;
	}
	CHECK(e == NULL && count == n, "QV_FOREACH_SAFE missed elements");

	count = 0;
	QV_FOREACH_REVERSE_SAFE(e, other, at(handle))
	{
		CHECK(count < n && e->id == lists[l][n - 1 - count],
		      "QV_FOREACH_REVERSE_SAFE out of order");
		count++;
	}
	CHECK(e == NULL && count == n,
	      "QV_FOREACH_REVERSE_SAFE missed elements");
	CHECK(links_match(), "a loop wrote a link");
	cases += 5;
}

/* The safe loops go on when the body drops the element and clears its
 * links, as a caller reusing it would: every pick, both ways. */
static void safe_loops_survive_drops(int l, int handle, int reverse)
{
	const int n = lengths[l];
	const unsigned masks = 1u << n;
	unsigned mask;
	int saved[SLOTS];
	const int saved_length = n;
	memcpy(saved, lists[l], sizeof saved);
	for (mask = 0; mask < masks; mask++) {
		struct item *e;
		struct item *other;
		int count = 0;
		int i;
		build();
		if (reverse) {
			QV_FOREACH_REVERSE_SAFE(e, other, at(handle))
			{
				CHECK(e->id == saved[n - 1 - count],
				      "QV_FOREACH_REVERSE_SAFE lost its way");
				count++;
				if (mask >> (n - count) & 1u) {
					QV_drop(e);
					e->link.QV_prev = NULL;
					e->link.QV_next = NULL;
				}
			}
		} else {
			QV_FOREACH_SAFE(e, other, at(handle))
			{
				CHECK(e->id == saved[count],
				      "QV_FOREACH_SAFE lost its way");
				if (mask >> count & 1u) {
					QV_drop(e);
					e->link.QV_prev = NULL;
					e->link.QV_next = NULL;
				}
				count++;
			}
		}
		CHECK(count == n, "a safe loop stopped early");
		for (i = 0; i < n; i++)
			if (mask >> i & 1u)
				remove_from(l, saved[i]);
		CHECK(links_match(), "a safe loop left a wrong link");
		for (i = 0; i < n; i++) {
			const struct item *x = at(saved[i]);
			if (mask >> i & 1u)
				CHECK(x->link.QV_prev == NULL &&
					      x->link.QV_next == NULL,
				      "a dropped element was written");
		}
		memcpy(lists[l], saved, sizeof saved);
		lengths[l] = saved_length;
		cases++;
	}
}

/* An element linked in directly beside the current one, on the side the
 * loop goes to, is not visited: the loop read its next step before. */
static void safe_loops_skip_what_is_linked_beside(int l, int handle)
{
	const int n = lengths[l];
	int saved[SLOTS];
	int position;
	memcpy(saved, lists[l], sizeof saved);
	for (position = 0; position < n; position++) {
		struct item *e;
		struct item *other;
		struct item *spare = &pool[SLOTS - 1];
		int count = 0;
		build();
		QV_FOREACH_SAFE(e, other, at(handle))
		{
			CHECK(e != spare,
			      "QV_FOREACH_SAFE visited the insertee");
			if (count++ == position) {
				spare->link.QV_prev = NULL;
				spare->link.QV_next = NULL;
				QV_insert_right(e, spare);
			}
		}
		CHECK(count == n, "QV_FOREACH_SAFE missed elements");
		insert_after(l, position, SLOTS - 1);
		CHECK(links_match(), "QV_FOREACH_SAFE: wrong links after");
		memcpy(lists[l], saved, sizeof saved);
		lengths[l] = n;

		count = 0;
		build();
		QV_FOREACH_REVERSE_SAFE(e, other, at(handle))
		{
			CHECK(e != spare,
			      "QV_FOREACH_REVERSE_SAFE visited the insertee");
			if (count++ == n - 1 - position) {
				spare->link.QV_prev = NULL;
				spare->link.QV_next = NULL;
				QV_insert_left(e, spare);
			}
		}
		CHECK(count == n, "QV_FOREACH_REVERSE_SAFE missed elements");
		insert_after(l, position - 1, SLOTS - 1);
		CHECK(links_match(), "QV_FOREACH_REVERSE_SAFE: wrong links");
		memcpy(lists[l], saved, sizeof saved);
		lengths[l] = n;
		cases += 2;
	}
}

/* ---- Reading a list ---- */

static void length_and_contains(int handle)
{
	const int l = handle < 0 ? -1 : list_of(handle);
	int id;
	build();
	CHECK(QV_length(at(handle)) == (size_t)(l < 0 ? 0 : lengths[l]),
	      "QV_length");
	for (id = -1; id < SLOTS - 1; id++) {
		const int want = l >= 0 && id >= 0 && list_of(id) == l;
		CHECK((QV_contains(at(handle), at(id)) != 0) == want,
		      "QV_contains");
	}
	CHECK(links_match(), "a reader wrote a link");
	cases += SLOTS + 1;
}

/* Every arrangement of `n` ids: each permutation cut into lists whose
 * first ids increase, so each set of lists comes once. */
static int next_permutation(int *a, int n)
{
	int i = n - 2;
	int j = n - 1;
	if (n < 2)
		return 0;
	while (i >= 0 && a[i] >= a[i + 1])
		i--;
	if (i < 0)
		return 0;
	while (a[j] <= a[i])
		j--;
	{
		int t = a[i];
		a[i] = a[j];
		a[j] = t;
	}
	for (i++, j = n - 1; i < j; i++, j--) {
		int t = a[i];
		a[i] = a[j];
		a[j] = t;
	}
	return 1;
}

static void for_each_arrangement(int n, void (*f)(void))
{
	int order[SLOTS];
	int i;
	for (i = 0; i < n; i++)
		order[i] = i;
	do {
		const unsigned cuts = n == 0 ? 1u : 1u << (n - 1);
		unsigned mask;
		for (mask = 0; mask < cuts; mask++) {
			int canonical = 1;
			list_count = 0;
			for (i = 0; i < n; i++) {
				if (i == 0 || (mask >> (i - 1) & 1u))
					lengths[list_count++] = 0;
				lists[list_count - 1]
				     [lengths[list_count - 1]++] = order[i];
			}
			for (i = 1; i < list_count; i++)
				canonical = canonical &&
					    lists[i - 1][0] < lists[i][0];
			if (canonical)
				f();
		}
	} while (next_permutation(order, n));
}

static void every_handle(void)
{
	int l;
	int i;
	length_and_contains(-1);
	for (l = 0; l < list_count; l++) {
		for (i = 0; i < lengths[l]; i++) {
			const int handle = lists[l][i];
			loops_visit_every_element(l, handle);
			safe_loops_survive_drops(l, handle, 0);
			safe_loops_survive_drops(l, handle, 1);
			safe_loops_skip_what_is_linked_beside(l, handle);
			length_and_contains(handle);
		}
	}
}

static void loops_over_nothing(void)
{
	struct item *e = &pool[0];
	struct item *other = &pool[0];
	int runs = 0;
	QV_FOREACH(e, NULL) runs++;
	QV_FOREACH_REVERSE(e, NULL) runs++;
	QV_FOREACH_SAFE(e, other, NULL) runs++;
	QV_FOREACH_REVERSE_SAFE(e, other, NULL) runs++;
	CHECK(runs == 0 && e == NULL && other == NULL, "a loop over NULL ran");
}

/* The handle is evaluated once. */
static void handle_evaluated_once(void)
{
	struct item *e;
	struct item *other;
	struct item *handles[2];
	int taken = 0;
	int count = 0;
	list_count = 1;
	lengths[0] = 3;
	lists[0][0] = 0;
	lists[0][1] = 1;
	lists[0][2] = 2;
	build();
	handles[0] = &pool[1];
	handles[1] = NULL;
	QV_FOREACH(e, handles[taken++]) count++;
	QV_FOREACH_REVERSE(e, handles[taken++ - 1]) count++;
	taken = 0;
	QV_FOREACH_SAFE(e, other, handles[taken++]) count++;
	QV_FOREACH_REVERSE_SAFE(e, other, handles[taken++ - 1]) count++;
	CHECK(taken == 2 && count == 12, "a handle evaluated more than once");
}

/* ---- Inserting in order, and keeping the first of equal neighbours ---- */

static int32_t compare_keys(const void *first, const void *second,
			    void *user_pointer)
{
	const int x = ((const struct item *)first)->key;
	const int y = ((const struct item *)second)->key;
	++*(long *)user_pointer;
	return (x > y) - (x < y);
}

/* Every sorted list of up to six keys below three, beside a second list
 * of the other elements; the insertee's key is each of 0 to 3, from every
 * handle (NULL for the empty list). */
static void insert_sorted_everywhere(void)
{
	int n;
	for (n = 0; n <= SLOTS - 1; n++) {
		int keys[SLOTS] = {0};
		int key;
		int i;
		for (;;) {
			for (key = 0; key <= 3; key++) {
				int handle;
				for (handle = n == 0 ? -1 : 0; handle < n;
				     handle++) {
					const int x = SLOTS - 1;
					int position = n - 1;
					long comparisons = 0;
					struct item *head;
					list_count = 0;
					lengths[0] = n;
					for (i = 0; i < n; i++)
						lists[0][i] = i;
					if (n > 0)
						list_count = 1;
					build();
					for (i = 0; i < n; i++)
						pool[i].key = keys[i];
					pool[x].key = key;
					while (position >= 0 &&
					       keys[position] > key)
						position--;
					head = (struct item *)QV_insert_sorted(
						at(handle), &pool[x],
						&comparisons, compare_keys);
					if (list_count == 0) {
						list_count = 1;
						lengths[0] = 0;
					}
					insert_after(0, position, x);
					CHECK(head == at(lists[0][0]),
					      "QV_insert_sorted: wrong head");
					CHECK(links_match(),
					      "QV_insert_sorted: wrong links");
					CHECK(comparisons <= n,
					      "QV_insert_sorted: comparisons");
					cases++;
				}
			}
			/* The next non-decreasing sequence of keys. */
			i = n - 1;
			while (i >= 0 && keys[i] == 2)
				i--;
			if (i < 0)
				break;
			keys[i]++;
			for (key = i + 1; key < n; key++)
				keys[key] = keys[i];
		}
	}
}

/* What QV_unique_full hands to both its functions: the count that
 * compare_keys keeps first, then what the disposer saw. */
struct disposals {
	long comparisons;
	int ids[SLOTS]; /* in the order disposed of */
	int count;
	int out; /* every element was out of the list when disposed of */
};

static void dispose_item(void *element, void *user_pointer)
{
	struct disposals *d = (struct disposals *)user_pointer;
	const struct item *e = (const struct item *)element;
	const struct item *prev = (const struct item *)e->link.QV_prev;
	const struct item *next = (const struct item *)e->link.QV_next;
	if ((prev != NULL && prev->link.QV_next == e) ||
	    (next != NULL && next->link.QV_prev == e))
		d->out = 0;
	d->ids[d->count++] = e->id;
	free(element);
}

/* Every sequence of up to six keys below three, on calloc'ed elements
 * that QV_unique releases, and QV_unique_full hands to its disposer, from
 * every handle. */
static void unique_everywhere(void)
{
	int n;
	struct disposals none = {0, {0}, 0, 1};
	CHECK(QV_unique(NULL, NULL, compare_keys) == NULL, "QV_unique of NULL");
	CHECK(QV_unique_full(NULL, &none, compare_keys, dispose_item) == NULL &&
		      none.count == 0 && none.comparisons == 0,
	      "QV_unique_full of NULL");
	for (n = 1; n <= SLOTS - 1; n++) {
		int keys[SLOTS] = {0};
		for (;;) {
			int handle;
			int full;
			int i;
			for (handle = 0; handle < n * 2; handle++) {
				struct item *e[SLOTS];
				struct disposals d = {0, {0}, 0, 1};
				int want = 0;
				void *head;
				int disposed = 0;
				const struct item *x;
				const struct item *kept = NULL;
				full = handle >= n;
				for (i = 0; i < n; i++) {
					e[i] = (struct item *)calloc(
						1, sizeof(struct item));
					if (e[i] == NULL)
						abort();
					e[i]->key = keys[i];
					e[i]->id = i;
				}
				for (i = 0; i < n; i++) {
					e[i]->link.QV_prev =
						i == 0 ? NULL : e[i - 1];
					e[i]->link.QV_next =
						i + 1 == n ? NULL : e[i + 1];
				}
				for (i = 1; i < n; i++)
					want += keys[i] == keys[i - 1];
				/* The handle may be a duplicate, which is
				 * released: only the head comes back. */
				if (full)
					head = QV_unique_full(e[handle % n], &d,
							      compare_keys,
							      dispose_item);
				else
					head = QV_unique(e[handle], &d,
							 compare_keys);
				CHECK(head == e[0], "QV_unique: head");
				CHECK(d.comparisons == n - 1,
				      "QV_unique: comparisons");
				CHECK(d.out, "QV_unique_full: disposed of an "
					     "element still linked");
				/* The first of each run stays, links sound;
				 * the full form disposed of the rest, in
				 * order. */
				x = e[0];
				for (i = 0; i < n; i++) {
					if (i > 0 && keys[i] == keys[i - 1]) {
						CHECK(!full ||
							      d.ids[disposed++] ==
								      i,
						      "QV_unique_full: "
						      "disposed of");
						continue;
					}
					CHECK(x == e[i], "QV_unique: kept");
					CHECK(x->link.QV_prev == kept,
					      "QV_unique: QV_prev");
					kept = x;
					x = (const struct item *)
						    x->link.QV_next;
				}
				CHECK(x == NULL, "QV_unique: tail");
				CHECK(!full || d.count == want,
				      "QV_unique_full: disposals");
				QV_free(e[0]);
				cases++;
			}
			i = 0;
			while (i < n && ++keys[i] == 3)
				keys[i++] = 0;
			if (i == n)
				break;
		}
	}
}

/* ---- QV_check on every broken shape ---- */

/* Whether the elements that links from `start` lead to make one sound
 * list, found without walking any cycle: the set is gathered first. */
static int model_sound(const struct item *start)
{
	int reach[SLOTS] = {0};
	int count = 1;
	int grew = 1;
	int i;
	const struct item *head = NULL;
	const struct item *e;
	reach[start->id] = 1;
	while (grew) {
		grew = 0;
		for (i = 0; i < SLOTS; i++) {
			const struct item *x = &pool[i];
			const struct item *ends[2];
			int k;
			if (!reach[i])
				continue;
			ends[0] = (const struct item *)x->link.QV_prev;
			ends[1] = (const struct item *)x->link.QV_next;
			for (k = 0; k < 2; k++) {
				if (ends[k] != NULL && !reach[ends[k]->id]) {
					reach[ends[k]->id] = 1;
					count++;
					grew = 1;
				}
			}
		}
	}
	for (i = 0; i < SLOTS; i++)
		if (reach[i] && pool[i].link.QV_prev == NULL)
			head = &pool[i];
	if (head == NULL)
		return 0;
	for (e = head, i = 0; e != NULL && i < count; i++) {
		const struct item *next = (const struct item *)e->link.QV_next;
		if (next != NULL && next->link.QV_prev != e)
			return 0;
		e = next;
	}
	return e == NULL && i == count;
}

static void check_from_everywhere(const char *what)
{
	int id;
	for (id = 0; id < SLOTS; id++) {
		const int want = model_sound(&pool[id]) ? 0 : -1;
		CHECK(QV_check(&pool[id]) == want, what);
		cases++;
	}
	CHECK(QV_check(NULL) == 0, "QV_check of NULL");
}

/* A sound list of n (up to all seven) and the rest lone; then every link of
 * every element set, one at a time, to NULL or to each element: a cycle of any
 * length along either link, a link into another list, a skipped element.
 * And the rings, every element's both links closed round. */
static void check_every_broken_shape(void)
{
	int n;
	for (n = 1; n <= SLOTS; n++) {
		int i;
		list_count = 0;
		for (i = 0; i < SLOTS; i++) {
			lengths[list_count] = 1;
			lists[list_count++][0] = i;
		}
		list_count = SLOTS - n + 1;
		lengths[0] = n;
		for (i = 0; i < n; i++)
			lists[0][i] = i;
		for (i = 1; i < list_count; i++)
			lists[i][0] = n + i - 1;
		for (i = 1; i < list_count; i++)
			lengths[i] = 1;
		build();
		check_from_everywhere("QV_check of a sound shape");
		for (i = 0; i < SLOTS; i++) {
			int side;
			for (side = 0; side < 2; side++) {
				int target;
				for (target = -1; target < SLOTS; target++) {
					void **link =
						side == 0
							? &pool[i].link.QV_prev
							: &pool[i].link.QV_next;
					void *const was = *link;
					*link = at(target);
					check_from_everywhere(
						"QV_check of one wrong link");
					*link = was;
				}
			}
		}
		for (i = 0; i < n; i++) {
			pool[i].link.QV_prev = &pool[(i + n - 1) % n];
			pool[i].link.QV_next = &pool[(i + 1) % n];
		}
		check_from_everywhere("QV_check of a ring");
	}
}

int main(void)
{
	int n;
	loops_over_nothing();
	handle_evaluated_once();
	for (n = 0; n <= SLOTS - 1; n++)
		for_each_arrangement(n, every_handle);
	insert_sorted_everywhere();
	unique_everywhere();
	check_every_broken_shape();
	printf("loops_test: %ld cases\n", cases);
	return EXIT_SUCCESS;
}
