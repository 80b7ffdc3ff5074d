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

# A card flip frame (two halves of four faces in perspective, ten angles) against the card drawn
# flat with one drawImage, and a pen stroke frame on an OpenGL view (a 2,000-vertex tail, its
# 256 x 256 rectangle read back) against QPainter drawing the same triangles. The second has its
# own main: it needs a display with OpenGL and starts an Xvfb of its own when there is none.
if(TARGET vl_platform_uikit_gl)
    vl_add_bench(NAME bench_uikit_flip SOURCES ${CMAKE_CURRENT_LIST_DIR}/uikit/FlipFrameBench.cpp
                 LIBS vl_platform_uikit Qt6::Gui)
    add_executable(bench_uikit_gl_stroke ${CMAKE_CURRENT_LIST_DIR}/uikit/GLStrokeFrameBench.cpp)
    target_link_libraries(bench_uikit_gl_stroke PRIVATE vl_platform_uikit_gl Qt6::Gui Qt6::OpenGL benchmark::benchmark)
    target_include_directories(bench_uikit_gl_stroke PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(bench_uikit_gl_stroke PRIVATE
        VL_WITH_OWN_XVFB="${PROJECT_SOURCE_DIR}/tests/support/with-own-xvfb.sh")
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_uikit_gl_stroke)
endif()
