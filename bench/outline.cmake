# The outline's warm rebuild of a 5,000-note notebook at an unchanged width (fetch, tree, order,
# heights from the height cache, sections, reload) against fetching the same rows by note_date
# with plain SQL; the cold build (every row measured) is printed beside it; one indent and one
# reorder step of a row against that warm rebuild; one fold step against a reload of the table.
# The row's character hit test against a bare text layout. A 1,000-row outline into PDF pages
# against drawing the same pages into pictures.
if(TARGET vl_outline)
    vl_add_bench(NAME bench_outline SOURCES ${CMAKE_CURRENT_LIST_DIR}/outline/OutlineRowsBench.cpp
                 LIBS vl_outline SQLite::SQLite3 Qt6::Widgets)
    vl_add_bench(NAME bench_outline_hit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/outline/OutlineHitTestBench.cpp
                 LIBS vl_outline Qt6::Widgets)
    vl_add_bench(NAME bench_outline_pdf_pages SOURCES ${CMAKE_CURRENT_LIST_DIR}/outline/OutlinePdfPagesBench.cpp
                 LIBS vl_outline Qt6::Widgets)
endif()

# The card's note page with 200 comments of every kind until the page reports them drawn, against
# the same drawn page as a static file in a bare web view of the same size. Its own main: the web
# set-up runs before the QApplication exists.
if(TARGET vl_outline AND TARGET vl_platform_web)
    add_executable(bench_digest_page ${CMAKE_CURRENT_LIST_DIR}/outline/DigestPageBench.cpp)
    target_link_libraries(bench_digest_page PRIVATE vl_outline vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_digest_page PRIVATE ${PROJECT_SOURCE_DIR})
endif()
