# Read by CTest after the tests gtest_discover_tests found are defined (see
# CMakeLists.txt): labels for the hostile end-to-end suites.
if(marovel_hostile_tests)
  set_tests_properties(${marovel_hostile_tests} PROPERTIES LABELS "e2e;hostile")
endif()
if(marovel_huge_tests)
  set_tests_properties(${marovel_huge_tests} PROPERTIES LABELS "e2e;hostile;slow")
endif()
if(marovel_slow_tests)
  set_tests_properties(${marovel_slow_tests} PROPERTIES LABELS "e2e;slow")
endif()
