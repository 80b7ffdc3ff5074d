# The outside libraries that nearly every folder needs. A library only some folders link is looked
# up in the folder whose target links it first (ZLIB in base, SQLite in platform/store, libxml2 in
# platform/xml, Qt Network in base/views, MuPDF through VelloranceMuPDF.cmake, GoogleTest in tests),
# so a VL_DIRS build looks up only what it links. Imported targets are global: a later folder or a
# test may link what an earlier folder found.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)

set(CMAKE_AUTOMOC OFF)
