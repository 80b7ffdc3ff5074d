# The notebook pane showing a 5,000-note mind map again within a minute of closing it, against
# building that map anew, in the same run; select all of 2,000 notes in the hybrid layout (the
# outline's rows and the same nodes on the map) against the outline's select all alone; the PDF
# export of a 2,000-note map against drawing its page into an image.
if(TARGET vl_notebook)
    vl_add_bench(NAME bench_notebook_pane SOURCES ${CMAKE_CURRENT_LIST_DIR}/notebook/NotebookPaneBench.cpp
                 LIBS vl_notebook Qt6::Gui)
    vl_add_bench(NAME bench_notebook_select_all
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/notebook/NotebookSelectAllBench.cpp
                 LIBS vl_notebook Qt6::Gui)
    vl_add_bench(NAME bench_notebook_pdf_export
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/notebook/NotebookPdfExportBench.cpp
                 LIBS vl_notebook Qt6::Gui)
endif()
