# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows installation holds beside the programs: Qt's libraries and the plugins it loads
# at run time, the compiler's runtime, the licence; and how CPack makes the installer (NSIS)
# and the portable zip from it.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_bin_dir ${qt_core_dll} DIRECTORY)
get_filename_component(qt_prefix ${qt_bin_dir} DIRECTORY)
install(FILES
    ${qt_bin_dir}/Qt6Core.dll ${qt_bin_dir}/Qt6Gui.dll ${qt_bin_dir}/Qt6Widgets.dll
    ${qt_bin_dir}/Qt6SerialPort.dll
    DESTINATION .)
# Qt Charts, where Qt for Windows has it (build-windows-qt.sh builds it when it finds its source);
# it needs nothing beyond the libraries above, as this Qt has no OpenGL.
if(EXISTS ${qt_bin_dir}/Qt6Charts.dll)
    install(FILES ${qt_bin_dir}/Qt6Charts.dll DESTINATION .)
endif()
install(FILES ${qt_prefix}/plugins/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qt_prefix}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)

# The compiler's runtime, found where the cross compiler keeps it.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${runtime_path}" OR NOT IS_ABSOLUTE "${runtime_path}")
        find_file(runtime_path_found ${runtime} PATHS /usr/x86_64-w64-mingw32/lib
            /usr/lib/gcc/x86_64-w64-mingw32/12-posix NO_DEFAULT_PATH NO_CACHE)
        set(runtime_path ${runtime_path_found})
    endif()
    if(NOT runtime_path)
        message(FATAL_ERROR "cannot find the compiler runtime ${runtime}")
    endif()
    install(FILES ${runtime_path} DESTINATION .)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt DESTINATION .
    RENAME README.txt)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME gimbal-config-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY gimbal-config)
set(CPACK_PACKAGE_EXECUTABLES gimbal-config "Gimbal Config")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_DISPLAY_NAME "gimbal-config ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "gimbal-config")
set(CPACK_NSIS_INSTALLED_ICON_NAME gimbal-config.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/gimbal-config.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/app/gimbal-config.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit program goes to the 64-bit Program Files, from a 64-bit Unicode installer.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_STRIP_FILES ON)
