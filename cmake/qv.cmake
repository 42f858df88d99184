# One helper per kind of target: library, test, benchmark.

function(qv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qv_library(<name> SOURCES ... [DEPS ...])
# A static library whose includes are rooted at src/.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  qv_warnings(${name})
endfunction()

# qv_test(<name> SOURCES ... [DEPS ...] [XVFB] [TIMEOUT s])
# One CTest test per executable. XVFB runs it under a private X server.
function(qv_test name)
  cmake_parse_arguments(ARG "XVFB" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_OUTPUT_DIR="${QV_OUTPUT_DIR}"
    QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  qv_warnings(${name})
  if(ARG_XVFB)
    add_test(NAME ${name} COMMAND "${CMAKE_SOURCE_DIR}/tests/with_xvfb.sh" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# qv_benchmark(<name> SOURCES ... [DEPS ...])
# Google Benchmark executables; built with the tests (BUILD_TESTING), run by hand.
function(qv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE QV_TEST_OUTPUT_DIR="${QV_OUTPUT_DIR}")
  qv_warnings(${name})
endfunction()

# qv_fuzz(<name> SOURCES ... [DEPS ...])
# A libFuzzer target (QV_FUZZ builds only); its seeds are fuzz/corpus/<name>/.
# Every target joins qv_fuzz_all, which the fuzz build preset builds.
function(qv_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/fuzz")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  qv_warnings(${name})
  if(NOT TARGET qv_fuzz_all)
    add_custom_target(qv_fuzz_all)
  endif()
  add_dependencies(qv_fuzz_all ${name})
endfunction()
