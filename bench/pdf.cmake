# PDF engine against MuPDF's own one-call helpers on a real book (gnuplot.pdf of gnuplot-doc).
if(TARGET vl_pdf)
    vl_add_bench(NAME bench_pdf SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdfBench.cpp LIBS vl_pdf vl::mupdf)
endif()
