# The question settings: a change of the ticked parts to the mask editor's new picture (the parts
# drawn as a map node 700 wide at zoom 0.5, filled and handed to the editor) against QPainter
# drawing the same texts and picture into an image of that size; the mask blur's time printed.
# Its own main: views need the application object.
if(TARGET vl_review)
    add_executable(bench_question_picture ${CMAKE_CURRENT_LIST_DIR}/review/QuestionPictureBench.cpp)
    target_link_libraries(bench_question_picture PRIVATE vl_review Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_question_picture PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_question_picture)
endif()
