# SPDX-License-Identifier: GPL-3.0-or-later
# Fills the parameter names and the commands with their options into the bash completion:
# cmake -DNAMES_PROGRAM= -DCOMMANDS_PROGRAM= -DINPUT= -DOUTPUT= -P completion.cmake
function(read_program variable)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR output STREQUAL "")
        message(FATAL_ERROR "${ARGN} gave nothing (${status})")
    endif()
    set(${variable} "${output}" PARENT_SCOPE)
endfunction()
read_program(GIMBAL_PARAMETER_NAMES ${NAMES_PROGRAM})
read_program(GIMBAL_COMMAND_NAMES ${COMMANDS_PROGRAM} names)
read_program(GIMBAL_COMMAND_OPTIONS ${COMMANDS_PROGRAM} options)
configure_file(${INPUT} ${OUTPUT} @ONLY)
