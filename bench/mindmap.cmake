# The mind map's tree build over a generated notebook of 10,000 notes, cold and after one edit,
# against measuring the same texts with QTextLayout alone in the same run.
if(TARGET vl_mindmap)
    vl_add_bench(NAME bench_mindmap SOURCES ${CMAKE_CURRENT_LIST_DIR}/mindmap/MindMapBuildBench.cpp
                 LIBS vl_mindmap Qt6::Gui)
endif()
