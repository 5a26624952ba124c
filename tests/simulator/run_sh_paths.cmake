# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# run.sh moves to the project folder before it starts the program: a relative
# ORX_SIM_REPLAY or ORX_SIM_MEMORY_FILE must still name the file in the folder the
# command was typed in. run.sh runs from a copy of the project whose build steps and
# program are stand-ins; the program's stand-in prints what it was given.
# Variables: RUN_SH (the script), WORK_DIR (a scratch folder).
file(REMOVE_RECURSE "${WORK_DIR}")
set(project "${WORK_DIR}/project")
file(MAKE_DIRECTORY "${project}/tools" "${project}/build/app" "${WORK_DIR}/bin" "${WORK_DIR}/user")
file(COPY "${RUN_SH}" DESTINATION "${project}")
file(WRITE "${project}/tools/install-deps.sh" "#!/bin/sh\nexit 0\n")
file(WRITE "${WORK_DIR}/bin/cmake" "#!/bin/sh\nexit 0\n")
file(WRITE "${project}/build/app/ORX-TK"
     "#!/bin/sh\necho \"replay=$ORX_SIM_REPLAY\"\necho \"memory=$ORX_SIM_MEMORY_FILE\"\n")
foreach(script "${project}/tools/install-deps.sh" "${WORK_DIR}/bin/cmake" "${project}/build/app/ORX-TK")
    file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

function(check replay memory expected_replay expected_memory)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK_DIR}/bin:$ENV{PATH}" QT_QPA_PLATFORM=offscreen
                "ORX_SIM_REPLAY=${replay}" "ORX_SIM_MEMORY_FILE=${memory}" bash ../project/run.sh
        WORKING_DIRECTORY "${WORK_DIR}/user"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    set(expected "replay=${expected_replay}\nmemory=${expected_memory}\n")
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
        message(FATAL_ERROR "run.sh with ORX_SIM_REPLAY=\"${replay}\" ORX_SIM_MEMORY_FILE=\"${memory}\" "
                            "gave the program\n${output}instead of\n${expected}(exit ${result})\n${errors}")
    endif()
endfunction()

check("rec.csv" "sub/card.mem" "${WORK_DIR}/user/rec.csv" "${WORK_DIR}/user/sub/card.mem")
check("../rec 1.wav" "./card.mem" "${WORK_DIR}/user/../rec 1.wav" "${WORK_DIR}/user/./card.mem")
# Absolute paths stay as they are, and unset stays unset.
check("/data/rec.csv" "" "/data/rec.csv" "")
