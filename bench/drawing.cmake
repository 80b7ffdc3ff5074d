# The drawing view at a reader's size: input to pixels per sample against QPainter drawing the
# same segment, and the redraw of a 10,000-sample drawing against QPainter stroking the same
# polylines. It has its own main: it needs a display with OpenGL and starts an Xvfb of its own
# when there is none.
if(TARGET vl_drawing)
    add_executable(bench_drawing ${CMAKE_CURRENT_LIST_DIR}/drawing/StrokeBench.cpp)
    target_link_libraries(bench_drawing PRIVATE vl_drawing Qt6::Gui benchmark::benchmark)
    target_include_directories(bench_drawing PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(bench_drawing PRIVATE
        VL_WITH_OWN_XVFB="${PROJECT_SOURCE_DIR}/tests/support/with-own-xvfb.sh")
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_drawing)
endif()

# Closing a drawing over three pages (cut, merge, trim and PNG of each page's paint) against PNG
# encoding of the three layer-sized pictures alone. No display needed.
if(TARGET vl_drawing)
    vl_add_bench(NAME bench_page_paints SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing/PagePaintsBench.cpp
                 LIBS vl_drawing Qt6::Gui)
endif()
