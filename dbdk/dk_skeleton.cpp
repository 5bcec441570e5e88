// Skeleton records and their binary chunks.
#include "dbdk/dk_skeleton.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_tokens.h"

namespace {

void sk_identity(float (*m)[4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// Leaves the curve without values, over the range 0 to 1, with amplitude 0 and scale 1. The old
// data pointer is overwritten and not freed, so this is for a freshly allocated record.
void sk_curve_defaults(DK_EnvelopCurve* c) { *c = {0, nullptr, 0, 0.0f, 1.0f, 0.0f, 1.0f}; }

}  // namespace

DK_InvKin* DK_invKinAllocate() { return static_cast<DK_InvKin*>(dk_calloc(1, sizeof(DK_InvKin))); }

// Sets the defaults that aren't zero; the other fields stay as dk_calloc left them. The second
// argument is ignored. The caller owns the record and gives it back through DK_envelopDataDispose.
DK_EnvelopData* DK_envelopDataAllocate(int level, void*) {
  auto* e = static_cast<DK_EnvelopData*>(dk_calloc(1, sizeof(DK_EnvelopData)));
  if (!e) return nullptr;
  e->level = level;
  sk_identity(e->matrix);
  for (float& v : e->initialRootScaling) v = 1.0f;
  e->jointArea = 0.2f;
  sk_curve_defaults(&e->inner);
  sk_curve_defaults(&e->outer);
  return e;
}

DK_EnvelopListVert* DK_envelopListVertAllocate(int value) {
  auto* l = static_cast<DK_EnvelopListVert*>(dk_calloc(1, sizeof(DK_EnvelopListVert)));
  if (l) l->value = value;
  return l;
}

DK_EnvelopVert* DK_envelopVertAllocate() {
  auto* v = static_cast<DK_EnvelopVert*>(dk_calloc(1, sizeof(DK_EnvelopVert)));
  if (!v) return nullptr;
  sk_identity(v->transform);
  v->weight = 100.0f;
  return v;
}

// A null address is passed over, and a null record is fine because free accepts null. Clearing the
// caller's pointer makes a second call harmless.
void DK_invKinDispose(DK_InvKin** r) {
  if (r) std::free(*r), *r = nullptr;
}

void DK_envelopVertDispose(DK_EnvelopVert** chain) {
  if (!chain) return;
  for (DK_EnvelopVert* v = *chain; v;) {
    // The link is read before its vertex is freed; afterwards it would be gone.
    DK_EnvelopVert* next = v->next;
    std::free(v);
    v = next;
  }
  *chain = nullptr;
}

// Frees the whole tree the record owns: each envelope with its vertices, the values of both
// curves, then the record itself. Pointers kept to any of these dangle afterwards.
void DK_envelopDataDispose(DK_EnvelopData** record) {
  if (!record || !*record) return;
  for (DK_EnvelopListVert* l = (*record)->envelopes; l;) {
    DK_EnvelopListVert* next = l->next;
    DK_envelopVertDispose(&l->vertices);
    std::free(l);
    l = next;
  }
  std::free((*record)->inner.data);
  std::free((*record)->outer.data);
  std::free(*record);
  *record = nullptr;
}

// The three parts go out in the order DK_invKinReadBinaryChunk takes them, with no ids between
// them. The result is that of the angles' write.
int DK_invKinWriteBinaryChunk(DK_Stream* s, const DK_InvKin* r) {
  if (!s || !r) return 0;
  dk_writeI32(s, r->type);
  dk_writeI32(s, r->nbJoints);
  return si_vectorBinaryWrite(s, r->preferredAngles);
}

DK_InvKin* DK_invKinReadBinaryChunk(DK_Stream* s) {
  DK_InvKin* r = DK_invKinAllocate();
  if (!r) return nullptr;
  std::int32_t v;
  // Read through a fixed-width temporary, so a failed read keeps the value from the allocation.
  // The record is returned even when the stream runs short.
  if (dk_readI32(s, &v)) r->type = v;
  if (dk_readI32(s, &v)) r->nbJoints = v;
  si_vectorBinaryRead(s, r->preferredAngles);
  return r;
}

namespace {

void sk_write_curve_data(DK_Stream* s, const DK_EnvelopCurve& c) {
  // The values the record holds, with their own count.
  const short n = c.data && c.count > 0 ? c.count : 0;
  // The count is written even when it is 0, because sk_EnvelopeReader::curve expects a 16-bit
  // count before the values.
  dk_writeI16(s, n);
  for (int i = 0; i < n; ++i) dk_writeF32(s, c.data[i]);
}

int sk_count_vertices(const DK_EnvelopListVert* l) {
  int n = 0;
  for (const DK_EnvelopVert* v = l->vertices; v; v = v->next) ++n;
  return n;
}

}  // namespace

// Answers 0 without a stream or record and 1 otherwise, whatever the single writes return. The
// record's matrix and further fields, and each vertex's vector and transform, are not written.
int DK_envelopWriteBinaryChunk(DK_Stream* s, const DK_EnvelopData* e) {
  if (!s || !e) return 0;
  dk_writeI32(s, e->level);
  si_vectorBinaryWrite(s, e->initialRotation);
  si_vectorBinaryWrite(s, e->initialRootScaling);
  si_vectorBinaryWrite(s, e->initialRootRotation);
  si_vectorBinaryWrite(s, e->initialRootTranslation);
  dk_writeF32(s, e->jointArea);
  for (const DK_EnvelopCurve* c : {&e->inner, &e->outer}) {
    dk_writeI32(s, c->type);
    for (float v : {c->begin, c->end, c->amplitude, c->scale}) dk_writeF32(s, v);
  }
  // The values of both curves follow the parameters of both, so they can't be written inside the
  // loop above.
  sk_write_curve_data(s, e->inner);
  sk_write_curve_data(s, e->outer);
  int n = 0;
  for (const DK_EnvelopListVert* l = e->envelopes; l; l = l->next) ++n;
  // The count is a signed 16-bit number. With 40000 envelopes, 32767 is written and the loop below
  // stops after as many, so count and contents agree.
  if (n > 32767) n = 32767;
  dk_writeI16(s, static_cast<std::int16_t>(n));
  int i = 0;
  for (const DK_EnvelopListVert* l = e->envelopes; l && i < n; l = l->next, ++i) {
    dk_writeI32(s, sk_count_vertices(l));
    for (const DK_EnvelopVert* v = l->vertices; v; v = v->next) {
      dk_writeI32(s, v->vertexIndex);
      dk_writeF32(s, v->ratio);
      dk_writeF32(s, v->thickness);
      dk_writeF32(s, v->weight);
    }
  }
  return 1;
}

namespace {

// Field readers shared by both envelope readers. It borrows the stream and the prototype and frees
// neither; DK_oEnvelopeReadBinaryChunk passes a null prototype and so uses just i32.
struct sk_EnvelopeReader {
  DK_Stream* s;
  const DK_Prototype* proto;

  void skip(std::int16_t id) {
    if (!DK_fileSkipField(s, id)) dk_fail(s);
  }
  void i32(int* v) {
    std::int32_t x;
    if (dk_readI32(s, &x)) *v = x;
  }

  // Fields are taken by id in the order the prototype's walk gives them, and id 0 ends the vertex.
  // Fields that don't occur keep their allocation defaults, such as a weight of 100.
  DK_EnvelopVert* vertex() {
    DK_EnvelopVert* v = DK_envelopVertAllocate();
    if (!v) return nullptr;
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_ENVELOPE_VERTEX);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: i32(&v->vertexIndex); break;
        case 2: si_vectorBinaryRead(s, v->vector); break;
        case 3: dk_readF32(s, &v->ratio); break;
        case 4: dk_readF32(s, &v->thickness); break;
        case 5: {
          float m[4][4];
          // The 64 bytes are 4 x 4 floats, read into a local first so that a short read leaves the
          // transform as it was. The vector is zeroed in both cases, which discards one read
          // earlier from field 2.
          if (SI_Matrix_fread(m, 64, 1, s) == 1) std::memcpy(v->transform, m, sizeof m);
          v->vector[0] = v->vector[1] = v->vector[2] = 0.0f;
          break;
        }
        case 6: dk_readF32(s, &v->weight); break;
        default: skip(id);
      }
    }
    return v;
  }

  // n vertices, each put at the front of the envelope's list.
  DK_EnvelopListVert* envelope(long long n) {
    // File order 7, 8, 9 becomes list order 9, 8, 7. If the envelope itself can't be allocated,
    // its vertices are still read and freed, which keeps the stream in step. A count of zero or
    // less gives an empty envelope.
    DK_EnvelopListVert* l = DK_envelopListVertAllocate(0);
    for (long long i = 0; i < n && !dk_ended(s); ++i) {
      const std::size_t before = dk_tell(s);
      DK_EnvelopVert* v = vertex();
      if (v && l) v->next = l->vertices, l->vertices = v;
      else std::free(v);
      // A vertex that takes no bytes can't be told from the next one.
      if (dk_tell(s) == before) break;
    }
    return l;
  }

  void curve(DK_EnvelopCurve* c) {
    std::int16_t n = 0;
    // With no count, or one of zero or less, the curve keeps what it had.
    if (!dk_readI16(s, &n) || n <= 0) return;
    auto* data = static_cast<float*>(dk_calloc(static_cast<std::size_t>(n), sizeof(float)));
    // The values are consumed even when the array couldn't be allocated, so the next field starts
    // at the right place.
    for (int i = 0; i < n && !dk_ended(s); ++i) {
      float v = 0.0f;
      dk_readF32(s, &v);
      if (data) data[i] = v;
    }
    // A repeated field replaces the earlier values, so those are freed first. The count drops to 0
    // when there is no array, since the writers index data by it.
    std::free(c->data);
    c->data = data;
    c->count = data ? n : 0;
  }
};

void sk_free_envelopes(DK_EnvelopData* e) {
  for (DK_EnvelopListVert* l = e->envelopes; l;) {
    DK_EnvelopListVert* next = l->next;
    DK_envelopVertDispose(&l->vertices);
    std::free(l);
    l = next;
  }
  e->envelopes = nullptr;
}

void sk_append(DK_EnvelopData* e, DK_EnvelopListVert* l) {
  if (!l) return;
  if (!e->envelopes) {
    e->envelopes = l;
    return;
  }
  DK_EnvelopListVert* tail = e->envelopes;
  while (tail->next) tail = tail->next;
  tail->next = l;
  l->prev = tail;
}

}  // namespace

// Fills the record in three layers: allocation defaults, then the poses of the model and its
// parent, then the fields of the chunk, which override both. The model is only read and may be
// null.
DK_EnvelopData* DK_envelopReadBinaryChunk(DK_Stream* s, const DK_Model* model, const DK_Prototype* prototype) {
  DK_EnvelopData* e = DK_envelopDataAllocate(0, nullptr);
  if (!e) return nullptr;
  // Roles 1 and 2 are the ones the ASCII writer names "chain_root". The parent's pose stands in
  // for fields 22 to 24 when the chunk has none.
  if (model && model->parent && model->parent->type == 0 &&
      (model->parent->skeletonRole == 1 || model->parent->skeletonRole == 2)) {
    std::memcpy(e->initialRootScaling, model->parent->scaling, sizeof e->initialRootScaling);
    std::memcpy(e->initialRootRotation, model->parent->rotation, sizeof e->initialRootRotation);
    std::memcpy(e->initialRootTranslation, model->parent->translation, sizeof e->initialRootTranslation);
  }
  // Roles 3 and 4 are the ones the ASCII writer names "chain_leaf"; field 2 overrides this
  // rotation.
  if (model && model->type == 0 && (model->skeletonRole == 3 || model->skeletonRole == 4))
    std::memcpy(e->initialRotation, model->rotation, sizeof e->initialRotation);
  sk_EnvelopeReader r{s, prototype};
  // Field 20 sets this count for field 21, so it has to come first; with no field 20 before it,
  // field 21 reads no envelopes.
  short envelopes21 = 0;
  float dropped[3];
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_ENVELOPE_DATA);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    switch (id) {
      case 1: r.i32(&e->level); break;
      case 2: si_vectorBinaryRead(s, e->initialRotation); break;
      // Read only to move past its bytes; the value isn't kept.
      case 3: si_vectorBinaryRead(s, dropped); break;
      case 4: r.i32(&e->inner.type); break;
      case 5: dk_readF32(s, &e->jointArea); break;
      case 6: dk_skip(s, 4); break;
      case 7: dk_readF32(s, &e->inner.begin); break;
      case 8: dk_readF32(s, &e->inner.end); break;
      case 9: dk_readF32(s, &e->inner.amplitude); break;
      case 11: dk_readF32(s, &e->inner.scale); break;
      case 12: r.i32(&e->outer.type); break;
      case 13: dk_readF32(s, &e->outer.begin); break;
      case 14: dk_readF32(s, &e->outer.end); break;
      case 15: dk_readF32(s, &e->outer.amplitude); break;
      case 16: dk_readF32(s, &e->outer.scale); break;
      case 17: r.curve(&e->inner); break;
      case 18: r.curve(&e->outer); break;
      // Both ids carry a single envelope and differ in the width of the vertex count: 32 bits for
      // 10, 16 bits for 19. Whatever list the record had is replaced, whereas field 21 adds to it.
      case 10:
      case 19: {
        long long n = 0;
        if (id == 10) {
          std::int32_t x = 0;
          dk_readI32(s, &x);
          n = x;
        } else {
          std::int16_t x = 0;
          dk_readI16(s, &x);
          n = x;
        }
        sk_free_envelopes(e);
        sk_append(e, r.envelope(n));
        break;
      }
      case 20: {
        std::int16_t x = 0;
        if (dk_readI16(s, &x)) envelopes21 = x;
        break;
      }
      case 21: {
        // Appended at a tail kept here: a long list isn't walked per envelope.
        DK_EnvelopListVert* tail = e->envelopes;
        while (tail && tail->next) tail = tail->next;
        for (int i = 0; i < envelopes21 && !dk_ended(s); ++i) {
          std::int32_t n = 0;
          dk_readI32(s, &n);
          DK_EnvelopListVert* l = r.envelope(n);
          // The envelope's vertices were consumed even though it couldn't be allocated, so the
          // next count is still read from the right place.
          if (!l) continue;
          if (tail) tail->next = l, l->prev = tail;
          else e->envelopes = l;
          tail = l;
        }
        break;
      }
      case 22: si_vectorBinaryRead(s, e->initialRootScaling); break;
      case 23: si_vectorBinaryRead(s, e->initialRootRotation); break;
      case 24: si_vectorBinaryRead(s, e->initialRootTranslation); break;
      default: r.skip(id);
    }
  }
  return e;
}

// Reads a fixed sequence without a prototype or field ids, so the order of the calls below is the
// format. Outer curve, root pose and vertex weights aren't in it and keep their defaults.
DK_EnvelopData* DK_oEnvelopeReadBinaryChunk(DK_Stream* s, void*) {
  DK_EnvelopData* e = DK_envelopDataAllocate(0, nullptr);
  if (!e) return nullptr;
  sk_EnvelopeReader r{s, nullptr};
  float dropped[3];
  r.i32(&e->level);
  si_vectorBinaryRead(s, e->initialRotation);
  si_vectorBinaryRead(s, dropped);
  r.i32(&e->inner.type);
  dk_readF32(s, &e->jointArea);
  dk_skip(s, 4);
  dk_readF32(s, &e->inner.begin);
  dk_readF32(s, &e->inner.end);
  dk_readF32(s, &e->inner.amplitude);
  std::int32_t n = 0;
  dk_readI32(s, &n);
  DK_EnvelopListVert* l = DK_envelopListVertAllocate(0);
  // Points at the link to fill next, first the list head and then the last vertex's next, so
  // appending needs no walk. It is null when there is no envelope, and the vertices are then read
  // and freed.
  DK_EnvelopVert** tail = l ? &l->vertices : nullptr;
  // Each vertex takes 24 bytes; kept in file order.
  for (long long i = 0; i < n && !dk_ended(s); ++i) {
    DK_EnvelopVert* v = DK_envelopVertAllocate();
    if (!v) break;
    r.i32(&v->vertexIndex);
    si_vectorBinaryRead(s, v->vector);
    dk_readF32(s, &v->ratio);
    dk_readF32(s, &v->thickness);
    if (tail) *tail = v, tail = &v->next;
    else std::free(v);
  }
  sk_append(e, l);
  return e;
}
