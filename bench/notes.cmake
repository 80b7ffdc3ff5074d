# The note line's note list of a 10,000-note notebook with a two-word filter (fetch, tree, levels,
# order) against the same fetch and filter written as SQL on SQLite.
if(TARGET vl_notes)
    vl_add_bench(NAME bench_notelist SOURCES ${CMAKE_CURRENT_LIST_DIR}/notes/NoteListBench.cpp
                 LIBS vl_notes SQLite::SQLite3 Qt6::Core)
endif()

# Opening the comment editor on a 20 KB rich comment against a bare web view loading the same page
# with the content set by one script. Its own main: the web set-up runs first.
if(TARGET vl_notes AND TARGET vl_platform_web)
    add_executable(bench_comment_editor ${CMAKE_CURRENT_LIST_DIR}/notes/CommentEditorBench.cpp)
    target_link_libraries(bench_comment_editor PRIVATE vl_notes vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_comment_editor PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# One keystroke's hashtag suggestion over 5,000 stored hashtags (walk back, filter, localised sort,
# list reload) against QStringList's case-insensitive filter and a QCollator sort.
if(TARGET vl_notes)
    vl_add_bench(NAME bench_hashtag_suggestion SOURCES ${CMAKE_CURRENT_LIST_DIR}/notes/HashtagSuggestionBench.cpp
                 LIBS vl_notes Qt6::Gui)
endif()

# Rich comments as pictures: 200 render requests served from the cache (MD5, look-up, PNG decode)
# against decoding the same files with QImage alone, and one cold formula render timed and printed
# (under Xvfb). Its own main: the web set-up runs before the QApplication exists.
if(TARGET vl_notes_comments AND TARGET vl_platform_web)
    add_executable(bench_rich_comment ${CMAKE_CURRENT_LIST_DIR}/notes/RichCommentBench.cpp)
    target_link_libraries(bench_rich_comment PRIVATE vl_notes_comments vl_platform_web Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_rich_comment PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# 1,000 text comments appended through the comment editor (undo steps, dirty marks, saves) against
# the same lists written through the store without undo.
if(TARGET vl_notes_comments)
    vl_add_bench(NAME bench_comment_append SOURCES ${CMAKE_CURRENT_LIST_DIR}/notes/CommentAppendBench.cpp
                 LIBS vl_notes_comments Qt6::Gui)
endif()

# Note cards measured without views against the same 1,000 cards filled with their views. Its own
# main: views need the application object.
if(TARGET vl_notes)
    add_executable(bench_note_cards ${CMAKE_CURRENT_LIST_DIR}/notes/NoteCardBench.cpp)
    target_link_libraries(bench_note_cards PRIVATE vl_notes Qt6::Widgets benchmark::benchmark)
    target_include_directories(bench_note_cards PRIVATE ${PROJECT_SOURCE_DIR})
endif()
