# pv_add_test(NAME area SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest binary per area of the code, registered as one CTest test.
function(pv_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "PULVANO_ASSET_DIR=${CMAKE_SOURCE_DIR}/assets;PULVANO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
    LABELS "${T_LABELS}")
endfunction()
