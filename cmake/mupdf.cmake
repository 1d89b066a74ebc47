# Debian's mupdf.pc reports the wrong version and omits harfbuzz, so the link line is spelled out.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE2 REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)

add_library(mupdf INTERFACE)
target_include_directories(mupdf SYSTEM INTERFACE /usr/include)
target_link_libraries(mupdf INTERFACE -lmupdf -lmupdf-third -lmujs -lgumbo -lopenjp2 -ljbig2dec
                                      -ljpeg -lz -lm PkgConfig::FREETYPE2 PkgConfig::HARFBUZZ)
