# What `cmake --install` puts in place for hosts: libvellmark.so, the public headers, a CMake
# package (find_package(vellmark) gives vellmark::vellmark) and a pkg-config file (vellmark.pc).
include(CMakePackageConfigHelpers)

set(VELLMARK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vellmark)

install(TARGETS vellmark EXPORT vellmarkTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/vellmark DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT vellmarkTargets NAMESPACE vellmark:: DESTINATION ${VELLMARK_CMAKE_DIR})

write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vellmarkConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES cmake/vellmarkConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/vellmarkConfigVersion.cmake
    DESTINATION ${VELLMARK_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so it stays right when the install
# prefix is chosen at install time (cmake --install --prefix).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(VELLMARK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(VELLMARK_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(VELLMARK_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
    file(RELATIVE_PATH VELLMARK_PC_UP "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
    string(REGEX REPLACE "/$" "" VELLMARK_PC_UP "${VELLMARK_PC_UP}")
    set(VELLMARK_PC_PREFIX "\${pcfiledir}/${VELLMARK_PC_UP}")
    set(VELLMARK_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(VELLMARK_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(cmake/vellmark.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vellmark.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vellmark.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
