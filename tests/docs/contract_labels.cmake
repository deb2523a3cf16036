# SPDX-License-Identifier: MIT
# Checks that every contract block in the headers uses the one label order
# a reader can rely on: Links, NULL, Requires, Ownership, Cost, Return,
# Threads, Example. A contract block is a /** */ comment whose first line
# reads "NAME() - summary"; a label is a capitalised word and a colon that
# opens one of its lines. A label outside the eight, or one out of order,
# fails with its place.
#
#   cmake -DHEADERS=FILE|FILE... -P contract_labels.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" HEADERS "${HEADERS}")
set(order Links NULL Requires Ownership Cost Return Threads Example)
list(JOIN order ", " order_text)
set(faults 0)
foreach(header IN LISTS HEADERS)
  # One list element per line, with the list syntax in the text made inert.
  file(READ "${header}" text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  get_filename_component(name "${header}" NAME)
  set(number 0)
  set(block "")        # the function whose block we are in, if any
  set(opened FALSE)
  set(rank -1)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*/\\*\\*[ \t]*$")
      set(opened TRUE)
      set(block "")
      set(rank -1)
      continue()
    endif()
    if(line MATCHES "\\*/")
      set(opened FALSE)
      set(block "")
      continue()
    endif()
    if(NOT opened)
      continue()
    endif()
    if(block STREQUAL "")
      if(line MATCHES "^[ \t]*\\*[ \t]+([A-Za-z_][A-Za-z0-9_:]*)\\(\\)[ \t]+-[ \t]")
        set(block "${CMAKE_MATCH_1}")
      else()
        set(opened FALSE)   # not a function's contract
      endif()
      continue()
    endif()
    if(NOT line MATCHES "^[ \t]*\\*[ \t]([A-Z][A-Za-z]*):")
      continue()
    endif()
    set(label "${CMAKE_MATCH_1}")
    list(FIND order "${label}" at)
    if(at EQUAL -1)
      message("${name}:${number}: ${block}(): \"${label}:\" is not one of "
              "the labels (${order_text})")
      math(EXPR faults "${faults} + 1")
    elseif(at LESS rank)
      message("${name}:${number}: ${block}(): \"${label}:\" comes after a "
              "label that should follow it (order: ${order_text})")
      math(EXPR faults "${faults} + 1")
    else()
      set(rank ${at})
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} label(s) out of place")
endif()
message("contract labels in order")
