// IGES surfaces as NURB patches: the surface entities through the NURBS
// kit, trimmed surfaces with their curves on the surface, and the planar
// faces made from bounded planes, circles and closed curves.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "translator/importers/iges/iges_conversion.h"

namespace {

// A work memory closed on every way out.
struct Work_Memory {
  NL_Memory mem;
  Work_Memory() { N_inurbs(&mem); }
  ~Work_Memory() { N_enurbs(&mem); }
  Work_Memory(const Work_Memory&) = delete;
  Work_Memory& operator=(const Work_Memory&) = delete;
};

constexpr double kTurn = 6.283185307179586;

void output_patch(std::int32_t directory_index, LdToken parent_kind, const char* parent_name,
                  const iges_param_entry* record, const char* default_name, int entity, NL_Surface* sur,
                  const Iges_Trim_Loops& loops) {
  const std::string name = iges_get_entity_name(record, default_name);
  if (iges_output_nurb_patch(directory_index, parent_kind, parent_name, name.c_str(), entity, sur, loops))
    Import_IO_Abort_Import("out of memory for a NURB patch");
}

void debug_curve_dump(std::int32_t pointer) {
  if (!iges_debug || !iges_debug_fp) return;
  iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
  if (!e || !e->param_entry) return;
  iges_debug_text("\tEntity # %d\n", e->param_entry->entity_type);
  if (auto* b = iges_data_of<iges_rational_bspline_curve>(e->param_entry)) {
    iges_debug_text("\n\tWeights:");
    for (std::size_t i = 0; i < b->weights.size(); ++i)
      iges_debug_text("%s%-10g ", i % 4 == 0 ? "\n\t\t" : "", b->weights[i]);
    iges_debug_text("\n\tControl points:\n");
    for (std::size_t i = 0; i + 2 < b->points.size(); i += 3)
      iges_debug_text("\t\t(%g,%g,%g)\n", b->points[i], b->points[i + 1], b->points[i + 2]);
  } else if (auto* c = iges_data_of<iges_composite_curve>(e->param_entry)) {
    iges_debug_text("\n\tComposite curve directory numbers:");
    for (std::size_t i = 0; i < c->curves.size(); ++i) iges_debug_text("%s%d", i ? ", " : "", c->curves[i]);
    iges_debug_text("\n");
  }
}

// A loop moved by whole periods in each direction that has them to where
// the surface lies, whatever turn either is given in: the turn that brings
// the middle of the loop nearest the middle of the surface. Its closed gaps
// move with it. A loop that a turn cannot move (huge or not a number) is
// dropped.
bool move_loop_into_range(NL_Curve* loop, Iges_Loop_Gaps& gaps, const Iges_Loop_Space& space) {
  for (int axis = 0; axis < 2; ++axis) {
    const double period = space.period[axis];
    if (!(period > 0)) continue;
    double lo = INFINITY, hi = -INFINITY;
    for (int i = 0; i <= loop->n; ++i) {
      const double at = iges_coordinate(loop->Pw[i], axis);
      if (!std::isfinite(at) || std::fabs(at) > 1e6) return false;
      lo = std::min(lo, at), hi = std::max(hi, at);
    }
    const double by = period * std::round(((space.lo[axis] + space.hi[axis]) - (lo + hi)) / (2 * period));
    if (by == 0) continue;
    for (int i = 0; i <= loop->n; ++i) iges_set_coordinate(loop->Pw[i], axis, iges_coordinate(loop->Pw[i], axis) + by);
    for (Iges_Loop_Gap& g : gaps) g.from[axis] += by, g.to[axis] += by;
  }
  return true;
}

// Every loop moved into the surface's range; an outer loop that cannot be
// is dropped, an inner one leaves the surface untrimmed (one that did not
// convert is left for its model-space curve).
void move_loops_into_range(Iges_Trim_Loops& loops) {
  if (loops.outer && !move_loop_into_range(loops.outer, loops.outer_gaps, loops.space)) loops.outer = nullptr;
  for (int i = 0; loops.inner && i < loops.inner_count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    Iges_Loop_Gaps none;
    if (!loops.inner[i] ||
        move_loop_into_range(loops.inner[i], k < loops.inner_gaps.size() ? loops.inner_gaps[k] : none, loops.space))
      continue;
    loops.outer = nullptr, loops.inner = nullptr, loops.inner_count = 0;
    return;
  }
}

// A surface of revolution whose generatrix is a circular arc: the loops'
// first coordinate, the arc's own parameter (its angle), becomes the
// parameter of the kit's arc, which does not run with the angle.
void loops_onto_arc(const iges_circular_arc& a, Iges_Trim_Loops& loops) {
  auto onto = [&](double& u) {
    double t;
    if (N_igs100_param(a.x1, a.y1, a.x2, a.y2, a.x3, a.y3, u, &t)) u = t;
  };
  auto curve_onto = [&](NL_Curve* c) {
    if (!c) return;
    for (int i = 0; i <= c->n; ++i) {
      double u = iges_coordinate(c->Pw[i], 0);
      onto(u);
      iges_set_coordinate(c->Pw[i], 0, u);
    }
  };
  curve_onto(loops.outer);
  for (Iges_Loop_Gap& g : loops.outer_gaps) onto(g.from[0]), onto(g.to[0]);
  for (int i = 0; loops.inner && i < loops.inner_count; ++i) curve_onto(loops.inner[i]);
  for (Iges_Loop_Gaps& gaps : loops.inner_gaps)
    for (Iges_Loop_Gap& g : gaps) onto(g.from[0]), onto(g.to[0]);
}

// A loop whose gaps the surface confirms, closed from its end to its start
// along a line where the surface collapses (the edge of no length at a pole
// or a cone's tip that OCCT leaves out). False when a gap lies where the
// surface does not collapse: the loop is open.
bool close_at_collapse(const NL_Surface* sur, NL_Curve** loop, const Iges_Loop_Gaps& gaps, NL_Memory* mem) {
  for (const Iges_Loop_Gap& g : gaps)
    if (!N_surface_collapses(sur, g.from, g.to)) return false;
  const NL_Point3 first = iges_curve_end(*loop, false), last = iges_curve_end(*loop, true);
  const double start[2] = {first.x, first.y}, end[2] = {last.x, last.y};
  if (!(std::hypot(end[0] - start[0], end[1] - start[1]) > static_cast<double>(iges_compcurve_tol)) ||
      !N_surface_collapses(sur, end, start))
    return true;
  NL_Curve* closing = S_getcus(mem);
  NL_Curve* closed = closing ? S_getcus(mem) : nullptr;
  if (!closed) return false;
  U_inicur(closing);
  U_inicur(closed);
  const NL_Point3 from{end[0], end[1], 0.0}, to{start[0], start[1], 0.0};
  NL_Curve* parts[2] = {*loop, closing};
  NL_Memory scratch;
  N_inurbs(&scratch);
  const bool joined = N_igs110(&from, &to, closing, mem) == 0 &&
                      N_igs102(1, parts, 2, static_cast<double>(iges_compcurve_tol), closed, mem, &scratch) == 0;
  N_enurbs(&scratch);
  if (joined) *loop = closed;
  return joined;
}

// The loops of a trimmed surface on its converted base surface: each closed
// where the surface collapses. One that stays open is left out, its failure
// to be said unless its model-space curve stands in.
void close_loops_at_collapse(const NL_Surface* sur, Iges_Trim_Loops& loops, NL_Memory* mem) {
  auto open = [](NL_Curve*& loop, Iges_Loop_Source& source) {
    loop = nullptr;
    source.unsaid = "N_IGS102", source.code = NL_ERR_GEOMETRY;
  };
  if (loops.outer && !close_at_collapse(sur, &loops.outer, loops.outer_gaps, mem)) open(loops.outer, loops.outer_source);
  static const Iges_Loop_Gaps none;
  loops.inner_sources.resize(static_cast<std::size_t>(std::max(loops.inner_count, 0)));
  for (int i = 0; loops.inner && i < loops.inner_count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (loops.inner[i] && !close_at_collapse(sur, &loops.inner[i], k < loops.inner_gaps.size() ? loops.inner_gaps[k] : none, mem))
      open(loops.inner[i], loops.inner_sources[k]);
  }
}

// The failure of a loop's composite curve, when it is not yet said.
void say_failure(const Iges_Loop_Source& source) {
  if (!source.unsaid) return;
  E_seterr(source.code, source.unsaid);
  iges_kit_failed(102);
}

// What is left of loops that neither converted nor were mended: their
// failures said; an outer loop left out (the surface's own boundary bounds
// it), an inner one leaves the surface untrimmed.
void settle_failed_loops(Iges_Trim_Loops& loops) {
  if (!loops.outer) say_failure(loops.outer_source);
  bool whole = true;
  for (int i = 0; loops.inner && i < loops.inner_count; ++i) {
    if (loops.inner[i]) continue;
    whole = false;
    if (static_cast<std::size_t>(i) < loops.inner_sources.size()) say_failure(loops.inner_sources[static_cast<std::size_t>(i)]);
  }
  if (whole) return;
  loops.outer = nullptr;
  loops.inner = nullptr;
  loops.inner_count = 0;
}

// The matrices of the entity a pointer names, composed; false when it has none.
bool matrix_of_entity(std::int32_t pointer, double m[4][4]) {
  iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
  return e && iges_get_entity_matrix_double(true, iges_index_of(e), m);
}

void transform_point(const double m[4][4], NL_Point3* p) {
  const double x = p->x, y = p->y, z = p->z;
  p->x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
  p->y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
  p->z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

// The plane Ax + By + Cz = D carried by m: three of its points carried and
// the plane through them, so that no inverse is needed. False when m
// flattens it.
bool transform_plane(const double m[4][4], double* a, double* b, double* c, double* d) {
  const NL_Point3 n{*a, *b, *c};
  const double nn = A_dotcpt(&n, &n);
  if (!(nn > 0) || !std::isfinite(nn)) return false;
  // Two directions in the plane: n crossed with the axis it leans on least.
  const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  const NL_Point3 axis = ax <= ay && ax <= az ? NL_Point3{1, 0, 0} : ay <= az ? NL_Point3{0, 1, 0} : NL_Point3{0, 0, 1};
  NL_Point3 t1, t2;
  A_crocpo(&n, &axis, &t1);
  A_crocpo(&n, &t1, &t2);
  NL_Point3 p0{n.x * *d / nn, n.y * *d / nn, n.z * *d / nn};
  NL_Point3 p1{p0.x + t1.x, p0.y + t1.y, p0.z + t1.z}, p2{p0.x + t2.x, p0.y + t2.y, p0.z + t2.z};
  transform_point(m, &p0);
  transform_point(m, &p1);
  transform_point(m, &p2);
  const NL_Point3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
  NL_Point3 normal;
  A_crocpo(&e1, &e2, &normal);  // t1 x t2 runs along n: the side stays
  const double length = A_magcpt(&normal);
  if (!(length > 0) || !std::isfinite(length)) return false;
  *a = normal.x / length, *b = normal.y / length, *c = normal.z / length;
  *d = (*a) * p0.x + (*b) * p0.y + (*c) * p0.z;
  return true;
}

int convert_spline_surface(const iges_spline_surface& s, NL_Surface* sur, NL_Memory* mem) {
  if (s.m < 1 || s.n < 1 || s.breakpoints.size() < static_cast<std::size_t>(s.m) + s.n + 2 ||
      s.coefficients.size() < static_cast<std::size_t>(s.m) * s.n * 48) {
    E_seterr(NL_ERR_INPUT, "N_IGS114");
    return 1;
  }
  if (s.m > largest_u_ctrl_pnts_spline_surface) largest_u_ctrl_pnts_spline_surface = static_cast<std::int16_t>(std::min(s.m, 32767));
  if (s.n > largest_v_ctrl_pnts_spline_surface) largest_v_ctrl_pnts_spline_surface = static_cast<std::int16_t>(std::min(s.n, 32767));
  double*** coef = S_getr3d(s.m - 1, s.n - 1, 47, mem);
  if (!coef) return 1;
  std::size_t k = 0;
  for (int i = 0; i < s.m; ++i)
    for (int j = 0; j < s.n; ++j)
      for (int c = 0; c < 48; ++c) coef[i][j][c] = s.coefficients[k++];
  return N_igs114(s.m, s.n, s.breakpoints.data(), s.breakpoints.data() + s.m + 1, coef, sur, mem);
}

// Over the record's own range, or over another one (from another point of
// a closed surface's period).
int convert_rational_bspline_surface(const iges_rational_bspline_surface& s, NL_Surface* sur, NL_Memory* mem,
                                     const double* u_range = nullptr, const double* v_range = nullptr) {
  const std::size_t count = (static_cast<std::size_t>(s.k1) + 1) * (static_cast<std::size_t>(s.k2) + 1);
  if (s.k1 < 0 || s.k2 < 0 || s.m1 < 0 || s.m2 < 0 || s.points.size() < 3 * count || s.weights.size() < count ||
      s.knots1.size() < static_cast<std::size_t>(s.k1) + s.m1 + 2 ||
      s.knots2.size() < static_cast<std::size_t>(s.k2) + s.m2 + 2) {
    E_seterr(NL_ERR_INPUT, "N_IGS128");
    return 1;
  }
  NL_Point3** points = S_getp2d(s.k1, s.k2, mem);
  double** weights = points ? S_getr2d(s.k1, s.k2, mem) : nullptr;
  if (!weights) return 1;
  std::size_t at = 0;
  for (int j = 0; j <= s.k2; ++j)
    for (int i = 0; i <= s.k1; ++i, ++at) {
      A_getpoi(s.points[3 * at], s.points[3 * at + 1], s.points[3 * at + 2], &points[i][j]);
      weights[i][j] = s.prop3 != 0 ? 1.0 : s.weights[at];
    }
  const double u[2] = {s.u0, s.u1}, v[2] = {s.v0, s.v1};
  return N_igs128(s.k1, s.k2, s.m1, s.m2, s.knots1.data(), s.knots2.data(), weights, points, u_range ? u_range : u,
                  v_range ? v_range : v, sur, mem);
}

// The inverse of an affine matrix of the row-vector convention; false when
// it flattens space.
bool invert_affine(const double m[4][4], double out[4][4]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      out[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  for (int j = 0; j < 3; ++j) out[3][j] = -(m[3][0] * out[0][j] + m[3][1] * out[1][j] + m[3][2] * out[2][j]);
  out[0][3] = out[1][3] = out[2][3] = 0, out[3][3] = 1;
  return true;
}

// A loop built from the model-space curve of its 142 on the base surface
// as the kit built it (the base surface's own matrices undone); null when
// there is none or it does not lie on the surface.
NL_Curve* model_space_loop(std::int32_t curve_on_surface, const NL_Surface* sur, std::int32_t base_index,
                           NL_Memory* mem) {
  auto* on = iges_record_at<iges_curve_on_surface>(curve_on_surface);
  if (!on || on->cptr == 0) return nullptr;
  NL_Curve space;
  if (iges_convert_curve(on->cptr, &space, mem, true, true)) return nullptr;
  double m[4][4], inverse[4][4];
  if (base_index >= 0 && iges_get_entity_matrix_double(true, base_index, m)) {
    if (!invert_affine(m, inverse)) return nullptr;
    iges_transform_curve(&space, inverse);
  }
  NL_Curve* loop = S_getcus(mem);
  if (!loop) return nullptr;
  U_inicur(loop);
  return N_surloop(sur, &space, loop, mem) ? nullptr : loop;
}

// Whether a loop lies in the surface's range.
bool within_range(const NL_Curve* loop, const NL_Surface* sur) {
  double box[6];
  if (N_curbox(loop, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5])) return false;
  const double u0 = sur->U[sur->p], u1 = sur->U[sur->n + 1], v0 = sur->V[sur->q], v1 = sur->V[sur->m + 1];
  const double su = 1e-9 * (u1 - u0), sv = 1e-9 * (v1 - v0);
  return box[0] >= u0 - su && box[1] <= u1 + su && box[2] >= v0 - sv && box[3] <= v1 + sv;
}

// A closed B-spline surface taken over one period from where a loop built
// from its model-space curve starts, when the loop runs across the seam of
// its own range; the other loops (but the one it stands in for) moved by
// whole periods to stay on it, each that was taken as it stood still so.
// False, all left as it was, otherwise.
bool take_period_of_loop(NL_Surface* sur, const iges_param_entry* record, const NL_Curve* loop,
                         const NL_Curve* replaced, Iges_Trim_Loops& loops, NL_Memory* mem) {
  auto* b = iges_data_of<iges_rational_bspline_surface>(const_cast<iges_param_entry*>(record));
  if (!b) return false;
  double box[6];
  if (N_curbox(loop, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5])) return false;
  double range[2][2] = {{sur->U[sur->p], sur->U[sur->n + 1]}, {sur->V[sur->q], sur->V[sur->m + 1]}};
  for (int axis = 0; axis < 2; ++axis) {
    const double low = box[2 * axis], high = box[2 * axis + 1], slack = 1e-9 * (range[axis][1] - range[axis][0]);
    if (low >= range[axis][0] - slack && high <= range[axis][1] + slack) continue;
    if (!loops.space.closed[axis]) return false;
    range[axis][0] = low, range[axis][1] = low + loops.space.period[axis];
  }
  NL_Surface taken;
  U_inisur(&taken);
  if (convert_rational_bspline_surface(*b, &taken, mem, range[0], range[1])) return false;
  Iges_Loop_Space space = loops.space;
  for (int axis = 0; axis < 2; ++axis) space.lo[axis] = range[axis][0], space.hi[axis] = range[axis][1];
  std::vector<NL_Curve*> others;
  if (loops.outer && loops.outer != replaced) others.push_back(loops.outer);
  for (int i = 0; loops.inner && i < loops.inner_count; ++i)
    if (loops.inner[i] && loops.inner[i] != replaced) others.push_back(loops.inner[i]);
  Iges_Loop_Gaps none;
  bool kept = true;
  for (NL_Curve* c : others) {
    const bool usable = N_trim_loops_usable(sur, &c, 1);
    kept = kept && move_loop_into_range(c, none, space) && (!usable || N_trim_loops_usable(&taken, &c, 1));
  }
  if (!kept) {
    for (NL_Curve* c : others) move_loop_into_range(c, none, loops.space);
    return false;
  }
  *sur = taken;
  loops.space = space;
  return true;
}

// Loops of a trimmed surface that do not convert, close or keep clear of
// themselves on the base surface, built instead from the model-space curves
// of their 142s, where those lie on it.
void mend_from_model_space(NL_Surface* sur, const iges_param_entry* record, Iges_Trim_Loops& loops, NL_Memory* mem) {
  auto mend = [&](NL_Curve*& loop, Iges_Loop_Source& source) {
    if (source.curve_on_surface == 0 || (loop && N_trim_loops_usable(sur, &loop, 1))) return;
    NL_Curve* rebuilt = model_space_loop(source.curve_on_surface, sur, loops.base_index, mem);
    if (!rebuilt || (!within_range(rebuilt, sur) && !take_period_of_loop(sur, record, rebuilt, loop, loops, mem)) ||
        !N_trim_loops_usable(sur, &rebuilt, 1))
      return;
    loop = rebuilt;
    source.unsaid = nullptr;
  };
  mend(loops.outer, loops.outer_source);
  for (int i = 0; loops.inner && i < loops.inner_count; ++i)
    if (static_cast<std::size_t>(i) < loops.inner_sources.size())
      mend(loops.inner[i], loops.inner_sources[static_cast<std::size_t>(i)]);
}

// Maps a closed curve, already in model space, into the parameter square
// of a plane patch: P0 its corner, U and V its edges.
void map_into_plane(NL_Curve* c, const NL_Point3& p0, const NL_Point3& u, double u_len, const NL_Point3& v,
                    double v_len) {
  const bool rational = U_iscurr(c) != 0;
  for (int i = 0; i <= c->n; ++i) {
    NL_HPoint& h = c->Pw[i];
    NL_Point3 p;
    A_euclid(&h, &p);
    const NL_Point3 rel{p.x - p0.x, p.y - p0.y, p.z - p0.z};
    double s = A_dotcpt(&rel, &u) / u_len, t = A_dotcpt(&rel, &v) / v_len;
    if (rational && h.w != NL_NOWEIGHT) s *= h.w, t *= h.w;
    h.x = s, h.y = t, h.z = NL_NOZ;
  }
}

}  // namespace

std::string iges_get_entity_name(const iges_param_entry* record, const char* default_name) {
  if (record)
    for (std::int32_t pointer : record->prop_pointers) {
      if (pointer == 0) continue;
      iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
      auto* name = e ? iges_data_of<iges_name_property>(e->param_entry) : nullptr;
      if (name && e->form == 15 && name->np != 0 && name->name && !name->name->empty()) return *name->name;
    }
  return default_name ? default_name : "";
}

Iges_Loop_Space iges_loop_space(const iges_param_entry* record) {
  Iges_Loop_Space p;
  if (auto* r = iges_data_of<iges_surface_of_revolution>(const_cast<iges_param_entry*>(record))) {
    // The angle is the loops' second coordinate; OCCT writes the loops of
    // these as they run, a whole turn off at most.
    p.period[1] = kTurn;
    p.lo[1] = std::min(r->sa, r->ta), p.hi[1] = std::max(r->sa, r->ta);
  } else if (auto* b = iges_data_of<iges_rational_bspline_surface>(const_cast<iges_param_entry*>(record))) {
    // Where it meets itself, as the kit builds it.
    Work_Memory work;
    NL_Surface sur;
    U_inisur(&sur);
    if (convert_rational_bspline_surface(*b, &sur, &work.mem)) return p;
    p.lo[0] = sur.U[sur.p], p.hi[0] = sur.U[sur.n + 1], p.lo[1] = sur.V[sur.q], p.hi[1] = sur.V[sur.m + 1];
    for (int axis = 0; axis < 2; ++axis) {
      if (!N_surface_closed(&sur, axis)) continue;
      p.period[axis] = p.hi[axis] - p.lo[axis];
      p.closed[axis] = true;
    }
  }
  return p;
}

void iges_report_143_trimmed_surface() {
  static bool given = false;
  if (given) return;
  given = true;
  Import_IO_Report_Error(LX_WARNING,
                         "\nThis IGES reader requires that trimmed NURB patches use 144/142 entities (with uv-space "
                         "trim curves) rather than 143/141 entities. Please re-export IGES file with uv-space "
                         "trimming curves and 144/142 entities.\n");
}

void iges_make_planar_face(std::int32_t directory_index, LdToken parent_kind, const char* parent_name, NL_Curve* curve,
                           double a, double b, double c, double d, const char* name, int inner_count,
                           NL_Curve** inner) {
  Work_Memory work;
  double box[6];
  NL_Surface plane;
  U_inisur(&plane);
  if (N_curbox(curve, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]) ||
      N_igs108(a, b, c, d, box[0], box[1], box[2], box[3], box[4], box[5], &plane, &work.mem)) {
    iges_kit_failed(108);
    return;
  }
  NL_Point3 p0, p1, p2;
  A_euclid(&plane.Pw[0][0], &p0);
  A_euclid(&plane.Pw[1][0], &p1);
  A_euclid(&plane.Pw[0][1], &p2);
  NL_Point3 u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, v{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
  const double u_len = A_magcpt(&u), v_len = A_magcpt(&v);
  if (!(u_len > 0) || !(v_len > 0) || G_vecnip(&u) || G_vecnip(&v)) return;
  NL_Point3 normal;
  A_crocpo(&u, &v, &normal);
  auto place = [&](NL_Curve* loop) {
    if (N_curprj(loop, &p0, &normal, &normal, loop)) return false;
    map_into_plane(loop, p0, u, u_len, v, v_len);
    return true;
  };
  if (!place(curve)) {
    iges_kit_failed(108);
    return;
  }
  for (int i = 0; i < inner_count; ++i)
    if (!place(inner[i])) {
      iges_kit_failed(108);
      return;
    }
  iges_output_nurb_patch(directory_index, parent_kind, parent_name, name, 108, &plane,
                         Iges_Trim_Loops{curve, inner_count, inner, -1, {}, {}, {}, {}, {}});
}

void iges_convert_plane(LdToken parent_kind, const char* parent_name, iges_plane* plane,
                        std::int32_t directory_index) {
  if (!plane) return;
  const iges_dir_entry& e = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  if (e.form != 1) {
    if (igs_report_unsupported_entitites)
      Import_IO_printf("Output: Unbounded plane entity # 108 not supported (only bounded # 108 supported).\n");
    return;
  }
  Work_Memory work;
  NL_Curve curve;
  if (iges_convert_curve(plane->ptr, &curve, &work.mem, true, true) || iges_check_degenerate_curve(&curve)) return;
  const std::string name = iges_get_entity_name(plane, "bounded plane");
  iges_make_planar_face(directory_index, parent_kind, parent_name, &curve, plane->a, plane->b, plane->c, plane->d,
                        name.c_str(), 0, nullptr);
  if (iges_debug && iges_debug_fp) {
    iges_debug_text("Trimmed NURB # 144, instance name = '%s'\n", iges_counters.last_instance_name.c_str());
    debug_curve_dump(plane->ptr);
  }
}

void iges_convert_circular_disc(LdToken parent_kind, const char* parent_name, iges_circular_arc* arc,
                                std::int32_t directory_index) {
  if (!arc) return;
  NL_Point3 v1{arc->x2 - arc->x1, arc->y2 - arc->y1, 0}, v2{arc->x3 - arc->x1, arc->y3 - arc->y1, 0};
  const double r = A_magcpt(&v1);
  if (G_vecnip(&v1) || G_vecnip(&v2) || std::fabs(A_dotcpt(&v1, &v2)) < 0.996) return;
  Work_Memory work;
  NL_Curve circle;
  U_inicur(&circle);
  if (N_igs100(0, arc->x1, arc->y1, arc->x1 - r, arc->y1, arc->x1 - r, arc->y1, 2, iges_min_circle_radius, &circle,
               &work.mem)) {
    IGES_Report_NLib_Error(100);
    return;
  }
  for (int i = 0; i <= circle.n; ++i) {
    NL_HPoint& h = circle.Pw[i];
    h.z = arc->zt * (h.w == NL_NOWEIGHT ? 1.0 : h.w);
  }
  const std::string name = iges_get_entity_name(arc, "circular disc");
  iges_make_planar_face(directory_index, parent_kind, parent_name, &circle, 0, 0, 1, arc->zt, name.c_str(), 0, nullptr);
}

void iges_convert_closed_curve_face(LdToken parent_kind, const char* parent_name, iges_param_entry* record,
                                    std::int32_t directory_index) {
  Work_Memory work;
  NL_Curve curve;
  if (iges_convert_curve(iges_sequence_of(directory_index), &curve, &work.mem, false, true) ||
      iges_check_degenerate_curve(&curve) || !U_iscurc(&curve))
    return;
  NL_Point3* points = S_getp1d(curve.n, &work.mem);
  double a, b, c, d;
  if (!points) {
    IGES_Report_NLib_Error(102);
    return;
  }
  for (int i = 0; i <= curve.n; ++i) A_euclid(&curve.Pw[i], &points[i]);
  if (G_lsqpln(points, curve.n, &a, &b, &c, &d)) {
    IGES_Report_NLib_Error(102);
    return;
  }
  const std::string name = iges_get_entity_name(record, "composite curve face");
  iges_make_planar_face(directory_index, parent_kind, parent_name, &curve, a, b, c, d, name.c_str(), 0, nullptr);
}

void iges_convert_surface(LdToken parent_kind, const char* parent_name, iges_param_entry* record,
                          std::int32_t directory_index, const Iges_Trim_Loops& loops) {
  Work_Memory work, scratch;
  NL_Surface sur;
  U_inisur(&sur);
  const int entity = record->entity_type;
  const char* default_name = "nurb patch";
  int failed = 0;
  Iges_Trim_Loops own = loops;
  switch (entity) {
    case 114:
      default_name = "spline patch";
      failed = convert_spline_surface(*iges_data_of<iges_spline_surface>(record), &sur, &work.mem);
      break;
    case 118: {
      default_name = "ruled surface";
      auto& r = *iges_data_of<iges_ruled_surface>(record);
      NL_Curve first, second;
      if (iges_convert_curve(r.de1, &first, &scratch.mem, true, true) ||
          iges_convert_curve(r.de2, &second, &scratch.mem, true, true))
        return;
      failed = (r.dirflg != 0 && N_currev(&second, &second, &scratch.mem)) || N_igs118(&first, &second, &sur, &work.mem);
      break;
    }
    case 120: {
      default_name = "surf of rev";
      auto& r = *iges_data_of<iges_surface_of_revolution>(record);
      auto* axis = iges_record_at<iges_line>(r.l);
      NL_Curve generatrix;
      if (!axis || iges_convert_curve(r.c, &generatrix, &scratch.mem, true, true)) return;
      if (r.ta - r.sa < 0) {
        std::swap(r.sa, r.ta);
        Import_IO_printf("Warning: The terminate angle is less than the start angle for surface of revolution "
                         "entity # 120 (illegal). The angles have been swapped to fix this problem.\n");
      }
      NL_Point3 s0, s1;
      A_getpoi(axis->start[0], axis->start[1], axis->start[2], &s0);
      A_getpoi(axis->end[0], axis->end[1], axis->end[2], &s1);
      // The axis is placed by its own matrices, as the generatrix is.
      double m[4][4];
      if (matrix_of_entity(r.l, m)) transform_point(m, &s0), transform_point(m, &s1);
      failed = N_igs120(&s0, &s1, &generatrix, r.sa * 180.0 / std::numbers::pi, r.ta * 180.0 / std::numbers::pi, &sur,
                        &work.mem) ||
               U_swapuv(&sur);
      if (!failed) {
        for (int k = 0; k < sur.m + sur.q + 2; ++k) sur.V[k] = sur.V[k] * r.ta + (1 - sur.V[k]) * r.sa;
        if (auto* arc = iges_record_at<iges_circular_arc>(r.c)) loops_onto_arc(*arc, own);
        move_loops_into_range(own);
      }
      break;
    }
    case 122: {
      default_name = "tabulated cylinder";
      auto& r = *iges_data_of<iges_tabulated_cylinder>(record);
      NL_Curve directrix;
      if (iges_convert_curve(r.de, &directrix, &scratch.mem, true, true)) return;
      NL_Point3 end;
      A_getpoi(r.lx, r.ly, r.lz, &end);
      failed = N_igs122(&directrix, &end, &sur, &work.mem);
      break;
    }
    case 128:
      failed = convert_rational_bspline_surface(*iges_data_of<iges_rational_bspline_surface>(record), &sur, &work.mem);
      break;
    default:
      return;
  }
  if (failed) {
    iges_kit_failed(static_cast<std::int16_t>(entity));
    return;
  }
  close_loops_at_collapse(&sur, own, &work.mem);
  mend_from_model_space(&sur, record, own, &work.mem);
  settle_failed_loops(own);
  output_patch(directory_index, parent_kind, parent_name, record, default_name, entity, &sur, own);
}

namespace {

// The parameter-space curve of a 142 into cur, the gaps it closed into
// gaps; false when there is none. Where the 142 has one, `source` names it,
// with the failure of its composite curve when that is not yet said.
bool convert_curve_on_surface(std::int32_t pointer, NL_Curve* cur, NL_Memory* mem, Iges_Loop_Gaps* gaps,
                              const Iges_Loop_Space& space, Iges_Loop_Source* source) {
  auto* on = pointer ? iges_record_at<iges_curve_on_surface>(pointer) : nullptr;
  if (!on) return false;
  if (on->bptr == 0) {
    if (!iges_counters.model_space_warning_given)
      Import_IO_Report_Error(LX_WARNING,
                             "\nNo uv-space trimming curves found, only model-space trim curves present. Please "
                             "re-export IGES file with uv-space trimming curves (144/142 entities).\n");
    iges_counters.model_space_warning_given = true;
    return false;
  }
  gaps->clear();
  source->curve_on_surface = pointer;
  const int converted = iges_convert_curve(on->bptr, cur, mem, true, false, gaps, &space);
  if (converted == kIgesLoopUnsaid) E_GetNLibError(&source->unsaid, &source->code);
  if (converted || iges_check_degenerate_curve(cur)) {
    gaps->clear();
    return false;
  }
  if (iges_verbose_fp) {
    iges_listing("\n----------------------------------------------------------------------------\n");
    iges_listing("\nUV-Space Curve Data for # 142, dir # %ld:\n", static_cast<long>(pointer));
    if (iges_dir_entry* e = iges_dir_entry_of(curr_file_info, on->bptr)) iges_describe_curve(1, iges_index_of(e));
    if (on->cptr != 0) {
      iges_listing("\nModel-Space Curve Data for # 142, dir # %ld:\n", static_cast<long>(pointer));
      if (iges_dir_entry* e = iges_dir_entry_of(curr_file_info, on->cptr)) iges_describe_curve(1, iges_index_of(e));
    }
  }
  return true;
}

// A boundary of a trimmed plane in the trimmed surface's space: the 142's
// model-space curve, which lies there already, else its parameter-space one
// (a plane's parameters are its own coordinates), carried by the plane's
// matrices (`plane_matrix`, null for none); the plane face maps either into
// its own square.
bool convert_plane_boundary(std::int32_t pointer, NL_Curve* cur, NL_Memory* mem, const double (*plane_matrix)[4]) {
  auto* on = pointer ? iges_record_at<iges_curve_on_surface>(pointer) : nullptr;
  if (!on) return false;
  if (on->cptr != 0 && iges_convert_curve(on->cptr, cur, mem, true, true) == 0) return true;
  if (on->bptr == 0 || iges_convert_curve(on->bptr, cur, mem, true, true) != 0 || iges_check_degenerate_curve(cur) != 0)
    return false;
  if (plane_matrix) iges_transform_curve(cur, plane_matrix);
  return true;
}

}  // namespace

void iges_convert_trimmed_surface(std::int32_t directory_index, LdToken parent_kind, const char* parent_name,
                                  iges_trimmed_surface* surface) {
  if (!surface) return;
  iges_dir_entry* base_entry = iges_dir_entry_of(curr_file_info, surface->pts);
  iges_param_entry* base = base_entry ? base_entry->param_entry : nullptr;
  const int type = base ? base->entity_type : (base_entry ? base_entry->entity_type : 0);
  if (!base || (type != 108 && type != 114 && type != 118 && type != 120 && type != 122 && type != 128)) {
    if (igs_report_unsupported_entitites)
      Import_IO_printf("Output: Trimmed '%s (%d)' entity not supported.\n", lookup_entity_desc(type), type);
    return;
  }
  Work_Memory work;
  const bool plane = type == 108;
  const std::int32_t base_index = iges_index_of(base_entry);
  // A trimmed plane is built where its model-space boundaries lie: the
  // plane's own matrices carry the plane there. Any other base surface keeps
  // its own matrices for its patch.
  double plane_matrix[4][4];
  const bool plane_moved = plane && iges_get_entity_matrix_double(true, base_index, plane_matrix);
  // A curve on a surface may leave gaps at a pole, which the base surface
  // confirms once it is converted.
  Iges_Loop_Gaps outer_gaps;
  std::vector<Iges_Loop_Gaps> inner_gaps;
  Iges_Loop_Source outer_source;
  std::vector<Iges_Loop_Source> inner_sources;
  const Iges_Loop_Space space = iges_loop_space(base);
  auto boundary = [&](std::int32_t pointer, NL_Curve* cur, Iges_Loop_Gaps* gaps, Iges_Loop_Source* source) {
    return plane ? convert_plane_boundary(pointer, cur, &work.mem, plane_moved ? plane_matrix : nullptr)
                 : convert_curve_on_surface(pointer, cur, &work.mem, gaps, space, source);
  };
  NL_Curve* outer = S_getcus(&work.mem);
  if (outer && !boundary(surface->pto, outer, &outer_gaps, &outer_source)) outer = nullptr;
  int inner_count = static_cast<int>(std::min<std::size_t>(surface->inner.size(), INT32_MAX));
  NL_Curve** inner = nullptr;
  if (inner_count > 0) {
    inner = S_getcua(inner_count - 1, &work.mem);
    bool usable = inner != nullptr;
    if (usable) {
      inner_gaps.resize(static_cast<std::size_t>(inner_count));
      inner_sources.resize(static_cast<std::size_t>(inner_count));
    }
    for (int i = 0; usable && i < inner_count; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      inner[i] = S_getcus(&work.mem);
      usable = inner[i] && boundary(surface->inner[k], inner[i], &inner_gaps[k], &inner_sources[k]);
      // A curve on the surface that does not convert is left for its
      // model-space curve to stand in, where it has one.
      if (!usable && inner[i] && !plane && inner_sources[k].curve_on_surface) usable = true, inner[i] = nullptr;
    }
    if (!usable && !plane) {
      say_failure(outer_source);
      for (const Iges_Loop_Source& k : inner_sources) say_failure(k);
      iges_convert_entity(parent_kind, parent_name, base, directory_index,
                          Iges_Trim_Loops{.base_index = base_index, .outer_gaps = {}, .inner_gaps = {}, .space = {}, .outer_source = {},
                                          .inner_sources = {}});
      return;
    }
    // A plane has no boundary of its own to fall back on: its outer loop
    // alone bounds it then.
    if (!usable) inner_count = 0;
  }
  if (plane) {
    auto* p = iges_data_of<iges_plane>(base);
    if (!outer) {
      Import_IO_printf("Warning: trimmed plane (dir # %d) has no outer boundary that converts; it is skipped.\n",
                       iges_sequence_of(directory_index));
      return;
    }
    double a = p->a, b = p->b, c = p->c, d = p->d;
    if (plane_moved && !transform_plane(plane_matrix, &a, &b, &c, &d)) return;
    const std::string name = iges_get_entity_name(surface, "trimmed plane");
    iges_make_planar_face(directory_index, parent_kind, parent_name, outer, a, b, c, d, name.c_str(), inner_count,
                          inner);
  } else {
    iges_convert_entity(parent_kind, parent_name, base, directory_index,
                        Iges_Trim_Loops{outer, inner_count, inner, base_index, std::move(outer_gaps),
                                        std::move(inner_gaps), space, outer_source, std::move(inner_sources)});
  }
  if (iges_debug && iges_debug_fp) {
    iges_debug_text("Trimmed NURB # 144, instance name = '%s'\n", iges_counters.last_instance_name.c_str());
    if (auto* on = iges_record_at<iges_curve_on_surface>(surface->pto); on && on->bptr) debug_curve_dump(on->bptr);
  }
}
