# Runs the generator twice into fresh folders and fails unless every file, the MEDIA tree and
# the desktop icons, matches byte for byte.
file(REMOVE_RECURSE ${WORK_DIR})
foreach(Run a b)
  execute_process(COMMAND ${MEDIAGEN} ${WORK_DIR}/${Run}/MEDIA --icons ${WORK_DIR}/${Run}/icons
                          --web-sounds ${WORK_DIR}/${Run}/web-media/SND
                  RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "mediagen run ${Run} failed: ${Status}")
  endif()
endforeach()
file(GLOB_RECURSE FirstFiles RELATIVE ${WORK_DIR}/a ${WORK_DIR}/a/*)
file(GLOB_RECURSE SecondFiles RELATIVE ${WORK_DIR}/b ${WORK_DIR}/b/*)
if(NOT FirstFiles STREQUAL SecondFiles)
  message(FATAL_ERROR "the two runs wrote different file lists")
endif()
list(LENGTH FirstFiles Count)
if(Count LESS 30)
  message(FATAL_ERROR "only ${Count} files generated")
endif()
foreach(File IN LISTS FirstFiles)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/a/${File} ${WORK_DIR}/b/${File}
                  RESULT_VARIABLE Differs)
  if(NOT Differs EQUAL 0)
    message(FATAL_ERROR "${File} differs between two runs")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "${Count} files identical across two runs")
