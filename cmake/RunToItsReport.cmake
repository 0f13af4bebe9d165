# Runs a GoogleTest program under the cross build's emulator and passes only when it ends with
# status 0 after writing its test report. Under wine a program ended from outside also exits
# with status 0, and the tests after that point would count as passed without having run.
#   cmake -DEMULATOR=<wine> -DPROGRAM=<program> -DREPORT=<file> -P RunToItsReport.cmake
file(REMOVE "${REPORT}")
execute_process(COMMAND "${EMULATOR}" "${PROGRAM}" "--gtest_output=xml:${REPORT}"
                RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${PROGRAM} ended with status ${status}")
endif()
if(NOT EXISTS "${REPORT}")
    message(FATAL_ERROR "${PROGRAM} ended with status 0 before its last test: it wrote no report")
endif()
