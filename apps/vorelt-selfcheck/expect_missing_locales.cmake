# Runs the self-check driver where neither locale of the two passes exists (LOCPATH names an empty
# place) and expects both passes to run, both locales to be reported and the exit status 1.
#   cmake -DDRIVER=<vorelt-selfcheck> -DDATA=<folder> -P expect_missing_locales.cmake
execute_process(COMMAND "${DRIVER}" "--utdata=${DATA}" --tonly
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected exit status 1, got ${status}\n${output}${errors}")
endif()
foreach(expected
        "error: Failed to set locale 'en_US.UTF-8' or 'en_US'"
        "error: Failed to set locale 'fi_FI.UTF-8' or 'fi_FI'")
    string(FIND "${errors}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing on standard error: ${expected}\n${errors}")
    endif()
endforeach()
string(REGEX MATCHALL "tests? passed|tests failed" passes "${output}")
list(LENGTH passes count)
if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected two passes, saw ${count}\n${output}")
endif()
