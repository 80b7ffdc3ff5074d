# Object store against raw SQLite: bulk insert and save, then one notebook's notes and their count.
if(TARGET vl_platform_store)
    vl_add_bench(NAME bench_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/store/StoreBench.cpp
                 LIBS vl_platform_store SQLite::SQLite3 Qt6::Core)
endif()
