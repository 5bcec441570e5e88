// The expressions file of a database's EXPRESSIONS chapter: the "SEXP"
// header, then for each stored expression a line "EXPRESSION <full name>"
// and its body (si_expr.h).
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_stream.h"

// Writes every live expression of depth 1 that has data, in element order,
// to name through a temporary name renamed into place; 1 when written
// whole, 0 otherwise (nothing is left behind).
std::int16_t SI_elemdictWriteExpressions(const char* name, SI_ElemDict* dict);
// Reads the file's bodies into the EXPRESSIONS elements of the same full
// name that a description named; others are passed over. A body that
// cannot be read leaves its element without data; the end of the file
// inside one ends the reading. Always null: the file's own element keeps
// no data.
void* SI_elemdictReadExpressions(SI_ElemDict* dict, const char* name, void* ignored = nullptr);

// The same on streams.
int si_expressionsWrite(DK_Stream* stream, SI_ElemDict* dict);
void si_expressionsRead(DK_Stream* stream, SI_ElemDict* dict);
