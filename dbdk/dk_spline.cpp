// Spline records, the binary spline and Bezier bodies, ".spl" files.
#include "dbdk/dk_spline.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

// Keeps chains of splines in memory and moves single splines to and from binary bodies and whole
// ".spl" streams. The prototype decides which fields a binary body holds and in what order:
// SplineWriter walks its id list, and SplineReader switches on the same ids as it takes bytes off
// the stream. A Bezier point list is first loaded one point per key, then regrouped by
// DK_splineShrinkBezier once type and closure are both known. The binary file form adds a header,
// a prototype and a tag. Returned splines are the caller's to free with DK_splineDispose.
const char* const DK_SplineTypeName[DK_SPLINE_TYPES] = {"LINEAR", "BEZIER", "BSPLINE", "CARDINAL"};
// A name's index is the number stored in the record, so the order must stay: constraint 2 is C1
// and segment 1 is CURVE, the defaults of new splines and keys.
const char* const DK_BezConstraintName[DK_BEZ_CONSTRAINTS] = {"--------", "C0", "C1", "C2", "G1", "G2"};
const char* const DK_BezSegmentName[DK_BEZ_SEGMENTS] = {"--------", "CURVE", "LINEAR"};

DK_Spline* DK_splineAllocate() {
  auto* s = static_cast<DK_Spline*>(dk_calloc(1, sizeof(DK_Spline)));
  if (!s) return nullptr;
  s->step = 5;
  s->constraint = 2;
  s->segment = 1;
  s->lineType = 2;
  s->wireColour = 490;
  return s;
}

void DK_splineDispose(DK_Spline** spline) {
  if (!spline) return;
  // The successor is fetched before its owner is freed, and a loop keeps stack use flat however
  // long the chain is.
  for (DK_Spline* s = *spline; s;) {
    DK_Spline* next = s->next;
    std::free(s->name);
    std::free(s->keys);
    std::free(s);
    s = next;
  }
  *spline = nullptr;
}

DK_SplineKey* DK_splineKeyAllocate(int n) {
  // The count is judged after narrowing: 40000 becomes -25536 and gives null, so callers test the
  // pointer before they store a count.
  const short count = static_cast<short>(n);
  if (count <= 0) return nullptr;
  auto* keys = static_cast<DK_SplineKey*>(dk_calloc(static_cast<std::size_t>(count), sizeof(DK_SplineKey)));
  if (!keys) return nullptr;
  for (short i = 0; i < count; ++i) keys[i].constraint = 2, keys[i].segment = 1;
  return keys;
}

int DK_splineGetTypeByName(const char* name) {
  for (int i = 0; name && i < DK_SPLINE_TYPES; ++i)
    if (std::strcmp(name, DK_SplineTypeName[i]) == 0) return i;
  return 0;
}

void DK_splineShrinkBezier(DK_Spline* spline) {
  if (!spline) return;
  const int n = spline->keys && spline->nbKeys > 0 ? spline->nbKeys : 0;
  const bool closed = spline->close != 0;
  // An open run starts with position, next and ends with previous, position, so 7 points make (7 -
  // 1) / 3 + 1 = 3 keys, split 2 + 3 + 2. A closed run has three points for each key: 9 points
  // make 3. Points that don't fill a key are left out.
  const int k = n == 0 ? 0 : closed ? n / 3 : (n - 1) / 3 + 1;
  DK_SplineKey* points = spline->keys;
  DK_SplineKey* keys = DK_splineKeyAllocate(k);
  int at = 0;
  auto copy = [&](float* to) {
    // A closed list of fewer than 3 points has no key; an index never
    // passes the list (the last key of an open list uses one point).
    if (at < n) std::memcpy(to, points[at].position, sizeof(float) * 3);
  };
  for (int i = 0; keys && i < k; ++i) {
    if (i > 0) copy(keys[i].previous), ++at;
    copy(keys[i].position);
    // The last key of an open list has no next point; its next stays zero from the allocation, as
    // does the first key's previous.
    if (i < k - 1 || closed) {
      ++at;
      copy(keys[i].next);
      ++at;
    } else {
      ++at;
    }
  }
  // In a closed list the first key's previous point comes last: with 3 keys the loop uses points 0
  // to 7 and leaves point 8 for here.
  if (keys && closed && k > 0) copy(keys[0].previous);
  std::free(points);
  spline->keys = keys;
  spline->nbKeys = keys ? static_cast<short>(k) : 0;
}

// ---------------------------------------------------------------- writing

namespace {

struct SplineWriter {
  DK_Stream* s;
  const DK_Prototype* proto;

  void i16(int v) { dk_writeI16(s, static_cast<std::int16_t>(v)); }
  void vec(const float* v) { SI_Vector_fwrite(v, 12, 1, s); }

  template <typename Field>
  void walk(int slot, Field field) {
    // Values go out in the order of the prototype's list, and an id of 0 ends it early. Without a
    // list nothing is written.
    int count = 0;
    const std::int16_t* list = DK_prototypeList(proto, slot, &count);
    for (int i = 0; list && i < count && list[i] != 0; ++i) field(list[i]);
  }

  void key(const DK_SplineKey& k) {
    walk(DK_PROTO_SPLINE_KEY, [&](std::int16_t id) {
      switch (id) {
        case 1: vec(k.previous); break;
        case 2: vec(k.position); break;
        case 3: vec(k.next); break;
        case 4: i16(k.constraint); break;
        case 5: i16(k.segment); break;
        case 6: i16(k.flag); break;
        default: break;
      }
    });
  }

  // The older point list: a Bezier spline's keys expanded into their
  // tangent points, the positions alone for the other types. Its count is
  // 16-bit: a list that can't be counted is cut to 32767 points, and the
  // points written are always the ones the count says.
  void points(const DK_Spline& sp) {
    const int n = sp.keys && sp.nbKeys > 0 ? sp.nbKeys : 0;
    int m = 0;
    auto emit = [&](const float* p, int& budget) {
      if (budget > 0) vec(p), --budget;
    };
    if (sp.type == DK_SPLINE_BEZIER) {
      // Each key has 3 points, but an open spline leaves out the first previous and the last next:
      // 3 keys give 9 points closed, 7 open.
      m = n == 0 ? 0 : sp.close ? 3 * n : 3 * n - 2;
    } else {
      m = n;
    }
    if (m > 32767) m = 32767;
    i16(m);
    // emit drops the points past the written count: 11000 open keys would make 32998 points, so
    // 32767 go out and the last 231 don't.
    int budget = m;
    if (sp.type != DK_SPLINE_BEZIER) {
      for (int i = 0; i < n; ++i) emit(sp.keys[i].position, budget);
      return;
    }
    for (int i = 0; i < n; ++i) {
      if (i > 0) emit(sp.keys[i].previous, budget);
      emit(sp.keys[i].position, budget);
      if (i < n - 1) emit(sp.keys[i].next, budget);
    }
    // The closing pair goes last, in the order DK_splineShrinkBezier takes it back: the last key's
    // next, then the first key's previous.
    if (sp.close && n > 0) emit(sp.keys[n - 1].next, budget), emit(sp.keys[0].previous, budget);
  }

  void spline(const DK_Spline& sp) {
    walk(DK_PROTO_SPLINE, [&](std::int16_t id) {
      switch (id) {
        case 1: i16(sp.type); break;
        case 2: points(sp); break;
        case 3: i16(sp.close); break;
        case 4: dk_writeF32(s, sp.tension); break;
        case 5: i16(sp.step); break;
        case 6: i16(sp.phantom); break;
        case 7: {
          const int n = sp.keys && sp.nbKeys > 0 ? sp.nbKeys : 0;
          i16(n);
          for (int i = 0; i < n; ++i) key(sp.keys[i]);
          break;
        }
        case 8: DK_stringWriteBinary(s, sp.name); break;
        default: break;
      }
    });
  }
};

}  // namespace

int DK_splineWriteBinary(DK_Stream* stream, const DK_Spline* spline, const DK_Prototype* prototype) {
  int count = 0;
  if (!stream || !spline || !DK_prototypeList(prototype, DK_PROTO_SPLINE, &count)) return 0;
  SplineWriter{stream, prototype}.spline(*spline);
  return 1;
}

// ---------------------------------------------------------------- reading

namespace {

int spline_unknown_size(std::int16_t id) {
  // An id this code doesn't know carries its size in its high byte: 0x0C20 means 12 bytes. A high
  // byte of 255 stands for 4.
  const unsigned high = (static_cast<std::uint16_t>(id) >> 8) & 0xFF;
  return high == 255 ? 4 : static_cast<int>(high);
}
int key_size(std::int16_t id) { return id >= 1 && id <= 3 ? 12 : id >= 4 && id <= 6 ? 2 : spline_unknown_size(id); }

// Bytes a key record takes at least: its closing id when tagged, its
// listed fields' values otherwise (never less than 1).
std::size_t least_key_bytes(const DK_FieldWalk& walk) {
  if (walk.tagged()) return 2;
  std::size_t n = 0;
  // Listing ids 1 to 6 gives 3 * 12 + 3 * 2 = 42 bytes, the size that count checks against the
  // bytes left.
  for (int i = 0; i < walk.count && walk.list[i] != 0; ++i) n += static_cast<std::size_t>(key_size(walk.list[i]));
  return n ? n : 1;
}

struct SplineReader {
  DK_Stream* s;
  const DK_Prototype* proto;

  void skip(std::int16_t id) {
    if (!DK_fileSkipField(s, id)) dk_fail(s);
  }
  void i16(short* v) {
    std::int16_t x;
    // A failed read leaves the field as it was, so a cut body keeps the defaults.
    if (dk_readI16(s, &x)) *v = x;
  }
  void vec(float* v) {
    float x[3];
    if (SI_Vector_fread(x, 12, 1, s) == 1) std::memcpy(v, x, sizeof x);
  }

  // A 16-bit count whose records the bytes left can hold, else 0 with the
  // stream ended as a cut body would end it.
  int count(std::size_t each) {
    std::int16_t n = 0;
    if (!dk_readI16(s, &n) || n <= 0) return 0;
    // Checked before memory is asked for: 30000 keys of 42 bytes need 1260000 bytes in the stream,
    // so the allocation stays within what the stream can fill.
    if (!dk_fits(s, n, each)) {
      s->hitEnd = true;
      return 0;
    }
    return n;
  }

  void key(DK_SplineKey& k, int slot) {
    DK_FieldWalk walk = DK_fieldWalk(proto, slot);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: vec(k.previous); break;
        case 2: vec(k.position); break;
        case 3: vec(k.next); break;
        case 4: i16(&k.constraint); break;
        case 5: i16(&k.segment); break;
        case 6: i16(&k.flag); break;
        default: skip(id);
      }
    }
  }

  // A repeated count replaces the keys read before it.
  void keys(DK_Spline& sp, int slot) {
    const int n = count(least_key_bytes(DK_fieldWalk(proto, slot)));
    std::free(sp.keys);
    sp.keys = DK_splineKeyAllocate(n);
    sp.nbKeys = sp.keys ? static_cast<short>(n) : 0;
    // When the stream ends early, the keys not reached keep their defaults and still count.
    for (int i = 0; i < sp.nbKeys && !dk_ended(s); ++i) key(sp.keys[i], slot);
  }

  void spline(DK_Spline& sp) {
    // Tells at the end whether sp holds raw points or finished keys; the later of fields 2 and 7
    // decides.
    bool pointList = false;
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_SPLINE);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: {
          short t = 0;
          i16(&t);
          sp.type = t;
          break;
        }
        case 2: {
          const int n = count(12);
          std::free(sp.keys);
          sp.keys = DK_splineKeyAllocate(n);
          sp.nbKeys = sp.keys ? static_cast<short>(n) : 0;
          for (int i = 0; i < sp.nbKeys; ++i) vec(sp.keys[i].position);
          pointList = true;
          break;
        }
        case 3: i16(&sp.close); break;
        case 4: dk_readF32(s, &sp.tension); break;
        case 5: i16(&sp.step); break;
        case 6: i16(&sp.phantom); break;
        case 7: keys(sp, DK_PROTO_SPLINE_KEY); pointList = false; break;
        case 8:
          std::free(sp.name);
          sp.name = DK_stringReadBinary(s);
          break;
        default: skip(id);
      }
    }
    // This waits for the end of the walk because the prototype may list type or close after the
    // points, and both decide the grouping.
    if (pointList && sp.type == DK_SPLINE_BEZIER) DK_splineShrinkBezier(&sp);
  }

  void bezier(DK_Spline& sp) {
    // Ids have their own meaning here: 2 is close, not a point list. The spline-level constraint
    // and segment are also read, which the other body doesn't carry.
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_BEZIER);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: keys(sp, DK_PROTO_BEZIER_KEY); break;
        case 2: i16(&sp.close); break;
        case 3: i16(&sp.constraint); break;
        case 4: i16(&sp.segment); break;
        case 5: i16(&sp.step); break;
        default: skip(id);
      }
    }
  }
};

}  // namespace

DK_Spline* DK_splineReadBinary(DK_Stream* stream, const DK_Prototype* prototype) {
  DK_Spline* sp = DK_splineAllocate();
  if (sp && stream) SplineReader{stream, prototype}.spline(*sp);
  return sp;
}

DK_Spline* DK_splineReadBezierBinary(DK_Stream* stream, const DK_Prototype* prototype) {
  DK_Spline* sp = DK_splineAllocate();
  if (!sp) return nullptr;
  sp->type = DK_SPLINE_BEZIER;
  if (stream) SplineReader{stream, prototype}.bezier(*sp);
  return sp;
}

// ---------------------------------------------------------------- files

int DK_splineWriteStream(DK_Stream* stream, const DK_Spline* spline, int mode) {
  if (!stream || !spline || (mode != 0 && mode != 1)) return 0;
  if (mode == 0) {
    DK_headerWriteAscii(stream, "SPLN");
    return DK_splineWriteAscii(stream, spline, "");
  }
  // DK_splineReadStream expects this order: header, prototype, tag, body. The prototype has to
  // come first because it describes the body's fields.
  DK_newheaderWriteBinary(stream, DK_MAGIC_HRCH, nullptr);
  DK_Prototype* proto = nullptr;
  const DK_Prototype_Guard guard{&proto};  // a shortage that unwinds too
  if (!DK_prototypeInitSpline(&proto, 1)) return 0;
  DK_prototypeWrite(stream, proto);
  dk_write(stream, "SPLN", 4);
  const int ok = DK_splineWriteBinary(stream, spline, proto);
  return ok;
}

int DK_splineWriteFile(const char* baseName, const DK_Spline* spline, int mode) {
  if (!baseName || (mode != 0 && mode != 1)) return 0;
  DK_Stream stream;
  // A refused write may leave a header in the stream, so everything is built in memory and saved
  // only on success.
  if (!DK_splineWriteStream(&stream, spline, mode)) return 0;
  return DK_streamSave(stream, (std::string(baseName) + ".spl").c_str()) ? 1 : 0;
}

DK_Spline* DK_splineReadStream(DK_Stream* s) {
  if (!s || dk_left(s) < 4) return nullptr;
  // This looks ahead without moving pos, because the header readers below start at the magic
  // themselves.
  const unsigned char* b = dk_data(s) + s->pos;
  const std::uint32_t magic = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (b[2] << 8) | b[3];
  DK_Spline* sp = nullptr;
  if (magic == static_cast<std::uint32_t>(DK_tag("SPLN"))) {
    if (DK_headerReadAscii(s, nullptr) != DK_tag("SPLN")) return nullptr;
    std::string word;
    if (!dk_readWord(s, &word) || word != "spline") return nullptr;
    sp = DK_splineReadAscii(s, nullptr, nullptr);
  } else if (magic == DK_MAGIC_HRCH) {
    std::int32_t tag = DK_headerReadBinary(s, nullptr, nullptr);
    DK_Prototype* proto = nullptr;
    const DK_Prototype_Guard guard{&proto};  // a shortage that unwinds too
    if (tag == DK_tag("PROT")) {
      proto = DK_prototypeRead(s);
      // Cleared so that a failed read of the next tag matches neither body.
      tag = 0;
      dk_readI32(s, &tag);
    }
    if (!dk_ended(s)) {
      if (tag == DK_tag("SPLN")) sp = DK_splineReadBinary(s, proto);
      else if (tag == DK_tag("BEZR")) sp = DK_splineReadBezierBinary(s, proto);
    }
  }
  // Data that couldn't be followed in step gives no spline.
  if (sp && s->failed) DK_splineDispose(&sp);
  // A stream that ran out without being marked failed still returns what was read, with defaults
  // for the rest.
  return sp;
}

DK_Spline* DK_splineReadFile(const char* baseName) {
  if (!baseName) return nullptr;
  DK_Stream stream;
  if (!DK_streamLoad((std::string(baseName) + ".spl").c_str(), &stream)) return nullptr;
  return DK_splineReadStream(&stream);
}
