# ---- Debian packages: cpack -G DEB ----
# libqv1 carries the shared object, named after its SONAME so that a future
# libqv2 installs beside it; libqv-dev carries what building against it
# needs and depends on exactly the same version of libqv1.
set(CPACK_PACKAGE_NAME qv)
set(CPACK_PACKAGE_VENDOR "libqv developers")
set(CPACK_PACKAGE_CONTACT "libqv developers <maintainers@libqv.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_COMPONENTS_ALL runtime dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(qv_runtime_package "libqv${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${qv_runtime_package}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The library imports free@GLIBC_2.2.5 and nothing else.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= 2.2.5)")
# CPack puts the summary above each description as the synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "libqv links caller-allocated records into doubly linked lists.
This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libqv-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${qv_runtime_package} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "libqv links caller-allocated records into doubly linked lists.
This package holds the headers, the CMake package, the pkg-config file
and the man pages.")

include(CPack)
