# Every library globs its own folder so that adding a file needs no edit here.
function(mergeroad_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test binary per folder under tests/.
function(mergeroad_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} mr_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(EMSCRIPTEN)
    # Under Node, on the machine's own files (the tests make temporary folders), exit status kept.
    target_link_options(${name} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
    add_test(NAME ${name} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy")
    return()
  endif()
  # One variable only: a list would be split into property names on its way to set_tests_properties.
  # The test presets set the audio driver for every test. The label is the binary, so that a
  # run can pick suites (scripts/test --tsan).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen" LABELS ${name})
endfunction()

# Engine modules register themselves here so the game library links them all.
set(MR_ENGINE_MODULES "" CACHE INTERNAL "")
function(mergeroad_engine_module name)
  mergeroad_library(${name} DIRS ${ARGN})
  set(MR_ENGINE_MODULES ${MR_ENGINE_MODULES} ${name} CACHE INTERNAL "")
endfunction()
