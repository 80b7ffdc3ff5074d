# PDF engine against MuPDF's own one-call helpers on the same generated 100-page text document.
if(TARGET vl_pdf)
    vl_add_bench(NAME bench_pdf SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdfBench.cpp LIBS vl_pdf vl::mupdf vl_test_pdf)
endif()
