# Shared build helpers.

# Adds every direct subfolder of the current source folder that has a CMakeLists.txt,
# in name order, so that a new subsystem folder needs no edit of its parent.
function(kdor_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
           AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# A shared library with plain C exports, loaded at run time with dlopen by its file name
# (no "lib" prefix: dalcore.so, fdict32.so), placed in the build's shared/ folder.
function(kdor_plugin_library target)
    add_library(${target} SHARED ${ARGN})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/shared
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Compiler options of the test programs' own sources.
set(KDOR_TEST_PROGRAM_OPTIONS -O0)

# kdor_test(name SOURCES a.cpp ... [LIBS x y ...] [GUI] [ONE_THREAD] [LABELS l ...] [TIMEOUT s]
#           [COST c])
# A GoogleTest executable in the build's tests/ folder, each test case a CTest test.
# ONE_THREAD: the program starts no thread, so the ThreadSanitizer build leaves it out (it would
# find nothing there); in every other build a thread it starts ends it with a message. COST: a
# high one starts its cases before the others (for long cases, so that none runs alone at the
# end of a test run).
# GUI tests run on the Qt offscreen platform, with one QApplication made before their first test,
# and with the window fixtures' event-loop watchdog. Every test runs with HOME and the XDG folders
# pointed into the build tree, so no test touches the user's own settings.
function(kdor_test name)
    cmake_parse_arguments(T "GUI;ONE_THREAD" "TIMEOUT;COST" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT KDOR_TESTS OR (T_GUI AND NOT KDOR_GUI) OR (T_ONE_THREAD AND KDOR_SANITIZE STREQUAL "thread"))
        return()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} kdor_test_support GTest::gmock GTest::gtest_main
                                          Threads::Threads)
    # The test programs' own code is compiled without optimisation (the libraries they test
    # keep the build's flags): it does little work, and GoogleTest's macros are slow to optimise.
    target_compile_options(${name} PRIVATE ${KDOR_TEST_PROGRAM_OPTIONS})
    set_target_properties(${name} PROPERTIES KDOR_TEST_PROGRAM ON)
    if(T_GUI)
        target_link_libraries(${name} PRIVATE kdor_qt_test_app kdor_loop_watchdog)
    endif()
    if(T_ONE_THREAD)
        target_link_libraries(${name} PRIVATE kdor_one_thread_check)
    endif()
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(home ${CMAKE_BINARY_DIR}/test-home)
    file(MAKE_DIRECTORY ${home}/.config ${home}/.local/state ${home}/run)
    file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(env "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_STATE_HOME=${home}/.local/state"
            "XDG_RUNTIME_DIR=${home}/run"
            "QT_QPA_PLATFORM=offscreen" "KDOR_BUILD_DIR=${CMAKE_BINARY_DIR}")
    # Test discovery cannot carry a list-valued ENVIRONMENT property intact, so each test
    # case is started through env(1) with the variables as arguments.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
    set(props TIMEOUT ${T_TIMEOUT})
    if(T_COST)
        list(APPEND props COST ${T_COST})
    endif()
    if(T_LABELS)
        list(JOIN T_LABELS "\\;" labels)
        list(APPEND props LABELS "${labels}")
    endif()
    # Each program lists its cases when its tests first run; on a loaded machine a sanitizer
    # build's listing takes far longer than the default 5 s, which would abort the whole run.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 PROPERTIES ${props})
endfunction()

# kdor_test_fixture(name SOURCES a.cpp ... [LIBS x y ...])
# The bodies of a test fixture, compiled once into a static library that the test programs
# using the fixture link, with the test programs' options (and their precompiled header).
# LIBS are linked publicly; the fixture's folder is on its users' include path.
function(kdor_test_fixture name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${F_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${F_LIBS} kdor_test_support GTest::gtest)
    target_compile_options(${name} PRIVATE ${KDOR_TEST_PROGRAM_OPTIONS})
    set_target_properties(${name} PROPERTIES KDOR_TEST_PROGRAM ON)
endfunction()

# kdor_bench(name SOURCES a.cpp ... [LIBS x ...] [INCLUDES dir ...] [TRUCK] [SMOKE arg ...])
# A Google Benchmark executable in the build's bench/ folder. CTest runs it once briefly
# (label "bench") so that every test run proves it still works; figures come from running
# it by hand. TRUCK: it drives the programs against the simulated truck, as the window tests
# do (built after the libraries and adapter they load, run on the offscreen platform with
# HOME and the XDG folders in the build tree), the window fixtures without the tests' event-loop
# watchdog. SMOKE: arguments of that brief run (such as a filter to one case of many alike).
function(kdor_bench name)
    cmake_parse_arguments(B "TRUCK" "" "SOURCES;LIBS;INCLUDES;SMOKE" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support ${B_INCLUDES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.01 ${B_SMOKE})
    # A high cost starts the benchmarks (some run the tool's pauses in real time) first, so
    # that none is left running alone at the end of the test run.
    set_tests_properties(bench.${name} PROPERTIES LABELS bench TIMEOUT 300 COST 1000)
    if(B_TRUCK)
        add_dependencies(${name} dalcore fdict32 simrp1210 session_prefs_standin)
        if(TARGET kdor_fixture_watch_off)
            target_link_libraries(${name} PRIVATE kdor_fixture_watch_off)
        endif()
        set(home ${CMAKE_BINARY_DIR}/test-home)
        set_tests_properties(bench.${name} PROPERTIES ENVIRONMENT
            "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_STATE_HOME=${home}/.local/state;XDG_RUNTIME_DIR=${home}/run;QT_QPA_PLATFORM=offscreen;KDOR_BUILD_DIR=${CMAKE_BINARY_DIR}")
    endif()
endfunction()

# kdor_fuzz(name SOURCES a.cpp ... [LIBS x ...] [SECONDS n])
# A libFuzzer target, built only with KDOR_FUZZ. CTest runs it for a bounded time
# (label "fuzz"); a crash, a sanitizer report, a leak or a slow input fails the test.
# Inputs it finds are kept in the build's fuzz-corpus/<name> folder, which starts with the seed
# inputs of the calling folder's fuzz-seeds/<name>. The tests are added by
# kdor_add_fuzz_tests() once every target is known.
set(KDOR_FUZZ_BUDGET 0 CACHE STRING
    "Wall seconds that all fuzz runs share, KDOR_FUZZ_JOBS at once (0: each runs its own time)")
set(KDOR_FUZZ_JOBS 1 CACHE STRING "Fuzz runs at once, for KDOR_FUZZ_BUDGET")
function(kdor_fuzz name)
    cmake_parse_arguments(F "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT KDOR_FUZZ)
        return()
    endif()
    if(NOT F_SECONDS)
        set(F_SECONDS 60)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} Threads::Threads)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # Each source compiled on its own, never in a batch: the fuzz stage is the only build of a
    # fuzz target's own sources, so it shows that each compiles alone; a batch of so few gains
    # nothing.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    # The fuzz stage builds only what the fuzz targets need.
    if(NOT TARGET kdor_fuzz_targets)
        add_custom_target(kdor_fuzz_targets)
    endif()
    add_dependencies(kdor_fuzz_targets ${name})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    # The seed inputs in the test folder's fuzz-seeds/<name> start the corpus.
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz-seeds/${name})
        file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz-seeds/${name}/
             DESTINATION ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    endif()
    set_property(GLOBAL APPEND PROPERTY KDOR_FUZZ_RUNS "${name}:${F_SECONDS}")
endfunction()

# The fuzz tests, each for its own time, or with a budget for its share: the runs fill
# KDOR_FUZZ_JOBS slots for KDOR_FUZZ_BUDGET seconds, and none runs longer than its own time.
function(kdor_add_fuzz_tests)
    get_property(runs GLOBAL PROPERTY KDOR_FUZZ_RUNS)
    list(LENGTH runs count)
    if(count EQUAL 0)
        return()
    endif()
    set(share 0)
    if(KDOR_FUZZ_BUDGET GREATER 0)
        math(EXPR share "${KDOR_FUZZ_BUDGET} * ${KDOR_FUZZ_JOBS} / ${count}")
        if(share LESS 1)
            set(share 1)
        endif()
    endif()
    foreach(run IN LISTS runs)
        string(REPLACE ":" ";" run "${run}")
        list(GET run 0 name)
        list(GET run 1 seconds)
        if(share GREATER 0 AND share LESS seconds)
            set(seconds ${share})
        endif()
        add_test(NAME fuzz.${name}
                 COMMAND ${name} -max_total_time=${seconds} -timeout=10 -rss_limit_mb=2048
                         -print_final_stats=1 ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
        math(EXPR limit "${seconds} + 120")
        set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
    endforeach()
endfunction()
