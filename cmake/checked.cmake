# ---- The checked flavour: the same operations, every call verified ----
# Built from the same main.cpp with QV_CHECKED, into a folder of its own,
# with the same SONAME and the same ten exports, so that a program built
# against libqv runs on it with LD_LIBRARY_PATH and no rebuild. It may
# import from libc what a report needs (stderr, snprintf, abort).
add_library(qv_checked SHARED src/main/main.cpp src/main/check.cpp)
foreach(property IN ITEMS CXX_STANDARD CXX_STANDARD_REQUIRED CXX_EXTENSIONS
        CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN LINKER_LANGUAGE
        LINK_DEPENDS VERSION SOVERSION COMPILE_OPTIONS LINK_OPTIONS
        INCLUDE_DIRECTORIES)
  get_target_property(value qv ${property})
  set_property(TARGET qv_checked PROPERTY ${property} "${value}")
endforeach()
set_target_properties(qv_checked PROPERTIES
  OUTPUT_NAME qv
  LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/checked")
target_compile_definitions(qv_checked PRIVATE QV_CHECKED)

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

# ---- Tests of the checked flavour ----
if(QV_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/checked)
endif()
