# The browser build (preset "web", emscripten's toolchain).
if(NOT CMAKE_PREFIX_PATH)
  message(FATAL_ERROR "The web build needs the libraries of scripts/web-libs.sh: set MERGEROAD_WEB_PREFIX (scripts/web does)")
endif()
list(GET CMAKE_PREFIX_PATH 0 MERGEROAD_WEB_PREFIX)
set(MERGEROAD_BUILD_BENCH OFF CACHE BOOL "" FORCE)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                               ${MERGEROAD_WEB_PREFIX}/include)
# No threads in the page: the game's work all runs on the one it has.
add_library(Threads::Threads INTERFACE IMPORTED)

# The SDL libraries are static here and name their targets "-static": the
# usual names point at them for every module (found once, here, at the top).
foreach(lib SDL2 SDL2_ttf SDL2_image SDL2_mixer)
  find_package(${lib} REQUIRED)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} ALIAS ${lib}::${lib}-static)
  endif()
endforeach()

# Some code catches exceptions (the JSON reader's callers, the art): keep catching on.
set(MERGEROAD_WEB_EXCEPTIONS "wasm" CACHE STRING "How the page catches exceptions: wasm (the VM's own) or js")
if(MERGEROAD_WEB_EXCEPTIONS STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
else()
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()
add_link_options(-sALLOW_MEMORY_GROWTH=1)

# GoogleTest from Debian's own sources (the googletest package), built for the browser's VM.
macro(mergeroad_web_gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
  endforeach()
endmacro()
