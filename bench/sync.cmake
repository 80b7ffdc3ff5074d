# Local differences of the cloud sync: one notebook's 5,000 notes against 5,000 record-cache
# entries, and the same three sets by SQL over both files in the same run. The synced-folder
# passes over 1,000 notes against plain file writes, looks and decodes.
if(TARGET vl_sync)
    vl_add_bench(NAME bench_sync SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync/LocalDifferencesBench.cpp
                 LIBS vl_sync vl_model SQLite::SQLite3 Qt6::Core)
    vl_add_bench(NAME bench_synced_folder SOURCES ${CMAKE_CURRENT_LIST_DIR}/sync/SyncedFolderBench.cpp
                 LIBS vl_sync vl_model Qt6::Core Qt6::Gui)
endif()
