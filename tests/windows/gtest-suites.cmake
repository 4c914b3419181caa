# Read by CTest before it runs the Windows build's tests (a TEST_INCLUDE_FILES
# script that CMakeLists.txt writes sets the variables below, then includes
# this): one test per GoogleTest suite of a program run under Wine. A failure
# so names its suite, while each suite costs one Wine start, not each test.
# The suites are the program's own (--gtest_list_tests, parameterised ones
# by their instantiation), asked under Wine once after each build of the
# program and kept beside it, so no test can be missed or named twice.
#
#   marovel_program         the test program
#   marovel_emulator        the command that runs it (wine-run and the prefix)
#   marovel_name            the tests' names begin with it and a dot
#   marovel_timeout         seconds, for each suite
#   marovel_labels          CTest labels, for each suite
#   marovel_environment     for each suite (may be empty)
#   marovel_locked_suites   suites that take the resource lock wine_my_music:
#                           they read My Music, which wine-import cases remove

set(suites_file "${marovel_program}.suites")
if(NOT EXISTS "${marovel_program}")
  add_test("${marovel_name}_NOT_BUILT" "${marovel_name}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${suites_file}" OR "${marovel_program}" IS_NEWER_THAN "${suites_file}")
  execute_process(COMMAND ${marovel_emulator} "${marovel_program}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 600)
  if(NOT status EQUAL 0)
    file(REMOVE "${suites_file}")
    message(WARNING "Listing the tests of ${marovel_program} failed (${status}):\n${listing}\n${errors}")
    # A test that cannot run, so that the run fails and says why.
    add_test("${marovel_name}_NOT_LISTED" "${marovel_name}_NOT_LISTED")
    return()
  endif()
  # A suite's line is its name and a dot; its tests are indented under it,
  # and what they say of their parameters may hold anything. The program's
  # line ends are CR LF.
  string(REPLACE "\r" "" listing "${listing}")
  string(REGEX REPLACE "\n[ \t][^\n]*" "" listing "\n${listing}")
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(NOT suites)
    message(WARNING "${marovel_program} lists no test suites:\n${listing}")
    add_test("${marovel_name}_NOT_LISTED" "${marovel_name}_NOT_LISTED")
    return()
  endif()
  file(WRITE "${suites_file}" "${suites}")
endif()

file(READ "${suites_file}" suites)
foreach(suite IN LISTS suites)
  set(test "${marovel_name}.${suite}")
  add_test("${test}" ${marovel_emulator} "${marovel_program}" "--gtest_filter=${suite}.*")
  set_tests_properties("${test}" PROPERTIES TIMEOUT "${marovel_timeout}" LABELS "${marovel_labels}")
  if(marovel_environment)
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${marovel_environment}")
  endif()
  list(FIND marovel_locked_suites "${suite}" locked)  # CTest knows no IN_LIST: no policies are set here
  if(NOT locked EQUAL -1)
    set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK wine_my_music)
  endif()
endforeach()
