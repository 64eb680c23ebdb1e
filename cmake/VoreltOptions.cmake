# Build options shared by every target: warnings, sanitizers, linker, compiler cache, link pool.
option(VORELT_WERROR "Treat warnings on our own targets as errors" OFF)
option(VORELT_CCACHE "Compile through ccache when it is installed" ON)
option(VORELT_LLD "Link with lld when it is installed" ON)
option(VORELT_FATAL_ASSERTS "Internal assertion failures abort instead of logging" OFF)
set(VORELT_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address;undefined or thread")
option(VORELT_BENCH "Build the benchmarks with everything else; off, each still builds by its target name" ON)
option(VORELT_FUZZ "Build the libraries for fuzzing (clang) and the harnesses under fuzz/, no tests or apps" OFF)
option(VORELT_FUZZ_REPLAY "Build the fuzzing harnesses as programs that replay their kept inputs, run as tests" OFF)

# Two big links at once would fight for two cores: links run one at a time.
set_property(GLOBAL APPEND PROPERTY JOB_POOLS vorelt_link=1)
set(CMAKE_JOB_POOL_LINK vorelt_link)

if(VORELT_CCACHE)
    find_program(VORELT_CCACHE_PROGRAM ccache)
    if(VORELT_CCACHE_PROGRAM)
        set(CMAKE_C_COMPILER_LAUNCHER "${VORELT_CCACHE_PROGRAM}")
        set(CMAKE_CXX_COMPILER_LAUNCHER "${VORELT_CCACHE_PROGRAM}")
    endif()
endif()

if(VORELT_LLD)
    find_program(VORELT_LLD_PROGRAM ld.lld)
    if(VORELT_LLD_PROGRAM)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

if(VORELT_SANITIZE)
    list(JOIN VORELT_SANITIZE "," _vorelt_sanitizers)
    add_compile_options(-fsanitize=${_vorelt_sanitizers} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_vorelt_sanitizers})
    if("undefined" IN_LIST VORELT_SANITIZE)
        add_compile_options(-fno-sanitize-recover=all)
    endif()
endif()

# Fuzzing: the libraries carry the fuzzer's coverage instrumentation without its main; the harness
# executables link the fuzzer itself (fuzz/CMakeLists.txt).
if(VORELT_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VORELT_FUZZ needs clang (the fuzz preset)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(VORELT_FATAL_ASSERTS)
    add_compile_definitions(VORELT_FATAL_ASSERTS=1)
endif()

# Applied to our own targets only; third-party headers come in as SYSTEM includes.
function(vorelt_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wsuggest-override)
    # clang (the fuzz preset) has no -Wshadow=local.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wshadow=local)
    endif()
    if(VORELT_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Environment every test runs in: a UTF-8 locale, sanitizers that stop at the first fault. The thread
# sanitizer's suppressions cover system libraries alone (see the file).
set(VORELT_TEST_ENVIRONMENT
    "LANG=en_US.UTF-8"
    "LC_ALL=en_US.UTF-8"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan-suppressions.txt")

# Tests that start daemons, the local RTSP source or peers on fixed ports run through
# scripts/own-namespaces.sh, which gives each run a /dev/shm and a loopback network of its own where
# it can (as root: checked here once). There they run side by side; elsewhere vorelt_test_locks gives
# them resource locks that keep the runs sharing a lock apart.
set(VORELT_OWN_NAMESPACES_RUNNER "${PROJECT_SOURCE_DIR}/scripts/own-namespaces.sh")
execute_process(COMMAND "${VORELT_OWN_NAMESPACES_RUNNER}" --check RESULT_VARIABLE _vorelt_own_namespaces
                OUTPUT_QUIET ERROR_QUIET)
if(_vorelt_own_namespaces EQUAL 0)
    set(VORELT_OWN_NAMESPACES ON)
else()
    set(VORELT_OWN_NAMESPACES OFF)
    message(STATUS "No namespaces of their own for the tests here (not root?): tests that share a peer or port run one at a time")
endif()

# vorelt_test_locks(test lock ...): the resource locks a test run through the namespace runner needs
# where that cannot give it namespaces of its own.
function(vorelt_test_locks test)
    if(NOT VORELT_OWN_NAMESPACES)
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK "${ARGN}")
    endif()
endfunction()
