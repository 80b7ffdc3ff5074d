# A first library populate over 2,000 small PDFs against the same work done directly (identity,
# sidecar, and the book, settings and notebook rows inserted with raw SQLite in one transaction).
if(TARGET vl_library)
    vl_add_bench(NAME bench_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/library/PopulateBench.cpp
                 LIBS vl_library vl_test_pdf SQLite::SQLite3 Qt6::Core)
endif()
