# Run by CPack once it has made the ZIP (CPACK_POST_BUILD_SCRIPTS): makes it
# again from the same staging folder with its entries in the order of their
# names, where CPack takes them in the order the file system lists them,
# which differs between machines. Every entry has the time
# package-times.cmake set, written in UTC: a ZIP entry's date and time are
# local time, so that under another TZ the same moment would be other bytes.
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
file(GLOB_RECURSE entries RELATIVE "${top}" "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT entries)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.zip$")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
                            ${CMAKE_COMMAND} -E tar cf "${package}" --format=zip -- ${entries}
      WORKING_DIRECTORY "${top}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "Could not make ${package} again in the order of its names")
    endif()
  endif()
endforeach()
