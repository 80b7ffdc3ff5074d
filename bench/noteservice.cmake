# The note service's sync check over a large account (within 1.5x) and its note pass sending 1,000
# notes or finding nothing changed (within 3x), on the loopback test service, against the same
# Thrift calls made by the generated client alone.
if(TARGET vl_sync_evernote AND TARGET vl_test_noteservice)
    vl_add_bench(NAME bench_noteservice SOURCES ${CMAKE_CURRENT_LIST_DIR}/noteservice/NoteServiceBench.cpp
                 LIBS vl_sync_evernote vl_test_noteservice Qt6::Core)
    target_include_directories(bench_noteservice PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
