# Text conversion throughput of the portability layer against glibc iconv on the same input.
if(TARGET vl_base_portability)
    vl_add_bench(NAME bench_portability
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/portability/ConvertBench.cpp
        LIBS vl_base_portability)
endif()
