# The mind map's tree build over a generated notebook of 10,000 notes, cold and after one edit,
# against measuring the same texts with QTextLayout alone in the same run.
if(TARGET vl_mindmap)
    vl_add_bench(NAME bench_mindmap SOURCES ${CMAKE_CURRENT_LIST_DIR}/mindmap/MindMapBuildBench.cpp
                 LIBS vl_mindmap Qt6::Gui)
endif()
# The map's tiles of a 2,000-note map drawn on the tile workers, against the same area drawn in
# one pass on one thread, at three zooms.
if(TARGET vl_mindmap)
    vl_add_bench(NAME bench_mindmap_tiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/mindmap/MindMapTilesBench.cpp
                 LIBS vl_mindmap Qt6::Gui)
endif()
# The map's filter over a 50,000-note notebook against the same conditions as one SQL statement
# on SQLite.
if(TARGET vl_mindmap)
    vl_add_bench(NAME bench_mindmap_filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/mindmap/MindMapFilterBench.cpp
                 LIBS vl_mindmap SQLite::SQLite3 Qt6::Gui)
endif()
# A 5,001-topic MindManager map imported into a notebook, against a plain libxml2 parse of its
# map document in the same run.
if(TARGET vl_mindmap)
    find_package(LibXml2 REQUIRED)
    vl_add_bench(NAME bench_mindmap_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/mindmap/MindMapImportBench.cpp
                 LIBS vl_mindmap LibXml2::LibXml2 PkgConfig::MINIZIP Qt6::Gui)
endif()
# A title typed in place stored on a 5,000-note map (the note saved, its root's subtree laid out
# and redrawn), against rebuilding the same map without the node cache in the same run.
if(TARGET vl_mindmap)
    vl_add_bench(NAME bench_mindmap_edit SOURCES ${CMAKE_CURRENT_LIST_DIR}/mindmap/MindMapEditBench.cpp
                 LIBS vl_mindmap Qt6::Gui)
endif()
# One pointer event of a 200-note tree dragged on a 5,000-note map (the floating copy moved, the
# drop target looked for), against painting one frame of the window in the same run.
if(TARGET vl_mindmap)
    vl_add_bench(NAME bench_mindmap_drag SOURCES ${CMAKE_CURRENT_LIST_DIR}/mindmap/MindMapDragBench.cpp
                 LIBS vl_mindmap Qt6::Gui)
endif()
