# The reader pane's import of two notebooks' notes on the open book against the store's own clone
# call over the same notes and one save.
if(TARGET vl_study)
    vl_add_bench(NAME bench_importnotes SOURCES ${CMAKE_CURRENT_LIST_DIR}/study/ImportNotesBench.cpp
                 LIBS vl_study vl_test_pdf)
endif()
# Every command of the workspace's and the reader pane's tables validated through the workspace,
# with three readers open, against asking the reader pane alone in the same run.
if(TARGET vl_study)
    vl_add_bench(NAME bench_keyvalidation SOURCES ${CMAKE_CURRENT_LIST_DIR}/study/KeyValidationBench.cpp
                 LIBS vl_study vl_test_pdf)
endif()
# The notebook package with three 50 MB books against Info-ZIP's `zip -6 -j` of the same files.
if(TARGET vl_study)
    vl_add_bench(NAME bench_notebookpackage SOURCES ${CMAKE_CURRENT_LIST_DIR}/study/NotebookPackageBench.cpp
                 LIBS vl_study vl_test_pdf)
endif()
# The result view taking 10,000 book search hits with their pictures, against writing the same
# bytes through a plain buffered file in the same run.
if(TARGET vl_study)
    vl_add_bench(NAME bench_searchresults SOURCES ${CMAKE_CURRENT_LIST_DIR}/study/SearchResultsBench.cpp
                 LIBS vl_study vl_test_pdf)
endif()
# The board panel loading 5,000 notebooks until its last batch (batches on the replaceable clock)
# against the bare notebook query for the same text, in the same run.
if(TARGET vl_study)
    vl_add_bench(NAME bench_boardpanel SOURCES ${CMAKE_CURRENT_LIST_DIR}/study/BoardPanelBench.cpp
                 LIBS vl_study vl_test_pdf)
endif()
# The note picture viewer opened on 2,000 notes with 5,000 drawings, against the bare store query
# of the notes with pictures in the same run.
if(TARGET vl_study)
    vl_add_bench(NAME bench_pictureviewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/study/PictureViewerBench.cpp
                 LIBS vl_study)
endif()
