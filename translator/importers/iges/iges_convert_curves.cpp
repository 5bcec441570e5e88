// IGES curve entities as curves of the NURBS kit, the test that refuses
// flat curves enclosing nothing, and the curve descriptions of the
// information file.
#include <cmath>
#include <vector>

#include "translator/importers/iges/iges_conversion.h"

namespace {

// Composite curves nest; one inside itself (directly or not) would never end.
std::vector<std::int32_t> composites_open;

// Reports the kit's error against the IGES entity number and returns 1, so a converter can report
// and fail in one return statement.
int kit_error(int entity) {
  IGES_Report_NLib_Error(static_cast<std::int16_t>(entity));
  return 1;
}

int convert_circular_arc(const iges_circular_arc& a, NL_Curve* cur, NL_Memory* mem) {
  if (N_igs100(a.zt, a.x1, a.y1, a.x2, a.y2, a.x3, a.y3, 2, iges_min_circle_radius, cur, mem)) return kit_error(100);
  return 0;
}

int convert_conic_arc(const iges_conic_arc& a, NL_Curve* cur, NL_Memory* mem) {
  if (N_igs104(a.a, a.b, a.c, a.d, a.e, a.f, a.zt, a.x1, a.y1, a.x2, a.y2, 2, cur, mem)) return kit_error(104);
  return 0;
}

// Only forms 11 and 12 are taken as curves. Another form fails without a kit report, while too few
// points, a short data array or a kit failure is reported as entity 106.
int convert_copious_data(const iges_copious_data& d, const iges_dir_entry& e, NL_Curve* cur, NL_Memory* mem) {
  if (e.form != 11 && e.form != 12) return 1;
  if (d.n < 2) return kit_error(106);
  // The kit's allocators take the highest index, not the count, so n - 1 gives room for n points.
  NL_Point3* points = S_getp1d(d.n - 1, mem);
  if (!points) return kit_error(106);
  // With ip 1 the data is one shared z followed by x, y pairs. With ip 2 it is triples, and
  // otherwise six values of which the first three are used. For point i = 2, ip 1 gives at = 1 + 2
  // * 2 = 5 and reads data[5], data[6] and z from data[0]; six-value tuples start at 12, and 15 to
  // 17 are passed over.
  const std::size_t stride = d.ip == 1 ? 2 : d.ip == 2 ? 3 : 6;
  const std::size_t first = d.ip == 1 ? 1 : 0;
  for (std::int32_t i = 0; i < d.n; ++i) {
    const std::size_t at = first + static_cast<std::size_t>(i) * stride;
    if (at + stride > d.data.size()) return kit_error(106);
    A_getpoi(d.data[at], d.data[at + 1], d.ip == 1 ? d.data[0] : d.data[at + 2], &points[i]);
  }
  if (N_igs106(d.n - 1, points, 6, cur, mem)) return kit_error(106);
  return 0;
}

int convert_line(const iges_line& l, NL_Curve* cur, NL_Memory* mem) {
  NL_Point3 a, b;
  A_getpoi(l.start[0], l.start[1], l.start[2], &a);
  A_getpoi(l.end[0], l.end[1], l.end[2], &b);
  if (N_igs110(&a, &b, cur, mem)) return kit_error(110);
  return 0;
}

int convert_parametric_spline_curve(const iges_spline_curve& s, NL_Curve* cur, NL_Memory* mem) {
  // n counts segments: they need n + 1 breakpoints and 12 coefficients each, four for each of x, y
  // and z. The sizes are checked first because the copy below indexes without tests.
  if (s.n < 1 || s.breakpoints.size() < static_cast<std::size_t>(s.n) + 1 ||
      s.coefficients.size() < static_cast<std::size_t>(s.n) * 12)
    return kit_error(112);
  NL_Memory scratch;
  N_inurbs(&scratch);
  double*** coef = S_getr3d(s.n - 1, 2, 3, &scratch);
  if (!coef) {
    N_enurbs(&scratch);
    return kit_error(112);
  }
  // The flat list runs by segment, then coordinate, then coefficient. Segment 1, y, coefficient 2
  // comes from 1 * 12 + 1 * 4 + 2 = 18.
  for (std::int32_t i = 0; i < s.n; ++i)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 4; ++k) coef[i][c][k] = s.coefficients[static_cast<std::size_t>(i) * 12 + c * 4 + k];
  // The result is held so that the scratch memory, which owns the coefficient table, is released
  // on success and failure alike before returning. The curve itself is built in the caller's
  // memory.
  const int failed = N_igs112(s.n, s.breakpoints.data(), coef, cur, mem);
  N_enurbs(&scratch);
  return failed ? kit_error(112) : 0;
}

int convert_rational_bspline_curve(const iges_rational_bspline_curve& c, NL_Curve* cur, NL_Memory* mem) {
  // k is the highest control point index and m the degree. With k = 3 and m = 3 the record must
  // hold 4 weights, 12 coordinates and 8 knots. A negative k is refused before the wrapped count
  // is used for anything.
  const std::size_t points = static_cast<std::size_t>(c.k) + 1;
  if (c.k < 0 || c.m < 0 || c.weights.size() < points || c.points.size() < 3 * points ||
      c.knots.size() < static_cast<std::size_t>(c.k) + c.m + 2)
    return kit_error(126);
  std::vector<NL_Point3> p(points);
  for (std::size_t i = 0; i < points; ++i) A_getpoi(c.points[3 * i], c.points[3 * i + 1], c.points[3 * i + 2], &p[i]);
  const double range[2] = {c.v0, c.v1};
  if (N_igs126(c.k, c.m, c.knots.data(), c.weights.data(), p.data(), range, cur, mem)) return kit_error(126);
  return 0;
}

// First and last control point in x and y, as floats, divided by a usable weight.
void curve_ends(const NL_Curve* c, float start[2], float end[2]) {
  // A weight of 1, or one whose size is not between 1e-4 and 999999, leaves the coordinates
  // undivided, so a marker value or a near-zero weight does not distort the end point.
  auto take = [](const NL_HPoint& h, float out[2]) {
    double x = h.x, y = h.y;
    const double w = h.w;
    if (w != 1.0 && std::fabs(w) < 999999.0 && std::fabs(w) > 1e-4) x /= w, y /= w;
    out[0] = static_cast<float>(x), out[1] = static_cast<float>(y);
  };
  take(c->Pw[0], start);
  take(c->Pw[c->n], end);
}

// Compares each axis on its own with a fixed 1e-5, unlike ends_meet, which measures distance
// against the adjustable composite curve tolerance.
bool ends_match(const float a[2], const float b[2]) {
  return std::fabs(a[0] - b[0]) < 1e-5f && std::fabs(a[1] - b[1]) < 1e-5f;
}

int reverse_in_place(NL_Curve* c, NL_Memory* mem) { return N_currev(c, c, mem); }

// Curves of a composite that the listed order leaves apart (as OCCT lists a
// torus's trim loop) are joined in the order their ends meet, each turned
// where needed; one whose curves meet in no order is left to fail.
int chain_out_of_order(std::vector<NL_Curve*>& curves, NL_Memory* mem) {
  // The ends are read after the caller's pairwise turning, so a list that already connects leaves
  // with apart false and keeps its order. If no chain exists, 0 is returned with the list
  // untouched; 1 means that a reversal failed.
  std::vector<NL_Chain_Ends> ends(curves.size());
  bool apart = false;
  float previous[2] = {0, 0};
  for (std::size_t i = 0; i < curves.size(); ++i) {
    float start[2], end[2];
    curve_ends(curves[i], start, end);
    ends[i] = {{{start[0], start[1]}, {end[0], end[1]}}};
    if (i > 0 && !ends_match(previous, start)) apart = true;
    previous[0] = end[0], previous[1] = end[1];
  }
  std::vector<NL_Chain_Link> order;
  if (!apart || !N_chain_by_ends(ends, 1e-5, &order)) return 0;
  std::vector<NL_Curve*> chained;
  for (const NL_Chain_Link& link : order) {
    NL_Curve* c = curves[static_cast<std::size_t>(link.piece)];
    if (link.reversed && reverse_in_place(c, mem)) return 1;
    chained.push_back(c);
  }
  // Only the pointers are reordered; the curves stay where they are stored.
  curves = chained;
  return 0;
}

// Uses the same tolerance that is handed to the kit's join, so a gap left without a bridging line
// is no wider than the distance the join is given.
bool ends_meet(const NL_Point3& a, const NL_Point3& b) {
  return std::hypot(a.x - b.x, a.y - b.y) <= static_cast<double>(iges_compcurve_tol);
}

// Where a surface meets itself across a direction (a closed B-spline
// surface), OCCT may write a curve of a loop that runs along the seam with
// its points scattered over both sides of it. Such a curve is brought to
// the side where it meets the curves before and after it, when that is one.
void bring_to_one_side(std::vector<NL_Curve*>& curves, const Iges_Loop_Space& space) {
  const double tol = static_cast<double>(iges_compcurve_tol);
  const std::size_t count = curves.size();
  // How many of a curve's two ends meet the curves before and after it.
  auto meets = [&](std::size_t k, const NL_Point3& start, const NL_Point3& end) {
    // Neighbours wrap around, so the first curve is tested against the last one. They are read
    // from the list at each call, so a curve moved earlier counts at its new place.
    return int{ends_meet(start, iges_curve_end(curves[(k + count - 1) % count], true))} +
           int{ends_meet(end, iges_curve_end(curves[(k + 1) % count], false))};
  };
  for (int axis = 0; axis < 2; ++axis) {
    if (!space.closed[axis]) continue;
    const double period = space.period[axis], seam = space.lo[axis];
    // Numbers the seam copies: with the seam at 0 and a period of 1, a coordinate near 0 is turn 0
    // and one near 1 is turn 1.
    auto turn_of = [&](double at) { return std::round((at - seam) / period); };
    for (std::size_t k = 0; k < count; ++k) {
      NL_Curve* c = curves[k];
      // On the seam at every point, on more than one side, and running
      // along it (not across a whole period).
      double lowest = INFINITY, highest = -INFINITY, other_lo = INFINITY, other_hi = -INFINITY;
      bool on_seam = true;
      for (int i = 0; on_seam && i <= c->n; ++i) {
        const double at = iges_coordinate(c->Pw[i], axis), other = iges_coordinate(c->Pw[i], 1 - axis);
        on_seam = std::isfinite(at) && std::isfinite(other) && std::fabs(at - (seam + turn_of(at) * period)) <= tol;
        lowest = std::min(lowest, turn_of(at)), highest = std::max(highest, turn_of(at));
        other_lo = std::min(other_lo, other), other_hi = std::max(other_hi, other);
      }
      // Left alone are curves off the seam, curves on a single side, those with no extent along
      // the seam, those spread over more than 4 periods, and those that already meet both
      // neighbours.
      if (!on_seam || lowest == highest || !(other_hi - other_lo > tol) || highest - lowest > 4 ||
          meets(k, iges_curve_end(c, false), iges_curve_end(c, true)) == 2)
        continue;
      // NaN means no side fits yet, a finite value is the one turn that fits, and infinity means
      // several do. With turns 0 and 1 both fitting, side goes from NaN to 0 to infinity, and the
      // curve is not moved because the choice is ambiguous.
      double side = NAN;
      // Counted whole: far from the seam a turn number plus one is itself.
      const int turns = static_cast<int>(highest - lowest);
      for (int step = 0; step <= turns; ++step) {
        const double turn = lowest + step;
        NL_Point3 start = iges_curve_end(c, false), end = iges_curve_end(c, true);
        (axis ? start.y : start.x) = (axis ? end.y : end.x) = seam + turn * period;
        if (meets(k, start, end) == 2) side = std::isnan(side) ? turn : INFINITY;
      }
      if (!std::isfinite(side)) continue;
      // Every control point gets the same coordinate across the seam, while its position along the
      // seam and its weight are kept.
      for (int i = 0; i <= c->n; ++i) iges_set_coordinate(c->Pw[i], axis, seam + side * period);
    }
  }
}

// Where a trim loop's curves leave a gap in (u, v) (OCCT leaves out the edge
// of no length at a pole or a cone's tip), a line joins them; the gaps are
// listed for the base surface to confirm that it collapses there. The loop
// itself is closed later, once the surface is known.
int bridge_gaps(std::vector<NL_Curve*>& curves, Iges_Loop_Gaps* gaps, NL_Memory* mem) {
  std::vector<NL_Curve*> bridged;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    if (i > 0) {
      const NL_Point3 a = iges_curve_end(curves[i - 1], true), b = iges_curve_end(curves[i], false);
      if (!ends_meet(a, b)) {
        NL_Curve* line = S_getcus(mem);
        if (!line) return 1;
        U_inicur(line);
        const NL_Point3 from{a.x, a.y, 0.0}, to{b.x, b.y, 0.0};
        if (N_igs110(&from, &to, line, mem)) return 1;
        bridged.push_back(line);
        // Recorded only once the line exists, so each entry stands for a line that is really in
        // the loop.
        gaps->push_back({{a.x, a.y}, {b.x, b.y}});
      }
    }
    bridged.push_back(curves[i]);
  }
  curves = bridged;
  return 0;
}

// Converts the parts into work memory, brings seam curves to one side, turns parts so that ends
// meet, reorders them if still apart, bridges gaps when asked, and joins the result into the
// caller's memory. Each step relies on the one before it.
int convert_composite_curve(const iges_composite_curve& cc, std::int32_t self, NL_Curve* cur, NL_Memory* mem,
                            Iges_Loop_Gaps* gaps, const Iges_Loop_Space* space) {
  const std::int32_t n = static_cast<std::int32_t>(cc.curves.size());
  if (n < 1) return 1;
  // The list holds just the composites on the current path of nesting, so one composite may still
  // be used twice side by side.
  for (std::int32_t open : composites_open)
    if (open == self) {
      Import_IO_printf("Warning: composite curve (dir # %d) contains itself; it is not converted.\n", self);
      return 1;
    }
  if (composites_open.size() >= 64) {
    Import_IO_printf("Warning: composite curve (dir # %d) is nested more than 64 deep; it is not converted.\n", self);
    return 1;
  }
  composites_open.push_back(self);
  // The destructor removes the entry on every return below; a leftover entry would make a later
  // use of this composite look like self-containment.
  struct Pop {
    ~Pop() { composites_open.pop_back(); }
  } pop;
  NL_Memory work;
  N_inurbs(&work);
  int failed = 0;
  // Sized once and never grown, because pointers holds addresses of its elements.
  std::vector<NL_Curve> parts(static_cast<std::size_t>(n));
  std::vector<NL_Curve*> pointers(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n && !failed; ++i) {
    NL_Curve* c = &parts[static_cast<std::size_t>(i)];
    pointers[static_cast<std::size_t>(i)] = c;
    // Parts get their own transformation but neither the gap list nor the surface space, so a
    // nested composite must join without bridging.
    failed = iges_convert_curve(cc.curves[static_cast<std::size_t>(i)], c, &work, true, false);
  }
  // Runs while the parts still have the directions they were read with, since a curve scattered
  // over both sides could mislead the end comparisons below.
  if (!failed && space && (space->closed[0] || space->closed[1])) {
    bring_to_one_side(pointers, *space);
  }
  for (std::int32_t i = 1; i < n && !failed; ++i) {
    NL_Curve* c = pointers[static_cast<std::size_t>(i)];
    NL_Curve* prev = pointers[static_cast<std::size_t>(i - 1)];
    float ps[2], pe[2], cs[2], ce[2];
    curve_ends(prev, ps, pe);
    curve_ends(c, cs, ce);
    // Only here may the first curve be turned, as nothing precedes it. If it runs (1,0) to (0,0)
    // and the second (1,0) to (2,0), the starts match and the first is reversed. If the second
    // runs (2,0) to (1,0), both are. Later curves are turned only to fit their predecessor.
    if (i == 1 && !ends_match(pe, cs)) {
      if (ends_match(ps, cs)) {
        failed = reverse_in_place(prev, &work);
        continue;
      }
      if (ends_match(ps, ce)) {
        failed = reverse_in_place(prev, &work) || reverse_in_place(c, &work);
        continue;
      }
    }
    if (!ends_match(pe, cs) && ends_match(pe, ce)) failed = reverse_in_place(c, &work);
  }
  // Reordering comes before bridging, otherwise lines would be drawn over gaps that a better order
  // closes.
  if (!failed) failed = chain_out_of_order(pointers, &work);
  if (!failed && gaps) failed = bridge_gaps(pointers, gaps, &work);
  if (failed) {
    N_enurbs(&work);
    return 1;
  }
  // Counted again because bridging may have added lines.
  const int last = static_cast<int>(pointers.size()) - 1;
  const int joined = N_igs102(last, pointers.data(), 2, static_cast<double>(iges_compcurve_tol), cur, mem, &work);
  N_enurbs(&work);
  if (!joined) return 0;
  // With a gap list, nothing is reported here, and the special code tells the caller that the loop
  // failed without a message.
  return gaps ? kIgesLoopUnsaid : kit_error(102);
}

}  // namespace

int iges_convert_curve(std::int32_t pointer, NL_Curve* cur, NL_Memory* mem, bool apply_transform, bool clear_no_z,
                       Iges_Loop_Gaps* gaps, const Iges_Loop_Space* space) {
  U_inicur(cur);
  iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
  if (!e || !e->param_entry) return 1;
  iges_param_entry* r = e->param_entry;
  // The list may already hold gaps from other curves; those from this index on belong to this call
  // and are the only ones moved below.
  const std::size_t gaps_before = gaps ? gaps->size() : 0;
  int failed = 1;
  switch (r->entity_type) {
    case 100: failed = convert_circular_arc(*iges_data_of<iges_circular_arc>(r), cur, mem); break;
    case 102:
      failed = convert_composite_curve(*iges_data_of<iges_composite_curve>(r), pointer, cur, mem, gaps, space);
      break;
    case 104: failed = convert_conic_arc(*iges_data_of<iges_conic_arc>(r), cur, mem); break;
    case 106: failed = convert_copious_data(*iges_data_of<iges_copious_data>(r), *e, cur, mem); break;
    case 110: failed = convert_line(*iges_data_of<iges_line>(r), cur, mem); break;
    case 112: failed = convert_parametric_spline_curve(*iges_data_of<iges_spline_curve>(r), cur, mem); break;
    case 126: failed = convert_rational_bspline_curve(*iges_data_of<iges_rational_bspline_curve>(r), cur, mem); break;
    default: return 1;
  }
  // Keeps the unreported-failure code distinct and turns any other failure into 1.
  if (failed) return failed == kIgesLoopUnsaid ? kIgesLoopUnsaid : 1;
  if (cur->p > highest_degree_trim_curve) highest_degree_trim_curve = cur->p;
  // The marker for a missing z is replaced before the matrix is applied, so the transformation
  // works on a real 0.
  if (clear_no_z)
    for (int i = 0; i <= cur->n; ++i)
      if (cur->Pw[i].z == NL_NOZ) cur->Pw[i].z = 0.0;
  double m[4][4];
  if (apply_transform && iges_get_entity_matrix_double(true, iges_index_of(e), m)) {
    iges_transform_curve(cur, m);
    // The gaps this curve closed move with it.
    for (std::size_t g = gaps_before; gaps && g < gaps->size(); ++g)
      for (double* at : {(*gaps)[g].from, (*gaps)[g].to}) {
        const double x = at[0], y = at[1];
        // Row-vector product with z taken as 0, so the third matrix row drops out. A pure shift
        // with m[3][0] = 5 takes (0, 1) to (5, 1).
        at[0] = x * m[0][0] + y * m[1][0] + m[3][0];
        at[1] = x * m[0][1] + y * m[1][1] + m[3][1];
      }
  }
  return 0;
}

NL_Point3 iges_curve_end(const NL_Curve* c, bool last) {
  const NL_HPoint& h = c->Pw[last ? c->n : 0];
  return {iges_coordinate(h, 0), iges_coordinate(h, 1), h.z == NL_NOZ ? 0.0 : h.z / iges_weight_of(h)};
}

void iges_transform_curve(NL_Curve* cur, const double m[4][4]) {
  NL_Memory matrix_memory;
  N_inurbs(&matrix_memory);
  // The kit's matrices carry column vectors.
  double** k = S_getrma(3, 3, &matrix_memory);
  // Transposed on the way in: the shift in row 3 of m lands in column 3 of k.
  if (k) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) k[i][j] = m[j][i];
    N_curtra(cur, k, cur);
  }
  N_enurbs(&matrix_memory);
}

// Returns 1 for a curve to be ignored. A z beyond 1e-5 at any control point accepts it at once;
// otherwise it is refused when x or y stays within 1e-5 of the first control point, as with (0,0),
// (3,0), (7,0), where y never changes.
int iges_check_degenerate_curve(const NL_Curve* cur) {
  if (!cur || !cur->Pw || cur->n < 0) return 1;
  for (int i = 0; i <= cur->n; ++i) {
    const double z = cur->Pw[i].z;
    if (z != NL_NOZ && std::fabs(z) > 1e-5) return 0;
  }
  bool same_x = true, same_y = true;
  for (int i = 1; i <= cur->n; ++i) {
    same_x = same_x && std::fabs(cur->Pw[i].x - cur->Pw[0].x) <= 1e-5;
    same_y = same_y && std::fabs(cur->Pw[i].y - cur->Pw[0].y) <= 1e-5;
  }
  if (same_x || same_y) {
    Import_IO_Report_Error(LX_RECOVERABLE, "Found a 2d curve with no width (bad curve). Curve will be ignored.\n\n");
    return 1;
  }
  return 0;
}

void iges_print_indent(int count) {
  for (int i = 0; i < count; ++i) iges_listing("\t");
}

// Writes to the listing only when a verbose file is open. No list of open composites is kept here,
// so the depth limit is what ends the recursion for one that contains itself.
void iges_describe_curve(int depth, std::int32_t directory_index) {
  if (!iges_verbose_fp || !curr_file_info || directory_index < 0 ||
      directory_index >= curr_file_info->num_dir_entries() || depth > 32)
    return;
  const iges_dir_entry& e = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  iges_print_indent(depth);
  const iges_param_entry* r = e.param_entry;
  // An entry without a parameter record is still named by the type in its directory entry.
  const int type = r ? r->entity_type : e.entity_type;
  switch (type) {
    case 100: iges_listing("Circular arc:\n"); return;
    case 104: iges_listing("Conic arc:\n"); return;
    case 106: iges_listing("Copious data:\n"); return;
    case 110: iges_listing("Line segment:\n"); return;
    case 112: iges_listing("Parametric spline:\n"); return;
    default: break;
  }
  if (auto* cc = r ? iges_data_of<iges_composite_curve>(const_cast<iges_param_entry*>(r)) : nullptr) {
    iges_listing("Composite curve:\n");
    for (std::int32_t p : cc->curves) {
      iges_dir_entry* part = iges_dir_entry_of(curr_file_info, p);
      if (part) iges_describe_curve(depth + 1, iges_index_of(part));
    }
    return;
  }
  if (auto* b = r ? iges_data_of<iges_rational_bspline_curve>(const_cast<iges_param_entry*>(r)) : nullptr) {
    iges_listing("B-Spline curve (weights = ");
    for (std::size_t i = 0; i < b->weights.size(); ++i) iges_listing(i ? ", %g" : "%g", b->weights[i]);
    iges_listing(")\n");
    // Stops before an incomplete triple at the end of the list.
    for (std::size_t i = 0; i + 2 < b->points.size(); i += 3) {
      iges_print_indent(depth + 1);
      iges_listing("(%g,%g,%g)\n", b->points[i], b->points[i + 1], b->points[i + 2]);
    }
    return;
  }
  iges_listing("Unknown curve # %d\n", type);
}
