# Every outside library the system links, found once here so that folders only name targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network)
find_package(Qt6 QUIET COMPONENTS WebEngineWidgets Multimedia TextToSpeech OpenGL OpenGLWidgets)
find_package(SQLite3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(GTest REQUIRED)

set(CMAKE_AUTOMOC OFF)

# MuPDF is linked statically, with the libraries its static archive needs.
pkg_check_modules(MUPDF_STATIC IMPORTED_TARGET GLOBAL mupdf)
if(NOT TARGET vl::mupdf)
    add_library(vl_mupdf INTERFACE)
    add_library(vl::mupdf ALIAS vl_mupdf)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs mupdf
                    OUTPUT_VARIABLE _mupdf_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(_mupdf_libs UNIX_COMMAND "${_mupdf_libs}")
    pkg_check_modules(MUPDF_EXTRA REQUIRED harfbuzz freetype2 libopenjp2 jbig2dec gumbo)
    target_include_directories(vl_mupdf INTERFACE ${MUPDF_STATIC_INCLUDE_DIRS})
    target_link_libraries(vl_mupdf INTERFACE ${_mupdf_libs} ${MUPDF_EXTRA_LIBRARIES} mujs jpeg z m Threads::Threads)
endif()

pkg_check_modules(MINIZIP IMPORTED_TARGET GLOBAL minizip)
pkg_check_modules(LAME QUIET IMPORTED_TARGET GLOBAL lame)
find_library(TINYXML_LIBRARY tinyxml)
