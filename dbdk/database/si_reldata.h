// Relation data: the parameters some relations carry on their outgoing
// entry (limits, extrusion settings, fittings, custom operators, the
// parameter an expression drives), their RELDATA blocks in a scene
// description, their derivation from a model at save time, and release.
#pragma once

#include <cstdint>

#include "dbdk/dk_stream.h"

struct SI_Elem;
struct SI_RelEntry;

// Fields in memory order; the block keyword of each is in its comment.
struct SI_RelLimitTransData {  // 102
  float minLimit[3];           // MIN_LIMIT
  float maxLimit[3];           // MAX_LIMIT
  std::int16_t minActive[3];   // MIN_ACTIVE
  std::int16_t maxActive[3];   // MAX_ACTIVE
  float damping[2];            // DAMPING
  std::int16_t isRefWorld;     // IS_REF_WORLD
  std::int16_t isAreaBox;      // IS_AREA_BOX
  float limitRadius;           // LIMIT_RADIUS
};

struct SI_RelLimitRotData {   // 103
  float minLimit[3];          // MIN_LIMIT, degrees
  float maxLimit[3];          // MAX_LIMIT, degrees
  std::int16_t minActive[3];  // MIN_ACTIVE
  std::int16_t maxActive[3];  // MAX_ACTIVE
  float minRadians[3];        // derived when read
  float maxRadians[3];
  float damping[2];  // DAMPING
};

struct SI_RelLimitReachedData {  // 116
  std::int16_t limitReached;     // LIMIT_REACHED
};

struct SI_SymmetryData {  // 150
  std::int16_t plane, hclen, fstrt, fdurn, ref;  // PLANE HCLEN FSTRT FDURN REF
  float initLrot[3];                             // INIT_LROT
  float initGrot[3];                             // INIT_GROT
  float initArot[3];                             // INIT_AROT
};

struct SI_RelFirstFrameData {  // 160
  std::int32_t firstFrame;     // FIRST_FRAME
};

struct SI_RelFlexGroup {
  std::int16_t mode;  // MODE
  std::int16_t spare;
  std::int16_t option;         // OPTION
  std::int16_t constraint[3];  // CONSTRAINT
  float sensitivity;           // SENSITIVITY
  float maxDeform;             // MAXDEFORM
  std::int32_t spare2;
};

inline constexpr int SI_REL_FLEX_GROUPS = 12;

struct SI_RelFlexData {  // 239
  SI_RelFlexGroup groups[SI_REL_FLEX_GROUPS];
  std::int16_t parentOver;     // PARENT_OVER
  std::int16_t autoSwing;      // AUTO_SWING
  std::int16_t windSensitive;  // WIND_SENSITIVE
};

struct SI_RelExtrudeData {  // 250
  std::int16_t close;       // CLOSE
  float depth;              // DEPTH
  std::int32_t step;        // STEP
  std::int32_t subdivision;  // SUBDIVISION
  std::int32_t simple;      // SIMPLE
  std::int16_t isPatch;     // IS_PATCH
  std::int32_t splType;     // SPL_TYPE
  std::int16_t bevel;       // BEVEL
  std::int16_t nbBevel;     // NB_BEVEL
  float radius;             // RADIUS
  std::int16_t bevelTop;    // BEVEL_TOP
  std::int16_t bevelSide;   // BEVEL_SIDE
  std::int16_t bevelBottom;  // BEVEL_BOTTOM
  std::int32_t spare[4];    // values the block does not carry
  std::int32_t extruStep;   // EXTRU_STEP
};

struct SI_RelRevolveData {  // 251
  std::int16_t close;        // CLOSE
  float degree;              // DEGREE
  std::int32_t step;         // STEP
  std::int32_t axis;         // AXIS
  std::int32_t subdivision;  // SUBDIVISION
  std::int16_t isPatch;      // IS_PATCH
  std::int32_t splType;      // SPL_TYPE
  std::int32_t revolSub;     // REVOL_SUB
};

struct SI_RelSkinData {  // 252
  std::int16_t close;           // CLOSE
  std::int32_t nbSpline;        // NB_SPLINE
  std::int32_t subdivision;     // SUBDIVISION
  std::int16_t cap;             // CAP
  std::int16_t isPatch;         // IS_PATCH
  std::int32_t splType;         // SPL_TYPE
  std::int16_t nrbUniformity;   // NRB_UNIFORMITY
  std::int16_t nrbType;         // NRB_TYPE
  std::int32_t step;            // STEP
};

struct SI_RelParamData {          // 253
  std::int32_t parametrization;  // PARAMETRIZATION
};

struct SI_RelZipData {        // 255
  std::int32_t indiceSup;     // INDICE_SUP
  std::int32_t indiceZip;     // INDICE_ZIP
  std::int16_t uSup;          // U_SUP
  std::int16_t uZip;          // U_ZIP
  std::int32_t ptDw, ptUp;    // PT_DW PT_UP
  std::int32_t rwDw, rwUp;    // RW_DW RW_UP
};

struct SI_RelExtractData {   // 256
  std::int16_t inUDir;       // IN_U_DIR
  std::int32_t isIsocurve;   // IS_ISOCURVE
  double location;           // LOCATION (written at float precision)
  std::int32_t holeNo;       // HOLE_NO
  std::int32_t trimNo;       // TRIM_NO
};

struct SI_RelProjectData {     // 257
  std::int32_t projMethod;     // PROJ_METHOD
  double paraAxis[3];          // PARA_AXIS
  double perspAxis[3];         // PERSP_AXIS
  std::int32_t coordi;         // COORDI
  std::int32_t trimRegion;     // TRIM_REGION
  std::int32_t nbProjCurve;    // NB_PROJ_CURVE as read: not the array's length
  std::int16_t* projCurve;     // PROJ_CURVE, owned
  std::int32_t surfOperator;   // SURF_OPERATOR
  std::int32_t projCurveLength;  // values in projCurve
};

struct SI_RelCustomData {  // 20000
  std::int32_t spare;
  char* operatorName;  // owned
  std::int32_t first;
  std::int32_t rule;  // the rule the description lists the relation under
  std::int32_t third;
  std::int32_t fourth;
  std::int32_t rocc;  // ROCC
  std::int32_t aocc;  // AOCC
  char* ename;        // ENAME, owned
  char* mname;        // MNAME, owned
};

// The float counts of the records that hold only floats (fittings 220,
// 221, 230, 231, dynamics root 800, obstacle 807, matrix 247); 0 otherwise.
int SI_relDataFloatCount(std::int32_t relid);

// The identity matrix a 247 block starts from.
extern const float SI_identite[16];

// Writes the entry's RELDATA block when it has data and the source chapter
// is MODELS or the relation is custom or an expression. The records that
// exist only for one save (220, 221, 230, 231, 800, 807) are released.
void SI_elemdictWriteRelationData(DK_Stream* stream, std::int32_t chapter, SI_RelEntry* entry);
// Reads a block after its "RELDATA" through "EndOfRELDATA" (which always
// ends it, wherever it comes). A new record, or null when the relation has
// none or the block is invalid.
void* SI_elemdictReadRelationData(DK_Stream* stream, std::int32_t relid);
// Gives the entry the data derived from the source element's model; 1 when
// a block may be written for it.
int SI_elemdictStoreRelationData(std::int32_t chapter, SI_Elem* source, SI_RelEntry* entry);
// Releases what the entry owns (data lent by a scene record is only let
// go); the entry's data becomes null.
void SI_elemdictDisposeRelationData(SI_RelEntry* entry);
// Hangs data on an outgoing entry, releasing what the entry owned before.
// With owned set the entry releases the data with itself.
void SI_elemdictSetRelationData(SI_RelEntry* entry, void* data, std::int16_t owned);
// Releases a record of a relation that no entry took; relatedChapter tells
// an expression's record from an expression source's.
void SI_relDataFree(std::int32_t relid, std::int32_t relatedChapter, void* data);
// A zeroed symmetry record with PLANE, HCLEN, FSTRT, FDURN set, REF 0.
SI_SymmetryData* SI_symmetryCreateData(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d);
