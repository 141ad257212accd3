# Installs the build tree into a fresh prefix, checks that the installed
# libraries find each other through their run path, then configures, builds
# and runs the consumer project against the prefix.
# -DBUILD_DIR -DWORK -DSOURCE -DGENERATOR -DCXX [-DLAUNCHER] [-DFLAGS]
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

file(GLOB libs ${prefix}/lib*/libtarnbrook.so)
if(NOT libs)
  message(FATAL_ERROR "no libtarnbrook.so under ${prefix}")
endif()
get_filename_component(libdir ${libs} DIRECTORY)
file(GLOB libs ${libdir}/*.so)
foreach(lib ${libs})
  file(READ_ELF ${lib} RUNPATH runpath RPATH rpath)
  if(NOT "${runpath}${rpath}" STREQUAL "$ORIGIN")
    message(FATAL_ERROR "${lib}: run path '${runpath}${rpath}', expected $ORIGIN")
  endif()
endforeach()
# The shipped kernel carries no test kit: no GM_TEST_ entry in its dynamic
# symbols, no test-kit library beside it.
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only ${libdir}/libgmkernel.so
                OUTPUT_VARIABLE kernel_symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D ${libdir}/libgmkernel.so failed (${rc})")
endif()
string(REGEX MATCHALL "GM_TEST_[A-Za-z0-9_]+" test_entries "${kernel_symbols}")
if(test_entries)
  list(LENGTH test_entries n)
  list(GET test_entries 0 first)
  message(FATAL_ERROR "the installed libgmkernel.so exports ${n} GM_TEST_ names (${first} ...)")
endif()
if(EXISTS ${libdir}/libgmkernel_testkit.so)
  message(FATAL_ERROR "the kernel's test kit is installed")
endif()
foreach(f include/tarnbrook/host_interfaces.h include/com/com.h include/host/host.h
          share/tarnbrook/tarnbrook.exports)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "${f} is not installed")
  endif()
endforeach()

set(env ${CMAKE_COMMAND} -E env --unset=TARNBROOK_LIBDIR PKG_CONFIG_PATH=${libdir}/pkgconfig)
set(launcher "")
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run(${env} ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} ${launcher}
    "-DCMAKE_CXX_FLAGS=${FLAGS}" -DCMAKE_BUILD_TYPE=Debug)
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${env} ${WORK}/build/linked)
run(${env} ${WORK}/build/recompute)
