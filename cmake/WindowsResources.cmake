# SPDX-License-Identifier: GPL-3.0-or-later
# gimbal_windows_resources(TARGET DESCRIPTION [ICON file.ico]): a version resource (and the
# program icon, IDI_ICON1) compiled into a Windows program.
function(gimbal_windows_resources target description)
    cmake_parse_arguments(RES "" "ICON" "" ${ARGN})
    if(NOT WIN32)
        return()
    endif()
    set(RESOURCE_PROGRAM ${target})
    set(RESOURCE_DESCRIPTION "${description}")
    if(RES_ICON)
        set(ICON_LINE "IDI_ICON1 ICON \"${RES_ICON}\"")
    else()
        set(ICON_LINE "")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/app/version.rc.in
        ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
endfunction()
