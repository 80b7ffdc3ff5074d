# The notebook's Word export of 2,000 notes with 200 pictures against LibreOffice converting one
# HTML file of the same notes to ".docx", in the same run; the OmniOutliner and MindManager
# exports of the same notebook timed alone.
if(TARGET vl_exchange)
    vl_add_bench(NAME bench_notebook_exports SOURCES ${CMAKE_CURRENT_LIST_DIR}/exchange/NotebookExportBench.cpp
                 LIBS vl_exchange Qt6::Gui)
endif()
