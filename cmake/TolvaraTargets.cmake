# Each source folder is one static library whose files are listed in its
# CMakeLists.txt (SOURCES). The list is explicit, not a glob: a pull that
# adds a file also changes that CMakeLists.txt, which reconfigures the build
# and reruns the moc step of the folder (Ninja's moc step otherwise notices
# only headers it has scanned before, and a new Q_OBJECT header ends in
# "undefined reference to vtable"). The layer check fails when a file of a
# folder is missing from its list. A folder with no sources yet is an
# interface target, so that the others can link it already.
#
# The libraries a folder links and the Qt modules it may use come from its
# row of cmake/layers.txt, the same table the layer check reads: a library
# that calls a folder it may not include fails to link.
set(TOLVARA_SRC_ROOT ${CMAKE_SOURCE_DIR}/src)
set(TOLVARA_LAYERS_FILE ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TOLVARA_LAYERS_FILE})

# Reads the row of `folder`: its library, Qt modules and allowed folders.
function(tolvara_layer_row folder out_library out_qt out_allowed)
  file(STRINGS ${TOLVARA_LAYERS_FILE} _rows REGEX "^[^#].*\\|")
  foreach(_row IN LISTS _rows)
    string(REPLACE "|" ";" _cells "${_row}")
    list(GET _cells 0 _folder)
    string(STRIP "${_folder}" _folder)
    if(_folder STREQUAL folder)
      list(GET _cells 1 _library)
      list(GET _cells 2 _qt)
      list(GET _cells 3 _allowed)
      foreach(_v _library _qt _allowed)
        string(STRIP "${${_v}}" ${_v})
        string(REGEX REPLACE "[ \t]+" ";" ${_v} "${${_v}}")
      endforeach()
      set(${out_library} "${_library}" PARENT_SCOPE)
      set(${out_qt} "${_qt}" PARENT_SCOPE)
      set(${out_allowed} "${_allowed}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "src/${folder} has no row in cmake/layers.txt")
endfunction()

# The precompiled header `header` of cmake/pch/ for the C++ files of
# `target`, when TOLVARA_PCH is on.
function(tolvara_precompile target header)
  if(TOLVARA_PCH)
    target_precompile_headers(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/${header}>")
  endif()
endfunction()

# tolvara_library(<target> [DEPS <outside libraries>...] [SOURCES <files>...]):
# the library of the calling folder of src/.
function(tolvara_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(RELATIVE_PATH _folder ${TOLVARA_SRC_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  tolvara_layer_row("${_folder}" _library _qt _allowed)
  if(NOT _library STREQUAL target)
    message(FATAL_ERROR "src/${_folder}: cmake/layers.txt names its library ${_library}, not ${target}")
  endif()
  set(_links ${ARG_DEPS})
  foreach(_f IN LISTS _allowed)
    tolvara_layer_row("${_f}" _lib _unused_qt _unused_allowed)
    list(APPEND _links ${_lib})
  endforeach()
  foreach(_m IN LISTS _qt)
    # the media modules are optional (cmake/Dependencies.cmake)
    if(_m MATCHES "^Multimedia" AND NOT TOLVARA_MULTIMEDIA)
      continue()
    endif()
    list(APPEND _links Qt6::${_m})
  endforeach()

  set(_src ${ARG_SOURCES})
  set(_has_code FALSE)
  foreach(_f IN LISTS _src)
    if(_f MATCHES "\\.(cpp|c)$")
      set(_has_code TRUE)
    endif()
  endforeach()
  if(_has_code)
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${TOLVARA_SRC_ROOT})
    target_link_libraries(${target} PUBLIC ${_links})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    tolvara_precompile(${target} library.h)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${TOLVARA_SRC_ROOT})
    target_link_libraries(${target} INTERFACE ${_links})
  endif()
endfunction()

# One GoogleTest binary per library: the files listed (SOURCES) of the
# calling tests/ folder, linked to the library it tests (which brings what that library
# links, nothing above it). APP chooses the Qt application the test main
# builds: Core, Gui (the default) or Widgets. Qt-free libraries may pass
# NO_QT and get GoogleTest's own main().
# A libFuzzer target of one parser (only with -DTOLVARA_FUZZ=ON, see
# tests/platform/xbase/CMakeLists.txt): the entry file and its harness,
# linked to the libraries the harness reads with.
function(tolvara_fuzz_target target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT TOLVARA_FUZZ)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_options(${target} PRIVATE -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
endfunction()

function(tolvara_test target)
  cmake_parse_arguments(ARG "NO_QT" "APP" "LIBS;SOURCES" ${ARGN})
  set(_src ${ARG_SOURCES})
  if(NOT _src)
    message(FATAL_ERROR "${target}: no SOURCES")
  endif()
  if(NOT ARG_NO_QT)
    list(APPEND _src ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
  endif()
  add_executable(${target} ${_src})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  tolvara_precompile(${target} test.h)
  target_compile_definitions(${target} PRIVATE
    TOLVARA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    TOLVARA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_NO_QT)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  else()
    if(NOT ARG_APP)
      set(ARG_APP Gui)
    endif()
    if(NOT ARG_APP MATCHES "^(Core|Gui|Widgets)$")
      message(FATAL_ERROR "${target}: APP must be Core, Gui or Widgets")
    endif()
    target_compile_definitions(${target} PRIVATE TOLVARA_TEST_APP_${ARG_APP})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} tolvara_test_support Qt6::${ARG_APP} Qt6::Test)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C"
    DISCOVERY_TIMEOUT 60)
endfunction()
