# PDF engine against MuPDF's own one-call helpers on real books (gnuplot.pdf of gnuplot-doc and the
# 2,415-page refman.pdf of r-doc-pdf).
if(TARGET vl_pdf)
    vl_add_bench(NAME bench_pdf SOURCES ${CMAKE_CURRENT_LIST_DIR}/PdfBench.cpp LIBS vl_pdf vl::mupdf)
endif()
