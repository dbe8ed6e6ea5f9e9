# Run after a test executable is linked: lists its GoogleTest cases and writes OUT, a CTest script
# with one test per case named NAME/Suite.Case, run through LAUNCHER (a list, may be empty) with the
# test properties PROPERTIES (a list). The listing runs the executable directly: it runs no case,
# so it needs none of what a launcher provides.
execute_process(
  COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${errors}")
endif()

set(command "")
foreach(word IN LISTS LAUNCHER)
  string(APPEND command " [==[${word}]==]")
endforeach()
set(properties "")
foreach(word IN LISTS PROPERTIES)
  string(APPEND properties " [==[${word}]==]")
endforeach()

# Suites start in the first column and end with '.'; their cases are indented by two spaces.
# Parameterised ones carry a comment after '#'.
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(cases 0)
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$")
    set(case "${suite}.${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${NAME}/${case}]==]${command} [==[${EXE}]==] [==[--gtest_filter=${case}]==])\n"
      "set_tests_properties([==[${NAME}/${case}]==] PROPERTIES${properties})\n")
    math(EXPR cases "${cases} + 1")
  endif()
endforeach()
if(cases EQUAL 0)
  message(FATAL_ERROR "${EXE} lists no test case")
endif()
file(WRITE "${OUT}" "${script}")
