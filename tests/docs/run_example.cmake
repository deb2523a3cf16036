# SPDX-License-Identifier: MIT
# Runs an example whose document shows what it prints, and fails unless it
# exits with 0 and prints exactly that.
#
#   cmake -DPROGRAM=FILE -DEXPECTED=FILE -P run_example.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}"
  OUTPUT_VARIABLE printed
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example exited with ${status}")
endif()
file(READ "${EXPECTED}" expected)
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "the example printed\n${printed}\n"
                      "where its document shows\n${expected}")
endif()
message("prints what its document shows")
