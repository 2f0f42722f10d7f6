# Seam definitions over the Linux libraries that the desktop and headless backends both
# compile: JPEG through libjpeg-turbo, MP3 through libmpg123, large blocks on huge pages.
# Each backend links the libraries itself.
set(WV_LINUX_DECODER_SEAMS
  ${CMAKE_CURRENT_LIST_DIR}/JpegLibjpeg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mp3Mpg123.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LargeAllocMmap.cpp)
set(WV_LINUX_DECODER_LIBRARIES PkgConfig::MPG123 JPEG::JPEG)
