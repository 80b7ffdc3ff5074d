# The question settings: a change of the ticked parts to the mask editor's new picture (the parts
# drawn as a map node 700 wide at zoom 0.5, filled and handed to the editor) against QPainter
# drawing the same texts and picture into an image of that size; the mask blur's time printed.
# The card flip: a mid-turn repaint of a 768 x 900 point page at scale 2 in the card editor's
# window against one drawImage of the page; the flip's start printed beside it.
# The shelf badge's due count: CalcReviewCountOperation over 50,000 notes and 20,000 review rows
# against the same count as one raw SQLite query.
# Their own mains: views and queued deliveries need the application object.
if(TARGET vl_review)
    add_executable(bench_question_picture ${CMAKE_CURRENT_LIST_DIR}/review/QuestionPictureBench.cpp)
    target_link_libraries(bench_question_picture PRIVATE vl_review Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_question_picture PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_question_picture)
    add_executable(bench_review_flip ${CMAKE_CURRENT_LIST_DIR}/review/FlipPageBench.cpp)
    target_link_libraries(bench_review_flip PRIVATE vl_review Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_review_flip PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_review_flip)
    add_executable(bench_review_due_count ${CMAKE_CURRENT_LIST_DIR}/review/DueCountBench.cpp)
    target_link_libraries(bench_review_due_count PRIVATE vl_review SQLite::SQLite3 Qt6::Core benchmark::benchmark)
    target_include_directories(bench_review_due_count PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_review_due_count)
endif()
