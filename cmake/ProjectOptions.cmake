# Warnings and sanitizers.

# Off by default, so that a newer compiler's new warnings never break a user's build; the developer
# presets and CI turn it on.
option(RUNEVA_WERROR "Treat warnings in the project's own code as errors" OFF)

if(RUNEVA_SANITIZE)
  if(NOT RUNEVA_SANITIZE MATCHES "^(address,undefined|undefined,address|address|undefined|thread)$")
    message(FATAL_ERROR "RUNEVA_SANITIZE must be 'address,undefined' or 'thread', not '${RUNEVA_SANITIZE}'")
  endif()
  add_compile_options(-fsanitize=${RUNEVA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${RUNEVA_SANITIZE})
endif()

# runeva_warnings(target): strict warnings for a target of this project, errors with RUNEVA_WERROR.
function(runeva_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion>
    $<$<BOOL:${RUNEVA_WERROR}>:-Werror>)
endfunction()

# runeva_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...]): a library of src/ or lib/ with
# its alias runeva::name; include root is src/ so includes read "core/Split.h".
function(runeva_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(runeva::${name} ALIAS ${name})
  if(ARG_INCLUDES)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
  else()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  endif()
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  runeva_warnings(${name})
endfunction()
