# vl_add_test(NAME name SOURCES ... LIBS ... [QT] [LABELS ...])
# One GoogleTest program per source folder. Every test process runs with HOME and the XDG folders
# pointed at a fresh temporary folder (see tests/support/TestMain.cpp); QT programs get a
# QApplication on the platform that `make test` chooses (offscreen, or Xvfb for the xvfb label).
include(GoogleTest)

function(vl_add_test)
    cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE vl_test_main_qt)
    else()
        target_link_libraries(${T_NAME} PRIVATE vl_test_main)
    endif()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${T_NAME} PRIVATE VL_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
    set(labels ${T_LABELS})
    if(NOT labels)
        set(labels unit)
    endif()
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 300)
    # gtest_discover_tests flattens a list of labels into separate arguments, so the labels are set
    # by a second include file that runs after discovery has listed the tests in <name>_TESTS.
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
    file(WRITE ${labels_file}
        "if(DEFINED ${T_NAME}_TESTS)\n"
        "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
