# The precompiled headers the pane libraries and the test programs of the panes share.
#
# Parsing Qt and the standard library is most of what a pane source costs to compile (about 4 s of
# a 5 s unit), and nearly every pane source reaches the same QtCore and QtGui value, painting and
# threading headers through our platform and model headers. One header is precompiled once per
# build and every pane library uses it (REUSE_FROM), instead of one per library or none.
#
# Only Qt and the standard library go in: they change with the toolchain, so the header is not
# rebuilt, nor every pane source with it, when one of our own headers changes. Our most included
# headers (platform/uikit/View.h, the store records) cost little to parse once Qt is precompiled.
#
# GCC accepts a precompiled header where the macros it tests are defined alike; the libraries
# differ only in the QT_<module>_LIB and cpp-httplib macros, which these headers never test, and
# in include folders, which do not matter once the header is built. -Winvalid-pch (CMake adds it)
# names any source that falls back to parsing the headers itself. Other compilers demand equal
# command lines, so there each target precompiles the same list itself.
#
# -DVL_PCH=OFF builds without any of it, which shows a source that forgets an include it needs.

option(VL_PCH "Precompile the headers shared by the pane libraries and their tests" ON)

# Qt's value types, painting and threading headers, the widget base and the standard library
# headers the pane sources use most. <QVariantList> brings Qt's JSON, CBOR, regular expression and
# UUID headers, <QMutex> and <QThread> the standard thread, future and lock headers.
set(VL_PANE_PCH_HEADERS
    <QString> <QStringList> <QByteArray> <QList> <QMap> <QSet> <QHash> <QVariant> <QVariantMap>
    <QVariantList> <QMetaType> <QObject> <QCoreApplication> <QPointer> <QMutex> <QThread> <QTimer>
    <QDateTime> <QUrl> <QFile> <QFileInfo> <QDir> <QRegularExpression> <QJsonArray> <QJsonDocument>
    <QJsonObject> <QJsonValue>
    <QRectF> <QSizeF> <QPointF> <QMarginsF> <QTransform> <QPainterPath> <QRegion> <QImage> <QPixmap>
    <QColor> <QFont> <QPainter> <QWidget>
    <algorithm> <cmath> <functional> <list> <map> <memory> <mutex> <optional> <string> <vector>)

# The headers every test program of a pane library precompiles: the pane headers above and
# GoogleTest's (tests/support/TestPch.h).
set(VL_PANE_TEST_PCH_HEADERS ${VL_PANE_PCH_HEADERS} ${PROJECT_SOURCE_DIR}/tests/support/TestPch.h)

# A target whose only job is building `headers` once: a source that includes nothing more, with the
# position independence and the Qt and GoogleTest include folders of the targets that reuse it.
function(vl_make_pch_host host headers)
    set(source ${CMAKE_BINARY_DIR}/pch/${host}.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// Holds the precompiled header of the targets that reuse it.\n")
    endif()
    add_library(${host} OBJECT ${source})
    target_link_libraries(${host} PRIVATE ${ARGN})
    target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# The pane libraries' precompiled header for `target` (a library above platform/uikit that links
# QtWidgets).
function(vl_use_pane_pch target)
    set_property(GLOBAL APPEND PROPERTY VL_PANE_PCH_TARGETS ${target})
    if(NOT VL_PCH)
        return()
    endif()
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_precompile_headers(${target} PRIVATE ${VL_PANE_PCH_HEADERS})
        return()
    endif()
    if(NOT TARGET vl_pane_pch)
        vl_make_pch_host(vl_pane_pch "${VL_PANE_PCH_HEADERS}" Qt6::Widgets)
    endif()
    target_precompile_headers(${target} REUSE_FROM vl_pane_pch)
endfunction()

# Whether one of `libs` is a library that uses the pane libraries' precompiled header.
function(vl_links_pane_library out)
    get_property(panes GLOBAL PROPERTY VL_PANE_PCH_TARGETS)
    set(found FALSE)
    foreach(lib IN LISTS ARGN)
        if(lib IN_LIST panes)
            set(found TRUE)
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The test programs' precompiled header for a program that links a pane library (vl_add_test).
function(vl_use_pane_test_pch target)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_precompile_headers(${target} PRIVATE ${VL_PANE_TEST_PCH_HEADERS})
        return()
    endif()
    if(NOT TARGET vl_pane_test_pch)
        # Test programs are executables (-fPIE), but Qt's -fPIC comes after it and wins, as here.
        vl_make_pch_host(vl_pane_test_pch "${VL_PANE_TEST_PCH_HEADERS}" Qt6::Widgets GTest::gtest)
        # Built with the test programs' own optimisation flags, which GCC checks before reuse.
        target_compile_options(vl_pane_test_pch PRIVATE ${VL_TEST_OPT})
    endif()
    target_precompile_headers(${target} REUSE_FROM vl_pane_test_pch)
endfunction()
