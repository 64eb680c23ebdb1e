# Helpers that make an area (one subsystem folder under src/) and its tests a few lines each.
#
#   vorelt_area(text
#       SOURCES ustring.cpp utf8.cpp
#       PUBLIC basics dep::boost        # what the area's headers expose
#       PRIVATE dep::wx                 # what only its .cpp files use
#       [WHOLE])                        # linked whole: it holds static registration objects
#
#   vorelt_area_tests(text SOURCES tests/ustring_test.cpp [DEPENDS ...] [LABELS slow]
#       [SHARDS 4]                      # run as 4 tests side by side (text.1 ... text.4), each a share
#       [OWN_NAMESPACES [LOCKS ...]])   # through scripts/own-namespaces.sh; the locks where it cannot
#
# Dependencies are other areas by folder name ("protocol/server") or imported targets ("dep::wx").
# The library of area "a/b" is the target vorelt_a_b. PUBLIC names what the area's headers include
# (each area directly, not through another area's PUBLIC list), PRIVATE what only its .cpp files
# include. Declared area dependencies are written to the layering graph (build/<preset>/layering.txt,
# "area: public | private | test") that scripts/check-layering.py checks the includes against: a
# header may include only its area's PUBLIC areas, a .cpp file also its PRIVATE ones.
#
# The dev, asan and tsan presets build in unity batches (CMAKE_UNITY_BUILD): up to 16 .cpp files of
# one target, tests included, compiled as one, so the shared headers are parsed once per batch (16
# rather than CMake's 8 takes about a fifth off a cold sanitizer build). A file
# whose anonymous-namespace helpers clash with a neighbour's (same name) is kept out of the batches
# with the source property SKIP_UNITY_BUILD_INCLUSION in its area's CMakeLists.txt, with a comment
# naming the file it clashes with. The release preset builds every file on its own, so a file that
# leans on an include of its batch neighbour fails there. Benchmarks (vorelt_bench) join "all" only
# where VORELT_BENCH is on (dev, release); the sanitizer presets build them by target name only.
# In debug builds the test executables compile at -O0, the code under test at its preset's level.

function(_vorelt_area_id area out)
    string(REPLACE "/" "_" id "${area}")
    set(${out} "${id}" PARENT_SCOPE)
endfunction()

# Maps dependency names to link items: areas to their library targets, the rest unchanged.
function(_vorelt_link_items out)
    set(items "")
    set(areas "")
    foreach(dep IN LISTS ARGN)
        if(dep MATCHES "::" OR dep MATCHES "^-" OR TARGET "${dep}")
            list(APPEND items "${dep}")
        else()
            _vorelt_area_id("${dep}" id)
            list(APPEND items "vorelt_${id}")
            list(APPEND areas "${dep}")
        endif()
    endforeach()
    set(${out}_ITEMS "${items}" PARENT_SCOPE)
    set(${out}_AREAS "${areas}" PARENT_SCOPE)
endfunction()

# Remembers an area and its declared PUBLIC and PRIVATE areas for the layering graph.
function(_vorelt_record_area area public private)
    _vorelt_area_id("${area}" id)
    set_property(GLOBAL APPEND PROPERTY VORELT_AREAS "${area}")
    set_property(GLOBAL PROPERTY VORELT_AREA_PUBLIC_${id} ${public})
    set_property(GLOBAL PROPERTY VORELT_AREA_PRIVATE_${id} ${private})
endfunction()

function(vorelt_area area)
    cmake_parse_arguments(A "WHOLE" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    _vorelt_area_id("${area}" id)
    _vorelt_link_items(pub ${A_PUBLIC})
    _vorelt_link_items(priv ${A_PRIVATE})

    if(NOT A_SOURCES)
        # A header-only area: its usage requirements pass through an INTERFACE library.
        add_library(vorelt_${id} INTERFACE)
        target_include_directories(vorelt_${id} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(vorelt_${id} INTERFACE ${pub_ITEMS} ${priv_ITEMS})
        _vorelt_record_area("${area}" "${pub_AREAS}" "${priv_AREAS}")
        return()
    endif()

    if(A_WHOLE)
        # Consumers link the INTERFACE target, which pulls the archive in whole so that static
        # registration objects nobody references by name still reach the executable.
        set(lib vorelt_${id}_archive)
        add_library(${lib} STATIC ${A_SOURCES})
        add_library(vorelt_${id} INTERFACE)
        target_link_libraries(vorelt_${id} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
        set(lib vorelt_${id})
        add_library(${lib} STATIC ${A_SOURCES})
    endif()
    target_include_directories(${lib} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${lib} PUBLIC ${pub_ITEMS} PRIVATE ${priv_ITEMS})
    vorelt_warnings(${lib})

    _vorelt_record_area("${area}" "${pub_AREAS}" "${priv_AREAS}")
endfunction()

function(vorelt_area_tests area)
    cmake_parse_arguments(T "OWN_NAMESPACES" "SHARDS" "SOURCES;DEPENDS;LABELS;LOCKS" ${ARGN})
    _vorelt_area_id("${area}" id)
    if(NOT T_SOURCES)
        return()
    endif()
    _vorelt_link_items(extra ${T_DEPENDS})
    set(exe vorelt_${id}_tests)
    if(VORELT_FUZZ)
        # Declared (areas add to it) but never built or run in the fuzz build.
        add_executable(${exe} EXCLUDE_FROM_ALL ${T_SOURCES})
        target_link_libraries(${exe} PRIVATE vorelt_${id} ${extra_ITEMS} vorelt_testing_main)
        return()
    endif()
    add_executable(${exe} ${T_SOURCES})
    # The area's test data folder, absolute: __FILE__ is relative when the compiler cache rewrites paths.
    target_compile_definitions(${exe} PRIVATE "VORELT_TEST_DATA_DIR=\"${CMAKE_CURRENT_SOURCE_DIR}/tests/data\"")
    target_link_libraries(${exe} PRIVATE vorelt_${id} ${extra_ITEMS} vorelt_testing_main)
    vorelt_warnings(${exe})
    # In a unity batch every test file but the first counts as a header to g++, which then warns of
    # each test fixture (external linkage) built on a helper class of an anonymous namespace.
    target_compile_options(${exe} PRIVATE $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)
    # Debug builds compile the test files unoptimised: they are most of the build's compile time,
    # and half as costly at -O0, while the code under test keeps its preset's optimisation (-Og with
    # the sanitizers: about two thirds of -O1's compile time, the tests as fast within a few per
    # cent) and the sanitizers check both alike.
    target_compile_options(${exe} PRIVATE $<$<CONFIG:Debug>:-O0>)
    set(command ${exe})
    if(T_OWN_NAMESPACES)
        set(command "${VORELT_OWN_NAMESPACES_RUNNER}" $<TARGET_FILE:${exe}>)
    endif()
    # A long test program runs as several tests, each a share of its tests (test_main.cpp), so that
    # its waits overlap.
    set(names ${area})
    if(T_SHARDS GREATER 1)
        set(names "")
        foreach(k RANGE 1 ${T_SHARDS})
            list(APPEND names ${area}.${k})
        endforeach()
    endif()
    set(k 0)
    foreach(name IN LISTS names)
        math(EXPR k "${k} + 1")
        set(environment ${VORELT_TEST_ENVIRONMENT})
        if(T_SHARDS GREATER 1)
            list(APPEND environment "VORELT_TEST_SHARD=${k}/${T_SHARDS}")
        endif()
        add_test(NAME ${name} COMMAND ${command})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "${environment}"
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
            LABELS "unit;${T_LABELS}"
            TIMEOUT 900)
        if(T_OWN_NAMESPACES AND T_LOCKS)
            vorelt_test_locks(${name} ${T_LOCKS})
        endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VORELT_TEST_DEPS_${id} ${extra_AREAS})
    # Areas whose tests carry the label "tsan" also run under the thread sanitizer: the target
    # vorelt_tsan_tests builds just those, for scripts/test.sh.
    if("tsan" IN_LIST T_LABELS)
        if(NOT TARGET vorelt_tsan_tests)
            add_custom_target(vorelt_tsan_tests)
        endif()
        add_dependencies(vorelt_tsan_tests ${exe})
    endif()
endfunction()

# A benchmark: run by hand or by scripts/bench.sh (release preset), never by ctest.
function(vorelt_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;DEPENDS" ${ARGN})
    _vorelt_link_items(deps ${B_DEPENDS})
    add_executable(bench_${name} ${B_SOURCES})
    target_link_libraries(bench_${name} PRIVATE ${deps_ITEMS})
    target_include_directories(bench_${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/bench")
    vorelt_warnings(bench_${name})
endfunction()

# Writes one line per area: "area: public areas | private areas | test areas". The area's headers may
# include its PUBLIC areas, its other files the PRIVATE ones too, and its tests also the areas named
# in their DEPENDS.
function(vorelt_write_layering_graph file)
    get_property(areas GLOBAL PROPERTY VORELT_AREAS)
    set(text "")
    foreach(area IN LISTS areas)
        _vorelt_area_id("${area}" id)
        get_property(public GLOBAL PROPERTY VORELT_AREA_PUBLIC_${id})
        get_property(private GLOBAL PROPERTY VORELT_AREA_PRIVATE_${id})
        get_property(test_deps GLOBAL PROPERTY VORELT_TEST_DEPS_${id})
        list(JOIN public " " public_text)
        list(JOIN private " " private_text)
        list(JOIN test_deps " " test_text)
        string(APPEND text "${area}: ${public_text} | ${private_text} | ${test_text}\n")
    endforeach()
    file(WRITE "${file}" "${text}")
endfunction()
