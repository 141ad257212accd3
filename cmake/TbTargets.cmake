# Shared helpers for the project's targets.

set(TB_WARNINGS -Wall -Wextra)
if(TB_WERROR)
  list(APPEND TB_WARNINGS -Werror)
endif()

if(TB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # The kernel layer and the platform run checked but optimised: the tests
  # spend their time in them. The test programs themselves stay at -O0
  # (tb_test): their long test bodies take three times as long to compile at
  # -O1 with the sanitizers and gain nothing at run time; nor does the
  # feature layer (below).
  add_compile_options(-O1)
endif()

# The feature layer (Src), the platform stand-ins other than the kernel
# layer and the example host compile at -O0 in the checked build. Their own
# code takes a few per cent of the tests' time (the kernel layer, OCCT and
# the sanitizers' allocator take the rest), while -O1 with the sanitizers
# nearly doubles their compile time, over a third of the build. A target
# adds these options after the directory's -O1.
set(TB_LIGHT_CODE_OPTIONS "")
if(TB_SANITIZE)
  set(TB_LIGHT_CODE_OPTIONS -O0)
endif()

# lld links the many large checked programs several times faster than the
# default linker; used when the compiler can link with it (TB_LLD=OFF keeps
# the default).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld TB_HAVE_LLD)
option(TB_LLD "Link with lld when it is available" ON)
if(TB_LLD AND TB_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Debug information costs a third of the compile time; CI (CI=true) builds
# without it.
tb_developer_default(tb_debug_info_default)
option(TB_DEBUG_INFO "Compile with debug information" ${tb_debug_info_default})
if(NOT TB_DEBUG_INFO)
  add_compile_options(-g0)
endif()

# Precompiled headers: the standard headers nearly every source includes are
# parsed once per target (TB_PCH=OFF checks that each source includes what it
# uses). A target adds its own heavy headers (the kernel layer OCCT's, the
# tests GoogleTest's). CMake adds -Winvalid-pch, so with warnings as errors a
# header that cannot be used stops the build instead of slowing it silently.
option(TB_PCH "Use precompiled headers" ON)
# Only headers most sources include anyway: a header forced into a source
# that does not include it can change which overload a call finds (std::bind
# found by argument-dependent lookup hid a local bind()).
set(TB_STD_PCH_HEADERS <algorithm> <cmath> <cstdint> <cstdio> <cstring> <memory> <string> <utility> <vector>)
function(tb_precompile target)
  if(TB_PCH)
    target_precompile_headers(${target} PRIVATE ${TB_STD_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# The small libraries share one precompiled header of the standard headers.
if(TB_PCH)
  add_library(tb_lib_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_compile_options(tb_lib_pch PRIVATE ${TB_WARNINGS} ${TB_LIGHT_CODE_OPTIONS})
  tb_precompile(tb_lib_pch)
endif()

# OCCT lives only behind the kernel layer: its headers and libraries are
# private to platform/gmkernel.
set(TB_OCCT_INCLUDE_DIR /usr/include/opencascade)
set(TB_OCCT_LIBRARIES
    TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKGeomAlgo TKTopAlgo
    TKPrim TKBO TKBool TKShHealing TKFillet TKOffset TKFeat
    TKHLR TKXSBase TKSTEPBase TKSTEPAttr TKSTEP209 TKSTEP)

# tb_platform_library(<name> [DEPS lib...] [PRIVATE_DEPS lib...] [PCH header...])
# A stand-in of one platform library: platform/<name>/src/*.cpp built as a
# shared library, headers under platform/<name>/include/<name>/. PCH gives
# the library its own precompiled header: the standard headers and these.
function(tb_platform_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC
      $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_options(${name} PRIVATE ${TB_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name})
  # (the kernel layer, with a header of its own, stays optimised)
  if(NOT ARG_PCH)
    target_compile_options(${name} PRIVATE ${TB_LIGHT_CODE_OPTIONS})
  endif()
  if(ARG_PCH)
    tb_precompile(${name} ${ARG_PCH})
  elseif(TB_PCH)
    target_precompile_headers(${name} REUSE_FROM tb_lib_pch)
  endif()
  install(TARGETS ${name} EXPORT TarnbrookTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# The compile options every test program shares; the test programs reuse one
# precompiled header (tb_test_pch in tests/), which needs the same options.
function(tb_test_compile_options name)
  target_compile_options(${name} PRIVATE ${TB_WARNINGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc 12 at -O3 reports frees of non-heap objects inside the standard
    # allocator where whole test batches are inlined together: a false report
    # that comes and goes as the batches change.
    target_compile_options(${name} PRIVATE -Wno-free-nonheap-object)
  endif()
  if(TB_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# Unity batches: the test programs compile their sources TB_UNITY_BATCH at a
# time, so GoogleTest, the standard and the platform headers are parsed and
# their templates instantiated once a batch instead of once a file. The
# sources of one batch share one translation unit: names local to a test
# file (anonymous namespaces, static functions, fixtures, using-directives)
# must be distinct across the files of its directory, or one file's call
# could silently find another file's overload. TB_UNITY=OFF compiles each
# file alone (a faster rebuild of one edited file).
option(TB_UNITY "Compile the test programs in unity batches" ON)
set(TB_UNITY_BATCH 8 CACHE STRING "Test sources per unity batch")

# How ctest runs a test program. For a developer each test case is a ctest
# test of its own (ctest -R picks single cases). CI runs each program in
# shards, several test cases to a process: under the sanitizers a test
# process takes about a second to start (loading OCCT), which per test case
# was half of the test pass.
tb_developer_default(tb_ctest_per_case_default)
option(TB_CTEST_PER_CASE "One ctest test per test case (else shards of each test program)"
       ${tb_ctest_per_case_default})

# tb_test(<name> DIR <dir> LIBS lib...): one GoogleTest program from the
# sources of one test directory; a new source there joins a batch by itself.
function(tb_test name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  tb_test_compile_options(${name})
  if(TB_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TB_UNITY_BATCH})
    # A fixture in a test file's anonymous namespace is the base of its
    # TEST_F classes; gcc warns about that when the file is included, as a
    # batch includes it, though it is still one file's own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(TB_PCH)
    target_precompile_headers(${name} REUSE_FROM tb_test_pch)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tb_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # The watch that fails a test whose recompute failed without a feature
  # error (tests/support/failure_reason_watch.cpp).
  target_link_options(${name} PRIVATE -Wl,--undefined=tb_failure_reason_watch)
  if(TB_CTEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "TARNBROOK_LIBDIR=${CMAKE_BINARY_DIR}/lib")
  else()
    # One shard per source file; GoogleTest deals the program's tests out
    # to the shards in turn.
    list(LENGTH srcs shards)
    math(EXPR last "${shards} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}.shard${i} COMMAND ${name})
      set_tests_properties(${name}.shard${i} PROPERTIES ENVIRONMENT
          "TARNBROOK_LIBDIR=${CMAKE_BINARY_DIR}/lib;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()
