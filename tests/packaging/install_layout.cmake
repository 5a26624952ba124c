# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Stages `cmake --install` of the build tree twice, the whole install and the
# program component alone (what a machine with the card maker's driver installs),
# and checks where each file lands and that the desktop entry validates.
#   cmake -DBUILD_DIR= -DWORK_DIR= -DPREFIX= -DBINDIR= -DLIBDIR= -DDATADIR= -DMANDIR=
#         -DDOCDIR= -DSIMULATOR_DOCDIR= -DPACKAGE_FILES=<ON where a maintainer is set>
#         -DVALIDATE=<desktop-file-validate> -P install_layout.cmake
set(program_files
    "${BINDIR}/ORX-TK"
    "${BINDIR}/orx-record"
    "${DATADIR}/applications/ORX-TK.desktop"
    "${DATADIR}/icons/hicolor/scalable/apps/ORX-TK.svg"
    "${DATADIR}/metainfo/org.orx_tk.orx_tk.metainfo.xml"
    "${MANDIR}/man1/ORX-TK.1.gz"
    "${MANDIR}/man1/orx-record.1.gz"
    "${DOCDIR}/README.md"
    "${DOCDIR}/copyright"
    "${DOCDIR}/docs/installing.md"
    "${DOCDIR}/docs/real-card.md"
    "${DOCDIR}/docs/recording.md"
    "${DOCDIR}/docs/translating.md"
    "${DOCDIR}/docs/developing.md"
    "${DOCDIR}/docs/walkthrough.md"
    "${DOCDIR}/docs/performance.md"
    "${DOCDIR}/docs/reliability.md"
    "${DOCDIR}/docs/screenshot.png"
    "${DOCDIR}/docs/screenshot-16.png")
set(simulator_files
    "${LIBDIR}/libORX Driver_x64.so"
    "${MANDIR}/man7/orx-tk-simulator.7.gz"
    "${SIMULATOR_DOCDIR}/README.md"
    "${SIMULATOR_DOCDIR}/copyright")
# The packages' history and lintian overrides.
if(PACKAGE_FILES)
    list(APPEND program_files
        "${DOCDIR}/changelog.Debian.gz" "${DATADIR}/lintian/overrides/orx-tk")
    list(APPEND simulator_files
        "${SIMULATOR_DOCDIR}/changelog.Debian.gz" "${DATADIR}/lintian/overrides/orx-tk-simulator")
endif()

# Installs into WORK_DIR/<name> and returns the installed files, relative to the prefix.
function(staged_install name out)
    set(stage "${WORK_DIR}/${name}")
    file(REMOVE_RECURSE "${stage}")
    # A staged install: no ldconfig, nothing outside the stage.
    set(ENV{DESTDIR} "${stage}")
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install ${ARGN} failed:\n${output}")
    endif()
    file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${stage}${PREFIX}" "${stage}/*")
    set(${out} "${installed}" PARENT_SCOPE)
endfunction()

function(expect_files name actual)
    list(SORT actual)
    set(expected ${ARGN})
    list(SORT expected)
    if(NOT actual STREQUAL expected)
        string(REPLACE ";" "\n  " actual "${actual}")
        string(REPLACE ";" "\n  " expected "${expected}")
        message(FATAL_ERROR "${name} installs\n  ${actual}\ninstead of\n  ${expected}")
    endif()
endfunction()

staged_install(all installed)
expect_files("the whole install" "${installed}" ${program_files} ${simulator_files})
staged_install(program installed --component Program)
expect_files("the program component" "${installed}" ${program_files})

set(stage "${WORK_DIR}/all${PREFIX}")
if(NOT VALIDATE)
    message(FATAL_ERROR "desktop-file-validate not found (Debian package desktop-file-utils)")
endif()
execute_process(COMMAND "${VALIDATE}" "${stage}/${DATADIR}/applications/ORX-TK.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "the desktop entry does not validate:\n${output}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
