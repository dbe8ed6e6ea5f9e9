# update_test_support: what the update engine's tests and benchmarks share (servers on 127.0.0.1,
# a private working directory, the message-box recorder, the access to the engine's private parts
# and the setter of the request settings). Included by both; defined once.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XXHASH_TEST_SUPPORT REQUIRED IMPORTED_TARGET libxxhash)

add_library(update_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UpdateTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TestHttpServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NginxServer.cpp)
target_include_directories(update_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(update_test_support PUBLIC runeva::update runeva::platform runeva::test_support
  PkgConfig::XXHASH_TEST_SUPPORT Threads::Threads)
runeva_warnings(update_test_support)
