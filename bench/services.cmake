# The local web server taking a 256 MiB multipart upload from curl over loopback, streamed to disk,
# against a bare TCP sink that writes the same upload to disk, in the same run.
if(TARGET vl_platform_services)
    vl_add_bench(NAME bench_services SOURCES ${CMAKE_CURRENT_LIST_DIR}/services/UploadBench.cpp
                 LIBS vl_platform_services Qt6::Core)
endif()
