// Skeleton data of a model node: inverse kinematics of a chain and the
// flexible envelope (weighted vertices that follow the chain's joints),
// their binary chunks, and the node's ASCII "actor_data" block, which also
// carries its role, envelope type and dynamics records.
#pragma once
#include <string>

#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Model;

struct DK_InvKin {
  int type;
  int nbJoints;
  float preferredAngles[3];
};

struct DK_EnvelopVert {
  int vertexIndex;
  float vector[3];
  float transform[4][4];  // row by row
  float ratio;
  float thickness;
  float weight;
  DK_EnvelopVert* next;
};

struct DK_EnvelopListVert {
  int value;
  DK_EnvelopVert* vertices;
  DK_EnvelopListVert* prev;
  DK_EnvelopListVert* next;
};

// One weight curve: its values (any count read; 200 when the kit makes one).
struct DK_EnvelopCurve {
  int type;
  float* data;
  short count;
  float begin, end, amplitude, scale;
};

struct DK_EnvelopData {
  int level;
  DK_EnvelopListVert* envelopes;
  float matrix[4][4];
  float initialRotation[3];
  float further[3];
  float initialRootScaling[3];
  float initialRootRotation[3];
  float initialRootTranslation[3];
  float jointArea;
  DK_EnvelopCurve inner;
  DK_EnvelopCurve outer;
};

DK_InvKin* DK_invKinAllocate();
DK_EnvelopData* DK_envelopDataAllocate(int level, void* unused);
DK_EnvelopListVert* DK_envelopListVertAllocate(int value);
DK_EnvelopVert* DK_envelopVertAllocate();
void DK_invKinDispose(DK_InvKin** record);
void DK_envelopDataDispose(DK_EnvelopData** record);
void DK_envelopVertDispose(DK_EnvelopVert** chain);

int DK_invKinWriteBinaryChunk(DK_Stream* stream, const DK_InvKin* record);
DK_InvKin* DK_invKinReadBinaryChunk(DK_Stream* stream);
int DK_envelopWriteBinaryChunk(DK_Stream* stream, const DK_EnvelopData* record);
DK_EnvelopData* DK_envelopReadBinaryChunk(DK_Stream* stream, const DK_Model* model, const DK_Prototype* prototype);
DK_EnvelopData* DK_oEnvelopeReadBinaryChunk(DK_Stream* stream, void* unused);

int DK_modelActorDataWriteAscii(DK_Stream* stream, const DK_Model* model, const char* indentation);
// The word that ends the block is left in *token.
int DK_modelActorDataReadAscii(DK_Stream* stream, DK_Model* model, std::string* token);
DK_InvKin* invKinReadAscii(DK_Stream* stream, std::string* token);
DK_EnvelopData* envelopReadAscii(DK_Stream* stream, std::string* token);
int DK_envelopVertReadAscii(DK_Stream* stream, DK_EnvelopListVert* envelope);
