# vl_add_test(NAME name SOURCES ... LIBS ... [QT | WEB] [LABELS ...] [EACH_CASE | SHARDS n])
# One GoogleTest program per source folder (or per concern of one). Labels: unit (the default),
# sanitize (run by `make test-asan`), tsan (run by `make test-tsan`), xvfb (needs an X display),
# audio (records or plays sound: each test process gets a private PulseAudio server whose default
# source is a null sink's monitor, a silent input, as the test machines have no sound device).
# Every test process runs with HOME and the XDG folders pointed at a fresh temporary folder (see
# tests/support/TestMain.cpp); QT programs get a QApplication on the offscreen platform, or on xcb
# for the xvfb label; WEB programs get the same after the web set-up (tests/support/TestMainWeb.cpp).
# Each test process of an xvfb program runs under an X server of its own (vl_use_own_display), so
# CTest runs them in parallel with all the others.
include(GoogleTest)

# Runs a command under a fresh Xvfb of its own: `add_test(NAME n COMMAND ${VL_WITH_OWN_XVFB} prog)`
# for a test that is not a GoogleTest program.
set(VL_WITH_OWN_XVFB ${PROJECT_SOURCE_DIR}/tests/support/with-own-xvfb.sh)
# Runs a command with a PulseAudio server of its own (a silent input, an output into nothing):
# `add_test(NAME n COMMAND ${VL_WITH_OWN_PULSE} prog)`; it nests with VL_WITH_OWN_XVFB.
set(VL_WITH_OWN_PULSE ${PROJECT_SOURCE_DIR}/tests/support/with-own-pulse.sh)

# Every process of the GoogleTest program `target` (and its listing) runs under an X server of its
# own. Call before the program's tests are discovered; vl_add_test does for the xvfb label.
function(vl_use_own_display target)
    set_property(TARGET ${target} APPEND PROPERTY CROSSCOMPILING_EMULATOR ${VL_WITH_OWN_XVFB})
endfunction()

# Every process of the GoogleTest program `target` (and its listing) runs with a sound server of its
# own. Call before vl_use_own_display, so the sound server wraps the X server; vl_add_test does for
# the audio label.
function(vl_use_own_audio target)
    set_property(TARGET ${target} APPEND PROPERTY CROSSCOMPILING_EMULATOR ${VL_WITH_OWN_PULSE})
endfunction()

option(VL_TEST_PCH "Precompile the common test headers (tests/support/TestPch.h)" ON)

# Test programs are most of what a build compiles, and each is linked and run once per change. They
# are compiled with -Og (VL_TEST_OPT): about a third less compiler time than -O2, and they still
# run at nearly the speed of optimised code; the libraries they test keep the build type's flags,
# so the code under test is the code that ships. -O0 is slower to compile than -Og here.
set(VL_TEST_OPT "-Og" CACHE STRING "Optimisation flags of the test programs' own sources")
# Each test program compiles its sources in batches of VL_TEST_UNITY_BATCH (CMake's unity build):
# the headers a batch shares are parsed once instead of once a source. 0 compiles each alone.
set(VL_TEST_UNITY_BATCH 6 CACHE STRING "Test sources compiled as one unit (0: each alone)")
# Test sources whose file-local names (helpers, fixtures, fakes in an anonymous namespace) clash with
# a neighbour's in the same program are compiled alone: tests/UnityAlone.cmake lists them.
include(${PROJECT_SOURCE_DIR}/tests/UnityAlone.cmake)

# How CTest runs a GoogleTest program's cases. Starting a process (and for many programs a
# QApplication, an X server or a sound server) costs about a second, so a program's cases run in a few
# processes, not one each: the program is split into shards (GoogleTest's GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX), each a CTest test named `<program>.<k>of<n>` that runs every n-th case, so
# `ctest -j` still spreads one large program over the cores. A failure names its case in the output;
# one case alone: `<program> --gtest_filter=Suite.Case`.
# A program whose cases must each have a fresh process (the journeys, each a whole run of the
# application) passes EACH_CASE and gets one CTest test per case, listed before each run.
# The number of shards follows the cases the sources declare, VL_CASES_PER_SHARD of them a shard
# (fewer for the slow labels), unless SHARDS gives it.
set(VL_CASES_PER_SHARD 40 CACHE STRING "Cases a test process runs, about (fast labels)")
set(VL_SLOW_CASES_PER_SHARD 12 CACHE STRING "Cases a test process runs, about (xvfb, e2e, audio)")

function(vl_count_cases out)
    set(count 0)
    foreach(src IN LISTS ARGN)
        if(src MATCHES "\\.cpp$" AND EXISTS ${src})
            file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)[ \t]*\\(")
            list(LENGTH lines n)
            math(EXPR count "${count} + ${n}")
        endif()
    endforeach()
    set(${out} ${count} PARENT_SCOPE)
endfunction()

# vl_discover_tests(target labels [EACH_CASE] [SHARDS n] [SOURCES ...] [ARGS ...]): registers the
# cases of a GoogleTest program with CTest and gives them `labels` (unit when empty); ARGS are passed
# to the program. SOURCES are counted for the number of shards.
function(vl_discover_tests target labels)
    cmake_parse_arguments(D "EACH_CASE" "SHARDS" "SOURCES;ARGS" ${ARGN})
    if(NOT labels)
        set(labels unit)
    endif()
    if(D_EACH_CASE)
        gtest_discover_tests(${target}
            EXTRA_ARGS ${D_ARGS}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES TIMEOUT 300)
        # gtest_discover_tests flattens a list of labels into separate arguments, so the labels are
        # set by a second include file that runs after discovery has listed the tests in <name>_TESTS.
        set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
        file(WRITE ${labels_file}
            "if(DEFINED ${target}_TESTS)\n"
            "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
        return()
    endif()
    set(shards ${D_SHARDS})
    if(NOT shards)
        set(per_shard ${VL_CASES_PER_SHARD})
        foreach(slow xvfb e2e audio)
            if(slow IN_LIST labels)
                set(per_shard ${VL_SLOW_CASES_PER_SHARD})
            endif()
        endforeach()
        vl_count_cases(cases ${D_SOURCES})
        math(EXPR shards "(${cases} + ${per_shard} - 1) / ${per_shard}")
        if(shards LESS 1)
            set(shards 1)
        endif()
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        set(name ${target}.${number}of${shards})
        add_test(NAME ${name} COMMAND ${target} ${D_ARGS})
        set_tests_properties(${name} PROPERTIES
            LABELS "${labels}"
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
            TIMEOUT 900)
    endforeach()
endfunction()

function(vl_add_test)
    cmake_parse_arguments(T "QT;WEB;EACH_CASE" "NAME;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_WEB)
        target_link_libraries(${T_NAME} PRIVATE vl_test_main_web)
    elseif(T_QT)
        target_link_libraries(${T_NAME} PRIVATE vl_test_main_qt)
    else()
        target_link_libraries(${T_NAME} PRIVATE vl_test_main)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${T_NAME} PRIVATE ${VL_TEST_OPT})
    if(VL_TEST_UNITY_BATCH GREATER 0)
        set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VL_TEST_UNITY_BATCH})
        foreach(src IN LISTS T_SOURCES)
            get_filename_component(full ${src} ABSOLUTE)
            file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${full})
            if(rel IN_LIST VL_TEST_UNITY_ALONE)
                set_source_files_properties(${src} TARGET_DIRECTORY ${T_NAME}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endif()
    # A program of a pane library reuses the one precompiled header of all of them; another
    # precompiles its own, which pays for itself from about four sources on.
    list(LENGTH T_SOURCES source_count)
    vl_links_pane_library(links_pane ${T_LIBS})
    if(VL_TEST_PCH AND VL_PCH AND links_pane)
        vl_use_pane_test_pch(${T_NAME})
    elseif(VL_TEST_PCH AND source_count GREATER_EQUAL 4)
        target_precompile_headers(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestPch.h)
    endif()
    if("audio" IN_LIST T_LABELS)
        vl_use_own_audio(${T_NAME})
    endif()
    if("xvfb" IN_LIST T_LABELS)
        vl_use_own_display(${T_NAME})
    endif()
    set(mode)
    if(T_EACH_CASE)
        set(mode EACH_CASE)
    endif()
    vl_discover_tests(${T_NAME} "${T_LABELS}" ${mode} SHARDS "${T_SHARDS}" SOURCES ${T_SOURCES})
    # `make test-tsan` builds only the programs of the tsan label (target tsan_tests).
    if("tsan" IN_LIST T_LABELS)
        set_property(GLOBAL APPEND PROPERTY VL_TSAN_TARGETS ${T_NAME})
    endif()
endfunction()

# vl_add_fuzz_target(NAME name SOURCE entry.cpp LIBS ... INPUTS folder [SANITIZE list])
# One fuzz entry point (LLVMFuzzerTestOneInput), linked twice:
# - replay_<name>, in every build and with any compiler: runs each file of INPUTS (the seeds and
#   every crash input found so far) as one test case (tests/support/FuzzReplayMain.cpp);
# - fuzz_<name>, the libFuzzer program, with clang and -DVL_FUZZ=ON only, sanitized with SANITIZE
#   (address when not given). Run it on a copy of INPUTS; crash files it writes go into INPUTS.
function(vl_add_fuzz_target)
    cmake_parse_arguments(F "" "NAME;SOURCE;INPUTS" "LIBS;SANITIZE" ${ARGN})
    # The inputs folder is built in: test discovery runs the program without extra arguments.
    set(inputs_source ${CMAKE_CURRENT_BINARY_DIR}/replay_${F_NAME}_inputs.cpp)
    file(CONFIGURE OUTPUT ${inputs_source} CONTENT "extern const char vlFuzzInputs[] = \"${F_INPUTS}\";\n")
    add_executable(replay_${F_NAME} ${F_SOURCE} ${inputs_source})
    target_link_libraries(replay_${F_NAME} PRIVATE vl_fuzz_replay_main ${F_LIBS})
    target_include_directories(replay_${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    vl_discover_tests(replay_${F_NAME} "unit;sanitize" SHARDS 1)

    if(VL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(sanitize ${F_SANITIZE})
        if(NOT sanitize)
            set(sanitize address)
        endif()
        string(REPLACE ";" "," sanitize "fuzzer;${sanitize}")
        add_executable(fuzz_${F_NAME} ${F_SOURCE})
        target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
        target_include_directories(fuzz_${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
        target_compile_options(fuzz_${F_NAME} PRIVATE -fsanitize=${sanitize})
        target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=${sanitize})
    endif()
endfunction()
