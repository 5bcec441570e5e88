// Dynamics data of a model node: physical properties of its matter, the
// friction of its joint, its dynamics constraints and the chain variables
// that make it the root of a dynamic chain; binary chunks and ASCII lines.
#pragma once
#include <string>

#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Model;

// Shape levels: the precision of a node's collision tests.
enum { DK_LEVEL_GENERAL = -2, DK_LEVEL_BSPLANE = -1, DK_LEVEL_BSPHERE = 0, DK_LEVEL_BBOX = 1, DK_LEVEL_SHAPE = 2 };

struct DK_DynaMatterInfo {
  float density;
  float staticRoughness;
  float kineticRoughness;
  float elasticity;
  float rigidity;
  float plasticity;
  int collisionLevel;
};

struct DK_DynaJntInfo {
  float friction[3];
};

enum {
  DK_CONSTR_GRAVITY, DK_CONSTR_POS_ATTACH, DK_CONSTR_ORI_ATTACH, DK_CONSTR_IMPULSE, DK_CONSTR_EXT_FORCE,
  DK_CONSTR_EXT_TORQUE, DK_CONSTR_WIND, DK_CONSTR_NAIL, DK_CONSTR_ORIENTATION, DK_CONSTR_COLLISION,
  DK_CONSTR_DEF_GRAVITY, DK_CONSTR_DEF_WIND, DK_CONSTR_DEF_FLOOR, DK_CONSTR_FAN
};

struct DK_DynaConstrInfo {
  int type;
  short nameFlag;
  char* name;
  char* prefix;
  short obstacleLevel;
  DK_DynaConstrInfo* next;
};

struct DK_DynaChnVar {
  short rcPos;       // DYNSET_RCPOS
  short rcOri;       // DYNSET_RCORI
  short doGravity;   // DYNSET_DOGRAV
  short checkColl;   // DYNSET_CHKCOLL
  short doWind;      // DYNSET_DOWIND
  short rcPosAxe[3];
  short rcOriAxe[3];
  short rcPosAcc;
  short rcOriAcc;
  int detectLevel;  // DYNSET_DETECTL
  int further;
  int windLevel;  // DYNSET_WINDL
  short geomUpdate;
  short furtherFlag;
};

DK_DynaMatterInfo* DK_dynaMatterInfoAllocate();
DK_DynaJntInfo* DK_dynaJntInfoAllocate();
DK_DynaConstrInfo* DK_dynaConstrInfoAllocate();
DK_DynaChnVar* DK_dynaChnVarAllocate();
void DK_dynaMatterInfoDispose(DK_DynaMatterInfo** record);
void DK_dynaJntInfoDispose(DK_DynaJntInfo** record);
void DK_dynaChnVarDispose(DK_DynaChnVar** record);
void DK_dynaConstrInfoDispose(DK_DynaConstrInfo** head);

int DK_dynamatterWriteBinaryChunk(DK_Stream* stream, const DK_DynaMatterInfo* record);
DK_DynaMatterInfo* DK_dynamatterReadBinaryChunk(DK_Stream* stream, const DK_Prototype* prototype);
int DK_dynajntpropWriteBinaryChunk(DK_Stream* stream, const DK_DynaJntInfo* record);
// The record read becomes the model's joint properties (the old ones freed).
DK_DynaJntInfo* DK_dynajntpropReadBinaryChunk(DK_Stream* stream, DK_Model* model, const DK_Prototype* prototype);
DK_DynaJntInfo* DK_odynamicReadBinaryChunk(DK_Stream* stream, DK_Model* model);

int DK_dynamatterWriteAscii(DK_Stream* stream, const DK_DynaMatterInfo* record, const char* indentation);
// The word that ends the lines is left in *token.
DK_DynaMatterInfo* DK_dynamatterReadAscii(DK_Stream* stream, std::string* token);
int DK_dynajntpropWriteAscii(DK_Stream* stream, const DK_DynaJntInfo* record, const char* indentation);
DK_DynaJntInfo* DK_dynajntpropReadAscii(DK_Stream* stream, std::string* token);

// The ASCII word of a shape level (null for none) and back (1 for an
// unknown word, with a message at verbosity 1).
const char* DK_shapeLevelName(int level);
int DK_shapeLevelOf(const std::string& word);
