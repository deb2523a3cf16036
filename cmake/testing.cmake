# SPDX-License-Identifier: MIT
# ---- Timeouts, and a first test that every walk ends ----
# A test that hangs must fail the suite in minutes, not wait out a long
# timeout, and a walk that never ends hangs most of the suite at once. So:
# - every timeout is a small multiple of its test's own time on a plain
#   build, times QV_TEST_TIME_SCALE on an instrumented one (the sanitizers
#   and coverage run the same tests up to seven times slower);
# - unit.terminates runs first: every operation on every arrangement of up
#   to three elements, in a fraction of a second, with a timeout of
#   seconds. Every other test requires it (the fixture qv_terminates), so
#   when it fails CTest does not start them, and a seeded endless walk
#   fails the whole suite within a minute.
# qv_finish_tests([FIXTURE...]) applies both to the tests of the calling
# directory, each also requiring the FIXTUREs named (but for their own
# setup tests); tests discovered from GoogleTest take ${QV_CASE_PROPERTIES}.
if(QV_INSTRUMENTED)
  set(QV_TEST_TIME_SCALE 6)
else()
  set(QV_TEST_TIME_SCALE 1)
endif()
math(EXPR qv_case_timeout "10 * ${QV_TEST_TIME_SCALE}")
set(QV_CASE_PROPERTIES TIMEOUT ${qv_case_timeout} FIXTURES_REQUIRED qv_terminates)

function(qv_finish_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set(timeout 10)
    endif()
    math(EXPR timeout "${timeout} * ${QV_TEST_TIME_SCALE}")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    get_test_property(${test} FIXTURES_SETUP setup)
    foreach(fixture IN ITEMS qv_terminates ${ARGN})
      if(NOT fixture IN_LIST setup)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${fixture})
      endif()
    endforeach()
  endforeach()
endfunction()
