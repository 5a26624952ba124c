# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# The translators' workflow, run on a scratch copy of the sources so that the
# catalogue in the tree stays as it is: configure the copy, build its
# update_translations target, and check that lupdate found the form's texts and
# that the refreshed but untranslated catalogue still compiles to the bare
# 26-byte catalogue the program ships.
#   cmake -DSOURCE_DIR=<tree> -DWORK_DIR=<scratch> -DLRELEASE=<lrelease> -P translation_workflow.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/src")
foreach(item IN ITEMS CMakeLists.txt README.md app ui chart device recorder simulator userpath packaging)
    file(COPY "${SOURCE_DIR}/${item}" DESTINATION "${WORK_DIR}/src")
endforeach()
set(ts "${WORK_DIR}/src/app/i18n/ORX-TK_zh_CN.ts")

# Runs a command and stops with its output when it fails; leaves the output in `output`.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed:\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

run("configuring the copy" "${CMAKE_COMMAND}" -S "${WORK_DIR}/src" -B "${WORK_DIR}/build"
    -DORX_BUILD_TESTS=OFF -DORX_BUILD_BENCH=OFF)
run("update_translations" "${CMAKE_COMMAND}" --build "${WORK_DIR}/build" --target update_translations)

file(READ "${ts}" catalogue)
if(NOT catalogue MATCHES "<TS version=\"2.1\" language=\"zh_CN\">")
    message(FATAL_ERROR "the refreshed catalogue lost its language:\n${catalogue}")
endif()
# Every text the form passes through the translator, with the form as its location.
foreach(text IN ITEMS Widget OpenDevice DataAcquisition GetDeviceInformation
                      SetUserInformation ResetDevice)
    string(FIND "${catalogue}" "<source>${text}</source>" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "lupdate did not find \"${text}\":\n${catalogue}")
    endif()
endforeach()
string(FIND "${catalogue}" "<location filename=\"../../ui/widget.ui\"" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the texts are not located in ui/widget.ui:\n${catalogue}")
endif()

run("lrelease" "${LRELEASE}" "${ts}" -qm "${WORK_DIR}/refreshed.qm")
file(SIZE "${WORK_DIR}/refreshed.qm" size)
if(NOT size EQUAL 26)
    message(FATAL_ERROR "the untranslated catalogue compiles to ${size} bytes, not 26:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
