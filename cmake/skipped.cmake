# SPDX-License-Identifier: MIT
# Run by CTest after the tests (CTestCustom.cmake): the tests skipped for
# want of a tool, each with the reason it gave (tests/support/skip.sh).
#   cmake -DLOG=FILE -P skipped.cmake
if(EXISTS "${LOG}")
  file(READ "${LOG}" reasons)
  string(REGEX REPLACE "\n$" "" reasons "${reasons}")
  string(REPLACE "\n" "\n  " reasons "${reasons}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "Skipped, and why:\n  ${reasons}")
endif()
