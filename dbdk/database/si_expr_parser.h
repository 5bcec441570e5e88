// Between the expression scanner, the grammar's actions and the parse entry.
#pragma once

#include <cstdint>

#include "dbdk/database/si_expr.h"

struct SI_ExprObjTok {
  const char* elem;   // token texts live until the end of the parse
  const char* param;
  char scope;         // 'D', 'G' or 'L'
  const char* where;  // the element name's place in the input
};

// Scanner.
int EXP_yylex();
void EXP_yyerror(const char* message);
int EXP_yyparse();

// Parse state.
void si_exprResetState();
bool si_exprHasError();
void si_exprRecord(const char* message, const char* where);  // the first error only
const char* si_exprReadPos();
const char* si_exprTokenStart();
void si_setParsedStringErrorPtr(const char* text);
void si_setReturnedExpression(SI_ExprNode* tree);
std::int32_t si_getArgNextNum();
std::int32_t si_getArgNumFromList(const char* name);
std::int32_t si_expArgNumFromName(const char* name);

// Actions.
SI_ExprNode* si_expNodeNew(SI_ExprNode* left, SI_ExprNode* right, std::int32_t op);
SI_ExprNode* si_expLeafNew(SI_ExprValue* value);
SI_ExprValue* si_expValueNew(std::int32_t kind);
SI_ExprValue* si_expAddCallArg(SI_ExprValue* call, SI_ExprNode* arg);
void si_exprPushArgCount();
SI_ExprValue* si_exprPopArgCount();  // the temporary call record of check-only mode
int si_exprArgStackEmpty();
int si_exprNextRandom();
// The parameter reference of object_id; false: abort.
bool si_exprObjectId(std::int32_t chapter, const SI_ExprObjTok& tok, SI_ExprValue** out);
// The chapter of an object_type enum; -2: abort.
std::int32_t si_exprObjectType(std::int32_t type, std::int32_t value, const char* where);
// expr: T_IDENT id_with_param; false: abort.
bool si_exprIdentWithParam(const char* word, const char* where, SI_ExprValue* v, SI_ExprValue** out);
