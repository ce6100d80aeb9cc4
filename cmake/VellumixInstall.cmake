# Installation rules: the public headers, the console and form libraries, a CMake package
# (find_package(vellumix) gives vellumix::vellumix) and a pkg-config file vellumix.pc.
#
# Included from the top-level CMakeLists.txt after the library targets exist. Paths in the
# installed files are relative to the install prefix, so the installed tree can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VELLUMIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vellumix)
set(VELLUMIX_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# A shared build gets a versioned soname; 0.x releases may break the interface at each minor step.
foreach(target vellumix_console vellumix_form)
  set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION}
                                             SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
endforeach()

install(TARGETS vellumix_console vellumix_form vellumix_all
  EXPORT vellumixTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The headers are an install component of their own, "headers", which needs nothing built: the
# API reference stages them alone (cmake --install DIR --component headers).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/console/include/ ${PROJECT_SOURCE_DIR}/form/include/
                  ${VELLUMIX_GENERATED_INCLUDE_DIR}/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT headers
  FILES_MATCHING PATTERN "*.hpp")
# The licence goes wherever the library goes: share/doc/vellumix/LICENSE.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(EXPORT vellumixTargets
  NAMESPACE vellumix::
  DESTINATION ${VELLUMIX_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vellumixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vellumixConfig.cmake
  INSTALL_DESTINATION ${VELLUMIX_CMAKE_DIR})
# Before 1.0 a minor release may change the interface, so only the same major.minor matches.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vellumixConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vellumixConfig.cmake
              ${PROJECT_BINARY_DIR}/vellumixConfigVersion.cmake
  DESTINATION ${VELLUMIX_CMAKE_DIR})

# The way back from the pkg-config directory to the prefix ("../.." for lib/pkgconfig).
file(RELATIVE_PATH VELLUMIX_PC_TO_PREFIX /prefix/${VELLUMIX_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" VELLUMIX_PC_TO_PREFIX "${VELLUMIX_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vellumix.pc.in ${PROJECT_BINARY_DIR}/vellumix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vellumix.pc DESTINATION ${VELLUMIX_PC_DIR})
