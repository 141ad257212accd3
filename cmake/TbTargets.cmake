# Shared helpers for the project's targets.

set(TB_WARNINGS -Wall -Wextra)
if(TB_WERROR)
  list(APPEND TB_WARNINGS -Werror)
endif()

if(TB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# OCCT lives only behind the kernel layer: its headers and libraries are
# private to platform/gmkernel.
set(TB_OCCT_INCLUDE_DIR /usr/include/opencascade)
set(TB_OCCT_LIBRARIES
    TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKGeomAlgo TKTopAlgo
    TKPrim TKBO TKBool TKShHealing TKFillet TKOffset TKFeat
    TKHLR TKXSBase TKSTEPBase TKSTEPAttr TKSTEP209 TKSTEP)

# tb_platform_library(<name> [DEPS lib...] [PRIVATE_DEPS lib...])
# A stand-in of one platform library: platform/<name>/src/*.cpp built as a
# shared library, headers under platform/<name>/include/<name>/.
function(tb_platform_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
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
  install(TARGETS ${name} EXPORT TarnbrookTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

# tb_test(<name> DIR <dir> LIBS lib...): one GoogleTest program from the
# sources of one test directory.
function(tb_test name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${TB_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tb_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TARNBROOK_LIBDIR=${CMAKE_BINARY_DIR}/lib")
endfunction()
