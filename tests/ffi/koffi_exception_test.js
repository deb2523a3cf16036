// SPDX-License-Identifier: MIT
// What a koffi visit function does to QV_iterate when it throws.
//
// libqv.so.1 is loaded by its SONAME, as the dynamic loader finds it
// (LD_LIBRARY_PATH names the build folder). The probe library (its path is
// the first argument) records what C saw: how many calls the walk made and
// the value each one returned. koffi hands C 0 for a call that threw, and
// for every call after it without running the JavaScript function again, so
// the walk goes on to the tail; the exception is thrown out of the call into
// C once that call returns.
//
//     usage: node koffi_exception_test.js PROBE_LIBRARY
'use strict';

let koffi;
try {
  koffi = require('koffi');
} catch (error) {
  console.log(`cannot load koffi: ${error.message}`);
  console.log('SKIP: needs koffi (npm: koffi)');
  process.exit(77);
}

const qv = koffi.load('libqv.so.1');
const probe = koffi.load(process.argv[2]);
const libc = koffi.load('libc.so.6');

const Visit = koffi.proto(
    'int32_t QV_visit_function(void *element, void *user_pointer)');
const QV_append = qv.func('void QV_append(void *operand, void *appendee)');
const QV_iterate = qv.func(
    'void QV_iterate(void *operand, void *user_pointer, QV_visit_function *user_function)');
const QV_free = qv.func('void QV_free(void *operand)');
// The record goes to C memory, read after the call, because a call that
// throws on its way out leaves no result and copies no output back.
const probeIterate = probe.func(
    'void qv_probe_iterate(void *handle, QV_visit_function *visit, void *calls, void *results, int32_t capacity)');
const calloc = libc.func('void *calloc(size_t count, size_t size)');
const free = libc.func('void free(void *block)');

const Task = koffi.struct('task', {QV_next: 'void *', QV_prev: 'void *', id: 'int32_t'});
const idOffset = koffi.offsetof(Task, 'id');
const capacity = 8;

// Expected values first: the ids the JavaScript function ran for, what C
// received from each call, and the message thrown out of the call into C.
const cases = [
  {name: 'walks all five', seen: [1, 2, 3, 4, 5], results: [0, 0, 0, 0, 0], thrown: null},
  {name: '-1 stops the walk', stopAt: 3, seen: [1, 2, 3], results: [0, 0, -1], thrown: null},
  {name: 'a throw goes on to the tail, then is thrown out', raiseAt: 2,
   seen: [1, 2], results: [0, 0, 0, 0, 0], thrown: 'task 2'},
];

// A transient callback is a JavaScript function passed as the argument; a
// registered one is made once and passed as a pointer.
const kinds = {
  transient: {make: (f) => f, release: () => {}},
  registered: {make: (f) => koffi.register(f, koffi.pointer(Visit)), release: koffi.unregister},
};

function build(count) {
  let tail = null;
  for (let id = 1; id <= count; id++) {
    const task = calloc(1, koffi.sizeof(Task));
    if (task === null) throw new Error('calloc');
    koffi.encode(task, idOffset, 'int32_t', id);
    QV_append(tail, task);
    tail = task;  // O(1) appends through the tail
  }
  return tail;
}

function visitFunction(kind, seen, c) {
  return kind.make((element, _userPointer) => {
    const id = koffi.decode(element, idOffset, 'int32_t');
    seen.push(id);
    if (id === c.raiseAt) throw new Error(`task ${id}`);
    return id === c.stopAt ? -1 : 0;
  });
}

// Runs `call`, returning the message of what it threw, or null.
function thrownBy(call) {
  try {
    call();
    return null;
  } catch (error) {
    return error.message;
  }
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

function run(kindName, c, tail, calls, results) {
  const kind = kinds[kindName];
  const name = `${kindName}: ${c.name}`;
  const failures = [];

  const seen = [];
  let visit = visitFunction(kind, seen, c);
  const thrown = thrownBy(() => QV_iterate(tail, null, visit));
  kind.release(visit);
  if (thrown !== c.thrown) {
    failures.push(`${name}: QV_iterate threw ${thrown}, expected ${c.thrown}`);
  }
  if (!same(seen, c.seen)) {
    failures.push(`${name}: JavaScript visited [${seen}], expected [${c.seen}]`);
  }

  visit = visitFunction(kind, [], c);
  thrownBy(() => probeIterate(tail, visit, calls, results, capacity));
  kind.release(visit);
  const count = koffi.decode(calls, 'int32_t');
  const got = koffi.decode(results, 'int32_t', Math.min(count, capacity));
  if (count !== c.results.length || !same(Array.from(got), c.results)) {
    failures.push(`${name}: C made ${count} calls returning [${Array.from(got)}], ` +
                  `expected [${c.results}]`);
  }
  return failures;
}

function main() {
  const tail = build(5);
  const calls = calloc(1, 4);
  const results = calloc(capacity, 4);
  const failures = [];
  for (const kindName of Object.keys(kinds)) {
    for (const c of cases) {
      const failed = run(kindName, c, tail, calls, results);
      console.log(`${failed.length ? 'FAIL' : 'ok  '} ${kindName}: ${c.name}`);
      failures.push(...failed);
    }
  }
  free(results);
  free(calls);
  QV_free(tail);
  for (const failure of failures) console.log(`FAIL: ${failure}`);
  return failures.length ? 1 : 0;
}

process.exitCode = main();
