# vl::mupdf: MuPDF linked statically, with the libraries its static archive needs. Included by each
# folder that links it (pdf, platform/pdfkit); the target is made once.
if(NOT TARGET vl_mupdf)
    pkg_check_modules(MUPDF_STATIC REQUIRED mupdf)
    add_library(vl_mupdf INTERFACE)
    add_library(vl::mupdf ALIAS vl_mupdf)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --static --libs mupdf
                    OUTPUT_VARIABLE _mupdf_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(_mupdf_libs UNIX_COMMAND "${_mupdf_libs}")
    pkg_check_modules(MUPDF_EXTRA REQUIRED harfbuzz freetype2 libopenjp2 jbig2dec gumbo)
    target_include_directories(vl_mupdf INTERFACE ${MUPDF_STATIC_INCLUDE_DIRS})
    target_link_libraries(vl_mupdf INTERFACE ${_mupdf_libs} ${MUPDF_EXTRA_LIBRARIES} mujs jpeg z m Threads::Threads)
endif()
