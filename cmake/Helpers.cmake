# The build as a table: one helper makes a module library, one adds a test
# executable, the same on the host and under Wine.
include(GoogleTest)

# Warnings shared by every target of ours (not by GoogleTest).
# INSTALL_WERROR (on in CI) makes every one of them an error, so a warning
# never lands unread.
function(install_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(INSTALL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Makes `header_or_folder` reachable as `#include "<its name>..."` through a
# folder of its own that holds nothing but a link to it, and returns that
# folder in `out`. A library that exports such a folder exports only its
# own headers, so an include that runs the wrong way between the layers
# does not compile.
function(install_export_root out path)
  get_filename_component(name ${path} NAME)
  set(root ${CMAKE_BINARY_DIR}/modules/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${path} ${root}/${name} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# One library per module folder of src/, named TARGET, its headers included
# as "<folder>/name.h" by what links it. PUBLIC_LINKS are the libraries
# its own headers include; LINKS and WINDOWS_LINKS only its sources use.
#   install_module(copy SOURCES a.cpp WINDOWS a_win.cpp HOST a_host.cpp
#                  PUBLIC_LINKS script  LINKS lzw  WINDOWS_LINKS win)
function(install_module target)
  cmake_parse_arguments(M "" "" "SOURCES;WINDOWS;HOST;PUBLIC_LINKS;LINKS;WINDOWS_LINKS" ${ARGN})
  set(sources ${M_SOURCES})
  if(WIN32)
    list(APPEND sources ${M_WINDOWS})
  else()
    list(APPEND sources ${M_HOST})
  endif()
  add_library(${target} STATIC ${sources})
  install_export_root(root ${CMAKE_CURRENT_SOURCE_DIR})
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${M_PUBLIC_LINKS} PRIVATE ${M_LINKS})
  if(WIN32)
    target_link_libraries(${target} PRIVATE ${M_WINDOWS_LINKS})
  endif()
  install_warnings(${target})
endfunction()

#   install_add_test(NAME script_test SOURCES a.cpp b.cpp LIBS script [LOCK name])
# On Windows the tests run through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
# LOCK: the executable's tests never run beside each other (they share
# something of the system that a test changes).
function(install_add_test)
  cmake_parse_arguments(T "" "NAME;LOCK" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # tests/support holds what several modules' tests share (for tests/ only:
  # the fuzzers' replay stands on its own).
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
    target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    INSTALL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  install_warnings(${T_NAME})
  set(labels ${T_LABELS})
  if(WIN32)
    list(APPEND labels wine)
  else()
    list(APPEND labels host)
  endif()
  set(lock)
  if(T_LOCK)
    set(lock RESOURCE_LOCK ${T_LOCK})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${INSTALL_TEST_TIMEOUT}
    PROPERTIES LABELS "${labels}" TIMEOUT ${INSTALL_TEST_TIMEOUT} ${lock})
endfunction()
