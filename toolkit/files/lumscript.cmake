# Lumscript's part of the files library: its sources and the build step of
# the grammar (the vocabulary's tokens put into the grammar, then bison).
# Bison is needed for the build only.
find_package(BISON 3.8 REQUIRED)

set(LX_LUMSCRIPT_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/lumscript)
set(LX_LUMSCRIPT_GRAMMAR ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_grammar.y)
set(LX_LUMSCRIPT_VOCABULARY ${PROJECT_SOURCE_DIR}/toolkit/runtime/lumscript_vocabulary.def)

add_custom_command(
  OUTPUT ${LX_LUMSCRIPT_GENERATED}/lumscript_grammar.y
  COMMAND ${CMAKE_COMMAND} -DVOCABULARY=${LX_LUMSCRIPT_VOCABULARY} -DGRAMMAR=${LX_LUMSCRIPT_GRAMMAR}
          -DOUTPUT=${LX_LUMSCRIPT_GENERATED}/lumscript_grammar.y -P ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_tokens.cmake
  DEPENDS ${LX_LUMSCRIPT_GRAMMAR} ${LX_LUMSCRIPT_VOCABULARY} ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_tokens.cmake
  COMMENT "Lumscript grammar: vocabulary tokens")
# The #line directives name the grammar source, whose line numbers the
# generated grammar keeps.
add_custom_command(
  OUTPUT ${LX_LUMSCRIPT_GENERATED}/toolkit/files/lumscript_grammar.cpp
         ${LX_LUMSCRIPT_GENERATED}/toolkit/files/lumscript_grammar.hpp
  COMMAND ${BISON_EXECUTABLE} -Wall -Werror
          --file-prefix-map=${LX_LUMSCRIPT_GENERATED}/lumscript_grammar.y=${LX_LUMSCRIPT_GRAMMAR}
          --header=${LX_LUMSCRIPT_GENERATED}/toolkit/files/lumscript_grammar.hpp
          -o ${LX_LUMSCRIPT_GENERATED}/toolkit/files/lumscript_grammar.cpp
          ${LX_LUMSCRIPT_GENERATED}/lumscript_grammar.y
  DEPENDS ${LX_LUMSCRIPT_GENERATED}/lumscript_grammar.y
  COMMENT "Lumscript grammar: bison")

set(LX_LUMSCRIPT_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_camera_statements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_lexer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_object_statements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_parser.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_paths.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_render_statements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_scene_statements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_statements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_surface_statements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_values.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lumscript_variables.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/script_command.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/script_state.cpp
  ${LX_LUMSCRIPT_GENERATED}/toolkit/files/lumscript_grammar.cpp)

# Called once the library exists: the generated header's folder.
function(lx_lumscript_setup target)
  target_include_directories(${target} PRIVATE ${LX_LUMSCRIPT_GENERATED})
endfunction()
