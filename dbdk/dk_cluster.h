// Clusters: named subsets of a model's vertices (DK_Kluster, the model's
// list), their weight animation (DK_ClusterData: keys of new vertex values
// blended under weight curves), the model's cluster-animation record
// (DK_Cluster), the cluster fields of model files and the ".cls" file.
#pragma once
#include <string>

#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Model;

enum { DK_CLUSTER_LINEAR = 0, DK_CLUSTER_CARDINAL = 1, DK_CLUSTER_WEIGHT = 2 };

// New values for every vertex of a cluster: count records of the model
// type's layout (4 floats patch and NURBS, 9 face and spline, 3 mesh).
struct DK_ClusterKey {
  float* values;
  int count;
  DK_ClusterKey* next;
  int floats;  // per record, by the model type the key was made for
};

struct DK_ClusterData {
  int active;
  int nbKeys;  // also the number of weight curves
  short interpolation;
  DK_ClusterKey* keys;
  DK_Fcurve** weightCurves;
  DK_ActFcurve* weightSlots;
  DK_Fcurve* interpolationCurve;
  DK_ActFcurve interpolationSlot;
  int nbWeightCurves;  // the size of the two arrays above
};

struct DK_Kluster {
  char* name;
  int ncvs;
  int* vertices;  // ncvs entries, two per vertex on a face model
  int state;
  DK_ClusterData* data;
  DK_Kluster* next;
  // Entries of the vertex array as a reader made it (0: as ncvs and the
  // model type say). The model's type may change after its clusters were
  // read; writers never go past the array.
  int nbIndices;
};

struct DK_Cluster {
  char* fileName;
  int active;
};

DK_Kluster* DK_klusterAllocate();
DK_Kluster* DK_klusterAppend(DK_Model* model);
void DK_klusterDispose(DK_Kluster** head);
DK_Kluster* DK_klusterFindByName(const DK_Model* model, const char* name);
int DK_clusterCount(const DK_Model* model);

DK_Cluster* DK_clusterAllocate();
int DK_clusterDispose(DK_Cluster** cluster);
DK_ClusterData* DK_clusterDataAllocate();
int DK_clusterDataDispose(DK_ClusterData** data);
// Room for n records of the model type's layout; null for n below 1 or a
// type without a layout.
DK_ClusterKey* DK_clusterKeyAllocate(int n, int modelType);
int DK_clusterKeyDispose(DK_ClusterKey** key);
int DK_clusterWeightFcurveAllocate(DK_ClusterData* data, int n);
int DK_clusterWeightFcurveDispose(DK_ClusterData* data);
// Floats of one per-vertex record of the model type; 0 for other types.
int DK_clusterRecordFloats(int modelType);

int DK_clustersWriteBinaryChunk(DK_Stream* stream, const DK_Model* model);
// Reads one cluster.
int DK_clustersReadBinaryChunk(DK_Stream* stream, DK_Model* model, const DK_Prototype* prototype);
int DK_clustersWriteAscii(DK_Stream* stream, const DK_Model* model, const char* indentation);
// Called after the "DK_clusters" keyword; 0 at the closing "}".
int DK_clustersReadAscii(DK_Stream* stream, DK_Model* model);
// The same with the end of the model's list kept by the caller (*tail
// points at a next link of the list), so that many clusters append in
// constant time each.
DK_Kluster* dk_klusterAppendAt(DK_Kluster*** tail);
int dk_clustersReadBinaryChunkAt(DK_Stream* stream, DK_Model* model, const DK_Prototype* prototype,
                                 DK_Kluster*** tail);

// The ".cls" file of a cluster's weight animation (name + ".cls"). The
// stream forms do the work; the file forms load and save it (through a
// temporary name), or use SI_pipe in piped mode.
int DK_clusterWriteBinaryAnimationStream(DK_Stream* stream, const DK_Model* model, const DK_Kluster* cluster);
int DK_clusterReadBinaryAnimationStream(DK_Stream* stream, DK_Model* model);
int DK_clusterWriteBinaryAnimation(const char* name, const DK_Model* model, const DK_Kluster* cluster);
int DK_clusterReadBinaryAnimation(const char* name, DK_Model* model);
