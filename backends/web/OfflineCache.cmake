# Writes the service worker (sw.js) for the files in DIST: its cache is named after a hash of
# every file's path and content, so that each build has a cache of its own and a rebuild
# with the same files keeps the one the players have. Each file is listed with its SHA-256,
# so that the worker can take the copy the page already downloaded when it is this build's.
# TEMPLATE is sw.js.in.
file(GLOB_RECURSE Files RELATIVE "${DIST}" "${DIST}/*")
list(REMOVE_ITEM Files sw.js)
list(SORT Files)
set(Digests "")
set(Listed "")
set(Separator "")
foreach(F IN LISTS Files)
  file(SHA256 "${DIST}/${F}" Digest)
  string(APPEND Digests "${F} ${Digest}\n")
  string(APPEND Listed "${Separator}\n  ['${F}', '${Digest}']")
  if(F STREQUAL "index.html")
    string(APPEND Listed ",\n  ['./', '${Digest}']")
  endif()
  set(Separator ",")
endforeach()
string(SHA256 Version "${Digests}")
string(SUBSTRING "${Version}" 0 16 WV_BUILD_VERSION)
set(WV_BUILD_FILES "${Listed}")
configure_file("${TEMPLATE}" "${DIST}/sw.js.new" @ONLY)
file(COPY_FILE "${DIST}/sw.js.new" "${DIST}/sw.js" ONLY_IF_DIFFERENT)
file(REMOVE "${DIST}/sw.js.new")
