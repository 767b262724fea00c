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
    # A registering library (quintara_registering_library) takes care of itself.
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        target_link_libraries(${target} ${scope} ${lib})
        continue()
      endif()
    endif()
    target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
endfunction()

# A library whose sources register run-time classes, resources or displays in
# static initialisers: the sources go into NAME_code, and NAME is what
# everyone links, which always takes NAME_code whole. So a registration can
# never be dropped, and linking NAME through several paths links it once.
#   quintara_registering_library(NAME SOURCES ... [LINKS ...])
function(quintara_registering_library name)
  cmake_parse_arguments(R "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name}_code STATIC ${R_SOURCES})
  target_include_directories(${name}_code PUBLIC ${CMAKE_SOURCE_DIR})
  if(R_LINKS)
    target_link_libraries(${name}_code PUBLIC ${R_LINKS})
  endif()
  add_library(${name} INTERFACE)
  quintara_link_whole(${name} INTERFACE ${name}_code)
endfunction()

# A framework program: the framework's entry point and the whole platform.
#   quintara_program(NAME SOURCES ... [LINKS ...])
function(quintara_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${P_SOURCES} $<TARGET_OBJECTS:platform_framework_main>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE platform_all ${P_LINKS})
  quintara_standalone(${name})
endfunction()

# A program people start: it carries the parts of the C++ runtime and of SQLite
# that it calls instead of mapping the whole shared libraries, and leaves out
# every function nothing calls. It starts with less to bind and less resident.
# Sanitizer and fuzz builds keep the shared runtime their checkers expect.
#   quintara_standalone(TARGET...)
function(quintara_standalone)
  if(QUINTARA_ASAN OR QUINTARA_TSAN OR QUINTARA_FUZZ)
    return()
  endif()
  foreach(target ${ARGN})
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
    set_property(TARGET ${target} PROPERTY QUINTARA_STATIC_SQLITE ON)
  endforeach()
endfunction()
