# A first library populate over 2,000 small PDFs against the same work done directly (identity,
# sidecar, and the book, settings and notebook rows inserted with raw SQLite in one transaction).
if(TARGET vl_library)
    vl_add_bench(NAME bench_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/library/PopulateBench.cpp
                 LIBS vl_library vl_test_pdf SQLite::SQLite3 Qt6::Core)
endif()
# The book grid loading 5,000 notebooks of 2,000 books in each order against the bare notebook
# query under it.
if(TARGET vl_library)
    vl_add_bench(NAME bench_library_grid SOURCES ${CMAKE_CURRENT_LIST_DIR}/library/BookGridBench.cpp
                 LIBS vl_library Qt6::Gui)
endif()
# The collection of known hashtags over 2,000 notebooks with 20 hashtags each against the bare
# notebook query under it.
if(TARGET vl_library)
    vl_add_bench(NAME bench_library_hashtags SOURCES ${CMAKE_CURRENT_LIST_DIR}/library/HashtagCollectionBench.cpp
                 LIBS vl_library Qt6::Gui)
endif()
# Showing the library's tags: loading 2,000 nested tags, and folding and unfolding a 500-tag
# subtree, against the tags read with raw SQLite and sorted by path keys.
if(TARGET vl_library)
    vl_add_bench(NAME bench_library_tags SOURCES ${CMAKE_CURRENT_LIST_DIR}/library/TagTreeBench.cpp
                 LIBS vl_library SQLite::SQLite3 Qt6::Gui)
endif()
