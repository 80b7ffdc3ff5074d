# The page render operation against MuPDF's own page-to-pixmap call on a generated text PDF.
if(TARGET vl_reader)
    vl_add_bench(NAME bench_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/RenderOperationBench.cpp
                 LIBS vl_reader vl_test_pdf vl::mupdf)
endif()
