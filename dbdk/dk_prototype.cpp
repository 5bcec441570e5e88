// Prototype chunks: default lists per output version, reading and writing.
#include "dbdk/dk_prototype.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

// Holds the field id lists that say in which order a binary record body gives its values, and
// moves them to and from a "PROT" chunk. An initialiser passes a builder to init, which runs it
// with the current version index; builders fill slots through set_list and call one another for
// nested records. Writers fetch a list with DK_prototypeList, while readers step through it with
// DK_FieldWalk, which falls back to ids in the stream when there is no list. The prototype owns
// its lists, and everything else borrows them. Files use kind numbers and memory uses slots, so
// kind 6, the patch, is looked up here as slot 2.
int DK_prototypeSlotOf(int kind) {
  for (int i = 0; i < DK_PROTOTYPE_SLOTS; ++i)
    if (DK_prototypeKind[i] == kind) return i;
  // DK_prototypeList refuses a negative slot, so an unknown kind passed straight on gives no list.
  return -1;
}

// The pointer belongs to the prototype and dies with it or when the slot is refilled. The count is
// cleared first, so each refusal also reports 0.
const std::int16_t* DK_prototypeList(const DK_Prototype* prototype, int slot, int* count) {
  if (count) *count = 0;
  if (!prototype || slot < 0 || slot >= DK_PROTOTYPE_SLOTS || !prototype->list[slot] || prototype->count[slot] <= 0)
    return nullptr;
  if (count) *count = prototype->count[slot];
  return prototype->list[slot];
}

// Zeroed, so every slot starts empty and a partly filled prototype can be disposed of.
DK_Prototype* DK_prototypeAllocate() { return static_cast<DK_Prototype*>(dk_calloc(1, sizeof(DK_Prototype))); }

void DK_prototypeDispose(DK_Prototype** prototype) {
  if (!prototype || !*prototype) return;
  for (std::int16_t*& list : (*prototype)->list) std::free(list);
  std::free(*prototype);
  *prototype = nullptr;
}

namespace {

// Puts a list of `count` zeroed ids, the given ones first, into the slot.
bool set_list(DK_Prototype* p, int slot, int count, const std::vector<std::int16_t>& ids) {
  // count includes the ending 0, which the zeroed memory supplies when ids doesn't: count 8 with
  // ids 1 to 7 gives 1 to 7 and 0. Ids beyond count would be dropped, so a longer list needs its
  // count raised too.
  auto* list = static_cast<std::int16_t*>(dk_calloc(static_cast<std::size_t>(count), sizeof(std::int16_t)));
  if (!list) return false;
  for (std::size_t i = 0; i < ids.size() && i < static_cast<std::size_t>(count); ++i) list[i] = ids[i];
  // The old list goes only once the new one exists. Slots do get filled twice: build_model reaches
  // build_udf through the material and both texture builders, then calls it again.
  std::free(p->list[slot]);
  p->list[slot] = list;
  p->count[slot] = static_cast<std::int16_t>(count);
  return true;
}

// Both ends are included: range(1, 4) gives 1, 2, 3, 4.
std::vector<std::int16_t> range(int first, int last) {
  std::vector<std::int16_t> ids;
  for (int i = first; i <= last; ++i) ids.push_back(static_cast<std::int16_t>(i));
  return ids;
}

std::vector<std::int16_t> join(std::initializer_list<std::vector<std::int16_t>> parts) {
  std::vector<std::int16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using Builder = bool (*)(DK_Prototype*, int version);

// Runs a builder for an initialiser: allocation first when asked, disposal
// of the whole prototype when a list can't be allocated.
int init(DK_Prototype** prototype, int allocate, Builder build) {
  if (!prototype) return 0;
  // Overwrites the caller's pointer without freeing it, so a prototype still in use must not be
  // passed with allocate set.
  if (allocate) {
    *prototype = DK_prototypeAllocate();
    if (!*prototype) return 0;
  }
  if (!*prototype) return 0;
  bool built = false;
  try {
    built = build(*prototype, DK_versionIndex());
  } catch (...) {
    DK_prototypeDispose(prototype);  // a shortage leaves no half prototype
    throw;
  }
  if (!built) {
    // With allocate 0 this disposes of the caller's own prototype, including lists it held before
    // the call.
    DK_prototypeDispose(prototype);
    return 0;
  }
  return 1;
}

// The order of ids is the order of values in the body, so 8 comes first there. Reordering a list
// changes the layout of the files written with it.
bool build_spline(DK_Prototype* p, int) {
  return set_list(p, DK_PROTO_SPLINE, 8, {8, 1, 7, 3, 4, 5, 6, 0}) &&
         set_list(p, DK_PROTO_SPLINE_KEY, 7, {1, 2, 3, 4, 5, 6, 0});
}
bool build_nurbs_crv(DK_Prototype* p, int) { return set_list(p, DK_PROTO_NURBS_CRV, 8, range(1, 7)); }
bool build_nurbs_srf(DK_Prototype* p, int) { return set_list(p, DK_PROTO_NURBS_SRF, 26, range(1, 25)); }
bool build_nurbs_comp(DK_Prototype* p, int) { return set_list(p, DK_PROTO_NURBS_COMP_CRV, 3, {1, 2, 0}); }
bool build_udf(DK_Prototype* p, int) { return set_list(p, DK_PROTO_UDF, 5, range(1, 4)); }

bool build_face(DK_Prototype* p, int v) {
  // From version index 4 on, id 3 leads the body and id 4 closes it, and faces also need the NURBS
  // curve list.
  const bool face = v < 4 ? set_list(p, DK_PROTO_FACE, 3, {1, 2, 0}) : set_list(p, DK_PROTO_FACE, 5, {3, 1, 2, 4, 0});
  return face && build_spline(p, v) && (v < 4 || build_nurbs_crv(p, v));
}

bool build_patch(DK_Prototype* p, int v) {
  // Below version index 4 fields 17 to 25 are left out, so DK_patchWriteBinary writes no
  // approximation settings or tags and a reader keeps the defaults for them.
  return v < 4 ? set_list(p, DK_PROTO_PATCH, 17, range(1, 16)) : set_list(p, DK_PROTO_PATCH, 26, range(1, 25));
}

bool build_mesh(DK_Prototype* p, int v) {
  std::vector<std::int16_t> polygon = {2, 3};
  if (v >= 4) polygon.push_back(4);
  std::vector<std::int16_t> node = {3};
  // With DK_NORMAL at 1 and version index 4 or more the node list becomes 3, 2, 4 and an ending 0.
  // The size + 1 passed below makes room for that 0, so the counts follow the optional ids by
  // themselves.
  if (DK_NORMAL == 1) node.push_back(2);
  if (v >= 4) node.push_back(4);
  return set_list(p, DK_PROTO_MESH, 6, {6, 2, 7, 8, 9, 0}) && set_list(p, DK_PROTO_VERTEX, 3, {1, 4, 0}) &&
         set_list(p, DK_PROTO_POLYGON, static_cast<int>(polygon.size()) + 1, polygon) &&
         set_list(p, DK_PROTO_POLYNODE, static_cast<int>(node.size()) + 1, node) &&
         set_list(p, DK_PROTO_EDGE, 3, {4, 3, 0});
}

bool build_material(DK_Prototype* p, int v) {
  std::vector<std::int16_t> ids = {1, 2, 14, 15, 3, 4, 5, 6, 7, 13, 11, 16, 17, 18, 19, 20};
  if (v >= 4) ids.insert(ids.end(), {21, 22, 23});
  // 16 ids and the ending 0 make 17; the three added ones make 20.
  return set_list(p, DK_PROTO_MATERIAL, v < 4 ? 17 : 20, ids) && (v < 4 || build_udf(p, v));
}

bool build_texture(DK_Prototype* p, int v) {
  std::vector<std::int16_t> ids = join({range(1, 16), {18}, range(20, 31)});
  if (v >= 2) ids = join({ids, range(32, 35)});
  if (v >= 4) ids.insert(ids.end(), {36, 37, 50});
  // The ids number 16 + 1 + 12 = 29, then 33 and 36 with the later additions; one more for the
  // ending 0 gives 30, 34 and 37.
  const int count = v < 2 ? 30 : v < 4 ? 34 : 37;
  return set_list(p, DK_PROTO_TEXTURE, count, ids) && (v < 4 || build_udf(p, v));
}

bool build_texture3d(DK_Prototype* p, int v) {
  std::vector<std::int16_t> ids = {1,  2,  3,  4,  5,  22, 23, 24, 25, 26, 10, 27, 28, 11,
                                   12, 13, 14, 15, 16, 17, 18, 19, 21, 29, 31, 32, 33};
  if (v >= 4) ids.insert(ids.end(), {34, 35});
  // 27 ids and the ending 0 make 28, and two more ids make 30.
  return set_list(p, DK_PROTO_TEXTURE3D, v < 4 ? 28 : 30, ids) && (v < 4 || build_udf(p, v));
}

bool build_physical(DK_Prototype* p, int) { return set_list(p, DK_PROTO_PHYSICAL, 8, range(1, 7)); }
bool build_joint(DK_Prototype* p, int) { return set_list(p, DK_PROTO_JOINT, 2, {1, 0}); }
bool build_envelope_data(DK_Prototype* p, int) {
  return set_list(p, DK_PROTO_ENVELOPE_DATA, 21, {1, 2, 22, 23, 24, 5, 4, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 0});
}
bool build_envelope_vertex(DK_Prototype* p, int) { return set_list(p, DK_PROTO_ENVELOPE_VERTEX, 5, {1, 3, 4, 6, 0}); }
bool build_cluster(DK_Prototype* p, int) { return set_list(p, DK_PROTO_CLUSTER, 5, range(1, 4)); }
bool build_metaball(DK_Prototype* p, int) {
  return set_list(p, DK_PROTO_METABALL, 5, {4, 5, 6, 7, 0}) && set_list(p, DK_PROTO_METASYSTEM, 6, range(1, 5)) &&
         set_list(p, DK_PROTO_METAGROUP, 3, {1, 2, 0}) && set_list(p, DK_PROTO_UNBLEND, 2, {1, 0});
}

bool build_model(DK_Prototype* p, int v) {
  std::vector<std::int16_t> ids = {1, 2, 3, 12, 4, 5, 6, 7, 8, 9, 14, 16, 17, 18, 19, 20, 21, 22};
  if (v >= 4) ids.insert(ids.end(), {23, 24, 25});
  // Adds the 25th entry. At version index 4 the list has 24 entries for a count of 25, so it ends
  // in a spare second 0; below 4 it has exactly 21.
  if (v >= 5) ids.push_back(-228);
  ids.insert(ids.end(), {10, 11, 0});
  if (!set_list(p, DK_PROTO_MODEL, v < 4 ? 21 : 25, ids)) return false;
  // A model can contain the other records, so their lists are built too. The first failure stops
  // here and init disposes of what was built.
  for (Builder b : {build_face, build_mesh, build_patch, build_material, build_texture3d, build_texture, build_physical,
                    build_joint, build_envelope_data, build_envelope_vertex, build_cluster, build_metaball})
    if (!b(p, v)) return false;
  if (v >= 4)
    for (Builder b : {build_udf, build_nurbs_crv, build_nurbs_srf, build_nurbs_comp})
      if (!b(p, v)) return false;
  return true;
}

}  // namespace

// The initialisers from here on differ only in the builder; version choice and clean-up on failure
// are left to init.
int DK_prototypeInitModel(DK_Prototype** p, int a) { return init(p, a, build_model); }
int DK_prototypeInitFace(DK_Prototype** p, int a) { return init(p, a, build_face); }
int DK_prototypeInitPatch(DK_Prototype** p, int a) { return init(p, a, build_patch); }
int DK_prototypeInitMesh(DK_Prototype** p, int a) { return init(p, a, build_mesh); }
int DK_prototypeInitSpline(DK_Prototype** p, int a) { return init(p, a, build_spline); }
int DK_prototypeInitNurbsCrv(DK_Prototype** p, int a) { return init(p, a, build_nurbs_crv); }
int DK_prototypeInitNurbsSrf(DK_Prototype** p, int a) { return init(p, a, build_nurbs_srf); }
int DK_prototypeInitNurbsCompCrv(DK_Prototype** p, int a) { return init(p, a, build_nurbs_comp); }
int DK_prototypeInitMaterial(DK_Prototype** p, int a) { return init(p, a, build_material); }
int DK_prototypeInitTexture(DK_Prototype** p, int a) { return init(p, a, build_texture); }
int DK_prototypeInitTexture3D(DK_Prototype** p, int a) { return init(p, a, build_texture3d); }
int DK_prototypeInitPhysical(DK_Prototype** p, int a) { return init(p, a, build_physical); }
int DK_prototypeInitJoint(DK_Prototype** p, int a) { return init(p, a, build_joint); }
int DK_prototypeInitEnvelopeData(DK_Prototype** p, int a) { return init(p, a, build_envelope_data); }
int DK_prototypeInitEnvelopeVertex(DK_Prototype** p, int a) { return init(p, a, build_envelope_vertex); }
int DK_prototypeInitCluster(DK_Prototype** p, int a) { return init(p, a, build_cluster); }
int DK_prototypeInitMetaball(DK_Prototype** p, int a) { return init(p, a, build_metaball); }
int DK_prototypeInitUDF(DK_Prototype** p, int a) { return init(p, a, build_udf); }

int DK_prototypeWrite(DK_Stream* stream, const DK_Prototype* prototype) {
  dk_writeTag(stream, "PROT");
  // A null prototype still gives a valid empty chunk, the tag followed by the ending 0.
  if (prototype) {
    for (std::int16_t kind : DK_prototypeWriteOrder) {
      const int slot = DK_prototypeSlotOf(kind);
      int count = 0;
      const std::int16_t* list = DK_prototypeList(prototype, slot, &count);
      if (!list) continue;
      dk_writeI16(stream, kind);
      // Ending and spare zeros are counted and written as well. A patch list of 26 ids takes 2 + 2
      // + 52 = 56 bytes.
      dk_writeI16(stream, static_cast<std::int16_t>(count));
      SI_byteswap_fwrite(list, 2, static_cast<std::size_t>(count), stream);
    }
  }
  // No kind has the number 0, so it can mark the end of the chunk.
  dk_writeI16(stream, 0);
  return 1;
}

// On a damaged chunk this returns the lists read so far and leaves the error in the stream; null
// means no prototype could be allocated. The caller disposes of the result.
DK_Prototype* DK_prototypeRead(DK_Stream* stream) {
  DK_Prototype* prototype = DK_prototypeAllocate();
  if (!prototype) return nullptr;
  std::int16_t kind = 0;
  while (dk_readI16(stream, &kind) && kind != 0) {
    std::int16_t count = 0;
    if (!dk_readI16(stream, &count)) break;
    // A list the bytes left cannot hold: the file ends inside it.
    if (!dk_fits(stream, count, 2)) {
      stream->hitEnd = true;
      dk_fail(stream);
      break;
    }
    const int slot = DK_prototypeSlotOf(kind);
    // The ids of an unknown kind are skipped, 2 bytes each, so that the next read lands on a kind
    // number again.
    if (slot < 0) {
      if (dk_verbose()) std::fprintf(DK_option.stream, "Error: %s %d): illegal token: %hd\n", "tinyFile", 1226, kind);
      if (count > 0) dk_skip(stream, static_cast<std::size_t>(count) * 2);
      continue;
    }
    // A repeated kind replaces the earlier list.
    std::free(prototype->list[slot]);
    // Cleared before the new list is allocated, so a failure below leaves an empty slot and not a
    // freed pointer.
    prototype->list[slot] = nullptr;
    prototype->count[slot] = 0;
    if (count <= 0) continue;
    auto* list = static_cast<std::int16_t*>(dk_calloc(static_cast<std::size_t>(count), sizeof(std::int16_t)));
    if (!list) {
      dk_fail(stream);
      break;
    }
    SI_byteswap_fread(list, 2, static_cast<std::size_t>(count), stream);
    prototype->list[slot] = list;
    prototype->count[slot] = count;
  }
  return prototype;
}

// The walk borrows the list, so the prototype must outlive it and the slot must not be refilled
// meanwhile.
DK_FieldWalk DK_fieldWalk(const DK_Prototype* prototype, int slot) {
  DK_FieldWalk walk;
  walk.list = DK_prototypeList(prototype, slot, &walk.count);
  return walk;
}

// Callers must stop at the first 0: the index moves past it, and another call would return
// whatever follows. A list without an ending 0 stops at its count.
std::int16_t DK_FieldWalk::next(DK_Stream* s) {
  if (dk_ended(s)) return 0;
  if (list) return index < count ? list[index++] : 0;
  std::int16_t id = 0;
  return dk_readI16(s, &id) ? id : 0;
}
