// The geometry record of a model type, whichever part of the kit owns it:
// 1 patch, 2 face, 4 mesh, 6 spline, 7 metasystem, 8 metaball, 9 NURBS
// curve, 10 NURBS surface. Model, shape and cluster files go through here.
#pragma once
#include <string>

#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

bool DK_geometryHasRecord(int type);
int DK_geometryWriteBinary(DK_Stream* stream, int type, const void* geometry, const DK_Prototype* prototype);
void* DK_geometryReadBinary(DK_Stream* stream, int type, const DK_Prototype* prototype);
int DK_geometryWriteAscii(DK_Stream* stream, int type, const void* geometry, const char* indentation);
// The model type an ASCII block keyword gives, -1 for another word.
int DK_geometryTypeOfKeyword(const std::string& keyword);
// Reads the block after its keyword.
void* DK_geometryReadAscii(DK_Stream* stream, int type, const std::string& keyword);
void DK_geometryDispose(int type, void** geometry);
