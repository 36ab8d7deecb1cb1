# What `cmake --install <build> --prefix P` puts in P:
#   P/lib                the layer libraries (the middleware an application links)
#   P/include/korvane/   the public headers of the function and object interfaces and of the
#                        layers below them that those headers include
#   P/src/Config/        the production line's profile documents
#   P/lib/cmake/Korvane  the CMake package: find_package(Korvane CONFIG) gives Korvane::api and
#                        Korvane::object_api, each with its include folder and the libraries below it
#   P/bin                the production line's programs, once they are built
include(CMakePackageConfigHelpers)

set(KORVANE_INSTALL_CMAKE_DIR lib/cmake/Korvane)

# Every layer library; the generated code of the production line belongs to its programs.
get_property(korvane_install_targets GLOBAL PROPERTY KORVANE_LAYER_TARGETS)
list(REMOVE_ITEM korvane_install_targets korvane_apps_generated korvane_apps_common korvane_apps_keldrane
     korvane_apps_ordovant)
# Shared layers find the layers below them beside themselves once installed.
set_target_properties(${korvane_install_targets} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${korvane_install_targets}
        EXPORT KorvaneTargets
        ARCHIVE DESTINATION lib
        LIBRARY DESTINATION lib
        INCLUDES DESTINATION include)

# The public include folders hold korvane/... each, so they merge into P/include/korvane/.
get_property(korvane_install_include_dirs GLOBAL PROPERTY KORVANE_PUBLIC_INCLUDE_DIRS)
list(REMOVE_DUPLICATES korvane_install_include_dirs)
foreach(d ${korvane_install_include_dirs})
  install(DIRECTORY ${d}/ DESTINATION include)
endforeach()

install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/src/Config DESTINATION src FILES_MATCHING PATTERN "*.xml")

# The production line's programs, installed once their targets exist.
foreach(program keldrane ordovant)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()

install(EXPORT KorvaneTargets NAMESPACE Korvane:: DESTINATION ${KORVANE_INSTALL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KorvaneConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/KorvaneConfig.cmake
                              INSTALL_DESTINATION ${KORVANE_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KorvaneConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/KorvaneConfig.cmake ${CMAKE_BINARY_DIR}/KorvaneConfigVersion.cmake
        DESTINATION ${KORVANE_INSTALL_CMAKE_DIR})

# apps.install: installs into a temporary prefix and builds and runs, outside the tree, a small
# program against the installed package alone (apps/tests/install/). The program takes domain 0.
if(BUILD_TESTING AND NOT KORVANE_SANITIZE STREQUAL "fuzzer" AND NOT KORVANE_SANITIZE STREQUAL "thread")
  list(JOIN KORVANE_SAN_FLAGS " " korvane_install_test_flags)
  add_test(NAME apps.install
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/apps/tests/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND}
                   ${CMAKE_CXX_COMPILER} ${CMAKE_GENERATOR} "${korvane_install_test_flags}")
  set_tests_properties(apps.install PROPERTIES LABELS apps TIMEOUT 600 RESOURCE_LOCK default_ports)
endif()
