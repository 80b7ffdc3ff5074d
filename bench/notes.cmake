# The note line's note list of a 10,000-note notebook with a two-word filter (fetch, tree, levels,
# order) against the same fetch and filter written as SQL on SQLite.
if(TARGET vl_notes)
    vl_add_bench(NAME bench_notelist SOURCES ${CMAKE_CURRENT_LIST_DIR}/notes/NoteListBench.cpp
                 LIBS vl_notes SQLite::SQLite3 Qt6::Core)
endif()
