# Writes the table of text/name_case.cpp from Debian's UnicodeData.txt: each
# character of the Basic Multilingual Plane whose simple upper-case mapping
# is another one of it whose simple lower-case mapping is the character
# again, as the pair {character, upper case}, in order. Windows maps so
# (its upper-case table, Microsoft's [MS-UCODEREF] 3.1.5.3): not "µ" to "Μ",
# "ı" to "I", "ſ" to "S", "ς" to "Σ" or a title-case "ǅ" to "Ǆ", whose capitals
# are another letter's. It compares names one UTF-16 unit at a time, so
# nothing beyond the plane is mapped.
#   cmake -DUNICODE_DATA=/usr/share/unicode/UnicodeData.txt -DOUTPUT=FILE -P name_case_table.cmake
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${UNICODE_DATA}")
  message(FATAL_ERROR "no ${UNICODE_DATA}: Debian's unicode-data package has it (scripts/setup installs it)")
endif()

# The fields: code point; name; 10 more; the simple upper-case mapping; the
# simple lower-case mapping.
set(any_field "[^;]*;")
string(REPEAT "${any_field}" 11 middle_fields)
set(bmp "[0-9A-F][0-9A-F][0-9A-F][0-9A-F]")
file(STRINGS "${UNICODE_DATA}" lines REGEX "^${bmp};${middle_fields}[0-9A-F]*;[0-9A-F]*;")
set(uppers "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(${bmp});${middle_fields}([0-9A-F]*);([0-9A-F]*);")
    set(code "${CMAKE_MATCH_1}")
    set(upper "${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_3 STREQUAL "")
      set(lower_of_${code} "${CMAKE_MATCH_3}")
    endif()
    if(upper MATCHES "^${bmp}$")
      list(APPEND uppers "${code}:${upper}")
    endif()
  endif()
endforeach()
set(pairs "")
set(count 0)
foreach(pair IN LISTS uppers)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 code)
  list(GET pair 1 upper)
  if(DEFINED lower_of_${upper} AND lower_of_${upper} STREQUAL code)
    string(APPEND pairs "    {0x${code}, 0x${upper}},\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count LESS 1000)
  message(FATAL_ERROR "${UNICODE_DATA} gave only ${count} upper-case pairs")
endif()
file(WRITE "${OUTPUT}.new" "// Made by cmake/name_case_table.cmake from ${UNICODE_DATA}: do not edit.\n${pairs}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
