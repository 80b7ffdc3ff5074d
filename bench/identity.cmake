# Book identity of large files against an MD5 of the whole file: the identity must stay constant
# in the file size.
if(TARGET vl_base)
    vl_add_bench(NAME bench_identity SOURCES ${CMAKE_CURRENT_LIST_DIR}/identity/IdentityBench.cpp
                 LIBS vl_base Qt6::Core)
endif()
