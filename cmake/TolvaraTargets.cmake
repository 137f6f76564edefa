# Each source folder is one static library whose sources are the .cpp/.h files
# of that folder (new files are picked up at the next build). A folder with no
# sources yet is an interface target, so that the others can link it already.
set(TOLVARA_SRC_ROOT ${CMAKE_SOURCE_DIR}/src)

function(tolvara_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(_has_code FALSE)
  foreach(_f IN LISTS _src)
    if(_f MATCHES "\\.(cpp|c)$")
      set(_has_code TRUE)
    endif()
  endforeach()
  if(_has_code)
    add_library(${target} STATIC ${_src})
    target_include_directories(${target} PUBLIC ${TOLVARA_SRC_ROOT})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${TOLVARA_SRC_ROOT})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest binary per library: every .cpp of the calling tests/ folder.
# Qt-free libraries may pass NO_QT and get GoogleTest's own main().
function(tolvara_test target)
  cmake_parse_arguments(ARG "NO_QT" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${target} ${_src})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE
    TOLVARA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    TOLVARA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(ARG_NO_QT)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} tolvara_test_support)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C"
    DISCOVERY_TIMEOUT 60)
endfunction()
