# The layers as the build enforces them, checked over a source tree:
#   - every quoted include of a layer's sources names its own folder or a layer it may use
#     (dependencies run one way: cli -> script -> viewer -> {engine, winsys} -> sdk; the plug-in
#     sees sdk and its own subsystems only, never the window system's host side);
#   - a public header may include only the layers its library shows to users (PUBLIC links);
#   - MuPDF is included by engine/, samples/ and mupdf_support/ only, and the plug-in includes
#     no third-party library at all;
#   - every public header compiles alone, with the include folders of those layers only (the build
#     compiles the project's own headers so, see CMakeLists.txt here; COMPILE=OFF leaves it out);
#   - with MODULE set, the plug-in module calls nothing of the window system's host side.
# Usage: cmake -DROOT=<tree> -DCXX=<C++ compiler> [-DCOMPILE=OFF] [-DMODULE=<Brenmoor.api>]
#              -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT CXX)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -DCXX=<compiler> -P check_layers.cmake")
endif()

# Quoted includes: "<first folder>/..." a layer's sources may name. Names without a folder are the
# layer's own private headers.
set(sources_sdk sdk)
set(sources_mupdf_support mupdf_support)
set(sources_engine engine sdk mupdf_support)
set(sources_winsys winsys sdk)
set(sources_samples samples mupdf_support)
set(sources_viewer viewer engine winsys sdk)
set(sources_script script viewer sdk)
set(sources_plugin sdk host shell tools annotations marks redaction calculator palettes)
set(sources_workbench workbench viewer sdk)
set(sources_cli viewer script workbench samples sdk)
# What each layer's public headers may include, and so compile with.
set(public_sdk sdk)
set(public_mupdf_support mupdf_support)
set(public_engine engine)
set(public_winsys winsys sdk)
set(public_samples samples)
set(public_viewer viewer sdk)
set(public_script script viewer sdk)
set(public_workbench workbench viewer sdk)
set(layers sdk mupdf_support engine winsys samples viewer script workbench plugin cli)

# Third-party headers (angle includes) by their first folder, and the layers that may use them.
set(third_party_mupdf engine samples mupdf_support)
set(third_party_nlohmann winsys viewer workbench cli)
set(third_party_CLI cli)
set(third_parties mupdf nlohmann CLI)

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

# The folder that holds a layer's public headers, or none.
function(public_folder layer out)
  if(EXISTS ${ROOT}/${layer}/include/${layer})
    set(${out} ${ROOT}/${layer}/include/${layer} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(check_includes file allowed)
  file(RELATIVE_PATH name ${ROOT} ${file})
  string(REGEX MATCH "^[^/]+" layer "${name}")
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(included ${CMAKE_MATCH_1})
      if(included MATCHES "^([^/]+)/")
        if(NOT CMAKE_MATCH_1 IN_LIST allowed)
          list(JOIN allowed ", " may)
          string(APPEND found "  ${name} includes ${included}; ${layer}/ may use ${may}\n")
        endif()
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([^/>]+)/")
      set(library ${CMAKE_MATCH_1})
      if(library IN_LIST third_parties AND NOT layer IN_LIST third_party_${library})
        list(JOIN third_party_${library} ", " may)
        string(APPEND found "  ${name} includes <${library}/...>; only ${may} may\n")
      endif()
    endif()
  endforeach()
  set(problems "${problems}${found}" PARENT_SCOPE)
endfunction()

set(compiled 0)
foreach(layer IN LISTS layers)
  if(NOT EXISTS ${ROOT}/${layer})
    continue()
  endif()
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.h)
  public_folder(${layer} public)
  foreach(file IN LISTS files)
    if(public AND file MATCHES "^${public}/")
      check_includes(${file} "${public_${layer}}")
    else()
      check_includes(${file} "${sources_${layer}}")
    endif()
  endforeach()

  # Each public header alone. The plug-in's headers are public to its unit tests.
  set(include_flags "")
  if(DEFINED COMPILE AND NOT COMPILE)
    set(headers "")
  elseif(layer STREQUAL "plugin")
    file(GLOB_RECURSE headers ${ROOT}/plugin/*.h)
    set(include_flags -I${ROOT}/plugin -I${ROOT}/sdk/include)
  elseif(public)
    file(GLOB_RECURSE headers ${public}/*.h)
    foreach(visible IN LISTS public_${layer})
      list(APPEND include_flags -I${ROOT}/${visible}/include)
    endforeach()
  else()
    set(headers "")
  endif()
  foreach(header IN LISTS headers)
    execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -x c++ ${include_flags} ${header}
                    RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
    math(EXPR compiled "${compiled} + 1")
    if(NOT status EQUAL 0)
      file(RELATIVE_PATH name ${ROOT} ${header})
      string(REGEX MATCH "[^\n]*error:[^\n]*" first "${errors}")
      problem("${name} does not compile alone: ${first}")
    endif()
  endforeach()
endforeach()

if(MODULE)
  execute_process(COMMAND nm -D -C --undefined-only ${MODULE} OUTPUT_VARIABLE symbols
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    problem("nm failed on ${MODULE}")
  endif()
  string(REGEX MATCHALL "winsys::[^\n]*" host_calls "${symbols}")
  foreach(call IN LISTS host_calls)
    problem("the plug-in module calls the window system's host side: ${call}")
  endforeach()
endif()

if(problems)
  message(FATAL_ERROR "Layers broken:\n${problems}")
endif()
message(STATUS "Layers hold; ${compiled} public headers compiled alone here.")
