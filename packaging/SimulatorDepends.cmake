# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause
# Included by cpack before it builds any package: the simulator package's run-time
# dependencies, as dpkg-shlibdeps names them from the libraries the simulated card
# links against (the C and C++ runtimes). ORX_SIMULATOR_LIBRARY and
# ORX_SHLIBDEPS_DIR come from the file that includes this one.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(ORX_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
    # dpkg-shlibdeps wants to run in a source package: an empty debian/control does.
    file(REMOVE_RECURSE "${ORX_SHLIBDEPS_DIR}")
    file(MAKE_DIRECTORY "${ORX_SHLIBDEPS_DIR}/debian")
    file(TOUCH "${ORX_SHLIBDEPS_DIR}/debian/control")
    execute_process(COMMAND "${ORX_DPKG_SHLIBDEPS}" -O "${ORX_SIMULATOR_LIBRARY}"
        WORKING_DIRECTORY "${ORX_SHLIBDEPS_DIR}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REMOVE_RECURSE "${ORX_SHLIBDEPS_DIR}")
    if(NOT result EQUAL 0 OR NOT output MATCHES "^shlibs:Depends=(.+)$")
        message(FATAL_ERROR "dpkg-shlibdeps found no dependencies of ${ORX_SIMULATOR_LIBRARY}:\n"
                            "${output}\n${errors}")
    endif()
    set(CPACK_DEBIAN_SIMULATOR_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()
