# SPDX-License-Identifier: MIT
# ---- Man pages: rendered from man/*.3 at configure time ----
# A page's source carries no .TH line: the build writes it, with the name
# taken from the file, so every page (one added later too) shows the one
# version that QV.h defines. Two trees come out:
#   man/rendered/  the pages as text, link pages still ".so" (linted, read)
#   man/man3/      what is installed: pages compressed with gzip -9n, as
#                  Debian's policy asks, and each link page a symbolic link
#                  to the compressed page it names, so that man, lexgrog and
#                  lintian all see one page under every name.
set(qv_man_rendered "${PROJECT_BINARY_DIR}/man/rendered")
set(qv_man_installed "${PROJECT_BINARY_DIR}/man/man3")
file(REMOVE_RECURSE "${qv_man_rendered}" "${qv_man_installed}")
file(MAKE_DIRECTORY "${qv_man_rendered}" "${qv_man_installed}")

find_program(QV_GZIP gzip)
mark_as_advanced(QV_GZIP)
if(QV_INSTALL AND NOT QV_GZIP)
  message(FATAL_ERROR "gzip compresses the installed man pages; install it")
endif()

# Compresses `source` into `destination` as Debian's policy asks: -9, and
# no name or time stamp (-n), so that every build writes the same bytes.
function(qv_gzip source destination what)
  execute_process(COMMAND "${QV_GZIP}" -9nc "${source}"
    OUTPUT_FILE "${destination}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${what}")
  endif()
endfunction()

file(GLOB qv_man_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/man/*.3")
set(QV_MAN_PAGES "")
foreach(source IN LISTS qv_man_sources)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  get_filename_component(page "${source}" NAME)
  # The name is the file's less its last extension, so that a page named
  # after a header (QV.hpp.3) is titled QV.hpp, not QV.
  get_filename_component(name "${source}" NAME_WLE)
  list(APPEND QV_MAN_PAGES "${name}")
  file(READ "${source}" text)
  # A link page is one .so line; its comment lines (the licence line) stay
  # in the source.
  string(REGEX REPLACE "(^|\n)\\.\\\\\"[^\n]*" "" uncommented "${text}")
  string(REGEX REPLACE "^\n+" "" uncommented "${uncommented}")
  if(uncommented MATCHES "^\\.so man3/([^\n]+)\n?$")
    file(WRITE "${qv_man_rendered}/${page}" "${uncommented}")
    if(QV_GZIP)
      file(CREATE_LINK "${CMAKE_MATCH_1}.gz" "${qv_man_installed}/${page}.gz"
           SYMBOLIC)
    endif()
    continue()
  endif()
  # A .TH line left in a source is replaced, not doubled.
  string(REGEX REPLACE "(^|\n)\\.TH [^\n]*\n" "\\1" text "${text}")
  set(th ".TH ${name} 3 ${QV_RELEASE_DATE} \"libqv ${PROJECT_VERSION}\" \"Library Functions Manual\"\n")
  # The preprocessor line ('\" t), when there is one, must stay first.
  if(text MATCHES "^('\\\\\"[^\n]*\n)(.*)$")
    set(text "${CMAKE_MATCH_1}${th}${CMAKE_MATCH_2}")
  else()
    set(text "${th}${text}")
  endif()
  file(WRITE "${qv_man_rendered}/${page}" "${text}")
  if(QV_GZIP)
    qv_gzip("${qv_man_rendered}/${page}" "${qv_man_installed}/${page}.gz"
      "${page}")
  endif()
endforeach()
