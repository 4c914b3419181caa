# Writes the tables of text/composed_form.cpp (Unicode normalisation form C)
# from Debian's Unicode data: UnicodeData.txt's canonical combining classes
# and canonical decompositions, and CompositionExclusions.txt. Three arrays'
# rows, each in order of its first column:
#   NFC_COMBINING_CLASSES   {code point, class} of every class but 0;
#   NFC_DECOMPOSITIONS      {code point, first, second} of every canonical
#                           decomposition (second 0 for a single character);
#   NFC_COMPOSITIONS        {first, second, composite} of each pair that
#                           composes: not excluded, not a single character's,
#                           and neither the composite nor its first part a
#                           combining mark (Unicode's Full_Composition_Exclusion).
# Hangul syllables are computed, not listed.
#   cmake -DUNICODE_DIR=/usr/share/unicode -DOUTPUT=FILE -P nfc_table.cmake
cmake_policy(VERSION 3.25)
set(data "${UNICODE_DIR}/UnicodeData.txt")
set(exclusions_file "${UNICODE_DIR}/CompositionExclusions.txt")
foreach(file IN ITEMS "${data}" "${exclusions_file}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "no ${file}: Debian's unicode-data package has it (scripts/setup installs it)")
  endif()
endforeach()

# Six hex digits, so that rows sort as text in the order of their numbers.
function(padded hex out)
  string(LENGTH "${hex}" length)
  math(EXPR zeros "6 - ${length}")
  string(REPEAT "0" ${zeros} padding)
  set(${out} "${padding}${hex}" PARENT_SCOPE)
endfunction()

# The fields: code point; name; category; combining class; bidi class;
# decomposition.
set(row "^([0-9A-F]+);[^;]*;[^;]*;([0-9]+);[^;]*;([^;]*);")
file(STRINGS "${data}" lines REGEX "^[0-9A-F]+;[^;]*;[^;]*;([1-9][0-9]*;[^;]*;[^;]*|[0-9]+;[^;]*;[0-9A-F][^;]*);")
set(classes "")
set(decompositions "")
set(pairs "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "${row}")
    continue()
  endif()
  set(code "${CMAKE_MATCH_1}")
  set(class "${CMAKE_MATCH_2}")
  set(decomposition "${CMAKE_MATCH_3}")
  if(NOT class STREQUAL "0")
    string(APPEND classes "    {0x${code}, ${class}},\n")
    set(class_of_${code} ${class})
  endif()
  if(decomposition MATCHES "^([0-9A-F]+) ([0-9A-F]+)$")
    string(APPEND decompositions "    {0x${code}, 0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
    list(APPEND pairs "${code}:${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  elseif(decomposition MATCHES "^([0-9A-F]+)$")
    string(APPEND decompositions "    {0x${code}, 0x${CMAKE_MATCH_1}, 0},\n")
  endif()
endforeach()

file(STRINGS "${exclusions_file}" exclusion_lines REGEX "^[0-9A-F]+ ")
foreach(line IN LISTS exclusion_lines)
  string(REGEX MATCH "^[0-9A-F]+" code "${line}")
  set(excluded_${code} TRUE)
endforeach()

set(compositions "")
foreach(pair IN LISTS pairs)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 code)
  list(GET pair 1 first)
  list(GET pair 2 second)
  if(excluded_${code} OR DEFINED class_of_${code} OR DEFINED class_of_${first})
    continue()
  endif()
  padded(${first} first6)
  padded(${second} second6)
  list(APPEND compositions "${first6}:${second6}:${code}")
endforeach()
list(SORT compositions)
set(composition_rows "")
foreach(composition IN LISTS compositions)
  string(REPLACE ":" ";" composition "${composition}")
  list(GET composition 0 first)
  list(GET composition 1 second)
  list(GET composition 2 code)
  string(APPEND composition_rows "    {0x${first}, 0x${second}, 0x${code}},\n")
endforeach()

list(LENGTH compositions composition_count)
if(composition_count LESS 900)
  message(FATAL_ERROR "${data} gave only ${composition_count} compositions")
endif()
file(WRITE "${OUTPUT}.new" "// Made by cmake/nfc_table.cmake from ${UNICODE_DIR}: do not edit.
constexpr CombiningClass kCombiningClasses[] = {
${classes}};
constexpr Decomposition kDecompositions[] = {
${decompositions}};
constexpr Composition kCompositions[] = {
${composition_rows}};
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
