// Binary model node records: every field of a node, with children and
// sibling chains followed through an explicit stack.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_geometry.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_model_records.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_skeleton.h"
#include "dbdk/dk_tokens.h"

// ---------------------------------------------------------------- writing

namespace {

// A list of surface records as field 7, 8 or 9: the count of the records
// the list holds (so count and entries agree), a 0 flag and each record.
template <typename T>
bool mbin_write_surfaces(DK_Stream* s, T* head, T** (*next_link)(T*),
                    int (*write)(DK_Stream*, const T*, const DK_Prototype*), const DK_Prototype* proto) {
  // The count field is a signed 16-bit number, so the walk stops at 32767. A list of 40000 records
  // is written as a count of 32767 followed by its first 32767 records.
  int n = 0;
  for (T* r = head; r && n < 32767; r = *next_link(r)) ++n;
  if (!dk_writeI16(s, static_cast<std::int16_t>(n))) return false;
  T* r = head;
  for (int i = 0; i < n; ++i, r = *next_link(r))
    if (!dk_writeI16(s, 0) || !write(s, r, proto)) return false;
  return true;
}

// The flag, 1 or 0, tells the reader whether the record's own data follows.
bool mbin_presence(DK_Stream* s, const void* record) { return dk_writeI16(s, record ? 1 : 0); }

// One field of a node; false when a field the node can't do without
// failed. *descend receives the node to write next (child or sibling).
bool mbin_write_field(DK_Stream* s, const DK_Model* m, std::int16_t id, const DK_Prototype* proto, bool notRoot,
                 const DK_Model** descend) {
  // No field number is written: the order of the prototype's list alone gives the layout. Fields 1
  // to 11 can report a failure and stop the whole write, while the later ones return true whatever
  // their writes gave.
  switch (id) {
    case 1: return DK_stringWriteBinary(s, m->name) == 1;
    case 2: return dk_writeI16(s, static_cast<std::int16_t>(m->type));
    case 3:
      // A type without a record puts no bytes here. The reader relies on this and reads nothing
      // for such a type from -1 to 10.
      if (!DK_geometryHasRecord(m->type)) return true;
      return DK_geometryWriteBinary(s, m->type, m->definition, proto) == 1;
    case 4: return si_vectorBinaryWrite(s, m->scaling) == 1;
    case 5: return si_vectorBinaryWrite(s, m->rotation) == 1;
    case 6: return si_vectorBinaryWrite(s, m->translation) == 1;
    case 7: return mbin_write_surfaces(s, m->materials, dk_materialNextLink, dk_materialWriteBinary, proto);
    case 8: return mbin_write_surfaces(s, m->textures, dk_textureNextLink, dk_textureWriteBinary, proto);
    case 9: return mbin_write_surfaces(s, m->textures3D, dk_texture3DNextLink, dk_texture3DWriteBinary, proto);
    // Only the flag is written here. The caller then writes the child's whole record before the
    // next field of this node.
    case 10:
      if (!dk_writeI16(s, m->child ? 1 : 0)) return false;
      *descend = m->child;
      return true;
    case 11: {
      // The starting node's siblings are left out unless the caller passed notRoot, but the 0 flag
      // is still written so that the field has its place.
      const DK_Model* next = notRoot ? m->sibling : nullptr;
      if (!dk_writeI16(s, next ? 1 : 0)) return false;
      *descend = next;
      return true;
    }
    case 12: dk_writeI16(s, static_cast<std::int16_t>(m->shapeInterpolation)); return true;
    // Nothing is written for these two. The skeleton role goes out as field 16, and the envelope
    // with its type as field 17.
    case 13:
    case 15: return true;
    case 14:
      mbin_presence(s, m->physical);
      // The 0 between the flag and the chunk is a place holder that the reader reads and drops.
      if (m->physical) dk_writeI16(s, 0), DK_dynamatterWriteBinaryChunk(s, m->physical);
      return true;
    case 16: dk_writeI16(s, static_cast<std::int16_t>(m->skeletonRole)); return true;
    case 17:
      dk_writeI16(s, static_cast<std::int16_t>(m->envelopeType));
      mbin_presence(s, m->envelope);
      if (m->envelope) DK_envelopWriteBinaryChunk(s, m->envelope);
      return true;
    // Only the presence is kept: the reader allocates a new record for a flag of 1 and reads no
    // contents.
    case 18: mbin_presence(s, m->dynaRoot); return true;
    case 19:
      mbin_presence(s, m->joint);
      if (m->joint) DK_dynajntpropWriteBinaryChunk(s, m->joint);
      return true;
    case 20:
      mbin_presence(s, m->invKin);
      if (m->invKin) DK_invKinWriteBinaryChunk(s, m->invKin);
      return true;
    case 21: {
      const int n = DK_clusterCount(m);
      dk_writeI16(s, static_cast<std::int16_t>(n > 32767 ? 32767 : n));
      if (n > 0) DK_clustersWriteBinaryChunk(s, m);
      return true;
    }
    case 22: DK_userDataWriteBinary(s, m->userData); return true;
    case 23: dk_writeI16(s, m->attribute23); return true;
    case 24: dk_writeI16(s, m->attribute24); return true;
    case 25:
      mbin_presence(s, m->initialTransforms);
      if (const DK_InitialTransforms* t = m->initialTransforms) {
        si_vectorBinaryWrite(s, t->scaling);
        si_vectorBinaryWrite(s, t->rotation);
        si_vectorBinaryWrite(s, t->translation);
      }
      return true;
    case -228: DK_customChunksWriteBinary(s, m->userData); return true;
    // An unknown number writes no bytes and doesn't stop the node. The message appears only in
    // verbose mode.
    default:
      if (dk_verbose())
        std::fprintf(DK_option.stream, "Error: %s: %hd: illegal token: %hd\n", "tinyModel", static_cast<short>(1049),
                     id);
      return true;
  }
}

}  // namespace

// Writes depth first. Take A with children B and C, and a list with 10 before 11: A's field 10
// pushes B, B's field 11 pushes C, and C's fields end. Then B finishes its remaining fields, and A
// goes on after its field 10. The stack grows instead of the call depth, so long sibling chains
// are no burden on it.
int DK_modelWriteBinary(DK_Stream* s, const DK_Model* node, const DK_Prototype* proto, int notRoot) {
  if (!s || !node) return 0;
  int count = 0;
  const std::int16_t* list = DK_prototypeList(proto, DK_PROTO_MODEL, &count);
  struct Frame {
    const DK_Model* node;
    int index;
    bool notRoot;
  };
  std::vector<Frame> stack = {{node, 0, notRoot != 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    // A 0 in the list ends the node just as its last entry does.
    if (f.index >= count || list[f.index] == 0) {
      stack.pop_back();
      continue;
    }
    // Everything needed from the frame is copied, and its index moved on, before the push below.
    // The push may move the vector's storage and leave f dangling.
    const DK_Model* m = f.node;
    const bool nr = f.notRoot;
    const std::int16_t id = list[f.index++];
    const DK_Model* descend = nullptr;
    if (!mbin_write_field(s, m, id, proto, nr, &descend)) return 0;
    if (descend) stack.push_back({descend, 0, true});
  }
  return 1;
}

// ---------------------------------------------------------------- reading

namespace {

// Passes over a block with a 32-bit length, checked against the file.
void mbin_skip_block(DK_Stream* s) {
  std::uint32_t length = 0;
  if (!dk_readU32(s, &length)) return;
  // A length greater than what the stream still holds marks the end and moves nothing, so a
  // damaged length can't carry the position past the data.
  if (!dk_fits(s, length, 1)) {
    s->hitEnd = true;
    return;
  }
  dk_skip(s, length);
}

std::int16_t mbin_read16(DK_Stream* s) {
  // Starting from 0 makes a read that stores nothing look like an absent flag or an empty count.
  std::int16_t v = 0;
  dk_readI16(s, &v);
  return v;
}

// Field 7, 8 or 9: count entries, flag 0 a record, another flag a name
// (dropped). The count kept is the records attached.
template <typename T>
void mbin_read_surfaces(DK_Stream* s, T** head, short* count, T** (*next_link)(T*),
                   T* (*read)(DK_Stream*, const DK_Prototype*), const DK_Prototype* proto) {
  const std::int16_t n = mbin_read16(s);
  // The walk to the end of the list lets a repeated field append to the records already there
  // instead of dropping them.
  T** tail = head;
  while (*tail && next_link(*tail)) tail = next_link(*tail);
  // A negative count runs no turn, and the end of the stream cuts a large one short.
  for (int i = 0; i < n && !dk_ended(s); ++i) {
    if (mbin_read16(s) != 0) {
      std::free(DK_stringReadBinary(s));
      continue;
    }
    T* r = read(s, proto);
    // An entry that gave no record is left out of the count, so count and list agree even when
    // entries are lost.
    if (!r) continue;
    *tail = r;
    ++*count;
    T** link = next_link(r);
    if (link) tail = link;
  }
}

// Reads one field at a time and holds no state about the node. DK_modelReadBinary decides which
// node and which field come next, and descends where a field asks for it.
struct mbin_NodeReader {
  DK_Stream* s;
  const DK_Prototype* proto;

  // The new geometry has been read before this runs. The old one is freed under m->type, so the
  // type must not have changed since it was read.
  void replace_geometry(DK_Model* m, void* g) {
    DK_geometryDispose(m->type, &m->definition);
    m->definition = g;
  }

  // One field; a child or sibling to read next goes to *descend.
  void field(DK_Model* m, std::int16_t id, DK_Model** descend) {
    switch (id) {
      case 1: std::free(m->name), m->name = DK_stringReadBinary(s); break;
      // A different type first frees the geometry, because the disposal goes by m->type, and only
      // then stores the new number. The same type again, or a failed read, leaves both alone.
      case 2: {
        std::int16_t v = 0;
        // The geometry read so far belongs to the old type.
        if (dk_readI16(s, &v) && v != m->type) DK_geometryDispose(m->type, &m->definition), m->type = v;
        break;
      }
      case 3:
        // The type decides how the bytes are read, so field 2 has to come before this one. A type
        // outside -1 to 10 that has no record here, say 12, is passed over by its length.
        if (DK_geometryHasRecord(m->type)) replace_geometry(m, DK_geometryReadBinary(s, m->type, proto));
        else if (m->type < -1 || m->type > 10) mbin_skip_block(s);
        break;
      case 4: si_vectorBinaryRead(s, m->scaling); break;
      case 5: si_vectorBinaryRead(s, m->rotation); break;
      case 6: si_vectorBinaryRead(s, m->translation); break;
      case 7: mbin_read_surfaces(s, &m->materials, &m->nbMaterials, dk_materialNextLink, dk_materialReadBinary, proto); break;
      case 8: mbin_read_surfaces(s, &m->textures, &m->nbTextures, dk_textureNextLink, dk_textureReadBinary, proto); break;
      case 9:
        mbin_read_surfaces(s, &m->textures3D, &m->nbTextures3D, dk_texture3DNextLink, dk_texture3DReadBinary, proto);
        break;
      case 10:
      case 11:
        if (mbin_read16(s) != 0 && !dk_ended(s)) {
          DK_Model* n = DK_modelAllocate();
          if (!n) {
            dk_fail(s);
            break;
          }
          // Replacing a link is possible because its old subtree was read to the end before this
          // node's fields went on. None of its nodes is still on the reader's stack. The link is a
          // reference, so the disposal clears the pointer in the node itself.
          DK_Model*& link = id == 10 ? m->child : m->sibling;
          // A repeated field replaces what the one before gave.
          if (link) {
            if (id == 10) link->parent = nullptr;
            DK_modelDispose(&link);
          }
          // A sibling shares this node's parent. For siblings of the root that is the parent
          // passed to DK_modelReadBinary, which may be null.
          n->parent = id == 10 ? m : m->parent;
          link = n;
          *descend = n;
        }
        break;
      case 12: m->shapeInterpolation = mbin_read16(s); break;
      case 13: {
        // The role selects what follows: 1 an inverse kinematics chunk, 2 or 12 a dynamics chunk,
        // and any other value a block passed over by its length.
        const std::int16_t role = mbin_read16(s);
        m->skeletonRole = role;
        if (role == 1) {
          DK_invKinDispose(&m->invKin);
          m->invKin = DK_invKinReadBinaryChunk(s);
        } else if (role == 2 || role == 12) {
          DK_odynamicReadBinaryChunk(s, m);
          // Role 2 is kept as 1 and role 12 as 0. Set after the chunk is read, this value is the
          // one that stays.
          m->skeletonRole = role == 2 ? 1 : 0;
        } else {
          mbin_skip_block(s);
        }
        break;
      }
      case 14:
        if (mbin_read16(s) != 0) {
          // Drops the 0 that the writer puts between flag and chunk.
          mbin_read16(s);
          DK_DynaMatterInfo* r = DK_dynamatterReadBinaryChunk(s, proto);
          // The old record goes only after the new one has been read. A read that gives null
          // leaves the node without one.
          DK_dynaMatterInfoDispose(&m->physical);
          m->physical = r;
        }
        break;
      case 15: {
        // The same layout as field 17, with another chunk reader. In both, a flag of 0 keeps an
        // envelope read earlier but still replaces the type.
        m->envelopeType = mbin_read16(s);
        if (mbin_read16(s) != 0) {
          DK_EnvelopData* e = DK_oEnvelopeReadBinaryChunk(s, nullptr);
          DK_envelopDataDispose(&m->envelope);
          m->envelope = e;
        }
        break;
      }
      case 16: m->skeletonRole = mbin_read16(s); break;
      case 17:
        m->envelopeType = mbin_read16(s);
        if (mbin_read16(s) != 0) {
          DK_EnvelopData* e = DK_envelopReadBinaryChunk(s, m, proto);
          DK_envelopDataDispose(&m->envelope);
          m->envelope = e;
        }
        break;
      case 18:
        if (mbin_read16(s) != 0) {
          DK_dynaChnVarDispose(&m->dynaRoot);
          m->dynaRoot = DK_dynaChnVarAllocate();
        }
        break;
      case 19:
        if (mbin_read16(s) != 0) DK_dynajntpropReadBinaryChunk(s, m, proto);
        break;
      case 20:
        if (mbin_read16(s) != 0) {
          DK_invKinDispose(&m->invKin);
          m->invKin = DK_invKinReadBinaryChunk(s);
        }
        break;
      case 21: {
        const std::int16_t n = mbin_read16(s);
        // The tail is handed to each call by address, so that the reader can move it on and the
        // list needn't be walked again for every cluster.
        DK_Kluster** tail = &m->clusters;
        for (int i = 0; i < n && !dk_ended(s); ++i) {
          const std::size_t before = dk_tell(s);
          dk_clustersReadBinaryChunkAt(s, m, proto, &tail);
          // A cluster that takes no bytes would repeat for the whole count.
          if (dk_tell(s) == before) break;
        }
        break;
      }
      case 22: DK_userDataReadBinary(s, m); break;
      case 23: m->attribute23 = mbin_read16(s); break;
      case 24: m->attribute24 = mbin_read16(s); break;
      case 25:
        if (mbin_read16(s) != 0) {
          if (!m->initialTransforms)
            m->initialTransforms = static_cast<DK_InitialTransforms*>(dk_calloc(1, sizeof(DK_InitialTransforms)));
          // When the allocation failed, the three triples are read into this scratch array, so the
          // stream still stands at the next field.
          float v[3];
          DK_InitialTransforms* t = m->initialTransforms;
          for (float* to : {t ? t->scaling : v, t ? t->rotation : v, t ? t->translation : v})
            si_vectorBinaryRead(s, to);
        }
        break;
      case -228: DK_customChunksReadBinary(s, m); break;
      default:
        // If the field can't be skipped, nobody knows where the next one starts, so the stream is
        // marked as failed.
        if (!DK_fileSkipField(s, id)) dk_fail(s);
    }
  }
};

}  // namespace

// Null means no stream or no memory for the root. Otherwise the root comes back with whatever was
// read, even if the stream failed on the way.
DK_Model* DK_modelReadBinary(DK_Stream* s, DK_Model* parent, const DK_Prototype* proto) {
  if (!s) return nullptr;
  DK_Model* root = DK_modelAllocate();
  if (!root) return nullptr;
  // Set before any field is read, because siblings of the root copy it. The parent's own child
  // link isn't touched here.
  root->parent = parent;
  mbin_NodeReader reader{s, proto};
  struct Frame {
    DK_Model* node;
    DK_FieldWalk walk;
  };
  // Each frame has its own field walk, so a node picks up where it stopped once its child or
  // sibling has been read.
  std::vector<Frame> stack = {{root, DK_fieldWalk(proto, DK_PROTO_MODEL)}};
  while (!stack.empty()) {
    // The frame is looked up afresh on every turn and no reference to it is kept, as the push
    // below may move the frames.
    DK_Model* m = stack.back().node;
    const std::int16_t id = stack.back().walk.next(s);
    if (id == 0) {
      stack.pop_back();
      continue;
    }
    DK_Model* descend = nullptr;
    reader.field(m, id, &descend);
    if (descend) stack.push_back({descend, DK_fieldWalk(proto, DK_PROTO_MODEL)});
  }
  return root;
}
