# Touch events through the application's window (CvWindow: last touch, popup and tip dismissal,
# tap forwarding) against the plain interface window, in one run; the ratio is printed.
if(TARGET vl_app)
    add_executable(bench_app_window ${CMAKE_CURRENT_LIST_DIR}/app/WindowEventsBench.cpp)
    target_link_libraries(bench_app_window PRIVATE vl_app Qt6::Gui benchmark::benchmark)
    target_include_directories(bench_app_window PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# A 60-row, three-section command menu built, laid out and first painted in a popover, against a
# QMenu of the same items shown off screen, in one run; the ratio is printed.
if(TARGET vl_app)
    add_executable(bench_app_menu ${CMAKE_CURRENT_LIST_DIR}/app/CommandMenuBench.cpp)
    target_link_libraries(bench_app_menu PRIVATE vl_app Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_app_menu PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# The temporary storage clean-up over 20,000 files in nested folders against
# std::filesystem::remove_all of a copy, in one run; the ratio is printed.
if(TARGET vl_app)
    add_executable(bench_app_clean ${CMAKE_CURRENT_LIST_DIR}/app/TempStorageBench.cpp)
    target_link_libraries(bench_app_clean PRIVATE vl_app benchmark::benchmark)
    target_include_directories(bench_app_clean PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# The preferences window's first opening (both panes made, texts set, first paint) against a plain
# QDialog with as many check boxes, radio buttons and labels, in one run; the ratio is printed.
if(TARGET vl_app)
    add_executable(bench_app_prefs ${CMAKE_CURRENT_LIST_DIR}/app/PreferencesBench.cpp)
    target_link_libraries(bench_app_prefs PRIVATE vl_app Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_app_prefs PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# A second start of the application binary handing a file and a URL to the running instance and
# ending, against a start of the same binary that ends right after loading for want of a display,
# in one run; the ratio and what the hand-over adds to loading are printed.
if(TARGET vellorance)
    add_executable(bench_app_second_start ${CMAKE_CURRENT_LIST_DIR}/app/SecondStartBench.cpp)
    target_link_libraries(bench_app_second_start PRIVATE Qt6::Core benchmark::benchmark benchmark::benchmark_main)
    target_include_directories(bench_app_second_start PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(bench_app_second_start PRIVATE VL_APP_BINARY="$<TARGET_FILE:vellorance>")
    add_dependencies(bench_app_second_start vellorance)
endif()

# A scripted session of twenty rounds (books closed and opened, readers switched, the card editor
# opened and closed, cards reviewed) in the real binary; the resident memory at the start, after
# round 1 and after round 20. Goal: round 20 within 10 % of round 1.
if(TARGET vellorance AND TARGET vl_test_app)
    vl_add_bench(NAME bench_app_session_memory SOURCES ${CMAKE_CURRENT_LIST_DIR}/app/SessionMemoryBench.cpp
                 LIBS vl_test_app vl_test_pdf vl_model Qt6::Core)
    add_dependencies(bench_app_session_memory vellorance)
endif()
