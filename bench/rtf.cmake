# Reading RTF of many small styled runs (100 KB and 1 MB in one paragraph) against taking the same
# bytes as plain text into a QTextDocument, in one run; the ratio is printed and stays flat from the
# small size to the large one while reading is linear.
if(TARGET vl_platform_rtf)
    vl_add_bench(NAME bench_rtf SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtf/RtfReadBench.cpp
                 LIBS vl_platform_rtf Qt6::Gui)
endif()
