// The ASCII "Nurbs_Curve" and "Nurbs_Surface" blocks.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_element_io.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_settings.h"
#include "toolkit/runtime/memory.h"

namespace {

// Writes NURBS curves and surfaces as indented ASCII blocks of keywords, counts and lists, and
// reads such blocks back. The writers print each count ahead of its list, and the surface writer
// calls the curve writer for the curves of its trims. NurbsAsciiReader draws words from one shared
// DK_WordReader, so each method must use up exactly its own block for the next to start in the
// right place. Counts pass through one plausibility check before they size an array, and a surface
// ends by bringing its points to the product of its U and V counts.
void write_positions(DK_Stream* s, const char* i, const DK_NurbsPoint* p, long long n) {
  const int w = DK_FM, d = DK_FD;
  dk_printf(s, "\n%s  Vertices\n", i);
  dk_printf(s, "%s  {\n", i);
  for (long long k = 0; p && k < n; ++k)
    dk_printf(s, "%s    [%1lld]  position   %*.*f  %*.*f  %*.*f %*.*f\n", i, k, w, d, p[k].x, w, d, p[k].y, w, d,
              p[k].z, w, d, p[k].w);
  dk_printf(s, "%s  }\n", i);
}

}  // namespace

int DK_nurbsCrvAsciiWrite(DK_Stream* s, const DK_NurbsCrv* c, const char* indentation) {
  if (!s || !c) return 0;
  const char* i = indentation ? indentation : "";
  // Both printed counts are 0 when the array is missing, so they agree with the lists below.
  const int nk = c->knots && c->noKnots > 0 ? c->noKnots : 0;
  const int np = c->points && c->noPoints > 0 ? c->noPoints : 0;
  dk_printf(s, "\n%sNurbs_Curve\n", i);
  dk_printf(s, "%s{\n", i);
  dk_printf(s, c->closed ? "%s   closed\n" : "%s   not_closed\n", i);
  dk_printf(s, c->rational ? "%s   rational\n" : "%s   not_rational\n", i);
  dk_printf(s, "%s   uniformity %d\n", i, c->uniformity);
  dk_printf(s, "%s   noStep     %d\n", i, c->noStep);
  dk_printf(s, "%s   closeInfo  %d\n", i, c->closeInfo);
  dk_printf(s, "%s   order      %d\n", i, c->order);
  dk_printf(s, "%s   noPoints   %d\n", i, np);
  dk_printf(s, "%s   noKnots    %d\n", i, nk);
  dk_printf(s, "%s   start      %f\n", i, c->start);
  dk_printf(s, "%s   end        %f\n", i, c->end);
  dk_printf(s, "\n%s   knots\n", i);
  dk_printf(s, "%s   {\n", i);
  for (int k = 0; k < nk; ++k) dk_printf(s, "%s        [%1d] value %f\n", i, k, c->knots[k]);
  dk_printf(s, "%s   }\n", i);
  write_positions(s, i, c->points, np);
  dk_printf(s, "%s}\n", i);
  // A 1 tells that there was a stream and a curve; the results of the prints aren't looked at
  // here.
  return 1;
}

namespace {

// Writes one direction of a surface. The step, curve, edge and closeInfo values come as arguments
// because the surface keeps them in arrays indexed by direction, outside DK_NurbsDir.
void write_dir(DK_Stream* s, const char* i, const char* name, const DK_NurbsDir& d, int noStep, int curve,
               short bottom, short top, int closeInfo) {
  const int nk = d.knots && d.noKnots > 0 ? d.noKnots : 0;
  dk_printf(s, "\n%s  %s\n", i, name);
  dk_printf(s, "%s  {\n", i);
  dk_printf(s, "%s    noPoints   %d\n", i, d.noPoints);
  dk_printf(s, "%s    order      %d\n", i, d.order);
  dk_printf(s, "%s    NoStep     %d\n", i, noStep);
  dk_printf(s, "%s    Curve      %d\n", i, curve);
  // Bottom and Top have no negative form: the word is left out when the flag is 0, and the reader
  // then keeps the 0 of a new record.
  if (bottom) dk_printf(s, "%s    Bottom\n", i);
  if (top) dk_printf(s, "%s    Top\n", i);
  dk_printf(s, "%s    CloseInfo  %d\n", i, closeInfo);
  dk_printf(s, "%s    start      %g\n", i, d.start);
  dk_printf(s, "%s    end        %g\n", i, d.end);
  dk_printf(s, d.closed ? "%s    closed\n" : "%s    not_closed\n", i);
  // This count must come last and directly before the knots. They have no braces of their own, and
  // direction() reads exactly this many entries straight after the number.
  dk_printf(s, "%s    noKnots    %d\n\n", i, nk);
  for (int k = 0; k < nk; ++k) dk_printf(s, "%s       [%1d] value %f\n", i, k, d.knots[k]);
  dk_printf(s, "%s  }\n", i);
}

}  // namespace

int DK_nurbsSrfAsciiWrite(DK_Stream* s, const DK_NurbsSrf* f, const char* indentation) {
  if (!s || !f) return 0;
  const char* i = indentation ? indentation : "";
  const int w = DK_FM, d = DK_FD;
  dk_printf(s, "\n%sNurbs_Surface\n", i);
  dk_printf(s, "%s{\n", i);
  dk_printf(s, f->rational ? "%s  rational\n" : "%s  not_rational\n", i);
  dk_printf(s, "%s  uniformity   %d\n", i, f->uniformity);
  write_dir(s, i, "U_Dir", f->u, f->noStep[0], f->curve[0], f->bottom[0], f->top[0], f->closeInfo[0]);
  write_dir(s, i, "V_Dir", f->v, f->noStep[1], f->curve[1], f->bottom[1], f->top[1], f->closeInfo[1]);
  dk_printf(s, "%s  approx_type %hd\n", i, f->approx_type);
  dk_printf(s, "%s  viewDep\t%d\n", i, f->viewDep);
  dk_printf(s, "%s  spacial\t%*.*f\n", i, w, d, static_cast<double>(f->spacial));
  dk_printf(s, "%s  curv_u\t%*.*f\n", i, w, d, static_cast<double>(f->curv_u));
  dk_printf(s, "%s  curv_v\t%*.*f\n", i, w, d, static_cast<double>(f->curv_v));
  dk_printf(s, "%s  recMin\t%hd\n", i, f->recMin);
  dk_printf(s, "%s  recMax\t%hd\n", i, f->recMax);
  dk_printf(s, "%s  recursion\t%d\n", i, f->recursion);
  // Points are printed as one flat list, numbered from 0 to total - 1, with no split into rows.
  const int total = f->points && f->totalPoints > 0 ? f->totalPoints : 0;
  dk_printf(s, "\n%s  noPoints %d\n", i, total);
  write_positions(s, i, f->points, total);
  const int trims = f->trims && f->nbTrims > 0 ? f->nbTrims : 0;
  dk_printf(s, "\n%s  Number_of_trims: %d\n", i, trims);
  for (int t = 0; t < trims; ++t) {
    const DK_NurbsCompCrv* c = f->trims[t];
    // The header is printed even for a null trim, because the reader places trims by counting
    // headers; leaving one out would shift all later trims.
    dk_printf(s, "Trim_Curve # %d\n", t);
    if (!c) continue;
    if (c->boundary) dk_printf(s, "Curve_is_a_Boundary\n");
    for (int k = 0; c->curves && k < c->nbCurves; ++k) {
      // A null curve leaves a gap in the printed numbers. The reader ignores those numbers and
      // appends, so later curves move up by one.
      if (!c->curves[k]) continue;
      dk_printf(s, "Curve_number: %d\n", k);
      DK_nurbsCrvAsciiWrite(s, c->curves[k], i);
    }
  }
  dk_printf(s, "%s}\n", i);
  return 1;
}

// ---------------------------------------------------------------- reading

namespace {

// Arrays resized as their counts change: kept values as far as they go,
// defaults after.
void resize_knots(double** k, int* n, int wanted) {
  if (wanted > DK_NURBS_MAX_KNOTS) wanted = 0;
  double* fresh = DK_nurbsKnotsAllocate(wanted);
  // With 5 knots and 8 wanted, 5 are kept and 3 new ones follow; with 3 wanted, the first 3 are
  // kept. If nothing is wanted or the allocation fails, keep is 0 and both array and count end up
  // empty.
  const int keep = *k && fresh ? (*n < wanted ? *n : wanted) : 0;
  if (keep > 0) std::memcpy(fresh, *k, sizeof(double) * static_cast<std::size_t>(keep));
  std::free(*k);
  *k = fresh;
  *n = fresh ? wanted : 0;
}

// Works as resize_knots does, but takes a 64-bit count because the surface passes its U × V
// product. Added points have w at 1.0.
void resize_points(DK_NurbsPoint** p, int* n, long long wanted) {
  DK_NurbsPoint* fresh = wanted > 0 ? DK_nurbsPointsAllocate(static_cast<int>(wanted)) : nullptr;
  const long long keep = *p && fresh ? (*n < wanted ? *n : wanted) : 0;
  if (keep > 0) std::memcpy(fresh, *p, sizeof(DK_NurbsPoint) * static_cast<std::size_t>(keep));
  std::free(*p);
  *p = fresh;
  *n = fresh ? static_cast<int>(wanted) : 0;
}

struct NurbsAsciiReader {
  DK_WordReader r;
  explicit NurbsAsciiReader(DK_Stream* s) : r(s) {}

  // An ASCII count is believed only as far as the whole text could hold
  // its entries (each at least `each` bytes), so a count after its list
  // still resizes it; a knot count above what the record holds refuses it.
  int count(long long n, std::size_t each, bool knots) {
    if (n <= 0) return 0;
    if (knots && n > DK_NURBS_MAX_KNOTS) {
      dk_fail(r.s);
      return 0;
    }
    // A count the text can't hold, or one beyond int, becomes 0 without failing the stream. Only a
    // knot count over the limit fails it: 40000 knots refuse the record, while an implausible
    // number of points just gives no points.
    return dk_textCanHold(r.s, n, each) && n <= 0x7FFFFFFF ? static_cast<int>(n) : 0;
  }

  // "{" [i] position x y z w ... "}": entries beyond the count are dropped.
  void vertices(DK_NurbsPoint* p, int n) {
    if (!r.next() || r.word != "{") return;
    // Takes the values of entries that have no slot. Their four numbers must still be read, or
    // they would be met as words of the list.
    DK_NurbsPoint scratch{};
    int at = -1;
    while (r.next() && r.word != "}") {
      if (r.word[0] == '[') {
        // The position is the number of "[" words met so far, less one; the index inside the
        // brackets isn't used. A list that starts at [5] therefore fills slot 0 first.
        ++at;
      } else if (r.word == "position") {
        DK_NurbsPoint& q = p && at >= 0 && at < n ? p[at] : scratch;
        q.x = r.real64(), q.y = r.real64(), q.z = r.real64(), q.w = r.real64();
      }
    }
  }

  void knot_list(double* k, int n) {
    if (!r.next() || r.word != "{") return;
    int at = -1;
    while (r.next() && r.word != "}") {
      if (r.word[0] == '[') {
        ++at;
      } else if (r.word == "value") {
        // The number is read before the range check so that a surplus entry is used up too.
        const double v = r.real64();
        if (k && at >= 0 && at < n) k[at] = v;
      }
    }
  }

  DK_NurbsCrv* curve() {
    return dk_readOwned(DK_nurbsCrvAllocate(), DK_nurbsCrvDispose, [this](DK_NurbsCrv* c) { read_curve(c); });
  }

  void read_curve(DK_NurbsCrv* c) {
    if (!r.next() || r.word != "{") return;
    // Each flag turns true once its list has been read. Until then a count is only remembered, and
    // no array exists for it.
    bool knotBlock = false, pointBlock = false;
    int wantKnots = 0, wantPoints = 0;
    while (r.next() && r.word != "}") {
      const std::string w = r.word;
      if (w == "order") c->order = r.int32();
      else if (w == "uniformity") c->uniformity = r.int32();
      else if (w == "noStep") c->noStep = r.int32();
      else if (w == "closeInfo") c->closeInfo = r.int32();
      else if (w == "start") c->start = r.real64();
      else if (w == "end") c->end = r.real64();
      else if (w == "closed") c->closed = 1;
      else if (w == "not_closed") c->closed = 0;
      else if (w == "rational") c->rational = 1;
      else if (w == "not_rational") c->rational = 0;
      else if (w == "noKnots") {
        wantKnots = count(r.int32(), 6, true);
        // A count after its list resizes the knots it gave.
        if (knotBlock) resize_knots(&c->knots, &c->noKnots, wantKnots);
      } else if (w == "noPoints") {
        wantPoints = count(r.int32(), 8, false);
        if (pointBlock) resize_points(&c->points, &c->noPoints, wantPoints);
      } else if (w == "knots") {
        // Emptied first and then sized, so a second knots block starts from fresh entries instead
        // of keeping values from the first. Only as many values are stored as the count known at
        // this point; the rest of the list is read and dropped.
        resize_knots(&c->knots, &c->noKnots, 0);
        resize_knots(&c->knots, &c->noKnots, wantKnots);
        knot_list(c->knots, c->noKnots);
        knotBlock = true;
      } else if (w == "Vertices") {
        resize_points(&c->points, &c->noPoints, 0);
        resize_points(&c->points, &c->noPoints, wantPoints);
        vertices(c->points, c->noPoints);
        pointBlock = true;
      }
    }
    // Counts and arrays in step: a count without its list gives none.
    if (!knotBlock) c->noKnots = 0;
    if (!pointBlock) c->noPoints = 0;
  }

  // Fills one direction of the surface; d is 0 for U and 1 for V, and also indexes the
  // per-direction arrays of the surface.
  void direction(DK_NurbsSrf* f, int d) {
    DK_NurbsDir& dir = d == 0 ? f->u : f->v;
    if (!r.next() || r.word != "{") return;
    while (r.next() && r.word != "}") {
      const std::string w = r.word;
      // No array is sized from this count here. read_surface uses it later for the U × V product
      // and checks that product again.
      if (w == "noPoints") dir.noPoints = count(r.int32(), 1, false);
      else if (w == "order") dir.order = r.int32();
      else if (w == "NoStep") f->noStep[d] = r.int32();
      else if (w == "Curve") f->curve[d] = r.int32();
      else if (w == "CloseInfo") f->closeInfo[d] = r.int32();
      else if (w == "Bottom") f->bottom[d] = 1;
      else if (w == "Top") f->top[d] = 1;
      else if (w == "start") dir.start = r.real64();
      else if (w == "end") dir.end = r.real64();
      else if (w == "closed") dir.closed = 1;
      else if (w == "not_closed") dir.closed = 0;
      else if (w == "noKnots") {
        const int n = count(r.int32(), 6, true);
        resize_knots(&dir.knots, &dir.noKnots, 0);
        resize_knots(&dir.knots, &dir.noKnots, n);
        // Runs to n and not to dir.noKnots, because the entries are in the text even if the array
        // couldn't be allocated. An entry such as "[0] value 1.5" takes three reads; stopping
        // early would leave its words to the keyword loop.
        for (int k = 0; k < n; ++k) {
          r.next();  // the index
          r.next();  // "value"
          const double v = r.real64();
          if (dir.knots) dir.knots[k] = v;
        }
      }
    }
  }

  // Trims: after "Trim_Curve # i" an optional boundary mark, then curves,
  // each a "Nurbs_Curve" block after a "Curve_number:" line (the writer's
  // form) or several blocks after one such line. The first other word is
  // handed back to the surface.
  void trims(DK_NurbsSrf* f, long long n) {
    const int k = count(n, 2, false);
    f->trims = k > 0 ? static_cast<DK_NurbsCompCrv**>(dk_calloc(static_cast<std::size_t>(k), sizeof(void*))) : nullptr;
    f->nbTrims = f->trims ? k : 0;
    int at = -1;
    std::vector<DK_NurbsCrv*> curves;
    // Hands the curves gathered so far to the current trim, which owns them from then on. If that
    // trim lies beyond the count, or it or its array couldn't be allocated, the curves are
    // disposed of instead. The list is cleared either way, so no curve is freed twice. Before the
    // first header at is -1 and there is nothing to close.
    auto close_trim = [&]() {
      if (at < 0) return;
      DK_NurbsCompCrv* c = at < f->nbTrims ? f->trims[at] : nullptr;
      if (c && !curves.empty() &&
          (c->curves = static_cast<DK_NurbsCrv**>(dk_calloc(curves.size(), sizeof(DK_NurbsCrv*))))) {
        std::memcpy(c->curves, curves.data(), curves.size() * sizeof(DK_NurbsCrv*));
        c->nbCurves = static_cast<int>(curves.size());
      } else {
        for (DK_NurbsCrv* x : curves) DK_nurbsCrvDispose(&x);
      }
      curves.clear();
    };
    // The curves of a trim not yet given to it go with a shortage.
    try {
      while (r.next()) {
        if (r.word == "Trim_Curve") {
          // A new header is what ends the trim before it, so this must run before at moves on. The
          // last trim has no header after it and is closed after the loop.
          close_trim();
          r.next();  // "#"
          r.next();  // the index
          ++at;
          if (at < f->nbTrims) f->trims[at] = DK_nurbsCompCrvAllocate();
        } else if (at >= 0 && r.word == "Curve_is_a_Boundary") {
          if (at < f->nbTrims && f->trims[at]) f->trims[at]->boundary = 1;
        } else if (at >= 0 && r.word == "Curve_number:") {
          r.next();
        } else if (at >= 0 && r.word == "Nurbs_Curve") {
          // The room is made before the curve exists. If push_back had to grow the list and threw,
          // the new curve would be in no list and the catch below couldn't free it.
          LX_Room_For_One_More(curves);  // the push below then takes no memory
          DK_NurbsCrv* c = curve();
          if (c) curves.push_back(c);
        } else {
          // The word is often the "}" of the surface. Without handing it back, read_surface would
          // miss the end of its own block and read on into what follows.
          r.hold();
          break;
        }
      }
      close_trim();
    } catch (...) {
      for (DK_NurbsCrv* x : curves) DK_nurbsCrvDispose(&x);
      throw;
    }
  }

  DK_NurbsSrf* surface() {
    return dk_readOwned(DK_nurbsSrfAllocate(), DK_nurbsSrfDispose, [this](DK_NurbsSrf* f) { read_surface(f); });
  }

  void read_surface(DK_NurbsSrf* f) {
    if (!r.next() || r.word != "{") return;
    // total is the count the text announced, while have is the length actually allocated. They
    // differ when the allocation fails or no Vertices block has come.
    int total = 0;
    int have = 0;  // the length of the point array
    while (r.next() && r.word != "}") {
      const std::string w = r.word;
      if (w == "U_Dir") direction(f, 0);
      else if (w == "V_Dir") direction(f, 1);
      else if (w == "noPoints") total = count(r.int32(), 8, false);
      else if (w == "uniformity") f->uniformity = r.int32();
      else if (w == "rational") f->rational = 1;
      else if (w == "not_rational") f->rational = 0;
      else if (w == "approx_type") f->approx_type = r.int16();
      else if (w == "recMin") f->recMin = r.int16();
      else if (w == "recMax") f->recMax = r.int16();
      else if (w == "viewDep") f->viewDep = r.int32() != 0;
      else if (w == "recursion") f->recursion = r.int32() != 0;
      else if (w == "spacial") f->spacial = r.real();
      else if (w == "curv_u") f->curv_u = r.real();
      else if (w == "curv_v") f->curv_v = r.real();
      else if (w == "Vertices") {
        resize_points(&f->points, &have, 0);
        resize_points(&f->points, &have, total);
        vertices(f->points, have);
        f->totalPoints = have;
      } else if (w == "Number_of_trims:") {
        const int n = r.int32();
        // Only the first list of trims is taken, since trims() sets the pointer without freeing an
        // earlier array.
        if (!f->trims && n > 0) trims(f, n);
      }
    }
    // The surface ends with U × V points: the array is resized to them
    // (a product the text can't have described is refused).
    const long long uv = f->u.noPoints > 0 && f->v.noPoints > 0 ? static_cast<long long>(f->u.noPoints) * f->v.noPoints : 0;
    if (!dk_textCanHold(r.s, uv, 8)) {
      dk_fail(r.s);
      resize_points(&f->points, &have, 0);
    } else if (have != uv) {
      // With U 4 and V 5 the surface needs 20 points. From 18, two are added at the origin with w
      // 1.0; from 24, the last four are dropped. If either direction has no points, uv is 0 and
      // the array is emptied.
      resize_points(&f->points, &have, uv);
    }
    f->totalPoints = have;
  }
};

}  // namespace

// Expects the keyword to have been read already, so the next word should be "{". Without a stream
// it returns a record with its defaults, not null.
DK_NurbsCrv* DK_nurbsCrvAsciiRead(DK_Stream* s) {
  if (!s) return DK_nurbsCrvAllocate();
  return NurbsAsciiReader(s).curve();
}

DK_NurbsSrf* DK_nurbsSrfAsciiRead(DK_Stream* s) {
  if (!s) return DK_nurbsSrfAllocate();
  return NurbsAsciiReader(s).surface();
}
