# cpack -G DEB in the build folder makes tulka_VERSION_ARCH.deb of what
# cmake --install puts under /usr.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tulka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode font editor and converter for console fonts")
set(CPACK_PACKAGE_CONTACT "tulka maintainers <maintainers@users.noreply.c-seed-ca925b47.example>"
    CACHE STRING "The package's maintainer, as Debian's control file names one")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "tulka is a full-screen editor for the 8-dot fonts that the text-mode console
shows: PSF and PSF2 console fonts (also gzipped), BDF fonts and bare fonts of
256 or 512 glyphs, 1 to 32 lines high. The whole screen is drawn with the
font being edited, in a window, in a terminal (with sixel or kitty pixels)
or on the Linux console itself.
.
dornavex converts bitmap fonts between PSF, PSF2, BDF, PNG sheets, Unifont
hex, DOS code page files, C source and bare fonts, with their Unicode tables.")
# The programs are linked against the C library alone (dpkg-shlibdeps finds
# it); libpng and zlib are loaded when a picture or a compressed font is
# read or written, which most Debian console fonts are; SDL when a window
# opens or a sound plays, without which the editor runs in the terminal.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16, zlib1g")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "kbd")

include(CPack)
