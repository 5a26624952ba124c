# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Run by cpack between the staging install (already stripped) and the packages:
# takes the compiler's .comment and the .note section out of every ELF file, as
# Debian's own package build does (dh_strip). They only name the compiler version.
# ORX_STRIP comes from the file that lists this script.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND "${ORX_STRIP}" --remove-section=.comment --remove-section=.note "${file}"
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${ORX_STRIP} failed on ${file}")
        endif()
    endif()
endforeach()
