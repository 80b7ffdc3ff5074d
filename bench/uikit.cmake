# View tree scrolling against painting the same rectangles straight with QPainter, a table
# scrolled in the host widget against a QListView showing the same texts, and a zoomed canvas's
# tiles on the tile workers against one QPainter drawing the same view.
if(TARGET vl_platform_uikit)
    vl_add_bench(NAME bench_uikit SOURCES ${CMAKE_CURRENT_LIST_DIR}/uikit/ScrollBench.cpp
                 LIBS vl_platform_uikit Qt6::Gui)
    vl_add_bench(NAME bench_uikit_canvas SOURCES ${CMAKE_CURRENT_LIST_DIR}/uikit/CanvasTilesBench.cpp
                 LIBS vl_platform_uikit Qt6::Gui)
    add_executable(bench_uikit_host ${CMAKE_CURRENT_LIST_DIR}/uikit/HostScrollBench.cpp)
    target_link_libraries(bench_uikit_host PRIVATE vl_platform_uikit Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_uikit_host PRIVATE ${PROJECT_SOURCE_DIR})
endif()
