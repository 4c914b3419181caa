# The program that fails the output folder's calls to the system one at a
# time (system_call_failure_test.cpp). The system's own calls, `calls_source`
# (posix/ or win32/output_calls.cpp), are built again into the namespace
# platform::unfaulted, with a header declaring them there, both made from the
# sources at configure time; faulty_output_calls.cpp is then the build's
# platform::native, counting each call and failing the one asked. The
# program's own objects come before marovel_core's on the link line, so that
# the library's calls are never linked beside them.
function(marovel_add_fault_tests calls_source)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/unfaulted)
  set(header ${PROJECT_SOURCE_DIR}/plugin/platform/output_folder.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header} ${calls_source})
  file(READ ${header} declarations)
  string(REPLACE "namespace platform::native" "namespace platform::unfaulted" declarations "${declarations}")
  file(CONFIGURE OUTPUT ${generated}/unfaulted_output_calls.h CONTENT "@declarations@" @ONLY)
  file(READ ${calls_source} calls)
  string(REPLACE "namespace platform::native" "namespace platform::unfaulted" calls "${calls}")
  string(REPLACE "#include \"platform/output_folder.h\"" "#include \"unfaulted_output_calls.h\"" calls "${calls}")
  file(CONFIGURE OUTPUT ${generated}/unfaulted_output_calls.cpp CONTENT "@calls@" @ONLY)

  set(faults_dir ${PROJECT_SOURCE_DIR}/tests/faults)
  add_executable(fault_tests ${faults_dir}/system_call_failure_test.cpp ${faults_dir}/faulty_output_calls.cpp
    ${generated}/unfaulted_output_calls.cpp)
  target_include_directories(fault_tests PRIVATE ${generated} ${faults_dir})
  target_link_libraries(fault_tests PRIVATE marovel_core test_support GTest::gtest_main)
endfunction()
