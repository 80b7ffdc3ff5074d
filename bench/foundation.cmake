# Archive codec and text form against Qt's generic CBOR and JSON conversions of the same value;
# notification posting against calling the same handlers directly.
if(TARGET vl_platform_foundation)
    vl_add_bench(NAME bench_foundation
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation/FoundationBench.cpp
        LIBS vl_platform_foundation)
endif()
