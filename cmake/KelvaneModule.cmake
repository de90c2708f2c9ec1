# Helpers shared by every directory of the tree.
#
# kelvane_library(<name> [LIBS <targets...>])
#   A static library of every *.cpp in the current directory that is not a
#   test (*_test.cpp), a benchmark (*_bench.cpp), a fuzz target
#   (*_fuzzer.cpp) or a program entry point (*_main.cpp).
#
# kelvane_tests(<library> [LIBS <targets...>])
#   One GoogleTest binary per *_test.cpp in the current directory, linked
#   with the library, test support and gtest_main, registered with CTest.
#
# kelvane_benchmarks(<library> [LIBS <targets...>])
#   One Google Benchmark binary per *_bench.cpp (only with KELVANE_BENCHMARKS).
#
# kelvane_fuzzers(<library> [STANDALONE] [LIBS <targets...>])
#   One libFuzzer target per *_fuzzer.cpp (only with KELVANE_FUZZ and clang),
#   linked with the library and test support (not with STANDALONE, for a
#   program that links nothing of the others), put in build/fuzz/;
#   tools/fuzz.sh builds and runs them.

function(kelvane_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_(test|bench|fuzzer|main)\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    # A directory whose module has no sources yet still offers its headers.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

function(kelvane_tests library)
  if(NOT KELVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(test_source ${tests})
    get_filename_component(stem ${test_source} NAME_WE)
    set(target ${library}_${stem})
    add_executable(${target} ${test_source})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${library} ${ARG_LIBS} kelvane_testsupport GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      KELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KELVANE_BINARY_DIR="${CMAKE_BINARY_DIR}"
      KELVANE_SHARED_DIR="${KELVANE_SHARED_DIR}")
    # A parameterised test is named by its row's name generator alone; the
    # row's printed value would put its raw bytes into the name.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
  endforeach()
endfunction()

function(kelvane_benchmarks library)
  if(NOT KELVANE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(bench_source ${benches})
    get_filename_component(stem ${bench_source} NAME_WE)
    set(target ${library}_${stem})
    add_executable(${target} ${bench_source})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    target_link_libraries(${target} PRIVATE ${library} ${ARG_LIBS} kelvane_testsupport benchmark::benchmark benchmark::benchmark_main)
    # For the benchmarks that run a program of the build as a whole process.
    target_compile_definitions(${target} PRIVATE KELVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()

function(kelvane_fuzzers library)
  if(NOT KELVANE_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "STANDALONE" "" "LIBS" ${ARGN})
  set(support kelvane_testsupport)
  if(ARG_STANDALONE)
    set(support)
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fuzzer.cpp)
  foreach(fuzzer_source ${fuzzers})
    get_filename_component(stem ${fuzzer_source} NAME_WE)
    add_executable(${stem} ${fuzzer_source})
    target_compile_options(${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${stem} PRIVATE ${library} ${ARG_LIBS} ${support})
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endfunction()
