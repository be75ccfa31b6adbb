# Helpers shared by every module.
#
# qnzv_library(<target> [QT] [DEPS <libs>...] [SOURCES <extra>...])
#   One static library from the *.cpp/*.c files of the current folder (tests/ excluded). Users see only
#   the headers of that folder; headers that no other module includes sit in its private/ subfolder,
#   seen by the module and its own tests.
# qnzv_tests(<target> [QT] [DEPS <libs>...])
#   One GoogleTest executable <target>_tests from tests/*.cpp, registered with CTest.

function(qnzv_library name)
  cmake_parse_arguments(A "QT" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/private)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/private)
  endif()
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

function(qnzv_tests name)
  if(NOT QNZV_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "QT" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${name} ${A_DEPS} qnzv_testing GTest::gtest_main GTest::gmock)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/private)
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/private)
  endif()
  if(A_QT)
    set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

