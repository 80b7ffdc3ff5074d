# The page render operation against MuPDF's own page-to-pixmap call on a generated text PDF; the
# page view's marks of 300 notes against the same fills drawn straight with QPainter; the page
# views' link scan against MuPDF's fz_load_links over a 200-page PDF of links; the book search's
# page thumbnails against MuPDF's pixmaps written as PNG by Qt.
if(TARGET vl_reader)
    vl_add_bench(NAME bench_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/RenderOperationBench.cpp
                 LIBS vl_reader vl_test_pdf vl::mupdf)
    vl_add_bench(NAME bench_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/SearchSkimBench.cpp
                 LIBS vl_reader vl_test_pdf vl::mupdf)
    vl_add_bench(NAME bench_pageview SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/PageViewBench.cpp
                 LIBS vl_reader vl_test_pdf)
    vl_add_bench(NAME bench_links SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/LinkScanBench.cpp
                 LIBS vl_reader vl_test_pdf vl::mupdf)
endif()
# Opening a 300-page PDF through the reader until page 1's picture arrives, against MuPDF's own
# open and render of page 1 at that size.
if(TARGET vl_reader)
    vl_add_bench(NAME bench_openbook SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/OpenBookBench.cpp
                 LIBS vl_reader vl_test_pdf vl::mupdf)
endif()
# One step of dragging a note's end on a dense page (re-selection, the page's notes reloaded and
# redrawn) against one engine selection of that range and one paint of the page's highlight layer.
if(TARGET vl_reader)
    vl_add_bench(NAME bench_selectiondrag SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/SelectionDragBench.cpp
                 LIBS vl_reader vl_test_pdf)
endif()
# Dropping a web page piece with 20 data: pictures onto a note against decoding the pictures,
# writing their PNGs and storing them as media.
if(TARGET vl_reader)
    vl_add_bench(NAME bench_droppictures SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/DropPicturesBench.cpp
                 LIBS vl_reader)
endif()
# The PDF export's output (pages placed as vectors with overlays, multiply highlights and links)
# against MuPDF's page grafting plus the same overlays written by QPdfWriter.
if(TARGET vl_platform_pdfkit)
    vl_add_bench(NAME bench_pdfexport SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/PdfExportBench.cpp
                 LIBS vl_platform_pdfkit vl_test_pdf vl::mupdf Qt6::Gui)
endif()
# A notebook whose saved arrangement has three readers of a 300-page PDF, opened until every reader
# shows page 1's picture, against the same book opened in one reader of the same pane.
if(TARGET vl_study)
    vl_add_bench(NAME bench_multireader SOURCES ${CMAKE_CURRENT_LIST_DIR}/reader/MultiReaderOpenBench.cpp
                 LIBS vl_study vl_test_pdf)
endif()
