# The outline's warm rebuild of a 5,000-note notebook at an unchanged width (fetch, tree, order,
# heights from the height cache, sections, reload) against fetching the same rows by note_date
# with plain SQL; the cold build (every row measured) is printed beside it; one indent and one
# reorder step of a row against that warm rebuild; one fold step against a reload of the table.
# The row's character hit test against a bare text layout.
if(TARGET vl_outline)
    vl_add_bench(NAME bench_outline SOURCES ${CMAKE_CURRENT_LIST_DIR}/outline/OutlineRowsBench.cpp
                 LIBS vl_outline SQLite::SQLite3 Qt6::Widgets)
    vl_add_bench(NAME bench_outline_hit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/outline/OutlineHitTestBench.cpp
                 LIBS vl_outline Qt6::Widgets)
endif()
