# The program's version, from one place: the root project's VERSION (x.y.z). A commit tagged
# v<x.y.z> is that release and carries it alone; any other commit is a snapshot after it,
# x.y.z+git<yyyymmdd>.<hash> (a Debian version that sorts by the commit's date). The commit
# comes from git, or in an unpacked source archive from cmake/archive-commit.txt, which
# `git archive` fills in (export-subst); without either the version is x.y.z.
# Sets WV_VERSION, WV_VERSION_NUMERIC (x.y.z), WV_SOURCE_DATE_EPOCH (the commit's time, what
# every dated thing in a release is set to; 0 when unknown) and WV_COMMIT_DATE (yyyy-mm-dd).
#   include(cmake/Version.cmake)       in a project
#   cmake -P cmake/Version.cmake       prints WV_VERSION and WV_SOURCE_DATE_EPOCH
include_guard(GLOBAL)
get_filename_component(WV_VERSION_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

file(STRINGS ${WV_VERSION_ROOT}/CMakeLists.txt WV_ROOT_PROJECT REGEX "^project\\(Wispvire VERSION")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" WV_VERSION_NUMERIC "${WV_ROOT_PROJECT}")

# "<hash> <commit time> <tag of the commit, or nothing>"
set(WV_COMMIT "")
file(READ ${WV_VERSION_ROOT}/cmake/archive-commit.txt WV_ARCHIVE_COMMIT)
string(STRIP "${WV_ARCHIVE_COMMIT}" WV_ARCHIVE_COMMIT)
if(NOT WV_ARCHIVE_COMMIT MATCHES "^\\$Format")
  set(WV_COMMIT "${WV_ARCHIVE_COMMIT}")
elseif(EXISTS ${WV_VERSION_ROOT}/.git)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND ${GIT_EXECUTABLE} -C ${WV_VERSION_ROOT} log -1
              "--format=%H %ct %(describe:tags=true,match=v[0-9]*)"
      OUTPUT_VARIABLE WV_COMMIT OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A commit or a checkout moves HEAD's log: configure again, so a developer's build
    # names the commit it was built from.
    execute_process(
      COMMAND ${GIT_EXECUTABLE} -C ${WV_VERSION_ROOT} rev-parse --absolute-git-dir
      OUTPUT_VARIABLE WV_GIT_DIR OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${WV_GIT_DIR}/logs/HEAD" AND NOT CMAKE_SCRIPT_MODE_FILE)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${WV_GIT_DIR}/logs/HEAD")
    endif()
  endif()
endif()

set(WV_VERSION ${WV_VERSION_NUMERIC})
set(WV_SOURCE_DATE_EPOCH 0)
set(WV_COMMIT_DATE "")
if(WV_COMMIT MATCHES "^([0-9a-f]+) ([0-9]+) ?(.*)$")
  set(WV_SOURCE_DATE_EPOCH ${CMAKE_MATCH_2})
  set(WV_COMMIT_HASH ${CMAKE_MATCH_1})
  set(WV_COMMIT_TAG "${CMAKE_MATCH_3}")
  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH: the commit's day, not today's.
  set(WV_SAVED_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${WV_SOURCE_DATE_EPOCH})
  string(TIMESTAMP WV_COMMIT_DATE "%Y-%m-%d" UTC)
  if(WV_SAVED_EPOCH STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${WV_SAVED_EPOCH}")
  endif()
  if(NOT WV_COMMIT_TAG STREQUAL "v${WV_VERSION_NUMERIC}")
    string(SUBSTRING ${WV_COMMIT_HASH} 0 7 WV_COMMIT_SHORT)
    string(REPLACE "-" "" WV_COMMIT_DAY ${WV_COMMIT_DATE})
    set(WV_VERSION "${WV_VERSION_NUMERIC}+git${WV_COMMIT_DAY}.${WV_COMMIT_SHORT}")
  endif()
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${WV_VERSION} ${WV_SOURCE_DATE_EPOCH}")
endif()
