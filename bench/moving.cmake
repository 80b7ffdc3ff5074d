# Backup and restore of a store of 50,000 notes and 2,000 media through the store facade, against
# SQLite's own online backup of the same file in the same run (the ratio is printed).
if(TARGET vl_model)
    vl_add_bench(NAME bench_moving SOURCES ${CMAKE_CURRENT_LIST_DIR}/moving/MovingBench.cpp
                 LIBS vl_model SQLite::SQLite3 Qt6::Core)
endif()
