# Helpers shared by every folder's CMakeLists.

# vx_library(<name> SOURCES ... DEPS ...)
# One static library per folder; DEPS names the libraries it may call.
# Cycles between static libraries are allowed: CMake repeats them at link.
function(vx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SYSTEM" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_SYSTEM})
  set_property(GLOBAL APPEND PROPERTY VX_ALL_LIBRARIES ${name})
endfunction()

# All libraries, for the program and for test binaries that drive the whole
# toolkit. Resolved at generate time, after every folder was added.
function(vx_link_all target)
  get_property(libs GLOBAL PROPERTY VX_ALL_LIBRARIES)
  # Libraries declare their own (possibly cyclic) dependencies; CMake repeats
  # static libraries of a cycle on the link line as needed.
  target_link_libraries(${target} PRIVATE ${libs})
endfunction()

# vx_test(<name> SOURCES ... LIBS ...)
# One GoogleTest binary per library, registered with CTest. LIBS names the
# libraries under test; their own dependencies come with them, so a test
# builds without the parts of the tree it does not use.
function(vx_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # GoogleTest's header dominates the compile time of every test file.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector>)
  target_compile_definitions(${name} PRIVATE
    VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "VX_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# vx_fuzz_harness(<name> LIBS ...)
# One fuzz harness: tests/fuzz/harnesses/fuzz_<name>.cpp defines
# LLVMFuzzerTestOneInput and tests/fuzz/corpus/<name>/ holds its corpus.
# In the fuzz build (VX_FUZZ, clang) it becomes the libFuzzer program
# fuzzers/fuzz_<name>; in the test build a plain main replays the corpus
# through it as the CTest test fuzz_corpus_<name> (the same program is
# fuzz-replay/fuzz_replay_<name> of the coverage build). LIBS names the
# libraries it drives; like the program, it is linked with the whole toolkit.
function(vx_fuzz_harness name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/fuzz)
  set(source ${dir}/harnesses/fuzz_${name}.cpp)
  if(VX_FUZZ)
    set(target fuzz_${name})
    add_executable(${target} ${source})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
    add_dependencies(vx_fuzzers ${target})
  else()
    set(target fuzz_replay_${name})
    add_executable(${target} ${source} ${dir}/replay_main.cpp)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz-replay)
    add_dependencies(vx_fuzz_replays ${target})
    add_test(NAME fuzz_corpus_${name} COMMAND ${target} ${dir}/corpus/${name})
    # A hang shows as a test that never ends.
    set_tests_properties(fuzz_corpus_${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
  endif()
  target_link_libraries(${target} PRIVATE vx_fuzz_support ${A_LIBS})
  vx_link_all(${target})
endfunction()
