// Metaballs (model type 8) and the meta system (type 7) whose implicit
// surface they form: named groups of primitives that blend unless an
// unblend pair names them. Both binary bodies and both ASCII blocks.
#pragma once
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Metaball {
  float centerMat[4][4];  // row by row
  double weight;
  double ratio;
  double exponent[3];
};

struct DK_MetaPrimitive {
  char* name;
  DK_MetaPrimitive* next;
  DK_MetaPrimitive* prev;
};

struct DK_MetaGroup {
  char* name;
  DK_MetaPrimitive* primitives;
  DK_MetaGroup* next;
  DK_MetaGroup* prev;
  DK_MetaPrimitive* lastPrimitive;  // appends without a walk
};

// An unordered pair: (a, b) and (b, a) are the same pair.
struct DK_MetaUnblend {
  char* name1;
  char* name2;
  DK_MetaUnblend* prev;
  DK_MetaUnblend* next;
};

struct DK_MetaSystem {
  float wfResolution;
  float renResolution;
  short showSurface;
  DK_MetaGroup* groups;
  DK_MetaUnblend* unblends;
  DK_MetaGroup* lastGroup;  // appends without a walk
};

DK_Metaball* DK_metaballAllocate();
DK_MetaSystem* DK_metaSystemAllocate();
void DK_metaballDispose(DK_Metaball** metaball);
void DK_metaSystemDispose(DK_MetaSystem** system);

DK_MetaGroup* DK_metaGroupAllocate(DK_MetaSystem* system);
void DK_metaGroupDispose(DK_MetaSystem* system, DK_MetaGroup** group);
int DK_metaGroupAddPrimitive(DK_MetaGroup* group, const char* name);
int DK_metaGroupRemovePrimitive(DK_MetaGroup* group, const char* name);
// Takes ownership of both names (freed here when the pair already exists).
int DK_metaGroupsUnblend(DK_MetaSystem* system, char* a, char* b);
int DK_metaGroupsBlend(DK_MetaSystem* system, const char* a, const char* b);

int DK_metaballWriteBinary(DK_Stream* stream, const DK_Metaball* metaball, const DK_Prototype* prototype);
int DK_metaSystemWriteBinary(DK_Stream* stream, const DK_MetaSystem* system, const DK_Prototype* prototype);
DK_Metaball* DK_metaballReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
DK_MetaSystem* DK_metaSystemReadBinary(DK_Stream* stream, const DK_Prototype* prototype);

int DK_metaballWriteAscii(DK_Stream* stream, const DK_Metaball* metaball, const char* indentation);
int DK_metaSystemWriteAscii(DK_Stream* stream, const DK_MetaSystem* system, const char* indentation);
// Called after the block keyword.
DK_Metaball* DK_metaballReadAscii(DK_Stream* stream);
DK_MetaSystem* DK_metaSystemReadAscii(DK_Stream* stream);
int DK_metaGroupReadAscii(DK_Stream* stream, DK_MetaSystem* system);
