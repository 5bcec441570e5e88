# The expression part of the database library: the grammar is built by bison
# (needed for the build only); the scanner is written by hand.
find_package(BISON 3.8 REQUIRED)

set(VX_SI_EXPR_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/si_expr)
add_custom_command(
  OUTPUT ${VX_SI_EXPR_GENERATED}/si_expr_grammar.cpp ${VX_SI_EXPR_GENERATED}/si_expr_grammar.hpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_SI_EXPR_GENERATED}
  COMMAND ${BISON_EXECUTABLE} -Wall -Werror
          --header=${VX_SI_EXPR_GENERATED}/si_expr_grammar.hpp
          -o ${VX_SI_EXPR_GENERATED}/si_expr_grammar.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_grammar.y
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_grammar.y
  COMMENT "Softimage expression grammar: bison")

set(VX_SI_EXPR_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_cluster.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_dict.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_functions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_lexer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_objparam.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_parse.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_print.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_storage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/si_expr_tree.cpp
  ${VX_SI_EXPR_GENERATED}/si_expr_grammar.cpp)
target_sources(vx_dbdk_database PRIVATE ${VX_SI_EXPR_SOURCES})
# Each keeps its own file-local helpers.
set_source_files_properties(${VX_SI_EXPR_SOURCES} TARGET_DIRECTORY vx_dbdk_database
                            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(vx_dbdk_database PRIVATE ${VX_SI_EXPR_GENERATED})
