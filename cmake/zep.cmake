# zep_library(NAME [DEPS targets...]): a library of every .cpp file in the calling folder.
# A folder without sources yet gives an interface library, so dependents link either way.
function(zep_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zep_tests(NAME [LIBS targets...]): one GoogleTest executable of every *_test.cpp in the
# calling folder. Tests know where the built programs and the sources are.
function(zep_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ZEP_BIN_DIR="${ZEP_BIN_DIR}"
    ZEP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZEP_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# zep_program(NAME [HELP] [DEPS targets...]): a program's folder. Every .cpp file but main.cpp
# goes into the library NAME_core (the tests link it), main.cpp into the program NAME; with HELP
# the program opens the help files, which are then built beside it first.
function(zep_program name)
  cmake_parse_arguments(ARG "HELP" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  add_library(${name}_core STATIC ${sources})
  target_include_directories(${name}_core PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC ${ARG_DEPS})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_core)
  if(ARG_HELP)
    add_dependencies(${name} help_files)
  endif()
endfunction()

# zep_demo_tapes(TARGET TOOL tool SOURCE file.cpp TAPES names... [LIBS targets...] [ARGS args...]
#                [DIRS folders...] [PROGRAM program] COMMENT text): the tool TOOL, built from
# SOURCE in the calling folder, writes the demo tapes build/demo/NAME (their paths, then ARGS, on
# its command line, with the folders DIRS made first); the target TARGET makes them with the
# build, together with PROGRAM.
function(zep_demo_tapes target)
  cmake_parse_arguments(ARG "" "TOOL;SOURCE;PROGRAM;COMMENT" "TAPES;LIBS;ARGS;DIRS" ${ARGN})
  add_executable(${ARG_TOOL} ${ARG_SOURCE})
  target_include_directories(${ARG_TOOL} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${ARG_TOOL} PRIVATE ${ARG_LIBS})
  set_target_properties(${ARG_TOOL} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(demo_dir ${CMAKE_BINARY_DIR}/demo)
  list(TRANSFORM ARG_TAPES PREPEND ${demo_dir}/ OUTPUT_VARIABLE tapes)
  add_custom_command(
    OUTPUT ${tapes}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${demo_dir} ${ARG_DIRS}
    COMMAND ${ARG_TOOL} ${tapes} ${ARG_ARGS}
    DEPENDS ${ARG_TOOL}
    COMMENT ${ARG_COMMENT}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${tapes} ${ARG_PROGRAM})
endfunction()
