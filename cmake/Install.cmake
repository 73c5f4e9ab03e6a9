# What `cmake --install` puts under the prefix, laid out as GNUInstallDirs says:
#   lib/libzplatform.so*          the platform library, which a host links
#   lib/zelmar/lib*.so            the component libraries, which a host loads through the registry
#                                 (each finds the platform library one folder up)
#   include/zelmar/Com/...        the platform's headers, included by folder ("Com/Registry.h")
#   lib/cmake/Zelmar/             the CMake package: find_package(Zelmar) gives the target
#                                 Zelmar::zplatform and Zelmar_COMPONENT_DIR, the components' folder
include(CMakePackageConfigHelpers)
set(ZELMAR_COMPONENT_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/zelmar)
set(ZELMAR_PACKAGE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zelmar)

# An installed target has one run path, the same in the build folder and installed: the folders
# given ($ORIGIN-based), then those of the libraries it links from outside the project (none for
# the system's own). A run path that CMake rewrites at install time would be padded in the build
# folder with an empty entry, which the loader reads as the current folder: a library in the build
# folder would load its dependencies from wherever its host was started. A target that is not
# installed keeps the full folders of the build.
function(zelmar_run_path target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${ARGN}"
                                             INSTALL_RPATH_USE_LINK_PATH ON)
endfunction()
# A component library finds the platform library beside it in the build folder, and one folder up
# installed.
zelmar_run_path(zplatform)
foreach(component IN LISTS ZELMAR_COMPONENTS)
  zelmar_run_path(${component} "$ORIGIN/.." "$ORIGIN")
endforeach()

install(TARGETS zplatform EXPORT ZelmarTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ${ZELMAR_COMPONENTS} LIBRARY DESTINATION ${ZELMAR_COMPONENT_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Platform/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelmar
        FILES_MATCHING PATTERN "*.h" PATTERN "*.def"
        PATTERN "tests" EXCLUDE PATTERN "QtDriver" EXCLUDE)

install(EXPORT ZelmarTargets NAMESPACE Zelmar:: DESTINATION ${ZELMAR_PACKAGE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZelmarConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/ZelmarConfig.cmake
                              INSTALL_DESTINATION ${ZELMAR_PACKAGE_INSTALL_DIR}
                              PATH_VARS ZELMAR_COMPONENT_INSTALL_DIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZelmarConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZelmarConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/ZelmarConfigVersion.cmake
        DESTINATION ${ZELMAR_PACKAGE_INSTALL_DIR})
