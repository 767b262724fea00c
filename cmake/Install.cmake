# Where an install puts things, the project's version for the programs, and
# quintara_install_program, which installs a program with its manual page
# and its bash completion.

# The day the manual pages carry; set it with the version.
set(QUINTARA_RELEASE_DATE 2026-12-16)

set(QUINTARA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${QUINTARA_PACKAGE})
set(QUINTARA_SHAREDIR ${CMAKE_INSTALL_DATADIR}/${QUINTARA_PACKAGE})
set(QUINTARA_COMPLETIONDIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Programs include "project_version.h" by linking project_version.
configure_file(${CMAKE_SOURCE_DIR}/cmake/project_version.h.in ${CMAKE_BINARY_DIR}/generated/project_version.h @ONLY)
add_library(project_version INTERFACE)
target_include_directories(project_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Manual pages and completions land in the build as they will be installed.
set(QUINTARA_MAN_OUTPUT ${CMAKE_BINARY_DIR}/share/man/man1)
set(QUINTARA_COMPLETION_OUTPUT ${CMAKE_BINARY_DIR}/share/bash-completion/completions)
file(MAKE_DIRECTORY ${QUINTARA_MAN_OUTPUT} ${QUINTARA_COMPLETION_OUTPUT})

# quintara_install_program(PROGRAM MAN PAGE.1.in COMPLETION SCRIPT.in
#                          [HELP_TEXT FILE HEADER_FOR TARGET VARIABLE])
# Installs PROGRAM, makes its manual page and completion from the templates
# (with @VERSION@ and @DATE@) and installs them. With HELP_TEXT, the help
# text is also what --help prints: TARGET gets "PROGRAM_help.h" defining
# VARIABLE, and the templates may take what helpdoc derives from it.
function(quintara_install_program program)
  cmake_parse_arguments(P "" "MAN;COMPLETION;HELP_TEXT" "HEADER_FOR" ${ARGN})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${QUINTARA_MAN_OUTPUT}/${program}.1)
  set(completion ${QUINTARA_COMPLETION_OUTPUT}/${program})
  set(man_in ${CMAKE_CURRENT_SOURCE_DIR}/${P_MAN})
  set(completion_in ${CMAKE_CURRENT_SOURCE_DIR}/${P_COMPLETION})
  set(args -D VERSION=${PROJECT_VERSION} -D DATE=${QUINTARA_RELEASE_DATE} -D SHAREDIR=${CMAKE_INSTALL_FULL_DATADIR}/${QUINTARA_PACKAGE}
           --man ${man_in} ${page} --completion ${completion_in} ${completion})
  set(depends helpdoc ${man_in} ${completion_in})
  if(P_HELP_TEXT)
    set(help ${CMAKE_CURRENT_SOURCE_DIR}/${P_HELP_TEXT})
    list(GET P_HEADER_FOR 0 target)
    list(GET P_HEADER_FOR 1 variable)
    set(header_dir ${CMAKE_CURRENT_BINARY_DIR}/help)
    set(header ${header_dir}/${program}_help.h)
    file(MAKE_DIRECTORY ${header_dir})
    # Its own command: two targets sharing one command's output could run it twice at once.
    add_custom_command(OUTPUT ${header} COMMAND helpdoc --help-text ${help} --header ${header} ${variable}
                       DEPENDS helpdoc ${help} COMMENT "Compiling the help text of ${program}" VERBATIM)
    target_sources(${target} PRIVATE ${header})
    target_include_directories(${target} PRIVATE ${header_dir})
    list(APPEND args --help-text ${help})
    list(APPEND depends ${help})
  endif()
  add_custom_command(OUTPUT ${page} ${completion} COMMAND helpdoc ${args} DEPENDS ${depends}
                     COMMENT "Making the manual page and completion of ${program}" VERBATIM)
  add_custom_target(${program}_doc ALL DEPENDS ${page} ${completion})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${completion} DESTINATION ${QUINTARA_COMPLETIONDIR})
endfunction()
