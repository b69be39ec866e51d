# One line per test executable, the same on the host and under Wine.
#   install_add_test(NAME script_test SOURCES a.cpp b.cpp LIBS script)
# On Windows the tests run through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
include(GoogleTest)

function(install_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main)
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # tests/support holds what several modules' tests share.
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    INSTALL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(labels ${T_LABELS})
  if(WIN32)
    list(APPEND labels wine)
  else()
    list(APPEND labels host)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT ${INSTALL_TEST_TIMEOUT}
    PROPERTIES LABELS "${labels}" TIMEOUT ${INSTALL_TEST_TIMEOUT})
endfunction()

# Warnings shared by every target of ours (not by GoogleTest).
function(install_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
