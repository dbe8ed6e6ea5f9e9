# Base addresses for the programs that serve the launcher's compiled-in address in tests and
# benchmarks (the whole update road, the end-to-end tests, the launcher process benchmark).
#
# Each such use gets its own loopback port, chosen free when the build tree is first configured and
# kept for it, so that two runs on one machine (two checkouts, or two of these tests in one run)
# never meet on one port. The launcher and every other program keep RUNEVA_BASE_URL.
#
# The address is RUNEVA_BASE_URL with only its port changed, to one of as many digits: the
# enciphered literal's size is compiled into the update engine, so the length must stay.

find_package(Python3 COMPONENTS Interpreter QUIET)

# runeva_test_base_url(out_url out_port use): the base address and port of `use`; both empty when
# RUNEVA_BASE_URL is not http:// to a loopback host with a port of four or five digits.
function(runeva_test_base_url out_url out_port use)
  set(${out_url} "" PARENT_SCOPE)
  set(${out_port} "" PARENT_SCOPE)
  if(NOT RUNEVA_BASE_URL MATCHES "^(http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\]):)([0-9]+)(/.*)$")
    return()
  endif()
  set(head ${CMAKE_MATCH_1})
  set(port ${CMAKE_MATCH_3})
  set(tail ${CMAKE_MATCH_4})
  string(LENGTH "${port}" digits)
  if(digits EQUAL 4)
    set(low 1024)
    set(high 9999)
  elseif(digits EQUAL 5)
    set(low 10000)
    set(high 32767) # below the kernel's usual range of ports for outgoing connections
  else()
    return()
  endif()

  set(var RUNEVA_TEST_PORT_${use})
  set(chosen "${${var}}")
  string(LENGTH "${chosen}" chosen_digits)
  if(NOT chosen_digits EQUAL digits)
    # Never the port of another use.
    set(taken "")
    get_cmake_property(cached CACHE_VARIABLES)
    foreach(name IN LISTS cached)
      if(name MATCHES "^RUNEVA_TEST_PORT_")
        list(APPEND taken ${${name}})
      endif()
    endforeach()
    set(chosen "")
    if(Python3_Interpreter_FOUND)
      execute_process(
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FreeLoopbackPort.py ${low} ${high} ${port} ${taken}
        OUTPUT_VARIABLE chosen OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(NOT chosen)
      # No way to look: a random port of the range (a test finds it taken and says so).
      string(RANDOM LENGTH 4 ALPHABET 0123456789 draw)
      math(EXPR chosen "${low} + (1${draw} - 10000) * (${high} - ${low}) / 9999")
    endif()
    set(${var} ${chosen} CACHE STRING "Loopback port of the server that the ${use} programs talk to" FORCE)
    message(STATUS "${use}: the test server listens on 127.0.0.1:${chosen}")
  endif()
  set(${out_url} "${head}${chosen}${tail}" PARENT_SCOPE)
  set(${out_port} ${chosen} PARENT_SCOPE)
endfunction()

# runeva_link_test_base_url(target use): links `target` with the base address of `use` in place of
# the one in libcore. The object defines g_baseUrl, which is all that libcore's ServerAddress.o
# defines, so the linker never takes that member from the archive.
function(runeva_link_test_base_url target use)
  set(lib runeva_base_url_${use})
  if(NOT TARGET ${lib})
    runeva_test_base_url(url port ${use})
    if(NOT url)
      message(FATAL_ERROR "${use} needs RUNEVA_BASE_URL on http:// to a loopback host with a port of 4 or 5 digits")
    endif()
    add_library(${lib} OBJECT ${PROJECT_SOURCE_DIR}/src/core/ServerAddress.cpp)
    target_link_libraries(${lib} PRIVATE runeva::core)
    target_compile_definitions(${lib} PRIVATE "RUNEVA_BASE_URL_TEXT=\"${url}\"")
    runeva_warnings(${lib})
  endif()
  target_link_libraries(${target} PRIVATE ${lib})
endfunction()

# runeva_test_launcher(target use): the launcher built with the base address of `use`, as
# <current binary dir>/<target>/RunevaLauncher.
function(runeva_test_launcher target use)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/patcher/main.cpp)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME RunevaLauncher
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${target})
  target_link_libraries(${target} PRIVATE runeva::patcher)
  runeva_link_test_base_url(${target} ${use})
  runeva_warnings(${target})
endfunction()
