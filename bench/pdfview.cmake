# Scrolling a 300-page PDF through the view handle (render thread, queue, cache) against rendering
# the same pages straight through the engine: time to first bitmap per page and cache hit rate.
if(TARGET vl_pdf_view)
    vl_add_bench(NAME bench_pdfview SOURCES ${CMAKE_CURRENT_LIST_DIR}/pdfview/PdfViewBench.cpp
                 LIBS vl_pdf_view vl_test_pdf)
endif()
