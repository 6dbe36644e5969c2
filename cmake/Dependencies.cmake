# Installed libraries, found once for every folder.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Xml PrintSupport Test LinguistTools)
find_package(OpenSSL 3.0 REQUIRED)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(JBIG2DEC REQUIRED IMPORTED_TARGET jbig2dec)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_program(ASN1C_EXECUTABLE asn1c REQUIRED)
set(ASN1C_SKELETONS /usr/share/asn1c)

# MuPDF is static only and its .pc file is stale: name the link line ourselves.
if(NOT TARGET MuPDF::MuPDF)
  add_library(MuPDF::MuPDF INTERFACE IMPORTED)
  find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
  find_library(MUPDF_LIBRARY NAMES libmupdf.a mupdf REQUIRED)
  find_library(MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third REQUIRED)
  set_target_properties(MuPDF::MuPDF PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${MUPDF_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "${MUPDF_LIBRARY};${MUPDF_THIRD_LIBRARY};mujs;gumbo;openjp2;jbig2dec;jpeg;freetype;harfbuzz;z;m")
endif()

# Warnings for our own targets.
function(nimbra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
