/* The expression grammar: one statement, checked only or built as a tree. */
%code requires {
#include "dbdk/database/si_expr_parser.h"
}
%code {
#include <cstring>
#include "dbdk/database/si_chapters.h"
#define YYINITDEPTH 150
#define YYMAXDEPTH 20000
#define yylex EXP_yylex
#define yyerror EXP_yyerror
}
%define api.prefix {EXP_yy}
%define parse.error simple

%union {
  std::int32_t ival;
  float rval;
  const char* str;
  SI_ExprObjTok obj;
  struct { std::int32_t type, value; const char* where; } en;
  struct { const char* word; const char* where; } ident;
  SI_ExprNode* node;
  SI_ExprValue* val;
}

%token <ival> T_INT 257
%token <ival> T_RELID 258
%token T_FRAME_START 259 T_FRAME_END 260 T_FRAME_CURRENT 261 T_TIME 262
%token T_RANDOM 263 T_RANDOM_BOOL 264 T_RANDOM_0_1 265
%token T_PI 266 T_E 267 T_TRUE 268 T_FALSE 269
%token T_LINEAR_INTERP 270 T_SPLINE_INTERP 271 T_FORWARD 272 T_BACKWARD 273
%token T_MOD 274 T_MAT 275 T_T2D 276 T_T3D 277 T_CAM 278 T_LIG 279 T_WAV 280 T_CHN 281
%token T_EQUAL_COND_OP 282 T_LIKE_OP 283 T_NOT_OP 284 T_NOT_EQUAL_COND_OP 285
%token T_ASS_ADD_OP 286 T_ASS_SUB_OP 287 T_ASS_MUL_OP 288 T_ASS_DIV_OP 289
%token T_LESS_COND_OP 290 T_LESS_EQUAL_COND_OP 291 T_GREATER_COND_OP 292 T_GREATER_EQUAL_COND_OP 293
%token T_AND_COND_OP 294 T_OR_COND_OP 295
%token <rval> T_REAL 296
%token <ident> T_IDENT 297
%token <str> T_STRING 298
%token T_TYPE 299
%token <obj> T_IDENT_AND_OBJECT_PARAM 300
%token <en> T_ENUM 301

%type <node> affected_obj expr_node expr_cond fct_arg
%type <val> expr object_id id_with_param constant rand_min_max
%type <ival> operator_rule object_type predef_random seed posneg_int
%type <rval> posneg_real

%left T_OR_COND_OP
%left T_AND_COND_OP
%left T_LIKE_OP T_EQUAL_COND_OP T_NOT_EQUAL_COND_OP
%left T_LESS_COND_OP T_LESS_EQUAL_COND_OP T_GREATER_COND_OP T_GREATER_EQUAL_COND_OP
%left '+' '-'
%left '*' '/' '%'
%precedence PREFIX

%start statement

%%

statement
  : { si_exprResetState(); } first_rule { if (si_exprHasError()) YYABORT; }
  ;

first_rule
  : affected_obj operator_rule { if (si_exprHasError()) YYABORT; } expr_node
      { if (!si_exprHasError() && !si_checkExprSyntaxOnly) si_setReturnedExpression(si_expNodeNew($1, $4, $2)); }
  | '=' expr_node
      {
        if (!si_exprHasError() && !si_checkExprSyntaxOnly)
          si_setReturnedExpression(si_parserGenAssNode ? si_expNodeNew(nullptr, $2, SI_EXPR_ASSIGN) : $2);
      }
  ;

operator_rule
  : '=' { $$ = SI_EXPR_ASSIGN; }
  | T_ASS_ADD_OP { $$ = SI_EXPR_ASS_ADD; }
  | T_ASS_SUB_OP { $$ = SI_EXPR_ASS_SUB; }
  | T_ASS_MUL_OP { $$ = SI_EXPR_ASS_MUL; }
  | T_ASS_DIV_OP { $$ = SI_EXPR_ASS_DIV; }
  ;

affected_obj
  : object_id { $$ = $1 ? si_expLeafNew($1) : nullptr; }
  | error { $$ = nullptr; }
  ;

object_id
  : object_type T_IDENT_AND_OBJECT_PARAM { if (!si_exprObjectId($1, $2, &$$)) YYABORT; }
  ;

object_type
  : %empty { $$ = SI_cid.MODELS; }
  | T_ENUM { $$ = si_exprObjectType($1.type, $1.value, $1.where); if ($$ == -2) YYABORT; }
  ;

expr_node
  : expr { $$ = si_expLeafNew($1); }
  | '(' expr_node ')' { $$ = $2; if ($$ && !si_checkExprSyntaxOnly) $$->oper |= SI_EXPR_PAREN; }
  | expr_cond { $$ = $1; }
  | expr_node '+' expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_ADD); }
  | expr_node '-' expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_SUB); }
  | expr_node '*' expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_MUL); }
  | expr_node '/' expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_DIV); }
  | expr_node '%' expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_MOD); }
  | expr_node T_LIKE_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_LIKE); }
  | '-' expr_node %prec PREFIX
      {
        SI_ExprNode* n = $2;
        if (si_checkExprSyntaxOnly || !n) {
          $$ = nullptr;
        } else if (n->oper == SI_EXPR_LEAF && n->left.value && n->left.value->kind == SI_EXPV_INT) {
          n->left.value->u.i = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(n->left.value->u.i));
          $$ = n;
        } else if (n->oper == SI_EXPR_LEAF && n->left.value && n->left.value->kind == SI_EXPV_REAL) {
          n->left.value->u.r = static_cast<float>(n->left.value->u.r * -1.0);
          $$ = n;
        } else {
          $$ = si_expNodeNew(n, nullptr, SI_EXPR_NEG);
        }
      }
  | '+' expr_node %prec PREFIX { $$ = $2; }
  | error { $$ = nullptr; }
  ;

expr
  : constant { $$ = $1; }
  | T_STRING { $$ = si_expValueNew(SI_EXPV_STRING); if ($$) $$->u.s = strdup($1); }
  | T_ENUM
      {
        $$ = si_expValueNew(SI_EXPV_ENUM);
        if ($$) { $$->u.en->type = $1.type; $$->u.en->value = $1.value; }
      }
  | T_RELID { $$ = si_expValueNew(SI_EXPV_RELID); if ($$) $$->u.i = $1; }
  | T_FRAME_START { $$ = si_expValueNew(SI_EXPV_FS); }
  | T_FRAME_END { $$ = si_expValueNew(SI_EXPV_FE); }
  | T_FRAME_CURRENT { $$ = si_expValueNew(SI_EXPV_FC); }
  | T_TIME { $$ = si_expValueNew(SI_EXPV_TIME); }
  | T_PI { $$ = si_expValueNew(SI_EXPV_PI); }
  | T_E { $$ = si_expValueNew(SI_EXPV_E); }
  | T_TRUE { $$ = si_expValueNew(SI_EXPV_TRUE); }
  | T_FALSE { $$ = si_expValueNew(SI_EXPV_FALSE); }
  | T_LINEAR_INTERP { $$ = si_expValueNew(SI_EXPV_LINEAR); }
  | T_SPLINE_INTERP { $$ = si_expValueNew(SI_EXPV_SPLINE); }
  | T_FORWARD { $$ = si_expValueNew(SI_EXPV_FORWARD); }
  | T_BACKWARD { $$ = si_expValueNew(SI_EXPV_BACKWARD); }
  | predef_random '(' seed ')'
      {
        $$ = si_expValueNew(SI_EXPV_RANDOM);
        int seq = si_exprNextRandom();
        if ($$) {
          SI_ExprRandom* r = $$->u.rnd;
          r->seed = $3;
          r->sequence = static_cast<std::int16_t>(seq);
          r->kind = $1 == T_RANDOM_BOOL ? 1 : 2;
          r->isReal = $1 == T_RANDOM_BOOL ? 0 : 1;
          r->min = 0.0f;
          r->range = 1.0f;
        }
      }
  | T_RANDOM '(' seed ','
      {
        $<val>$ = si_expValueNew(SI_EXPV_RANDOM);
        int seq = si_exprNextRandom();
        if ($<val>$) { $<val>$->u.rnd->seed = $3; $<val>$->u.rnd->sequence = static_cast<std::int16_t>(seq); }
      }
    rand_min_max[mm] ')' { $$ = $<val>5; (void)$mm; }
  | object_id { $$ = $1; }
  | T_IDENT id_with_param { if (!si_exprIdentWithParam($1.word, $1.where, $2, &$$)) YYABORT; }
  ;

expr_cond
  : expr_node T_EQUAL_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_EQ); }
  | expr_node T_NOT_EQUAL_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_NE); }
  | expr_node T_LESS_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_LT); }
  | expr_node T_LESS_EQUAL_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_LE); }
  | expr_node T_GREATER_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_GT); }
  | expr_node T_GREATER_EQUAL_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_GE); }
  | expr_node T_AND_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_AND); }
  | expr_node T_OR_COND_OP expr_node { $$ = si_expNodeNew($1, $3, SI_EXPR_OR); }
  | T_NOT_OP expr_node %prec PREFIX { $$ = si_expNodeNew($2, nullptr, SI_EXPR_NOT); }
  ;

id_with_param
  : %empty { $$ = si_expValueNew(SI_EXPV_VAR); }
  | '('
      {
        if (si_checkExprSyntaxOnly) { si_exprPushArgCount(); $<val>$ = nullptr; }
        else $<val>$ = si_expValueNew(SI_EXPV_CALL);
      }
    fct_arg_list ')' { $$ = si_checkExprSyntaxOnly ? si_exprPopArgCount() : $<val>2; }
  ;

fct_arg_list
  : fct_arg { si_expAddCallArg($<val>0, $1); }
  | fct_arg_list ',' fct_arg { si_expAddCallArg($<val>0, $3); }
  ;

fct_arg
  : expr_node { $$ = $1; }
  ;

predef_random
  : T_RANDOM_BOOL { $$ = T_RANDOM_BOOL; }
  | T_RANDOM_0_1 { $$ = T_RANDOM_0_1; }
  ;

seed
  : %empty { $$ = -1; }
  | '-' { $$ = -1; }
  | T_INT { $$ = $1; }
  ;

rand_min_max
  : posneg_real ',' posneg_real
      {
        SI_ExprValue* v = $<val>0;
        if (v) { v->u.rnd->kind = 0; v->u.rnd->isReal = 1; v->u.rnd->min = $1; v->u.rnd->range = $3 - $1; }
        $$ = v;
      }
  | posneg_int ',' posneg_int
      {
        SI_ExprValue* v = $<val>0;
        if (v) {
          v->u.rnd->kind = 0;
          v->u.rnd->isReal = 0;
          v->u.rnd->min = static_cast<float>($1);
          v->u.rnd->range = static_cast<float>(static_cast<double>($3) - static_cast<double>($1));
        }
        $$ = v;
      }
  ;

posneg_real
  : T_REAL { $$ = $1; }
  | '-' T_REAL { $$ = -$2; }
  | '+' T_REAL { $$ = $2; }
  ;

posneg_int
  : T_INT { $$ = $1; }
  | '-' T_INT { $$ = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>($2)); }
  | '+' T_INT { $$ = $2; }
  ;

constant
  : T_INT { $$ = si_expValueNew(SI_EXPV_INT); if ($$) $$->u.i = $1; }
  | T_REAL { $$ = si_expValueNew(SI_EXPV_REAL); if ($$) $$->u.r = $1; }
  ;
