// Shared pieces of the section reader of relation resource files (3.49
// and later): token helpers, the attribute row and the chapter column.
#pragma once

#include <initializer_list>
#include <string>

#include "dbdk/database/si_attdict.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_stream.h"

// Reads tokens until one of words: 1 with the token in SI_dbInToken, 0
// when the file ends first.
int si_rsrcReachAny(DK_Stream* s, std::initializer_list<const char*> words);
// Value type code of a type column (the enum type index set for "ENM(T)").
int si_reldictValueTypeFromToken(const std::string& token, SI_Attribute* a);
// Reads a range token into a; 0 when it is invalid.
int si_reldictReadRange(const std::string& token, SI_Attribute* a);
// A condition token: 0 when it is none (not "COND..."); *cond then null.
int si_reldictReadCondition(const SI_AttDict* ad, const std::string& token, std::shared_ptr<SI_AttCond>* cond);
// One attribute row after its keyword; 0 when the file ended too soon.
int si_reldictReadAttribute(DK_Stream* s, SI_Attribute* a);
// The chapter column of operands ("*" any, unknown names new lists).
int si_reldictChapterColumn(SI_ElemDict* dict, const std::string& token);

// The OPERATORS section; 1 when it ended at "EndOfOPERATORS".
int si_reldictReadOperators(SI_ElemDict* dict, SI_RelDict* rd, SI_AttDict* ad, DK_Stream* s);
int SI_reldictReadOneOperator(SI_ElemDict* dict, SI_RelDict* rd, SI_AttDict* ad, DK_Stream* s);
