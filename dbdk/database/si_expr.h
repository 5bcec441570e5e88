// Expressions of a Softimage database: parse trees, the built-in function
// table, the parser's switches and entries, and the stored expression record.
#pragma once

#include <cstdint>
#include <cstdio>

// Operator codes of a node; 0x80 marks a node written in parentheses.
enum : std::int32_t {
  SI_EXPR_LEAF = 0, SI_EXPR_ASSIGN = 1, SI_EXPR_ASS_ADD = 2, SI_EXPR_ASS_SUB = 3, SI_EXPR_ASS_MUL = 4,
  SI_EXPR_ASS_DIV = 5, SI_EXPR_ADD = 6, SI_EXPR_SUB = 7, SI_EXPR_MUL = 8, SI_EXPR_DIV = 9, SI_EXPR_MOD = 10,
  SI_EXPR_NEG = 11, SI_EXPR_NOT = 12, SI_EXPR_LIKE = 13, SI_EXPR_EQ = 14, SI_EXPR_NE = 15, SI_EXPR_LT = 16,
  SI_EXPR_LE = 17, SI_EXPR_GT = 18, SI_EXPR_GE = 19, SI_EXPR_AND = 20, SI_EXPR_OR = 21
};
inline constexpr std::int32_t SI_EXPR_PAREN = 0x80;

// Value kinds.
enum : std::int32_t {
  SI_EXPV_INT = 0, SI_EXPV_REAL = 1, SI_EXPV_STRING = 2, SI_EXPV_ENUM = 3, SI_EXPV_FS = 4, SI_EXPV_FE = 5,
  SI_EXPV_FC = 6, SI_EXPV_TIME = 7, SI_EXPV_RANDOM = 8, SI_EXPV_PARAM = 9, SI_EXPV_CALL = 10, SI_EXPV_VAR = 11,
  SI_EXPV_PI = 14, SI_EXPV_E = 15, SI_EXPV_TRUE = 16, SI_EXPV_FALSE = 17, SI_EXPV_LINEAR = 18,
  SI_EXPV_SPLINE = 19, SI_EXPV_RELID = 20, SI_EXPV_FORWARD = 21, SI_EXPV_BACKWARD = 22, SI_EXPV_CUSPARAM = 23
};

struct SI_ExprNode;

struct SI_ExprEnum {
  std::int32_t type;  // -1 with value -1: "ALL"
  std::int32_t value;
};

struct SI_ExprRandom {
  std::int32_t kind;  // 0 RAND, 1 randBool, 2 rand_0_1
  std::int16_t sequence;
  std::int32_t seed;  // -1: none
  std::int16_t isReal;
  float min;
  float range;
};

struct SI_ExprParam {
  std::int32_t argNum;
  std::int32_t chapter;
  std::int32_t elemIndex;  // -2 until known
  std::int32_t fcurveType;
  std::int32_t subId;
  std::int32_t clusterElem;
  char* clusterName;  // owned
  char* customName;   // owned, kind 23
};

struct SI_ExprCall {
  std::int32_t fctIndex;
  std::int32_t nbArgs;
  SI_ExprNode** args;  // grown in steps of five
};

struct SI_ExprValue {
  std::int32_t kind;
  union {
    std::int32_t i;
    float r;
    char* s;
    SI_ExprEnum* en;
    SI_ExprRandom* rnd;
    SI_ExprParam* param;
    SI_ExprCall* call;
  } u;
};

struct SI_ExprNode {
  std::int32_t oper;
  union {
    SI_ExprNode* node;
    SI_ExprValue* value;  // operator 0
  } left;
  SI_ExprNode* right;
};

struct SI_ExprVariable {
  char* name;
  SI_ExprNode* tree;
};

struct SI_ExprVarDef {
  char* name;
  char* text;  // may be null
};

struct SI_Expression {
  SI_ExprNode* root;
  std::int32_t nbVariables;
  SI_ExprVariable* variables;
};

// Built-in functions.
struct SI_ExprFct {
  const char* label;
  const char* keyword;
  const char* usage;
  float (*eval)(void*);
  std::int32_t nbArgs;  // -1: any number, at least one
  const int* argTypes;
};
inline constexpr int SI_EXPR_NB_FCT = 23;
int si_getFctIndex(const char* keyword);
const SI_ExprFct* si_getFctPtr(int index);
void si_getValidFct(int index, char* out);  // out holds at least 32 bytes
const char* SI_exprGetErrorMsg(int code);

// Trees.
std::int32_t SI_expGetOper(const SI_ExprNode* node);
void SI_getExprOperStr(std::int32_t op, char* out);
char* SI_checkAllocStr(char* buffer, const char* text, int addBlank);
char* SI_getExprNodeFormat(const SI_Expression* expr, const SI_ExprNode* node, int mode, int flag = 0);
char* SI_getCompleteExprFormat(const SI_Expression* expr, char** left, std::int32_t* count, SI_ExprVarDef** defs,
                               int mode, int flag = 0);
char* SI_expGetFtypeName(const SI_ExprParam* param, const void* element);
char** si_getExprArgList(const SI_Expression* expr);
void si_freeExprArgList(char** names);
void si_expNodeFree(SI_ExprNode* node);
void si_expValueFree(SI_ExprValue* value);
void SI_expressDataDispose(SI_Expression* expr, void* ignored1 = nullptr, int ignored2 = 0);
void si_exprVarDefsFree(SI_ExprVarDef* defs, std::int32_t count);

// Chapter words.
int si_getChapidFromText(const char* text);
void SI_getObjTypeFromChapid(std::int32_t chapter, char* out);  // out holds five bytes

// The parser's switches (values at start 1, 1, 0, 1, 1).
extern std::int16_t si_checkExprSyntaxOnly;
extern std::int16_t si_validateArgs;
extern std::int16_t si_loadingMode;
extern std::int16_t si_parserGenAssNode;
extern std::int16_t si_parseVariableAccepted;

// Parses one statement with the current switches: null on success, else a
// pointer into text at the error. The tree is si_getReturnedExpression().
const char* si_expParseString(const char* text);
SI_ExprNode* si_getReturnedExpression();
const char* si_expGetMessage();  // the message of the last parse's first error
void si_setArgNextNum(std::int32_t n);
void si_setArgNameList(char** names);

// Storage.
const char* SI_validCustomExpress(const char* text, SI_ExprVarDef* defs, std::int32_t count, std::int32_t* badDef,
                                  std::int16_t validateArgs, int flag);
const char* SI_genCusExprParsingTree(const char* text, SI_ExprVarDef* defs, std::int32_t count,
                                     SI_Expression** out, std::int16_t validateArgs, char** argNames);
std::int16_t si_isVarUsed(const char* name);
std::int16_t si_expIsAssignOper(std::int32_t op);
SI_ExprValue* si_expGetParamValue(const SI_ExprNode* node);

// The text form of an expression in the expressions file of a database.
struct DK_Stream;
int SI_expressionWrite(DK_Stream* file, const SI_Expression* expr);
// One body from the current position; null on a parse error or when the file
// ends inside the body.
SI_Expression* SI_expressionRead(DK_Stream* file, std::int32_t chapter = 0, std::int32_t index = 0);

// Expressions in the element dictionary (the current one).
struct SI_RelEntry;
struct SI_ElemDict;
struct SI_ExprRelData;
// 0 while a scene is read: no element is added.
extern std::int16_t SI_addInDictionary;
const char* SI_edAddExpression(const char* name, SI_Expression* expr);
SI_RelEntry* SI_edElementSetExpression(SI_Expression* expr, char** name, std::int32_t index);
SI_ExprRelData* si_exprInitRelData(const SI_Expression* expr, int ignored1 = 0, void* ignored2 = nullptr);
std::int16_t si_expGetCustomFcvGroup(int* group);
void SI_expressionsRegenerate(SI_ElemDict* dict);
void si_exprResolveRelation(SI_ExprNode* tree, const SI_ExprParam* slots, int nbSlots);

// Cluster parameters: the cluster of a model's list named name decides the
// cluster element (CLUSTERS chapter) and code 0, or code 1 (interpolation
// kind doesn't match), 2 (key out of range), 3 (no such cluster).
struct DK_Kluster;
void si_expFindValidCluster(const DK_Kluster* clusters, const char* name, std::int32_t fcurveType,
                            std::int32_t subId, std::int32_t* clusterElem, std::int32_t* code);
