# Adds DIR itself when it holds a CMakeLists.txt, otherwise each sub-folder that
# does (recursively), in sorted order.
function(quintara_add_subdirs dir)
  set(full ${CMAKE_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${full})
    return()
  endif()
  if(EXISTS ${full}/CMakeLists.txt)
    add_subdirectory(${full} ${CMAKE_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR} ${full}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${child})
      quintara_add_subdirs(${child})
    endif()
  endforeach()
endfunction()

# quintara_test(NAME SOURCES... LIBS ...) : one GoogleTest executable registered with CTest.
function(quintara_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QUINTARA_TEST=1")
endfunction()

# Class records register themselves in static initialisers, which the linker
# drops from a static library when nothing references their object file. Link
# such libraries whole: quintara_link_whole(target PUBLIC|PRIVATE lib...).
function(quintara_link_whole target scope)
  foreach(lib ${ARGN})
    target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()
