# SPDX-License-Identifier: GPL-3.0-or-later
# Fills the parameter names into the bash completion: cmake -DNAMES_PROGRAM= -DINPUT= -DOUTPUT= -P
execute_process(COMMAND ${NAMES_PROGRAM} OUTPUT_VARIABLE GIMBAL_PARAMETER_NAMES
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR GIMBAL_PARAMETER_NAMES STREQUAL "")
    message(FATAL_ERROR "${NAMES_PROGRAM} gave no parameter names (${status})")
endif()
configure_file(${INPUT} ${OUTPUT} @ONLY)
