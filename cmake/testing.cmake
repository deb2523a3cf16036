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
# - a test that is skipped for want of a tool says why on its own output
#   and, through QV_SKIP_LOG (tests/support/skip.sh), in a list that CTest
#   prints after its summary, which names only "(Skipped)".
# qv_finish_tests([FIXTURE...]) applies all three to the tests of the calling
# directory, each also requiring the FIXTUREs named (but for their own
# setup tests); tests discovered from GoogleTest take ${QV_CASE_PROPERTIES}.
if(QV_INSTRUMENTED)
  set(QV_TEST_TIME_SCALE 6)
else()
  set(QV_TEST_TIME_SCALE 1)
endif()
math(EXPR qv_case_timeout "10 * ${QV_TEST_TIME_SCALE}")
set(QV_CASE_PROPERTIES TIMEOUT ${qv_case_timeout} FIXTURES_REQUIRED qv_terminates)

set(qv_skip_log "${PROJECT_BINARY_DIR}/Testing/skipped.txt")
if(PROJECT_IS_TOP_LEVEL)
  file(WRITE "${PROJECT_BINARY_DIR}/CTestCustom.cmake"
    "set(CTEST_CUSTOM_PRE_TEST \"\\\"${CMAKE_COMMAND}\\\" -E rm -f \\\"${qv_skip_log}\\\"\")\n"
    "set(CTEST_CUSTOM_POST_TEST \"\\\"${CMAKE_COMMAND}\\\" \\\"-DLOG=${qv_skip_log}\\\" -P \\\"${PROJECT_SOURCE_DIR}/cmake/skipped.cmake\\\"\")\n")
endif()

function(qv_finish_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set(timeout 10)
    endif()
    math(EXPR timeout "${timeout} * ${QV_TEST_TIME_SCALE}")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "QV_SKIP_LOG=${qv_skip_log}" "QV_TEST_NAME=${test}")
    get_test_property(${test} FIXTURES_SETUP setup)
    foreach(fixture IN ITEMS qv_terminates ${ARGN})
      if(NOT fixture IN_LIST setup)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${fixture})
      endif()
    endforeach()
  endforeach()
endfunction()
