# SPDX-License-Identifier: MIT
# ---- Debian packages: cpack -G DEB ----
# libqv1 carries the shared object, named after its SONAME so that a future
# libqv2 installs beside it; libqv-dev carries what building against it
# needs and depends on exactly the same version of libqv1; libqv1-dbgsym
# carries the debug symbols split off the shipped, stripped library.
# Everything here is made from the version and the export list: dependencies
# by dpkg-shlibdeps, the architecture by dpkg, the shlibs file by CPack, the
# symbols file from cmake/exports.map.
set(qv_runtime_package "libqv${PROJECT_VERSION_MAJOR}")
set(qv_dev_package libqv-dev)
set(qv_debian "${PROJECT_BINARY_DIR}/debian")
set(qv_maintainer "libqv developers <maintainers@libqv.invalid>")

set(CPACK_PACKAGE_NAME qv)
set(CPACK_PACKAGE_VENDOR "libqv developers")
set(CPACK_PACKAGE_CONTACT "${qv_maintainer}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_COMPONENTS_ALL runtime dev)
if(TARGET qv_checked)
  list(APPEND CPACK_COMPONENTS_ALL checked)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE qv)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for each package that holds a shared object: libqv1.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# libqv-dev's dependency on libqv1 comes from the components' own.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${qv_runtime_package}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DEBUGINFO_PACKAGE ON)
# Each package's description is its own, and its first line the synopsis:
# an empty summary keeps CPack from putting one line above them all. The
# paragraph on what libqv is, the same in each, is written once.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(qv_about
    "libqv links caller-allocated records into doubly linked lists through a
small C ABI of ten functions. It never allocates and needs nothing at run
time but libc.
.")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "intrusive doubly linked lists for C (shared library)
${qv_about}
This package holds the shared library, for programs linked against it.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME "${qv_dev_package}")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "intrusive doubly linked lists for C (development files)
${qv_about}
This package holds what building against libqv needs: the C headers and
the typed C++ view, the libqv.so link, the CMake package, the pkg-config
file and the man pages.")

set(CPACK_DEBIAN_CHECKED_PACKAGE_NAME libqv-checked)
set(CPACK_DEBIAN_CHECKED_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_CHECKED_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_CHECKED_DESCRIPTION
    "intrusive doubly linked lists for C (checked build)
${qv_about}
This package holds the checked build of the shared library, in a folder of
its own: a program that uses libqv, run with that folder on
LD_LIBRARY_PATH, aborts at the first call that breaks the library's rules,
with one line on standard error that names the call, the elements and the
rule. It also holds the gdb commands for it.")

# ---- Control files of libqv1 ----
# The symbols file: every name of the export list, present since the first
# release of this major version (the ABI gate keeps them so).
file(STRINGS "${PROJECT_SOURCE_DIR}/cmake/exports.map" qv_map_lines)
set(qv_symbols "libqv.so.${PROJECT_VERSION_MAJOR} ${qv_runtime_package} #MINVER#\n")
string(APPEND qv_symbols "* Build-Depends-Package: ${qv_dev_package}\n")
set(qv_in_global OFF)
foreach(line IN LISTS qv_map_lines)
  if(line MATCHES "^[ \t]*global:")
    set(qv_in_global ON)
  elseif(line MATCHES "^[ \t]*local:")
    set(qv_in_global OFF)
  elseif(qv_in_global AND line MATCHES "^[ \t]*([A-Za-z_][A-Za-z0-9_]*);")
    string(APPEND qv_symbols
           " ${CMAKE_MATCH_1}@Base ${PROJECT_VERSION_MAJOR}.0.0\n")
  endif()
endforeach()
file(WRITE "${qv_debian}/symbols" "${qv_symbols}")
# dpkg runs ldconfig once for all the libraries of a transaction.
file(WRITE "${qv_debian}/triggers" "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    "${qv_debian}/symbols" "${qv_debian}/triggers")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What CPack 3.25 gets wrong for lintian is mended once it has built them.
set(CPACK_POST_BUILD_SCRIPTS
    "${PROJECT_SOURCE_DIR}/cmake/debian/finish-packages.cmake")

# ---- /usr/share/doc/PACKAGE: copyright and changelog ----
# Only component installs (as CPack makes) put them in; a plain
# cmake --install leaves them out.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${QV_RELEASE_DATE}")
set(qv_year ${CMAKE_MATCH_1})
set(qv_day_text ${CMAKE_MATCH_3})
math(EXPR qv_month "${CMAKE_MATCH_2}")
math(EXPR qv_day "${CMAKE_MATCH_3}")
# The day of the week, which the changelog's date names (Zeller).
set(qv_y ${qv_year})
set(qv_m ${qv_month})
if(qv_m LESS 3)
  math(EXPR qv_m "${qv_m} + 12")
  math(EXPR qv_y "${qv_y} - 1")
endif()
math(EXPR qv_weekday
     "(${qv_day} + (13 * (${qv_m} + 1)) / 5 + ${qv_y} + ${qv_y} / 4 - ${qv_y} / 100 + ${qv_y} / 400 + 6) % 7")
set(qv_weekdays Sun Mon Tue Wed Thu Fri Sat)
list(GET qv_weekdays ${qv_weekday} qv_weekday_name)
math(EXPR qv_month_index "${qv_month} - 1")
set(qv_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET qv_months ${qv_month_index} qv_month_name)
set(QV_CHANGELOG_DATE
    "${qv_weekday_name}, ${qv_day_text} ${qv_month_name} ${qv_year} 00:00:00 +0000")
configure_file(cmake/debian/changelog.in "${qv_debian}/changelog" @ONLY)
qv_gzip("${qv_debian}/changelog" "${qv_debian}/changelog.gz"
  "the Debian changelog")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  install(FILES cmake/debian/copyright "${qv_debian}/changelog.gz"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}"
    COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
cpack_add_component(runtime DISPLAY_NAME "Shared library")
cpack_add_component(dev DISPLAY_NAME "Development files" DEPENDS runtime)
if(TARGET qv_checked)
  cpack_add_component(checked DISPLAY_NAME "Checked build")
endif()
