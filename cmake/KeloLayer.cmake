include(GoogleTest)

# kelo_layer(NAME <target> [DEPS <targets...>])
# Builds one static library from the *.cpp files of the calling folder (not its
# subfolders), its GoogleTest binary from tests/*.cpp and, when present, its
# benchmark program from bench/*.cpp.
function(kelo_layer)
  cmake_parse_arguments(L "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${L_NAME} STATIC ${sources})
    target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${L_NAME} PUBLIC ${L_DEPS})
  else()
    # A layer whose code is still to come: only its include paths and dependencies.
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPS})
  endif()

  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources)
    add_executable(${L_NAME}_tests ${test_sources})
    target_link_libraries(${L_NAME}_tests PRIVATE ${L_NAME} ${L_TEST_DEPS} kelo_testing GTest::gtest GTest::gmock
                          GTest::gtest_main)
    target_compile_definitions(${L_NAME}_tests PRIVATE KELO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${L_NAME}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()

  file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(bench_sources AND KELO_BENCHMARKS)
    add_executable(${L_NAME}_bench ${bench_sources})
    target_link_libraries(${L_NAME}_bench PRIVATE ${L_NAME} benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()
