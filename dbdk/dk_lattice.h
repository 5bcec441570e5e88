// Lattices: boxes of control points deforming a model (its node lattices)
// or its subtree (its tree lattices), and their tagged binary chunk.
#pragma once
#include "dbdk/dk_stream.h"

struct DK_Model;

struct DK_Fcurve;

struct DK_Lattice {
  int active;
  short nbKeys[3];  // control points along x, y, z
  int interpolation[3];
  float (*points)[3];  // nbKeys x * y * z points
  short* pointFlags;   // one per point, 0 after every read
  float minimum[3];
  float maximum[3];
  float scaling[3];
  DK_Lattice* next;
};

DK_Lattice* DK_latticeAllocate();
// Frees the whole chain and clears the pointer.
void DK_latticeDispose(DK_Lattice** lattice);
// The first count lattices of the chain as one chunk: 1, or 0 (nothing
// written) for a count of 0 or below or no lattice.
int DK_latticeBinaryWrite(DK_Stream* stream, int count, const DK_Lattice* lattice);
// Appends the chunk's lattices to the model's tree lattices when the low
// 16 bits of treeFlag are set, else to its node lattices; with no model
// the chunk is read and dropped. 1.
int DK_latticeBinaryRead(DK_Stream* stream, DK_Model* model, int treeFlag);
// The lattice section of the ASCII animation form: the first count (16-bit)
// lattices of the chain, then the curve after "ANIMATION" when given. 1, or
// 0 (nothing written) for a count of 0 or below or no lattice.
int DK_latticeWriteAsciiAnimation(DK_Stream* stream, int count, const DK_Lattice* lattice, const DK_Fcurve* curve);
// Reads a lattice section whose first token is already in DK_animToken,
// appending its lattices to the chain (count and first; both null: read and
// dropped) and an "ANIMATION" curve into *curve (null: dropped). The token
// that ends the section stays in DK_animToken. The tree flag is not used. 1.
int DK_latticeReadAsciiAnimation(DK_Stream* stream, int treeFlag, short* count, DK_Lattice** first,
                                 DK_Fcurve** curve);
