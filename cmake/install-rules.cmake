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
  QV_algorithms.h)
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

# ---- pkg-config: relocatable, the prefix found from the file's own place ----
set(qv_pkgconfig_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${qv_pkgconfig_dir}")
  set(qv_pc_prefix "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH qv_pc_up "/${qv_pkgconfig_dir}" "/")
  string(REGEX REPLACE "/$" "" qv_pc_up "${qv_pc_up}")
  set(qv_pc_prefix "\${pcfiledir}/${qv_pc_up}")
endif()
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(qv_pc_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(qv_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(cmake/qv.pc.in "${PROJECT_BINARY_DIR}/qv.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/qv.pc"
  DESTINATION "${qv_pkgconfig_dir}"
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
