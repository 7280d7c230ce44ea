# SPDX-License-Identifier: MIT
# The Debian package (make deb): what cmake --install puts under /usr, its dependencies the
# libraries dpkg-shlibdeps finds and the runtime packages of scripts/install-deps.sh.
file(READ ${PROJECT_SOURCE_DIR}/scripts/install-deps.sh deps_script)
# The packages of one array of that script, one a line, comments left out.
function(ved4_deps_array name out)
  string(REGEX MATCH "\n${name}=\\(\n([^)]|\\([^)]*\\))*\n\\)" block "${deps_script}")
  string(REGEX REPLACE "#[^\n]*" "" block "${block}")
  string(REGEX REPLACE "${name}=\\(|\\)" "" block "${block}")
  string(REGEX MATCHALL "[a-z0-9][a-z0-9.+-]+" packages "${block}")
  if(NOT packages)
    message(FATAL_ERROR "no ${name} packages found in scripts/install-deps.sh")
  endif()
  string(REPLACE ";" ", " packages "${packages}")
  set(${out} "${packages}" PARENT_SCOPE)
endfunction()
ved4_deps_array(RUNTIME runtime_depends)
ved4_deps_array(RECOMMENDS runtime_recommends)
ved4_deps_array(SUGGESTS runtime_suggests)

set(VED4_MAINTAINER "ved4 project <maintainers@ved4.invalid>" CACHE STRING "Maintainer field of the Debian package")

# The Debian documentation: copyright in the machine-readable form, and the changelog, compressed.
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/copyright COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9 -n -f -k ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog.in VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ved4)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of the fare display unit of a Japanese route bus")
set(CPACK_PACKAGE_DESCRIPTION "Ved4 shows the fare display unit at the front of a route bus: the fare cells
by ticket number, the stop-name display and the announcements, driven from a
control panel. It comes with sample routes, sounds and ticket plug-ins, and
with tools for its fare data, settings, pictures and speech.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VED4_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${runtime_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${runtime_recommends}")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${runtime_suggests}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
