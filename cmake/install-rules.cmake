# SPDX-License-Identifier: MIT
# ---- Install rules ----
# Two components: "runtime" holds the shared object alone (what programs
# need to run); "dev" holds everything needed to build against it, the
# static archive too when that is what was built.
include(CMakePackageConfigHelpers)

set(QV_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/qv"
    CACHE STRING "Where the CMake package goes, relative to the prefix")
mark_as_advanced(QV_INSTALL_CMAKEDIR)

install(TARGETS qv EXPORT qvTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
          COMPONENT runtime
          NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
          COMPONENT dev)

# The public headers, one a line.
set(QV_PUBLIC_HEADERS
  QV.h
  QV_types.h
  QV.hpp
  QV_algorithms.h
  QV_checked.h)
list(TRANSFORM QV_PUBLIC_HEADERS PREPEND "${PROJECT_SOURCE_DIR}/src/headers/"
     OUTPUT_VARIABLE qv_header_paths)
install(FILES ${qv_header_paths}
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  COMPONENT dev)

# ---- CMake package: find_package(qv 1 CONFIG) gives qv::qv ----
install(EXPORT qvTargets
  NAMESPACE qv::
  DESTINATION "${QV_INSTALL_CMAKEDIR}"
  COMPONENT dev)
configure_package_config_file(cmake/qvConfig.cmake.in
  "${PROJECT_BINARY_DIR}/qvConfig.cmake"
  INSTALL_DESTINATION "${QV_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/qvConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/qvConfig.cmake"
              "${PROJECT_BINARY_DIR}/qvConfigVersion.cmake"
  DESTINATION "${QV_INSTALL_CMAKEDIR}"
  COMPONENT dev)

# ---- pkg-config ----
# Under any prefix but a system one, qv.pc finds its prefix from its own
# place, so that the tree can be moved. Under /usr and /usr/local it names
# the prefix as it is: pkgconf leaves out -I/usr/include and -L of a
# system library folder only when they are written so, and a Debian
# system's `pkg-config --cflags --libs qv` then prints -lqv alone
# (install.*.pkg-config hold both). The prefix is known only at install
# time (cmake --install --prefix), so each form is made now and the one
# for that prefix is installed; nothing is written into the build tree
# at install time.
set(qv_pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(qv_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(qv_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${qv_pkgconfig_dir}")
  set(qv_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH qv_pc_up "/${qv_pkgconfig_dir}" "/")
  string(REGEX REPLACE "/$" "" qv_pc_up "${qv_pc_up}")
  set(qv_pc_prefix "\${pcfiledir}/${qv_pc_up}")
endif()
configure_file(cmake/qv.pc.in "${PROJECT_BINARY_DIR}/pkgconfig/relocatable/qv.pc" @ONLY)
foreach(qv_pc_prefix IN ITEMS /usr /usr/local)
  configure_file(cmake/qv.pc.in "${PROJECT_BINARY_DIR}/pkgconfig${qv_pc_prefix}/qv.pc" @ONLY)
endforeach()
if(IS_ABSOLUTE "${qv_pkgconfig_dir}")
  set(qv_pc_destination "${qv_pkgconfig_dir}")
else()
  set(qv_pc_destination "\${CMAKE_INSTALL_PREFIX}/${qv_pkgconfig_dir}")
endif()
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/pkgconfig/install.cmake" @ONLY CONTENT [=[
# Made by cmake/install-rules.cmake: installs the qv.pc for the prefix.
string(REGEX REPLACE "(.)/+$" "\\1" qv_prefix "${CMAKE_INSTALL_PREFIX}")
set(qv_pc "@PROJECT_BINARY_DIR@/pkgconfig/relocatable/qv.pc")
if(qv_prefix STREQUAL "/usr" OR qv_prefix STREQUAL "/usr/local")
  set(qv_pc "@PROJECT_BINARY_DIR@/pkgconfig${qv_prefix}/qv.pc")
endif()
file(INSTALL "${qv_pc}" DESTINATION "@qv_pc_destination@")
]=])
install(SCRIPT "${PROJECT_BINARY_DIR}/pkgconfig/install.cmake" COMPONENT dev)

# ---- Examples: the programs of examples/, for a reader to copy ----
# In the documentation folder, as Debian's policy puts examples
# (debian/libqv-dev.install moves them to libqv-dev's own folder). As a
# subproject the documentation folder is the parent's, so libqv's go to
# a folder named after libqv beside it.
if(PROJECT_IS_TOP_LEVEL)
  set(qv_docdir "${CMAKE_INSTALL_DOCDIR}")
else()
  set(qv_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
endif()
install(FILES
    "${PROJECT_SOURCE_DIR}/examples/typical_use.c"
    "${PROJECT_SOURCE_DIR}/examples/cpp/typical_use.cpp"
    "${PROJECT_SOURCE_DIR}/examples/python/qv_ctypes.py"
  DESTINATION "${qv_docdir}/examples"
  COMPONENT dev)

# ---- Man pages: one per family, and a link to it for every other name ----
# Rendered and compressed by man-pages.cmake.
install(DIRECTORY "${PROJECT_BINARY_DIR}/man/man3/"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man3"
  COMPONENT dev)

# ---- gdb commands, for ~/.gdbinit to source ----
# gdb auto-loads them only for a shared object (cmake/checked.cmake); a
# program linked with libqv.a has none, so the user sources this copy.
install(FILES gdb/libqv-gdb.py
  DESTINATION "${CMAKE_INSTALL_DATADIR}/qv"
  COMPONENT dev)
