/* SPDX-License-Identifier: MIT */
/* A record on two lists at once: jobs in order of arrival and, through a
 * second QV_operand, the same jobs by priority. Jobs move on one list and
 * not the other, one leaves both, the low ones are released through the
 * priority list, the rest through the arrival list. Both lists are printed
 * after every step, and the program fails unless each reads as it should. */
#include <QV.h>
#include <QV_algorithms.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct job {
	QV_operand by_arrival;	/* first: free() takes the job through it */
	QV_operand by_priority; /* the second list's link, not at the start */
	char name;
	int priority;
};

#define JOB_OF(link) QV_ELEMENT_OF(link, struct job, by_priority)

/* Higher priority first; equal ones in the order they were linked. */
static int32_t higher_first(const void *first, const void *second,
			    void *user_pointer)
{
	const struct job *x = JOB_OF(first);
	const struct job *y = JOB_OF(second);
	(void)user_pointer;
	return (x->priority < y->priority) - (x->priority > y->priority);
}

static int32_t is_low(const void *link, void *user_pointer)
{
	(void)user_pointer;
	return JOB_OF(link)->priority < 3;
}

/* The priority list hands over its link, so the job is found from it, and
 * taken off the arrival list before it is freed. */
static void release_job(void *link, void *user_pointer)
{
	void **arrivals = user_pointer;
	struct job *j = JOB_OF(link);
	void *rest = QV_detach(j);
	if (*arrivals == j)
		*arrivals = rest;
	free(j);
}

static int check(const char *step, void *arrivals, void *priorities,
		 const char *want_arrival, const char *want_priority)
{
	char arrival[16] = "";
	char priority[16] = "";
	size_t n = 0;
	struct job *j;
	QV_operand *link;
	QV_FOREACH(j, arrivals)
	{
		arrival[n++] = j->name;
	}
	n = 0;
	QV_FOREACH(link, priorities)
	{
		priority[n++] = JOB_OF(link)->name;
	}
	printf("%-28s arrival %-6s priority %s\n", step, arrival, priority);
	if (strcmp(arrival, want_arrival) != 0 ||
	    strcmp(priority, want_priority) != 0) {
		fprintf(stderr, "two_lists: after %s, expected %s and %s\n",
			step, want_arrival, want_priority);
		return 0;
	}
	return 1;
}

int main(void)
{
	static const int priorities[] = {2, 5, 1, 5, 3};
	struct job *jobs[5];
	void *arrivals = NULL;	  /* the arrival list's tail */
	void *by_priority = NULL; /* the priority list's head link */
	int ok = 1;

	for (int i = 0; i < 5; i++) {
		struct job *j = calloc(1, sizeof *j);
		if (j == NULL) {
			QV_free(arrivals);
			return EXIT_FAILURE;
		}
		j->name = (char)('a' + i);
		j->priority = priorities[i];
		QV_append(arrivals, j);
		arrivals = j;
		by_priority = QV_insert_sorted(by_priority, &j->by_priority,
					       NULL, higher_first);
		jobs[i] = j;
	}
	ok &= check("built", arrivals, by_priority, "abcde", "bdeac");

	/* c is raised: out of the priority list and back in its new place;
	 * the arrival list does not change. */
	jobs[2]->priority = 9;
	by_priority =
		QV_insert_sorted(QV_detach(&jobs[2]->by_priority),
				 &jobs[2]->by_priority, NULL, higher_first);
	ok &= check("c raised", arrivals, by_priority, "abcde", "cbdea");

	/* a arrives again: to the back of the arrival list, and the tail. */
	QV_append(QV_detach(jobs[0]), jobs[0]);
	arrivals = jobs[0];
	ok &= check("a queued again", arrivals, by_priority, "bcdea", "cbdea");

	/* d is cancelled: off the priority list first, then erased through
	 * the link at its start, which also takes it off the arrival list. */
	QV_detach(&jobs[3]->by_priority);
	QV_erase(jobs[3]);
	ok &= check("d cancelled", arrivals, by_priority, "bcea", "cbea");

	/* The low ones (a) go through the priority list, whose disposer gets
	 * the link and frees the job it belongs to. a is the arrival tail. */
	by_priority =
		QV_erase_if_full(by_priority, &arrivals, is_low, release_job);
	ok &= check("low ones released", arrivals, by_priority, "bce", "cbe");

	/* The rest through the arrival list, whose link is at the start. */
	QV_free(arrivals);
	return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
