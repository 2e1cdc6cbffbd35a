# A library sees only its own folders and those of the libraries it links: each one
# exposes a tree of links to its folders under the build folder, never the source root,
# so an include across the layers fails to compile.
function(mergeroad_expose name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  foreach(dir ${ARGN})
    get_filename_component(parent ${root}/${dir} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A folder inside one already linked (engine/http/curl) comes with it.
    if(NOT EXISTS ${root}/${dir})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${name} PRIVATE ${root})
  else()
    target_include_directories(${name} PUBLIC ${root})
  endif()
endfunction()

# The layers' table (docs/ARCHITECTURE.md): what the files of some folders may include.
# Checked when CMake configures, so a stray include fails early with its file named.
function(mergeroad_check_includes)
  cmake_parse_arguments(ARG "" "LAYER" "DIRS;ALLOWED" ${ARGN})
  list(JOIN ARG_ALLOWED "|" allowed)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(f ${files})
      file(STRINGS ${f} includes REGEX "^#include \"")
      foreach(line ${includes})
        if(NOT line MATCHES "^#include \"(${allowed})/")
          string(REPLACE "|" ", " said "${allowed}")
          message(FATAL_ERROR "${f}: the ${ARG_LAYER} may include ${said} only: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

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
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  mergeroad_expose(${name} ${ARG_DIRS})
endfunction()

# One test binary per folder under tests/.
# A binary sees its own folder's headers, and those of the test folders named in ALSO.
function(mergeroad_tests name dir)
  cmake_parse_arguments(ARG "" "" "ALSO" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  list(TRANSFORM ARG_ALSO PREPEND tests/ OUTPUT_VARIABLE also_dirs)
  mergeroad_expose(${name} tests/${dir} ${also_dirs})
  target_link_libraries(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS} mr_testsupport GTest::gtest GTest::gmock
                                        GTest::gtest_main)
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
