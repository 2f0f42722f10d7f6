# `cpack` in the build folder makes wispvire_<version>_<arch>.deb from the install rules.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wispvire)
set(CPACK_PACKAGE_VENDOR "The Wispvire developers")
set(CPACK_PACKAGE_VERSION ${WV_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen duck shooting gallery")
set(CPACK_PACKAGE_DESCRIPTION
    "Ducks take off from the grass and fly about the screen, and you aim with the mouse\n"
    "with three shots per wave. A hunting dog walks in at the start of each round, and after\n"
    "each wave shows the ducks you shot, or laughs. Every round asks for more hits.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Wispvire developers <dev@wispvire.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
find_program(WV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(WV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-shlibdeps, name the Debian 12 runtime libraries by hand.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libsdl2-2.0-0, libjpeg62-turbo, libmpg123-0, libc6, libstdc++6")
endif()

# `make package_source`: the sources alone, never the build folders.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/" "\\\\.swp$")

include(CPack)
