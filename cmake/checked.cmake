# SPDX-License-Identifier: MIT
# ---- The checked flavour: the same operations, every call verified ----
# Built from the same main.cpp with QV_CHECKED, into a folder of its own,
# with the same SONAME and the same ten exports, so that a program built
# against libqv runs on it with LD_LIBRARY_PATH and no rebuild. It may
# import from libc what a report needs (stderr, snprintf, abort).
qv_add_library(qv_checked SHARED)
target_sources(qv_checked PRIVATE src/main/check.cpp)
target_compile_definitions(qv_checked PRIVATE QV_CHECKED)
set_target_properties(qv_checked PROPERTIES
  OUTPUT_NAME qv
  LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/checked")

set(QV_INSTALL_CHECKEDDIR "${CMAKE_INSTALL_LIBDIR}/qv/checked"
    CACHE STRING "Where the checked flavour goes, relative to the prefix")
mark_as_advanced(QV_INSTALL_CHECKEDDIR)

# ---- gdb commands: qv list, qv check ----
# gdb loads DIR/auto-load/<the library's real path>-gdb.py by itself. The
# build tree gets the same layout under gdb-auto-load/ for the tests.
set(qv_gdb_script "${PROJECT_SOURCE_DIR}/gdb/libqv-gdb.py")
foreach(flavour IN ITEMS qv qv_checked)
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/gdb-auto-load$<TARGET_FILE:${flavour}>-gdb.py"
       INPUT "${qv_gdb_script}")
endforeach()

# ---- Tests of the checked flavour, and of the gdb commands on both ----
if(QV_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/checked)
  add_subdirectory(tests/gdb)
endif()

# ---- Install: a component of its own ----
if(QV_INSTALL)
  # Only the SONAME link is needed: the loader looks for libqv.so.1.
  install(TARGETS qv_checked
    LIBRARY DESTINATION "${QV_INSTALL_CHECKEDDIR}"
            COMPONENT checked
            NAMELINK_SKIP)
  # gdb's auto-load folder mirrors the library's absolute real path, known
  # only when the prefix is: at install time (cmake --install --prefix,
  # DESTDIR and debian/rules included).
  set(qv_script_name "libqv.so.${PROJECT_VERSION}-gdb.py")
  foreach(component IN ITEMS dev checked)
    set(dir "${CMAKE_INSTALL_LIBDIR}")
    if(component STREQUAL checked)
      set(dir "${QV_INSTALL_CHECKEDDIR}")
    endif()
    if(NOT IS_ABSOLUTE "${dir}")
      set(dir "\${CMAKE_INSTALL_PREFIX}/${dir}")
    endif()
    install(CODE "file(INSTALL \"${qv_gdb_script}\"
        DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/gdb/auto-load${dir}\"
        RENAME \"${qv_script_name}\")"
      COMPONENT ${component})
  endforeach()
  # Its Debian package is libqv-checked (debian/control).
endif()

