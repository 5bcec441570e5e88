// NURBS records, copies and binary bodies.
#include "dbdk/dk_nurbs.h"

#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"

// Allocates, deep-copies and frees NURBS curves, surfaces and composite curves, and moves them to
// and from binary bodies. A record owns its arrays and nested records, so copies get arrays of
// their own and the dispose functions free from the inside out. NurbsWriter puts out the fields in
// one fixed order and gathers any failure in a single flag. NurbsReader starts from an allocated
// record with its defaults and stores fields by the ids a prototype walk hands it, so a field that
// never comes keeps its default. On both sides a surface uses the composite routine for its trims,
// which in turn uses the curve routine.
DK_NurbsCrv* DK_nurbsCrvAllocate() {
  auto* c = static_cast<DK_NurbsCrv*>(dk_calloc(1, sizeof(DK_NurbsCrv)));
  if (c) c->closeInfo = 1, c->noStep = 10;
  return c;
}

DK_NurbsSrf* DK_nurbsSrfAllocate() {
  auto* s = static_cast<DK_NurbsSrf*>(dk_calloc(1, sizeof(DK_NurbsSrf)));
  if (!s) return nullptr;
  for (int d = 0; d < 2; ++d) s->noStep[d] = 3, s->curve[d] = 1, s->closeInfo[d] = 1;
  s->spacial = s->curv_u = s->curv_v = 5.0f;
  s->recMin = 1;
  s->recMax = 10;
  s->approx_type = 1;
  return s;
}

DK_NurbsCompCrv* DK_nurbsCompCrvAllocate() {
  return static_cast<DK_NurbsCompCrv*>(dk_calloc(1, sizeof(DK_NurbsCompCrv)));
}

// Gives null for a count of zero or less as well as for a failed allocation, so callers derive the
// stored count from the pointer. Each point starts with w at 1.0, which is what entries keep when
// a list ends early.
DK_NurbsPoint* DK_nurbsPointsAllocate(int n) {
  if (n <= 0) return nullptr;
  auto* p = static_cast<DK_NurbsPoint*>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_NurbsPoint)));
  for (int i = 0; p && i < n; ++i) p[i].w = 1.0;
  return p;
}

double* DK_nurbsKnotsAllocate(int n) {
  return n > 0 ? static_cast<double*>(dk_calloc(static_cast<std::size_t>(n), sizeof(double))) : nullptr;
}

DK_NurbsCrv* DK_nurbsCrvCopy(const DK_NurbsCrv* c) {
  if (!c) return nullptr;
  auto* d = static_cast<DK_NurbsCrv*>(dk_malloc(sizeof(DK_NurbsCrv)));
  if (!d) return nullptr;
  *d = *c;
  // The struct assignment also copied the source's two pointers. They are cleared before anything
  // else so that disposing of the copy can't free arrays the source still owns.
  d->knots = nullptr;
  d->points = nullptr;
  if (c->noKnots > 0 && c->knots) {
    if ((d->knots = DK_nurbsKnotsAllocate(c->noKnots)))
      std::memcpy(d->knots, c->knots, sizeof(double) * static_cast<std::size_t>(c->noKnots));
    else
      d->noKnots = 0;
  }
  if (c->noPoints > 0 && c->points) {
    if ((d->points = DK_nurbsPointsAllocate(c->noPoints)))
      std::memcpy(d->points, c->points, sizeof(DK_NurbsPoint) * static_cast<std::size_t>(c->noPoints));
    else
      d->noPoints = 0;
  }
  return d;
}

// Starts from an empty record and sets each count only once its array exists, so a shortage gives
// a copy with fewer parts, not a count without an array. A null curve in the source stays null in
// the copy.
DK_NurbsCompCrv* DK_nurbsCompCrvCopy(const DK_NurbsCompCrv* c) {
  if (!c) return nullptr;
  DK_NurbsCompCrv* d = DK_nurbsCompCrvAllocate();
  if (!d) return nullptr;
  d->boundary = c->boundary;
  if (c->nbCurves > 0 && c->curves) {
    d->curves = static_cast<DK_NurbsCrv**>(dk_calloc(static_cast<std::size_t>(c->nbCurves), sizeof(DK_NurbsCrv*)));
    if (d->curves) {
      d->nbCurves = c->nbCurves;
      for (int i = 0; i < c->nbCurves; ++i) d->curves[i] = DK_nurbsCrvCopy(c->curves[i]);
    }
  }
  if (c->nbTriples > 0 && c->triples) {
    const std::size_t bytes = sizeof(DK_NurbsTriple) * static_cast<std::size_t>(c->nbTriples);
    d->triples = static_cast<DK_NurbsTriple*>(dk_malloc(bytes));
    if (d->triples) std::memcpy(d->triples, c->triples, bytes), d->nbTriples = c->nbTriples;
  }
  return d;
}

// Takes the address of the caller's pointer and clears it, so a second call on the same variable
// does nothing.
void DK_nurbsCrvDispose(DK_NurbsCrv** c) {
  if (!c || !*c) return;
  std::free((*c)->knots);
  std::free((*c)->points);
  std::free(*c);
  *c = nullptr;
}

void DK_nurbsCompCrvDispose(DK_NurbsCompCrv** c) {
  if (!c || !*c) return;
  // The curves go first, because the loop still needs the pointer array and the count held by the
  // record.
  for (int i = 0; (*c)->curves && i < (*c)->nbCurves; ++i) DK_nurbsCrvDispose(&(*c)->curves[i]);
  std::free((*c)->curves);
  std::free((*c)->triples);
  std::free(*c);
  *c = nullptr;
}

void DK_nurbsSrfDispose(DK_NurbsSrf** s) {
  if (!s || !*s) return;
  std::free((*s)->u.knots);
  std::free((*s)->v.knots);
  std::free((*s)->points);
  // Each trim frees its own curves and triples; only then can the array that points to the trims
  // go. Null entries are passed over by the callee.
  for (int i = 0; (*s)->trims && i < (*s)->nbTrims; ++i) DK_nurbsCompCrvDispose(&(*s)->trims[i]);
  std::free((*s)->trims);
  std::free(*s);
  *s = nullptr;
}

// ---------------------------------------------------------------- writing

namespace {

// The size of a point in the file: four 8-byte doubles and one 4-byte integer, 4 × 8 + 4 = 36. The
// struct's sizeof doesn't serve here, since alignment usually pads it to 40.
constexpr std::size_t kPointBytes = 36;

// Writes a body field by field. Each helper makes its call on the left of &&, so later fields are
// still attempted after a failure, while ok, once false, stays false.
struct NurbsWriter {
  DK_Stream* s;
  bool ok = true;

  void i16(int v) { ok = dk_writeI16(s, static_cast<std::int16_t>(v)) && ok; }
  void i32(std::int32_t v) { ok = dk_writeI32(s, v) && ok; }
  void f32(float v) { ok = dk_writeF32(s, v) && ok; }
  void f64(double v) { ok = SI_byteswap_fwrite(&v, 8, 1, s) == 1 && ok; }

  void points(const DK_NurbsPoint* p, long long n) {
    for (long long i = 0; p && i < n; ++i) {
      f64(p[i].x), f64(p[i].y), f64(p[i].z), f64(p[i].w);
      i32(p[i].extra);
    }
  }

  // The file holds the knot vector without its two outer knots; a vector
  // already of the expected length is written as it is. Never a negative count.
  void knots(const double* k, int noKnots, int noPoints, int order, short closed) {
    const int n = k ? noKnots : 0;
    // For an open curve with 7 points of order 4 this is 7 + 2 = 9. A full vector of 11 knots
    // differs from 9, so the count 9 and entries 1 to 9 are written; a vector of 9 goes out whole.
    // A single knot of unexpected length has nothing left inside its ends and is written as count
    // 0.
    const int expected = noPoints + (closed ? 1 : order - 2);
    if (n == expected && n >= 0) {
      i32(n);
      for (int i = 0; i < n; ++i) f64(k[i]);
    } else if (n >= 2) {
      i32(n - 2);
      for (int i = 1; i < n - 1; ++i) f64(k[i]);
    } else {
      i32(0);
    }
  }

  void curve(const DK_NurbsCrv& c) {
    i32(c.order);
    // The count written must match the points that follow, so a missing array counts as 0 whatever
    // noPoints says. Otherwise a reader would take the next fields for points.
    const int n = c.points && c.noPoints > 0 ? c.noPoints : 0;
    i32(n);
    points(c.points, n);
    i16(c.closed);
    i32(c.uniformity);
    knots(c.knots, c.noKnots, c.noPoints, c.order, c.closed);
    f64(c.start), f64(c.end);
    i32(c.noStep);
    i32(c.closeInfo);
  }

  void composite(const DK_NurbsCompCrv& c) {
    const int n = c.curves && c.nbCurves > 0 ? c.nbCurves : 0;
    i16(c.boundary);
    i32(n);
    for (int i = 0; i < n; ++i) {
      static const DK_NurbsCrv empty = [] {
        DK_NurbsCrv e{};
        e.closeInfo = 1, e.noStep = 10;
        return e;
      }();
      curve(c.curves[i] ? *c.curves[i] : empty);
    }
  }

  void surface(const DK_NurbsSrf& f) {
    i32(f.u.order), i32(f.v.order);
    // Points exist for U × V entries or not at all.
    const long long total = static_cast<long long>(f.u.noPoints) * f.v.noPoints;
    // With 4 × 5 points, totalPoints must be 20; at 18 both counts are written as 0 and no points
    // follow. The product is taken in 64 bits, so large counts can't wrap round to a matching
    // total.
    const bool have = f.points && f.u.noPoints > 0 && f.v.noPoints > 0 && total == f.totalPoints;
    i32(have ? f.u.noPoints : 0), i32(have ? f.v.noPoints : 0);
    if (have) points(f.points, total);
    i16(f.u.closed), i16(f.v.closed);
    i32(f.uniformity);
    knots(f.u.knots, f.u.noKnots, f.u.noPoints, f.u.order, f.u.closed);
    knots(f.v.knots, f.v.noKnots, f.v.noPoints, f.v.order, f.v.closed);
    f64(f.u.start), f64(f.u.end), f64(f.v.start), f64(f.v.end);
    i16(f.flag);
    const int trims = f.trims && f.nbTrims > 0 ? f.nbTrims : 0;
    i32(trims);
    for (int i = 0; i < trims; ++i) {
      // A null trim is written as boundary 0 with no curves, which keeps the number of bodies
      // equal to the count before them.
      const DK_NurbsCompCrv none{};
      composite(f.trims[i] ? *f.trims[i] : none);
    }
    // From here the order matches field ids 8 to 25 in NurbsReader::surface. Steps and curve
    // values go u then v, but bottom and top alternate within each direction, so a change here
    // needs the same change there.
    i32(f.noStep[0]), i32(f.noStep[1]), i32(f.curve[0]), i32(f.curve[1]);
    i16(f.bottom[0]), i16(f.top[0]), i16(f.bottom[1]), i16(f.top[1]);
    i32(f.closeInfo[0]), i32(f.closeInfo[1]);
    i16(f.approx_type);
    // Reduced to 0 or 1 before narrowing to 16 bits; a plain cast would turn a nonzero value such
    // as 65536 into 0.
    i16(f.viewDep ? 1 : 0);
    f32(f.spacial), f32(f.curv_u), f32(f.curv_v);
    i16(f.recMin), i16(f.recMax);
    i16(f.recursion ? 1 : 0);
  }
};

}  // namespace

// Returns 1 only if every field was written. After a 0 from a failed write, part of the body may
// already be in the stream.
int DK_nurbsCrvBinaryWrite(DK_Stream* s, const DK_NurbsCrv* c) {
  if (!s || !c) return 0;
  NurbsWriter w{s};
  w.curve(*c);
  return w.ok ? 1 : 0;
}

int DK_nurbsSrfBinaryWrite(DK_Stream* s, const DK_NurbsSrf* f) {
  if (!s || !f) return 0;
  NurbsWriter w{s};
  w.surface(*f);
  return w.ok ? 1 : 0;
}

int DK_nurbsCompCrvBinaryWrite(DK_Stream* s, const DK_NurbsCompCrv* c) {
  if (!s || !c) return 0;
  NurbsWriter w{s};
  w.composite(*c);
  return w.ok ? 1 : 0;
}

// ---------------------------------------------------------------- reading

namespace {

struct NurbsReader {
  DK_Stream* s;
  const DK_Prototype* proto;

  // Like the other scalar readers, this reads into a local and stores it only on success, so a cut
  // body leaves the default in place.
  void i16(short* v) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = x;
  }
  void i32(int* v) {
    std::int32_t x;
    if (dk_readI32(s, &x)) *v = x;
  }
  void f64(double* v) {
    double x;
    if (SI_byteswap_fread(&x, 8, 1, s) == 1) *v = x;
  }
  void skip(std::int16_t id) {
    if (!DK_fileSkipField(s, id)) dk_fail(s);
  }

  // A count whose records of `each` bytes the bytes left can hold; the
  // stream ends (as a cut body) when they can't.
  long long count(long long n, std::size_t each) {
    if (n <= 0) return 0;
    // For points of 36 bytes with 100 bytes left, 2 points (72 bytes) pass and 3 (108 bytes) end
    // the stream. Checking before allocation keeps a false count from asking for a huge array.
    if (!dk_fits(s, n, each)) {
      s->hitEnd = true;
      return 0;
    }
    return n;
  }

  void points(DK_NurbsPoint** into, long long n) {
    // If the field comes again, the newer list replaces the older one, which must be freed here.
    std::free(*into);
    *into = DK_nurbsPointsAllocate(static_cast<int>(n));
    for (long long i = 0; *into && i < n && !dk_ended(s); ++i) {
      DK_NurbsPoint& p = (*into)[i];
      f64(&p.x), f64(&p.y), f64(&p.z), f64(&p.w);
      std::int32_t e = 0;
      if (dk_readI32(s, &e)) p.extra = e;
    }
  }

  void knots(double** into, int* noKnots) {
    std::int32_t n = 0;
    // A count that can't be read returns before the free, so the earlier array and its count stay
    // together.
    if (!dk_readI32(s, &n)) return;
    if (n > DK_NURBS_MAX_KNOTS) {
      dk_fail(s);  // more than the record can hold: refused
      return;
    }
    const int k = static_cast<int>(count(n, 8));
    std::free(*into);
    *into = DK_nurbsKnotsAllocate(k);
    *noKnots = *into ? k : 0;
    for (int i = 0; i < *noKnots; ++i) f64(&(*into)[i]);
  }

  void curve(DK_NurbsCrv& c) {
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_NURBS_CRV);
    // The walk gives the next field id, and 0 ends the body. One id may cover several values, as 4
    // does with uniformity and knots.
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: i32(&c.order); break;
        case 2: {
          std::int32_t n = 0;
          if (!dk_readI32(s, &n)) break;
          const long long k = count(n, kPointBytes);
          points(&c.points, k);
          // Taken from the pointer, so a failed allocation leaves no count behind.
          c.noPoints = c.points ? static_cast<int>(k) : 0;
          break;
        }
        case 3: i16(&c.closed); break;
        case 4: i32(&c.uniformity), knots(&c.knots, &c.noKnots); break;
        case 5: f64(&c.start), f64(&c.end); break;
        case 6: i32(&c.noStep); break;
        case 7: i32(&c.closeInfo); break;
        default: skip(id);
      }
    }
  }

  DK_NurbsCompCrv* composite() {
    DK_NurbsCompCrv* c = DK_nurbsCompCrvAllocate();
    if (!c) return nullptr;
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_NURBS_COMP_CRV);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      if (id == 1) {
        i16(&c->boundary);
      } else if (id == 2) {
        std::int32_t n = 0;
        // This break leaves the field loop and ends the composite, unlike those inside the switch
        // statements, which only leave the current field.
        if (!dk_readI32(s, &n)) break;
        // A curve body is at least its listed values, or its closing id.
        replace_curves(c, count(n, 2));
      } else {
        skip(id);
      }
    }
    return c;
  }

  // Disposes of the curves already held, then reads n new ones. If the stream ends midway, the
  // remaining slots stay null, which the writer, the copy and the dispose function all accept.
  void replace_curves(DK_NurbsCompCrv* c, long long n) {
    for (int i = 0; c->curves && i < c->nbCurves; ++i) DK_nurbsCrvDispose(&c->curves[i]);
    std::free(c->curves);
    c->curves = n > 0 ? static_cast<DK_NurbsCrv**>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_NurbsCrv*)))
                      : nullptr;
    c->nbCurves = c->curves ? static_cast<int>(n) : 0;
    for (int i = 0; i < c->nbCurves && !dk_ended(s); ++i)
      if ((c->curves[i] = DK_nurbsCrvAllocate())) curve(*c->curves[i]);
  }

  void surface(DK_NurbsSrf& f) {
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_NURBS_SRF);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: i32(&f.u.order), i32(&f.v.order); break;
        case 2: {
          std::int32_t nu = 0, nv = 0;
          if (!dk_readI32(s, &nu) || !dk_readI32(s, &nv)) break;
          // U × V in 64 bits against the bytes left.
          const long long total = nu > 0 && nv > 0 ? count(static_cast<long long>(nu) * nv, kPointBytes) : 0;
          points(&f.points, total);
          const bool have = f.points != nullptr;
          // The three counts change together, so totalPoints stays the product of the other two,
          // or all are 0 when there is no array.
          f.u.noPoints = have ? nu : 0;
          f.v.noPoints = have ? nv : 0;
          f.totalPoints = have ? static_cast<int>(total) : 0;
          break;
        }
        case 3: i16(&f.u.closed), i16(&f.v.closed); break;
        case 4:
          i32(&f.uniformity);
          knots(&f.u.knots, &f.u.noKnots);
          if (!dk_ended(s)) knots(&f.v.knots, &f.v.noKnots);
          break;
        case 5: f64(&f.u.start), f64(&f.u.end), f64(&f.v.start), f64(&f.v.end); break;
        case 6: i16(&f.flag); break;
        case 7: {
          std::int32_t n = 0;
          if (!dk_readI32(s, &n)) break;
          const long long k = count(n, 2);
          // A repeated trims field replaces the earlier trims, so these are disposed of before
          // their pointer array is freed.
          for (int i = 0; f.trims && i < f.nbTrims; ++i) DK_nurbsCompCrvDispose(&f.trims[i]);
          std::free(f.trims);
          f.trims = k > 0 ? static_cast<DK_NurbsCompCrv**>(dk_calloc(static_cast<std::size_t>(k), sizeof(void*)))
                          : nullptr;
          f.nbTrims = f.trims ? static_cast<int>(k) : 0;
          for (int i = 0; i < f.nbTrims && !dk_ended(s); ++i) f.trims[i] = composite();
          break;
        }
        case 8: i32(&f.noStep[0]); break;
        case 9: i32(&f.noStep[1]); break;
        case 10: i32(&f.curve[0]); break;
        case 11: i32(&f.curve[1]); break;
        case 12: i16(&f.bottom[0]); break;
        case 13: i16(&f.top[0]); break;
        case 14: i16(&f.bottom[1]); break;
        case 15: i16(&f.top[1]); break;
        case 16: i32(&f.closeInfo[0]); break;
        case 17: i32(&f.closeInfo[1]); break;
        case 18: i16(&f.approx_type); break;
        // Both flags are ints in the record but 16 bits in the file, so they pass through a short
        // and become 0 or 1.
        case 19: case 25: {
          short v = 0;
          i16(&v);
          (id == 19 ? f.viewDep : f.recursion) = v != 0;
          break;
        }
        case 20: dk_readF32(s, &f.spacial); break;
        case 21: dk_readF32(s, &f.curv_u); break;
        case 22: dk_readF32(s, &f.curv_v); break;
        case 23: i16(&f.recMin); break;
        case 24: i16(&f.recMax); break;
        default: skip(id);
      }
    }
  }
};

}  // namespace

// A cut or failed body still returns the record with what was read; null means only that it
// couldn't be allocated. Callers must look at the stream to learn whether the read succeeded.
DK_NurbsCrv* DK_nurbsCrvBinaryRead(DK_Stream* s, const DK_Prototype* prototype) {
  DK_NurbsCrv* c = DK_nurbsCrvAllocate();
  if (c && s) NurbsReader{s, prototype}.curve(*c);
  return c;
}

DK_NurbsSrf* DK_nurbsSrfBinaryRead(DK_Stream* s, const DK_Prototype* prototype) {
  DK_NurbsSrf* f = DK_nurbsSrfAllocate();
  if (f && s) NurbsReader{s, prototype}.surface(*f);
  return f;
}

DK_NurbsCompCrv* DK_nurbsCompCrvBinaryRead(DK_Stream* s, const DK_Prototype* prototype) {
  if (!s) return DK_nurbsCompCrvAllocate();
  return NurbsReader{s, prototype}.composite();
}
