# Helpers shared by every subsystem folder.
#
#   veld_library(NAME SOURCES ... [DEPS ...] [TOVUTIL])
#       a static, position-independent library; TOVUTIL adds it to libtovutil.so
#   veld_test(NAME SOURCES ... [DEPS ...] [LABELS ...])
#       a GoogleTest executable registered with CTest (headless SDL, private profile folder)
#   veld_bench(NAME SOURCES ... [DEPS ...])
#   veld_fuzz(NAME SOURCES ... [DEPS ...] [CORPUS dir])
#       a libFuzzer target with VELD_FUZZ; otherwise a corpus replayer registered as a test

set_property(GLOBAL PROPERTY VELD_TOVUTIL_PARTS "")

function(veld_library name)
  cmake_parse_arguments(A "TOVUTIL" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
  if(A_TOVUTIL)
    set_property(GLOBAL APPEND PROPERTY VELD_TOVUTIL_PARTS ${name})
  endif()
endfunction()

set(VELD_TEST_ENV
  "SDL_VIDEODRIVER=dummy"
  "SDL_AUDIODRIVER=dummy"
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config"
  "VELD_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")

function(veld_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
  # List-valued properties do not survive gtest_discover_tests (each element would become an
  # argument of its own), so a second file, read after the discovered tests, sets the test
  # environment and the labels on each of them.
  set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${props_file}"
    "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${VELD_TEST_ENV}\" LABELS \"${A_LABELS}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
endfunction()

function(veld_bench name)
  if(NOT VELD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VELD_BENCHES ${name})
endfunction()

function(veld_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(VELD_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${A_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(A_CORPUS)
      add_test(NAME ${name}.replay COMMAND ${name} ${A_CORPUS})
    else()
      add_test(NAME ${name}.replay COMMAND ${name})
    endif()
    set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "${VELD_TEST_ENV}" LABELS fuzz)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# libtovutil.so: the object files of every library marked TOVUTIL behind one shared object,
# linked against the outside libraries those parts use.
function(veld_make_tovutil)
  get_property(parts GLOBAL PROPERTY VELD_TOVUTIL_PARTS)
  set(objects "")
  foreach(p ${parts})
    list(APPEND objects $<TARGET_OBJECTS:${p}>)
  endforeach()
  add_library(tovutil SHARED ${objects})
  # Further outside libraries that parts announce in VELD_TOVUTIL_LIBS.
  get_property(extra_libs GLOBAL PROPERTY VELD_TOVUTIL_LIBS)
  target_link_libraries(tovutil PRIVATE PkgConfig::SDL2 PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF Threads::Threads ${extra_libs})
  if(NOT VELD_SANITIZE AND NOT VELD_FUZZ AND NOT VELD_TSAN)
    # Every symbol the library uses must resolve inside it or its listed libraries.
    target_link_options(tovutil PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(tovutil PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1 LINKER_LANGUAGE CXX)

  # `cmake --install`: the library, its public header and a pkg-config file.
  include(GNUInstallDirs)
  # The pkg-config file finds the prefix from its own place, so the tree can be moved or
  # installed with --prefix.
  file(RELATIVE_PATH TOVUTIL_PC_TO_PREFIX "/x/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/x")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/tovutil.pc.in ${CMAKE_BINARY_DIR}/tovutil.pc @ONLY)
  install(TARGETS tovutil LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/include/tovutil.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${CMAKE_BINARY_DIR}/tovutil.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
