# Web view script results: mirror reads and one batched call against guarded waits, and formula
# renders in the pool's reused views against a fresh view each, all in one run. Its own main: the
# web set-up runs before the QApplication exists.
if(TARGET vl_platform_web)
    add_executable(bench_web ${CMAKE_CURRENT_LIST_DIR}/web/WebBench.cpp)
    target_link_libraries(bench_web PRIVATE vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_web PRIVATE ${PROJECT_SOURCE_DIR})
endif()
