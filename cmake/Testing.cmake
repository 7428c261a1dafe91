# pv_add_test(NAME area SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest binary per area of the code, registered as one CTest test.
function(pv_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "PULVANO_ASSET_DIR=${CMAKE_SOURCE_DIR}/assets;PULVANO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;XDG_CACHE_HOME=${PV_TEST_CACHE_HOME};XDG_DATA_HOME=${PV_TEST_DATA_HOME}"
    LABELS "${T_LABELS}")
endfunction()

# The user's cache folder as every test and every app a test starts sees it: a scratch folder of the
# build, so that no test reads or fills the real user's raster cache.
set(PV_TEST_CACHE_HOME ${CMAKE_BINARY_DIR}/test-tmp/xdg-cache)
# The same for the user's data folder (takes and their journals live there), so a take left in the real
# one is never offered to a test.
set(PV_TEST_DATA_HOME ${CMAKE_BINARY_DIR}/test-tmp/xdg-data)

# For an area whose tests are scripts registered with add_test: gives every test of the calling folder
# the scratch cache folder. Called at the end of that folder's CMakeLists.txt.
function(pv_scratch_cache_for_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t ${tests})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "XDG_CACHE_HOME=${PV_TEST_CACHE_HOME}")
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "XDG_DATA_HOME=${PV_TEST_DATA_HOME}")
  endforeach()
endfunction()
