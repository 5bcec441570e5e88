// Model hierarchy files (".hrc"): one tree of model nodes with everything
// hanging from them, in the ASCII form (nested "model" blocks) or the
// binary form (prototype chunk, "HRCH", nested node records). Nodes,
// children and sibling chains are read, written and freed with explicit
// stacks: a file of any depth or length is never recursed into.
#pragma once
#include <cstdio>
#include <string>

#include "dbdk/dk_model.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

// The path the file functions use: ".hrc" appended unless the path is at
// least 5 characters long and ends in ".hrc".
std::string DK_modelFilePath(const char* path);

// The tree of an ".hrc" file ("HRCH" text or the magic 0x5380F634), its
// root's file name set to the path used; null otherwise.
DK_Model* DK_modelReadFile(const char* path);
DK_Model* DK_modelReadAsciiFile(const char* path);
DK_Model* DK_modelReadBinaryFile(const char* path);
// The same from a stream holding a whole file; the binary reader takes any
// magic of the kit, as the database's model elements need.
DK_Model* DK_modelReadStream(DK_Stream* stream);
DK_Model* DK_modelReadAsciiStream(DK_Stream* stream);
DK_Model* DK_fdmodelReadBinaryFile(DK_Stream* stream);

// Mode 0 ASCII, 1 binary: 1 when written (through a temporary name renamed
// into place), else 0 and no file.
int DK_modelWriteFile(const char* path, const DK_Model* root, int mode);
int DK_modelWriteAsciiFile(const char* path, const DK_Model* root);
int DK_modelWriteBinaryFile(const char* path, const DK_Model* root);
// The same into a stream the caller opened, puts in place and closes.
int DK_modelWriteOpenFile(std::FILE* sink, const DK_Model* root, int mode);
int DK_modelWriteAsciiStream(DK_Stream* stream, const DK_Model* root);
int DK_fdmodelWriteBinaryFile(DK_Stream* stream, const DK_Model* root);

// One node record with its children (and, unless it is the file's root,
// its next siblings); notRoot is 0 for the root of the file.
int DK_modelWriteBinary(DK_Stream* stream, const DK_Model* node, const DK_Prototype* prototype, int notRoot);
DK_Model* DK_modelReadBinary(DK_Stream* stream, DK_Model* parent, const DK_Prototype* prototype);
// A model block at an indentation, its children inside it.
int DK_modelWriteAscii(DK_Stream* stream, const DK_Model* node, const char* indentation);
// Called after the "model" keyword.
DK_Model* DK_modelReadAscii(DK_Stream* stream, DK_Model* parent);

// User-data entries of a node's binary field 22 and custom chunks (-228).
int DK_userDataWriteBinary(DK_Stream* stream, const DK_UserData* list);
int DK_userDataReadBinary(DK_Stream* stream, DK_Model* model);
int DK_customChunksWriteBinary(DK_Stream* stream, const DK_UserData* list);
int DK_customChunksReadBinary(DK_Stream* stream, DK_Model* model);
