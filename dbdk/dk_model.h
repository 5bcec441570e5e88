// One node of a Softimage model tree and the tree operations of the kit.
#pragma once
#include <cstdint>

#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_header.h"

struct DK_Spline;
struct DK_Cluster;
struct DK_Kluster;
struct DK_Material;
struct DK_Texture;
struct DK_Texture3D;
struct DK_Lattice;
struct DK_SplFitting;
struct DK_PtchFitting;
struct DK_DynaConstrInfo;
struct DK_DynaChnVar;
struct DK_DynaMatterInfo;
struct DK_DynaJntInfo;
struct DK_InvKin;
struct DK_EnvelopData;
struct DK_Constraint;

inline constexpr int DK_MODEL_FCURVES = 51;

enum {
  DK_MODEL_TEMPORARY = -1, DK_MODEL_NULL = 0, DK_MODEL_PATCH = 1, DK_MODEL_FACE = 2, DK_MODEL_PMESH = 3,
  DK_MODEL_MESH = 4, DK_MODEL_JOINT = 5, DK_MODEL_SPLINE = 6, DK_MODEL_METASYSTEM = 7, DK_MODEL_METABALL = 8,
  DK_MODEL_NURBS_CRV = 9, DK_MODEL_NURBS_SRF = 10
};

struct DK_InitialTransforms {
  float scaling[3];
  float rotation[3];
  float translation[3];
};

struct DK_Model {
  char* fileName;
  char* name;
  union {  // the spare name is where a model element keeps its prefix
    char* spareName;
    char* prefix;
  };
  int type;
  void* definition;  // the geometry record of the type
  int spareInt;
  float scaling[3];
  float rotation[3];  // radians
  float translation[3];
  char* constraintModelName;
  short constraintType;
  DK_Spline* pathSpline;
  char* pathModelName;
  char* shapeName;
  int shapeInterpolation;  // 0 linear, 1 cardinal, 2 weight, -1 none
  short shapeValue;
  int nbShapes;
  void** shapes;
  DK_Cluster* clusterAnimation;
  DK_Kluster* clusters;
  short currentMaterial;
  short nbMaterials;
  DK_Material* materials;
  short nbTextures;
  DK_Texture* textures;
  short nbTextures3D;
  DK_Texture3D* textures3D;
  short nbNodeLattices;
  DK_Lattice* nodeLattices;
  short nbTreeLattices;
  DK_Lattice* treeLattices;
  short spareShort;
  DK_SplFitting* splineFittingNode;
  DK_SplFitting* splineFittingTree;
  DK_PtchFitting* patchFittingNode;
  DK_PtchFitting* patchFittingTree;
  short substitutionActive;
  char* substitutionModelName;
  short substitutionValues[2];
  short substitutionFlag;
  char* substitutionPrescript;
  char* substitutionPostscript;
  DK_DynaConstrInfo* dynaConstraints;
  DK_DynaChnVar* dynaRoot;
  DK_DynaMatterInfo* physical;
  DK_DynaJntInfo* joint;
  union {  // a null node's articulated-chain (1, 2 root; 3, 4 leaf) or dynamics role
    int skeletonRole;
    int chainKind;
  };
  DK_InvKin* invKin;
  int envelopeType;
  DK_EnvelopData* envelope;
  DK_InitialTransforms* initialTransforms;
  DK_Model* parent;
  DK_Model* sibling;
  DK_Model* child;
  short wireColour;
  union {
    int lineType;
    int displayMode;
  };
  union {  // 0 unselected, 1 node, 2 inherit, 3 branch selected
    short selection;
    short displayFlag;
  };
  short bboxActive;
  float bboxMin[3];
  float bboxMax[3];
  union {
    float spareFloat0;
    float schemX;
  };
  union {
    float spareFloat1;
    float schemY;
  };
  union {
    short spareShort0;
    short schemState;
  };
  union {
    short spareShort1;
    short userFlag;
  };
  DK_Constraint* constraint;
  DK_Fcurve* fcurves[DK_MODEL_FCURVES];
  DK_ActFcurve activeFcurves[DK_MODEL_FCURVES];
  DK_Fcurve** shapeFcurves;          // one per shape
  DK_ActFcurve* activeShapeFcurves;  // one per shape
  DK_UserData* userData;
  DK_Model* nextRoot;
  short attribute23;
  short attribute24;
};

// A zeroed node with scaling 1, wire colour 490, line type 2, attribute 23 7.
DK_Model* DK_modelAllocate();
// Frees every node of the tree at *model (children, siblings, next roots,
// without recursion) with everything each holds (its shapes included),
// and clears the pointer.
void DK_modelDispose(DK_Model** model);
// Attaches child (and the siblings chained behind it) as the last children
// of parent: 0, and no change, when one of them has a parent or is parent
// itself or one of its ancestors.
int DK_modelCreateParentship(DK_Model* parent, DK_Model* child);
int DK_modelCut(DK_Model* model);
DK_Model* DK_modelNextNode(const DK_Model* model);
DK_Model* DK_modelNodeFindByName(DK_Model* start, const char* name);
