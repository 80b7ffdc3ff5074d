# Store facade queries: word search over 50,000 notes against raw SQLite, and a notebook's roots
# in document order for 10,000 notes.
if(TARGET vl_model)
    vl_add_bench(NAME bench_queries SOURCES ${CMAKE_CURRENT_LIST_DIR}/queries/QueriesBench.cpp
                 LIBS vl_model SQLite::SQLite3 Qt6::Core)
endif()
