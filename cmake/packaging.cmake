# Debian packages, made by CPack's DEB generator (`make package`):
#   velmora         the program and its data under lib/velmora, bin/velmora, the desktop entry,
#                   the icons, the manual page, the AppStream metadata
#   libkestrel-dev  the headers, the static library, the pkg-config file, the CMake package
#                   (with kestrel_add_game) and the shoebox tool
# Each install() rule names its package as its COMPONENT.

# copyright and changelog.gz into share/doc/<package>, as every Debian package has them.
function(kestrel_package_documents component package)
  set(changelog ${CMAKE_BINARY_DIR}/packaging/${package}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/${package}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
  add_custom_target(${package}_changelog ALL DEPENDS ${changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()

macro(kestrel_configure_packages)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kestrel)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "The Kestrel developers")
  set(CPACK_PACKAGE_CONTACT "Kestrel developers <kestrel@users.noreply.github.com>")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL velmora dev)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(CPACK_DEBIAN_VELMORA_PACKAGE_NAME velmora)
  set(CPACK_DEBIAN_VELMORA_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_VELMORA_PACKAGE_SHLIBDEPS ON)
  # CPack indents the lines after the first; "." alone separates paragraphs.
  set(CPACK_COMPONENT_VELMORA_DESCRIPTION "desktop clock and calendar
velmora shows an analogue clock and the calendar of the current month in a
window, in English or German as the locale asks. It is built on Kestrel, a
small runtime for 2D games.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkestrel-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS ON)  # the shoebox tool
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "g++ (>= 4:12), pkg-config, libsdl2-dev, libgl-dev, libpng-dev, zlib1g-dev, liblzo2-dev, libgstreamer1.0-dev, libgstreamer-plugins-base1.0-dev, libglib2.0-dev, libenet-dev, libassimp-dev")
  set(CPACK_COMPONENT_DEV_DESCRIPTION "runtime for 2D games in C++ (development files)
Kestrel is a small C++ runtime for 2D games on Linux: a window with an OpenGL
drawing surface, sprites and fonts from BMP and PNG files, input, sound,
music and video, files, data archives and path finding.
.
This package holds the headers, the static library, the pkg-config file,
the CMake package with kestrel_add_game, and the shoebox archive tool.")
  include(CPack)
endmacro()
