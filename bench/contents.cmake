# The reader's note counts for every row of a 2,000-entry contents over 20,000 notes on one book,
# in one pass, against the same counts by one SQL statement on the same store file.
if(TARGET vl_reader)
    vl_add_bench(NAME bench_contents SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/ContentsCountBench.cpp
                 LIBS vl_reader vl_test_pdf SQLite::SQLite3)
endif()
