# The installed package: libtarnbrook.so beside the platform libraries it
# links, the headers a host needs, the export list, a CMake package
# (find_package(Tarnbrook) -> Tarnbrook::tarnbrook) and a pkg-config file.
#
# The host stand-ins (Tarnbrook::host, with the relationship engine) are
# installed too, so a program can drive the installed library the way the
# tests and the example host do.
include(CMakePackageConfigHelpers)

set(TB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnbrook)

install(TARGETS tarnbrook EXPORT TarnbrookTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Headers: the library's own, the platform headers they name (COM, strings,
# tag lists), and those of the host stand-ins (documents, the relationship
# engine, math values, the kernel layer's enquiries of body facts).
install(DIRECTORY include/tarnbrook DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(lib com coreutil entlist mathcore relengine host)
  install(DIRECTORY platform/${lib}/include/${lib} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()
install(DIRECTORY platform/gmkernel/include/gmkernel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "gm*.h")

install(FILES exports/tarnbrook.exports DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnbrook)

install(EXPORT TarnbrookTargets NAMESPACE Tarnbrook:: DESTINATION ${TB_CMAKE_DIR})
configure_package_config_file(cmake/TarnbrookConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/TarnbrookConfig.cmake INSTALL_DESTINATION ${TB_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TarnbrookConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TarnbrookConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/TarnbrookConfigVersion.cmake
        DESTINATION ${TB_CMAKE_DIR})

# The pkg-config file finds its prefix from its own place, so the tree can
# be installed under any prefix (cmake --install --prefix) or moved.
file(RELATIVE_PATH TB_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TB_PC_TO_PREFIX "${TB_PC_TO_PREFIX}")
configure_file(cmake/tarnbrook.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tarnbrook.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarnbrook.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
