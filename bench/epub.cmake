# The book page: a 300 KB chapter opened to its page count through the EPUB page view, against a
# bare hidden web view loading the same file through our scheme and reading its scroll width, in
# one run. Its own main: the web set-up runs before the QApplication exists.
if(TARGET vl_epub)
    add_executable(bench_epub ${CMAKE_CURRENT_LIST_DIR}/epub/EpubPageBench.cpp)
    target_link_libraries(bench_epub PRIVATE vl_epub vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_epub PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# A book of about 1,000 screen pages counted through the EPUB document against bare loads of its
# files, and reopened from the page-range cache against reading its row with SQLite's C API.
if(TARGET vl_epub)
    add_executable(bench_epub_count ${CMAKE_CURRENT_LIST_DIR}/epub/EpubCountBench.cpp)
    target_link_libraries(bench_epub_count PRIVATE vl_epub vl_platform_web Qt6::Widgets SQLite::SQLite3
        benchmark::benchmark)
    target_include_directories(bench_epub_count PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_epub_count)
endif()

# A chapter with 500 notes drawn through the EPUB page view against the same chapter with its 500
# spans in the markup, and the page's list of 500 reconciled against one batched round trip.
if(TARGET vl_epub)
    add_executable(bench_epub_highlights ${CMAKE_CURRENT_LIST_DIR}/epub/EpubHighlightBench.cpp)
    target_link_libraries(bench_epub_highlights PRIVATE vl_epub vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_epub_highlights PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_epub_highlights)
endif()

# The in-app browser: a 50 MB book through the download dialog against curl, and an article shown
# in a new browser against a bare web view loading it, both from a server on this machine.
if(TARGET vl_epub)
    add_executable(bench_browser ${CMAKE_CURRENT_LIST_DIR}/epub/BrowserBench.cpp)
    target_link_libraries(bench_browser PRIVATE vl_epub vl_platform_web vl_platform_services Qt6::Widgets
        Qt6::WebEngineWidgets benchmark::benchmark)
    target_include_directories(bench_browser PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_browser)
endif()

# The note line's entries of a chapter with 300 highlights and 50 foot notes while it scrolls (the
# page's last answers reused), against the same call asking the page.
if(TARGET vl_epub)
    add_executable(bench_epub_noteline ${CMAKE_CURRENT_LIST_DIR}/epub/EpubNotelineBench.cpp)
    target_link_libraries(bench_epub_noteline PRIVATE vl_epub vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_epub_noteline PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_epub_noteline)
endif()

# A double click on a picture in a chapter folder of 2,000 files, up to the photo list handed to the
# photo browser, against a plain walk of the folder.
if(TARGET vl_epub)
    add_executable(bench_epub_pictures ${CMAKE_CURRENT_LIST_DIR}/epub/EpubPicturesBench.cpp)
    target_link_libraries(bench_epub_pictures PRIVATE vl_epub vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_epub_pictures PRIVATE ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY VL_BENCH_TARGETS bench_epub_pictures)
endif()
