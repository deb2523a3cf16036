/* SPDX-License-Identifier: MIT */
/* Loads the library as a plugin host would: by its SONAME, with the
 * dynamic loader, resolving all ten operations by name, then uses them. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <QV_types.h>

/* main opens the library and keeps its handle here, resolve looks names up through it, and the
   calls made on a two-element list must give the expected results before the library is closed,
   any failure ending the process with a failure status. */
static void *library;

/* Exits instead of returning NULL, so callers use the result unchecked; library must already be
   open. */
static void *resolve(const char *name)
{
	void *symbol = dlsym(library, name);
	if (symbol == NULL) {
		fprintf(stderr, "cannot resolve %s: %s\n", name, dlerror());
		exit(EXIT_FAILURE);
	}
	return symbol;
}

static int32_t count(void *element, void *user_pointer)
{
	(void)element;
	++*(int *)user_pointer;
	return 0;
}

int main(int argc, char **argv)
{
	static const char *const names[] = {
		"QV_get_first",	  "QV_get_last",     "QV_append", "QV_prepend",
		"QV_insert_left", "QV_insert_right", "QV_drop",	  "QV_erase",
		"QV_free",	  "QV_iterate",
	};
	const char *soname = argc > 1 ? argv[1] : "libqv.so.1";
	void *(*get_first)(void *);
	void (*append)(void *, void *);
	int32_t (*drop)(void *);
	void (*release)(void *);
	void (*iterate)(void *, void *, int32_t (*)(void *, void *));
	QV_operand *a, *b;
	int visits = 0;
	size_t i;

	/* RTLD_NOW makes unresolved function references fail here, not at a later call. */
	library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
	if (library == NULL) {
		fprintf(stderr, "cannot load %s: %s\n", soname, dlerror());
		return EXIT_FAILURE;
	}
	/* Results are dropped: this pass only proves that each name exists, including the five never
	   called below. */
	for (i = 0; i < sizeof names / sizeof names[0]; ++i)
		resolve(names[i]);

	/* Object-to-function pointer casts, as POSIX allows for dlsym. */
	*(void **)&get_first = resolve("QV_get_first");
	*(void **)&append = resolve("QV_append");
	*(void **)&drop = resolve("QV_drop");
	*(void **)&release = resolve("QV_free");
	*(void **)&iterate = resolve("QV_iterate");

	a = calloc(1, sizeof *a);
	b = calloc(1, sizeof *b);
	if (a == NULL || b == NULL)
		return EXIT_FAILURE;
	append(a, b);
	/* Starting from b, the second element, the walk must still count a, giving 2 visits. */
	iterate(b, &visits, count);
	if (visits != 2 || get_first(b) != a || drop(NULL) != -1) {
		fprintf(stderr, "the loaded operations misbehave\n");
		return EXIT_FAILURE;
	}
	/* Must come before dlclose, after which the resolved pointers may no longer be called. */
	release(a);
	if (dlclose(library) != 0)
		return EXIT_FAILURE;
	printf("loaded %s and resolved all ten operations\n", soname);
	return EXIT_SUCCESS;
}
