# Touch events through the application's window (CvWindow: last touch, popup and tip dismissal,
# tap forwarding) against the plain interface window, in one run; the ratio is printed.
if(TARGET vl_app)
    add_executable(bench_app_window ${CMAKE_CURRENT_LIST_DIR}/app/WindowEventsBench.cpp)
    target_link_libraries(bench_app_window PRIVATE vl_app Qt6::Gui benchmark::benchmark)
    target_include_directories(bench_app_window PRIVATE ${PROJECT_SOURCE_DIR})
endif()
