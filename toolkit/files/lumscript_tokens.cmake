# Writes the Lumscript grammar for bison: the grammar source with the
# vocabulary's named tokens and codes put onto its marked %token line, all
# on that one line so that the grammar keeps its line numbers. Run with
# cmake -DVOCABULARY=<.def> -DGRAMMAR=<.y> -DOUTPUT=<.y> -P lumscript_tokens.cmake.
file(STRINGS "${VOCABULARY}" rows REGEX "^LX_LUMSCRIPT_TOKEN\\(")
set(tokens "")
set(count 0)
foreach(row IN LISTS rows)
  if(NOT row MATCHES "^LX_LUMSCRIPT_TOKEN\\(([A-Za-z_][A-Za-z0-9_]*), ([0-9]+), ")
    message(FATAL_ERROR "lumscript_tokens: unreadable vocabulary row: ${row}")
  endif()
  string(APPEND tokens " ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 500)
  message(FATAL_ERROR "lumscript_tokens: only ${count} tokens in ${VOCABULARY}")
endif()

file(READ "${GRAMMAR}" text)
string(FIND "${text}" "@LUMSCRIPT_VOCABULARY_TOKENS@" first)
string(FIND "${text}" "@LUMSCRIPT_VOCABULARY_TOKENS@" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "lumscript_tokens: ${GRAMMAR} needs exactly one @LUMSCRIPT_VOCABULARY_TOKENS@ marker")
endif()
string(REPLACE "@LUMSCRIPT_VOCABULARY_TOKENS@" "${tokens}" text "${text}")

# An unchanged grammar keeps its time stamp, so nothing is rebuilt.
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
