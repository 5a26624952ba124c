# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Compiles the de_DE.UTF-8 locale into OUTPUT for the tests (LOCPATH), once.
#   cmake -DLOCALEDEF=<localedef> -DOUTPUT=<dir>/de_DE.UTF-8 -P make_locale.cmake
if(EXISTS "${OUTPUT}/LC_NUMERIC")
    return()
endif()
get_filename_component(parent "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
execute_process(COMMAND "${LOCALEDEF}" -i de_DE -f UTF-8 "${OUTPUT}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
# localedef exits with 1 for warnings about the locale's sources; what counts is
# the compiled numeric category.
if(NOT EXISTS "${OUTPUT}/LC_NUMERIC")
    message(FATAL_ERROR "localedef could not compile de_DE.UTF-8 (exit ${result}); the locale "
                        "sources come with the Debian package locales:\n${output}")
endif()
