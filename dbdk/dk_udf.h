// Shader references (user-defined functions) of materials, textures,
// lights and scenes: the name of the shader and its switches, in a binary
// body and an ASCII block. The shader programs are outside the kit.
#pragma once
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Udf {
  char* name;  // a shader without a name is absent
  char* text;
  short active;
  short order;
  short internal;
};

// Files of these versions carry the older shader body (three strings, a
// 16-bit and a 32-bit word), which readers pass over.
bool DK_udfOldForm(double version);

DK_Udf* DK_udfAllocate();
void DK_udfDispose(DK_Udf** udf);
// 0 with nothing written when the prototype has no shader list; a null
// shader is written as an empty name and zeros.
int DK_udfWriteBinary(DK_Stream* stream, const DK_Prototype* prototype, const DK_Udf* udf);
// Null for the older body form (read and dropped), for a shader named
// "NULL" or "", and when memory runs out.
DK_Udf* DK_udfReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
// The block under keyword ("mat_shader", "txt2d_shader", ...); 0 with
// nothing written for a shader without a name.
int DK_udfWriteAscii(DK_Stream* stream, const DK_Udf* udf, const char* indentation, const char* keyword);
DK_Udf* DK_udfReadAscii(DK_Stream* stream);
