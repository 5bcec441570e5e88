// The prototype chunk: for each kind of record a binary element file holds,
// the field ids in the order its body gives the values. A body whose kind
// has a list carries values only; one without carries an id before each.
#pragma once
#include <cstdint>

#include "dbdk/dk_stream.h"

inline constexpr int DK_PROTOTYPE_SLOTS = 28;

// Slots in memory order; DK_prototypeKind gives the kind number of each.
enum DK_PrototypeSlot {
  DK_PROTO_MODEL, DK_PROTO_FACE, DK_PROTO_PATCH, DK_PROTO_MESH, DK_PROTO_POLYGON, DK_PROTO_POLYNODE,
  DK_PROTO_EDGE, DK_PROTO_VERTEX, DK_PROTO_SPLINE, DK_PROTO_SPLINE_KEY, DK_PROTO_BEZIER, DK_PROTO_BEZIER_KEY,
  DK_PROTO_MATERIAL, DK_PROTO_TEXTURE3D, DK_PROTO_TEXTURE, DK_PROTO_PHYSICAL, DK_PROTO_JOINT,
  DK_PROTO_ENVELOPE_DATA, DK_PROTO_ENVELOPE_VERTEX, DK_PROTO_CLUSTER, DK_PROTO_METABALL, DK_PROTO_METASYSTEM,
  DK_PROTO_METAGROUP, DK_PROTO_UNBLEND, DK_PROTO_NURBS_CRV, DK_PROTO_NURBS_SRF, DK_PROTO_NURBS_COMP_CRV,
  DK_PROTO_UDF
};

// Record kinds as the file numbers them.
inline constexpr std::int16_t DK_prototypeKind[DK_PROTOTYPE_SLOTS] = {5,  7,  6,  8,  10, 11, 9,  12, 3,  18,
                                                                      16, 17, 13, 15, 14, 19, 20, 21, 22, 23,
                                                                      24, 25, 26, 27, 29, 30, 31, 28};
// The order in which a chunk lists the kinds.
inline constexpr std::int16_t DK_prototypeWriteOrder[DK_PROTOTYPE_SLOTS] = {
    5, 3, 18, 6, 7, 8, 12, 10, 11, 9, 13, 14, 15, 19, 20, 21, 22, 23, 16, 17, 24, 25, 26, 27, 28, 29, 30, 31};

struct DK_Prototype {
  // Per slot: the count of ids (the ending 0 and any spare zeros included)
  // and the list, null when the kind has none.
  std::int16_t count[DK_PROTOTYPE_SLOTS];
  std::int16_t* list[DK_PROTOTYPE_SLOTS];
};

// The slot of a kind number, -1 for an unknown kind.
int DK_prototypeSlotOf(int kind);
// The list of a kind and its count; null when the prototype or list is missing.
const std::int16_t* DK_prototypeList(const DK_Prototype* prototype, int slot, int* count);

DK_Prototype* DK_prototypeAllocate();
void DK_prototypeDispose(DK_Prototype** prototype);
// Disposes of the prototype at `slot` on every way out of its scope, a
// shortage that unwinds included.
struct DK_Prototype_Guard {
  DK_Prototype** slot;
  ~DK_Prototype_Guard() { DK_prototypeDispose(slot); }
};

// Each builds its kind's lists (and the nested ones) for DK_VERSION and
// DK_NORMAL; with allocate non-zero into a new prototype first. 1, or 0
// when memory runs out (the prototype is then disposed).
int DK_prototypeInitModel(DK_Prototype** prototype, int allocate);
int DK_prototypeInitFace(DK_Prototype** prototype, int allocate);
int DK_prototypeInitPatch(DK_Prototype** prototype, int allocate);
int DK_prototypeInitMesh(DK_Prototype** prototype, int allocate);
int DK_prototypeInitSpline(DK_Prototype** prototype, int allocate);
int DK_prototypeInitNurbsCrv(DK_Prototype** prototype, int allocate);
int DK_prototypeInitNurbsSrf(DK_Prototype** prototype, int allocate);
int DK_prototypeInitNurbsCompCrv(DK_Prototype** prototype, int allocate);
int DK_prototypeInitMaterial(DK_Prototype** prototype, int allocate);
int DK_prototypeInitTexture(DK_Prototype** prototype, int allocate);
int DK_prototypeInitTexture3D(DK_Prototype** prototype, int allocate);
int DK_prototypeInitPhysical(DK_Prototype** prototype, int allocate);
int DK_prototypeInitJoint(DK_Prototype** prototype, int allocate);
int DK_prototypeInitEnvelopeData(DK_Prototype** prototype, int allocate);
int DK_prototypeInitEnvelopeVertex(DK_Prototype** prototype, int allocate);
int DK_prototypeInitCluster(DK_Prototype** prototype, int allocate);
int DK_prototypeInitMetaball(DK_Prototype** prototype, int allocate);
int DK_prototypeInitUDF(DK_Prototype** prototype, int allocate);

// Writes "PROT", each non-empty slot in DK_prototypeWriteOrder, and a 0.
int DK_prototypeWrite(DK_Stream* stream, const DK_Prototype* prototype);
// Reads the chunk after its tag. A count the bytes left can't hold stops
// the read and fails the stream; a count of 0 or below leaves the slot empty.
DK_Prototype* DK_prototypeRead(DK_Stream* stream);

// Walks the field ids of one record: from the kind's list when there is
// one (the first 0 ends the record), else from the stream (tagged).
struct DK_FieldWalk {
  const std::int16_t* list = nullptr;
  int count = 0;
  int index = 0;
  // The next id; 0 at the record's end, at the end of the stream, or when
  // the stream has failed.
  std::int16_t next(DK_Stream* s);
  bool tagged() const { return list == nullptr; }
};
DK_FieldWalk DK_fieldWalk(const DK_Prototype* prototype, int slot);
