# The game's libraries, one per source folder, shared by the native build and the web
# build. Each build defines `tumblix_options` first (an INTERFACE target with what every
# user of the libraries must compile and link with: definitions, ABI and sanitizer flags)
# and sets TUMBLIX_WERROR.
include_guard(GLOBAL)

get_filename_component(TUMBLIX_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The source folders that hold libraries, lowest layer first; src/app is the program and
# each build makes its own.
set(TUMBLIX_LIBRARY_FOLDERS platform geometry camera audio framework game)

# Warnings for code of our own. PRIVATE, so a program that links the libraries keeps its
# own warning flags.
function(tumblix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${TUMBLIX_WERROR}>:-Werror>
    # GCC 12 reports false overlaps in inlined std::string code at -O2 and above.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# The standard headers most of our sources include. With TUMBLIX_PCH set (the native Debug
# build sets it) they are parsed once, into a precompiled header that every library shares,
# instead of once per source; the sources still include what they use, and the other
# builds go without it.
set(TUMBLIX_STD_PCH <algorithm> <array> <cmath> <cstdint> <functional> <limits> <map> <memory>
  <optional> <string> <string_view> <unordered_map> <utility> <vector>)
function(tumblix_precompile target)
  if(TUMBLIX_PCH)
    target_precompile_headers(${target} REUSE_FROM tumblix_pch)
  endif()
endfunction()

# A library of every .cpp below `dir`, linked PUBLIC with the rest of the arguments. Headers
# are included rooted at src/; those in `dir`/internal are the library's own and only its
# sources see that folder.
function(tumblix_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${TUMBLIX_ROOT}/src)
    target_link_libraries(${name} PUBLIC tumblix_options ${ARGN})
    tumblix_warnings(${name})
    tumblix_precompile(${name})
    if(IS_DIRECTORY ${dir}/internal)
      target_include_directories(${name} PRIVATE ${dir}/internal)
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${TUMBLIX_ROOT}/src)
    target_link_libraries(${name} INTERFACE tumblix_options ${ARGN})
  endif()
endfunction()

# Adds the library folders, their build trees below `binary_dir`.
function(tumblix_add_libraries binary_dir)
  if(TUMBLIX_PCH)
    # The header is made with what all the libraries compile with, so each can reuse it.
    file(CONFIGURE OUTPUT ${binary_dir}/pch/Empty.cpp CONTENT "")
    add_library(tumblix_pch OBJECT ${binary_dir}/pch/Empty.cpp)
    target_link_libraries(tumblix_pch PRIVATE tumblix_options)
    tumblix_warnings(tumblix_pch)
    target_precompile_headers(tumblix_pch PRIVATE ${TUMBLIX_STD_PCH})
  endif()
  foreach(folder ${TUMBLIX_LIBRARY_FOLDERS})
    add_subdirectory(${TUMBLIX_ROOT}/src/${folder} ${binary_dir}/${folder})
  endforeach()
endfunction()

# Gives every target built from sources in `dir` and the folders below it our warnings:
# the tools, tests and benchmarks of the native build.
function(tumblix_warnings_below dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(imported ${t} IMPORTED)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       AND NOT imported)
      tumblix_warnings(${t})
    endif()
  endforeach()
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subs})
    tumblix_warnings_below(${sub})
  endforeach()
endfunction()
