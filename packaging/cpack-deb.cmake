# Read by cpack (CPACK_PROJECT_CONFIG_FILE) for each generator it runs.
#
# The Debian package depends on the shared libraries that the program and its
# own libraries link, as dpkg-shlibdeps finds them. This runs it here instead
# of through CPACK_DEBIAN_PACKAGE_SHLIBDEPS, because CPack's scan also writes a
# postinst and a postrm calling ldconfig for any library under /usr/lib, and the
# program's libraries in /usr/lib/tarnick are its own, found through the
# executable's RUNPATH or loaded by path: they are not in the linker's search
# path and need no ldconfig.
if(CPACK_GENERATOR STREQUAL "DEB")
  include(${CPACK_TARNICK_ELF_FILES})
  find_program(TARNICK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT TARNICK_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to build the package")
  endif()
  # dpkg-shlibdeps wants a debian/control in its working directory.
  file(REMOVE_RECURSE ${CPACK_TARNICK_SHLIBDEPS_DIR})
  file(WRITE ${CPACK_TARNICK_SHLIBDEPS_DIR}/debian/control "")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
            ${TARNICK_DPKG_SHLIBDEPS} -O --ignore-missing-info ${TARNICK_ELF_FILES}
    WORKING_DIRECTORY ${CPACK_TARNICK_SHLIBDEPS_DIR}
    RESULT_VARIABLE shlibdeps_result
    OUTPUT_VARIABLE shlibdeps_output
    ERROR_VARIABLE shlibdeps_errors)
  if(NOT shlibdeps_result EQUAL 0
     OR NOT shlibdeps_output MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps failed:\n${shlibdeps_errors}")
  endif()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${CMAKE_MATCH_1}")
  message(STATUS "Package depends on: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
endif()
