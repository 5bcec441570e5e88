// Shape files (base name + ".shp"): the base geometry and the shapes of a
// shape-animated model (patch, face, mesh, spline, NURBS curve or surface),
// every one a body of the model's own type.
#pragma once
#include "dbdk/dk_stream.h"

struct DK_Model;

// The four-byte tag of a model type's bodies, null for a type without shapes.
const char* DK_shapeTagOf(int modelType);

// 1 when written (through a temporary name renamed into place, or to
// SI_pipe in piped mode), else 0 and no file.
int DK_modelWriteShapeBinaryFile(const char* baseName, const DK_Model* model);
int DK_modelWriteShapeBinaryStream(DK_Stream* stream, const DK_Model* model);
// Reads the model's shape name + ".shp"; 0 when it can't be read.
int DK_modelReadShapeBinaryFile(DK_Model* model);
// 1 when the file's geometry was taken into the model. A file whose tag
// isn't the model's type, or that can't be followed to its end, changes
// nothing and answers 0. A model of a type without shapes is left with
// none (1).
int DK_fdmodelReadShapeBinaryFile(DK_Stream* stream, DK_Model* model);
