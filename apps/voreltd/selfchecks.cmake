# Runs the daemon's built-in self-checks ("--utdata=DATA --tonly") as the unprivileged user "vorelt"
# (when run as root) with a temporary home, and checks the outcome:
#   cmake -DDAEMON=<voreltd> -DDATA=<folder> -DWORK=<scratch folder> [-DMISSING_LOCALES=ON] -P selfchecks.cmake
# Normally the status must be 0. With MISSING_LOCALES (LOCPATH names an empty place) both locale
# passes must run and report their locale, and the status must be 1.
set(home "${WORK}/home")
file(REMOVE_RECURSE "${home}")
file(MAKE_DIRECTORY "${home}")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(command "${DAEMON}" "--utdata=${DATA}" --tonly)
if(uid STREQUAL "0")
    execute_process(COMMAND chown vorelt:vorelt "${home}" RESULT_VARIABLE chown_status)
    if(NOT chown_status EQUAL 0)
        message(FATAL_ERROR "cannot hand ${home} to the user vorelt (scripts/install-deps.sh creates it)")
    endif()
    set(command runuser -u vorelt -m -- env "HOME=${home}" ${command})
else()
    set(command env "HOME=${home}" ${command})
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY "${home}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")

if(NOT MISSING_LOCALES)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "expected exit status 0, got ${status}")
    endif()
    return()
endif()
if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected exit status 1, got ${status}")
endif()
foreach(expected
        "Failed to set locale 'en_US.UTF-8' or 'en_US'"
        "Failed to set locale 'fi_FI.UTF-8' or 'fi_FI'")
    string(FIND "${output}${errors}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing in the output: ${expected}")
    endif()
endforeach()
string(REGEX MATCHALL "tests? passed|tests failed" passes "${output}")
list(LENGTH passes count)
if(NOT count EQUAL 2)
    message(FATAL_ERROR "expected two passes, saw ${count}")
endif()
