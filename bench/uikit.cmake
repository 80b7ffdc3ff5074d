# View tree scrolling against painting the same rectangles straight with QPainter.
if(TARGET vl_platform_uikit)
    vl_add_bench(NAME bench_uikit SOURCES ${CMAKE_CURRENT_LIST_DIR}/uikit/ScrollBench.cpp
                 LIBS vl_platform_uikit Qt6::Gui)
endif()
