# SPDX-License-Identifier: MIT
# Run by CPack once it has built the packages, to mend what CPack 3.25 gets
# wrong for lintian, then build each package again with dpkg-deb:
# - libqv1 gets postinst and postrm scripts that call ldconfig, which its
#   ldconfig trigger replaces: they are taken out;
# - the shared object keeps its .comment section (compiler versions), which
#   Debian's own stripping removes: so does this;
# - the -dbgsym package lists absolute staging paths in its md5sums, and has
#   no /usr/share/doc: md5sums are written anew for every package, and the
#   debug package's doc folder is a link to its library's, as Debian's own
#   debug packages have it.
find_program(dpkg_deb dpkg-deb REQUIRED)
find_program(objcopy objcopy REQUIRED)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${dpkg_deb}" --raw-extract "${package}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)

  foreach(script IN ITEMS postinst postrm)
    if(EXISTS "${tree}/DEBIAN/${script}")
      file(READ "${tree}/DEBIAN/${script}" text)
      # Only a script that does nothing but call ldconfig is dropped.
      string(REGEX REPLACE
             "#[^\n]*\n|set -e\n|if \\[[^\n]*\\]; then\n|ldconfig\n|fi\n|[ \t\n]"
             "" rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${package}: ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${tree}/DEBIAN/${script}")
    endif()
  endforeach()

  execute_process(COMMAND "${dpkg_deb}" --field "${package}" Package
                  OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  if(name MATCHES "^(.+)-dbgsym$")
    file(MAKE_DIRECTORY "${tree}/usr/share/doc")
    file(CREATE_LINK "${CMAKE_MATCH_1}" "${tree}/usr/share/doc/${name}" SYMBOLIC)
  endif()

  file(GLOB_RECURSE libraries LIST_DIRECTORIES false "${tree}/usr/lib/*.so.*")
  foreach(library IN LISTS libraries)
    if(NOT IS_SYMLINK "${library}")
      execute_process(COMMAND "${objcopy}" --remove-section=.comment "${library}"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/*")
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    if(file MATCHES "^DEBIAN/" OR IS_SYMLINK "${tree}/${file}")
      continue()
    endif()
    file(MD5 "${tree}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")

  execute_process(COMMAND "${dpkg_deb}" --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
