// Bicubic patches and NURBS surfaces (with their trims): closed directions
// unrolled by repeating control points, knot vectors completed with the end
// knots the toolkit needs.
#include <cmath>
#include <cstdint>
#include <vector>

#include "dbdk/dk_model.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "translator/softimage/import_material.h"
#include "translator/softimage/import_patch.h"
#include "translator/softimage/import_projection.h"
#include "translator/softimage/soft_import.h"

namespace {

// Toolkit controls of a direction or curve: closed ones gain k - 1 points.
std::int64_t controls(const Soft_Knot_Layout& d) {
  // A closed cubic (order 4) with 8 points gives 8 + 4 - 1 = 11. The sum is formed in 64 bits, so
  // callers can add up many curves before narrowing.
  return d.closed ? std::int64_t{d.points} + d.order - 1 : d.points;
}

// Can the knots and points of this layout be converted? Every count the
// conversion reads must be within what the record holds.
bool usable_layout(const Soft_Knot_Layout& d) {
  // An order of 1 would make order - 2 negative, which range_of and the unrolling of closed points
  // use as an index or offset.
  if (d.order < 2 || d.points < 1 || !d.knots || d.knot_count < 1) return false;
  // These caps keep the int sums of points and order in soft_convert_knot_vector far from
  // overflow.
  if (d.order > 64 || d.points > (1 << 20)) return false;
  // A closed direction needs one knot more than it has points, and at least order - 1 points:
  // soft_convert_knot_vector steps back order - 1 spans from the last knot, and the repeated
  // points must find their source among the originals.
  if (d.closed) return d.points >= d.order - 1 && d.knot_count >= d.points + 1;
  // An open cubic with 7 points needs 7 + 4 - 2 = 9 knots; the toolkit's 11 come from repeating
  // the first and the last.
  return d.knot_count >= d.points + d.order - 2;
}

Soft_Knot_Layout layout(const DK_NurbsDir& d) {
  return {d.order, d.noPoints, d.noKnots, d.knots, d.closed != 0};
}
Soft_Knot_Layout layout(const DK_NurbsCrv& c) {
  return {c.order, c.noPoints, c.noKnots, c.knots, c.closed != 0};
}

// The parameter range over which the curve is defined. Closed data spans its whole knot list; open
// data starts order - 2 knots in and ends as far from the back, so a cubic with 9 knots runs from
// knots[2] to knots[6]. Needs a layout that passed usable_layout.
void range_of(const Soft_Knot_Layout& d, double* start, double* end) {
  if (d.closed) {
    *start = d.knots[0], *end = d.knots[d.knot_count - 1];
  } else {
    *start = d.knots[d.order - 2], *end = d.knots[d.knot_count - d.order + 1];
  }
}

// Points are divided by this, so a weight near zero becomes 1 and leaves the coordinates as they
// are.
double weight_of(double w) { return std::fabs(w) < 1e-5 ? 1.0 : w; }

// Call it after the instance exists, since both the surface link and the projection refer to it by
// name. Without an entry, neither is made.
void surface_and_projection(DK_Model* node, DK_Material* material, DK_Texture* texture, DK_Texture3D* texture3d,
                            const std::string& instance, const float min[3], const float max[3]) {
  Soft_Handle_Record* entry = soft_get_surface(material, texture, texture3d, node->materials, node);
  if (!entry) return;
  Lx_Surfacelink(Lt_SURFACE, entry->name.c_str(), Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  soft_set_instance_projection(instance.c_str(), *entry, min, max);
}

bool usable_trim_curve(const DK_NurbsCrv* c) {
  if (!c || !c->points) return false;
  const Soft_Knot_Layout d = layout(*c);
  return usable_layout(d);
}

// Fills the record's trim loops; false when the loops were refused (the
// whole record is gone then).
bool import_trim_curves(Import_NURB_Patch* record, const DK_NurbsSrf& s) {
  // Two passes over the loops: the first checks the curves and adds up sizes, the second fills the
  // arrays allocated in between. Until that allocation the record is untouched, so the early
  // returns of true leave a surface that is written untrimmed. One bad curve drops the trims of
  // the whole surface.
  if (s.nbTrims <= 0 || !s.trims) return true;
  std::int64_t loops = 0, curves = 0, points = 0, knots = 0;
  for (int j = 0; j < s.nbTrims; ++j) {
    const DK_NurbsCompCrv* loop = s.trims[j];
    if (!loop || loop->nbCurves <= 0 || !loop->curves) {
      Import_IO_Report_Error(LX_WARNING, "A trim loop without curves: the NURB surface is left untrimmed.");
      return true;
    }
    ++loops;
    ++soft_stats.nurb_trim_curves;
    for (int i = 0; i < loop->nbCurves; ++i) {
      const DK_NurbsCrv* c = loop->curves[i];
      if (!usable_trim_curve(c)) {
        Import_IO_Report_Error(LX_WARNING, "A trim curve with too few knots or points: the NURB surface is left "
                                           "untrimmed.");
        return true;
      }
      const Soft_Knot_Layout d = layout(*c);
      // Each curve takes n points and n + order knots, with n counting the repeats: a closed cubic
      // with 8 points adds 11 points and 15 knots.
      points += controls(d);
      knots += controls(d) + d.order;
      ++curves;
    }
  }
  if (!knots || !points || !curves || !loops) return true;
  // A quarter of the 32-bit maximum leaves room for three coordinates per point. A usable curve
  // has at least one point, so the curve and loop counts narrowed below are bounded too.
  if (knots > INT32_MAX / 4 || points > INT32_MAX / 4) {
    Import_IO_Report_Error(LX_WARNING, "Trim curves too large: the NURB surface is left untrimmed.");
    return true;
  }
  // A nonzero result means refusal here, whereas Import_IO_Alloc_NURB_Patch signals failure with
  // zero.
  if (Import_IO_Alloc_NURB_Trim_Curve_Arrays(record, static_cast<std::int32_t>(loops),
                                             static_cast<std::int32_t>(curves), static_cast<std::int32_t>(points),
                                             static_cast<std::int32_t>(knots), 1))
    return false;
  record->boundary_unknown = Lt_OFF;
  record->surface_is_clean = Lt_OFF;
  record->curves_are_clean = Lt_OFF;
  record->reorient_curves = Lt_ON;
  // The surface's flag turns the automatic boundary on, but a single loop marked as boundary in
  // the pass below switches it off again.
  if (s.flag) record->auto_boundary = Lt_ON;
  // Write positions in the flat arrays that all curves share: g counts curves, at counts points
  // and r counts knots. They must advance by the amounts the first pass added up, or the writes
  // leave the allocated arrays.
  std::int64_t g = 0, at = 0, r = 0;
  for (int j = 0; j < s.nbTrims; ++j) {
    const DK_NurbsCompCrv* loop = s.trims[j];
    record->loop_is_boundary[j] = loop->boundary ? 1 : 0;
    if (loop->boundary) record->auto_boundary = Lt_OFF;
    record->curves_per_loop[j] = loop->nbCurves;
    for (int i = 0; i < loop->nbCurves; ++i, ++g) {
      const DK_NurbsCrv& c = *loop->curves[i];
      const Soft_Knot_Layout d = layout(c);
      const std::int64_t n = controls(d);
      record->trim_ranges[2 * g] = c.start;
      record->trim_ranges[2 * g + 1] = c.end;
      record->order_per_curve[g] = d.order;
      record->points_per_curve[g] = static_cast<std::int32_t>(n);
      soft_convert_knot_vector(d, record->trim_knots + r);
      r += n + d.order;
      // Closed originals start order - 2 slots into the curve's run. For a cubic with 8 points
      // lead is 2: the originals fill slots 2 to 9, slots 0 and 1 repeat 8 and 9, and slot 10
      // repeats 2.
      const std::int64_t lead = d.closed ? d.order - 2 : 0;
      for (int k = 0; k < c.noPoints; ++k) {
        const DK_NurbsPoint& p = c.points[k];
        // The coordinates are divided by their weight, and the weight is stored beside them.
        const double w = weight_of(p.w);
        const std::int64_t slot = at + lead + k;
        record->trim_weights[slot] = w;
        record->trim_points[3 * slot] = p.x / w;
        record->trim_points[3 * slot + 1] = p.y / w;
        record->trim_points[3 * slot + 2] = p.z / w;
      }
      if (d.closed)
        for (std::int64_t k = 0; k < n; ++k) {
          if (k >= lead && k < lead + c.noPoints) continue;
          // The source lies in the run of originals, so these must all be written before this loop
          // starts.
          const std::int64_t from = at + (k < lead ? k + c.noPoints : k - c.noPoints);
          record->trim_weights[at + k] = record->trim_weights[from];
          for (int x = 0; x < 3; ++x) record->trim_points[3 * (at + k) + x] = record->trim_points[3 * from + x];
        }
      at += n;
    }
  }
  return true;
}

}  // namespace

// T must have room for n + order values, and d must have passed usable_layout, as no index is
// checked here.
void soft_convert_knot_vector(const Soft_Knot_Layout& d, double* T) {
  const int k = d.order;
  const double* K = d.knots;
  if (!d.closed) {
    const int n = d.points, m = d.knot_count;
    // Open: the two end knots are doubled. Order 4 with 4 points and knots 0 0 0 1 1 1 becomes 0 0
    // 0 0 1 1 1 1.
    T[0] = K[0];
    for (int i = 1; i <= n + k - 2; ++i) T[i] = K[i - 1];
    T[n + k - 1] = K[m - 1];
    return;
  }
  const int p = d.points, c = k - 1;
  // Closed: the given knots land at T[c], and their spacing is continued periodically on both
  // sides. Order 3 with 3 points and knots 0 1 2 4 puts these at T[2] to T[5]; the last spans, 2
  // and 1, lead back to -2 and -3, and the first spans, 1 and 1, lead on to 5 and 6.
  for (int i = 0; i <= p; ++i) T[c + i] = K[i];
  for (int i = 0; i < c; ++i) T[c - 1 - i] = T[c - i] - (K[p - i] - K[p - i - 1]);
  for (int i = 0; i < c; ++i) T[c + p + 1 + i] = T[c + p + i] + (T[c + i + 1] - T[c + i]);
}

// Checks first, then reorders, unrolls, measures, transforms and emits a copy of the points. When
// a patch is skipped nothing has been defined, *instance keeps the caller's value and the object
// count stays.
void soft_import_bicubic_patch(DK_Model* node, DK_Patch* patch, DK_Material* material, DK_Texture* texture,
                               DK_Texture3D* texture3d, std::string* instance, const LdMatrix& G) {
  const char* base = soft_valid_name(node->name) ? node->name : "patch";
  LdToken basis[2] = {Lt_BEZIER, Lt_BEZIER};
  float tension[2] = {0.0f, 0.0f};
  const int types[2] = {patch->utype, patch->vtype};
  const float tensions[2] = {patch->utension, patch->vtension};
  for (int d = 0; d < 2; ++d) {
    switch (types[d]) {
      // One linear direction is enough to drop the whole patch.
      case 0: Import_IO_Report_Error(LX_WARNING, "Linear patches are currently not supported."); return;
      case 2: basis[d] = Lt_BETA2; break;
      case 3:
        basis[d] = Lt_CARDINAL;
        tension[d] = std::isfinite(tensions[d]) ? tensions[d] : 0.0f;
        break;
      // Type 1 and unknown values keep the Bezier basis set above.
      default: break;
    }
  }
  const int up = patch->upoint, vp = patch->vpoint;
  if (up <= 0 || vp <= 0 || !patch->controlPoints) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("Patch '%s' has no control points and was skipped.", base));
    return;
  }
  // A closed direction repeats its first three rows at the end, since a cubic piece spans four
  // points: 5 closed points become 8.
  const std::int32_t NU = up + (patch->uclose ? 3 : 0), NV = vp + (patch->vclose ? 3 : 0);
  if (NU > 32767 || NV > 32767) {  // the toolkit's patch counts are 16-bit
    Import_IO_Report_Error(LX_WARNING, LX_Format("Patch '%s' has too many control points and was skipped.", base));
    return;
  }
  std::vector<LdVector> points(static_cast<std::size_t>(NU) * NV);
  const auto at = [&](int u, int v) -> LdVector& { return points[static_cast<std::size_t>(v) * NU + u]; };
  for (int u = 0; u < up; ++u)
    for (int v = 0; v < vp; ++v) {
      // The source runs through v fastest, the toolkit array through u fastest. With vp = 4 and NU
      // = 5, point u = 1, v = 2 is read from index 6 and written to index 11.
      const float* c = patch->controlPoints[static_cast<std::size_t>(u) * vp + v];
      at(u, v) = {c[0], c[1], c[2]};
    }
  // Ascending u matters with fewer than three points: for up = 2, column 4 copies column 2, which
  // was itself copied from column 0 a moment before.
  if (patch->uclose)
    for (int v = 0; v < vp; ++v)
      for (int u = up; u < NU; ++u) at(u, v) = at(u - up, v);
  // Runs over the full NU, so the columns repeated above are carried along and the corners get
  // filled.
  if (patch->vclose)
    for (int v = vp; v < NV; ++v)
      for (int u = 0; u < NU; ++u) at(u, v) = at(u, v - vp);
  float min[3], max[3];
  soft_float_bound_box(reinterpret_cast<const float(*)[3]>(points.data()), static_cast<long>(points.size()), min,
                       max);
  Lx_Vector_Transform(static_cast<std::int32_t>(points.size()), 1, 1, 1, 1, 1, points.data(), &G, points.data());
  std::string object;
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base, &object);
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &NU, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &NV, Lt_CMDSEP, Lt_VERTICES, points.data(),
               Lt_CMDSEP, Lt_UBASIS, basis[0], Lt_CMDSEP, Lt_VBASIS, basis[1], Lt_CMDSEP, Lt_UTENSION, &tension[0],
               Lt_CMDSEP, Lt_VTENSION, &tension[1], Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base, instance);
  Lx_Add_Instance(Lt_INSTANCE, instance->c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  ++soft_stats.objects;
  surface_and_projection(node, material, texture, texture3d, *instance, min, max);
}

void soft_import_nurb_surface(DK_Model* node, DK_NurbsSrf* s, DK_Material* material, DK_Texture* texture,
                              DK_Texture3D* texture3d, std::string* instance, const LdMatrix& G) {
  const char* base = soft_valid_name(node->name) ? node->name : "nurb";
  const Soft_Knot_Layout U = layout(s->u), V = layout(s->v);
  // Multiplied in 64 bits, as the product of two int counts can overflow an int. The total must
  // cover the whole grid that the loops below index.
  const std::int64_t given = std::int64_t{s->u.noPoints} * s->v.noPoints;
  if (!usable_layout(U) || !usable_layout(V) || !s->points || s->totalPoints < given) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("NURB surface '%s' has an order below 2, too few knots or too few "
                                                 "control points, and was skipped.",
                                                 base));
    return;
  }
  const std::int64_t nu = controls(U), nv = controls(V);
  bool rational = false;
  // One weight away from 1 makes the whole surface rational. Otherwise no weights are written and
  // the coordinates are taken undivided.
  for (std::int64_t i = 0; i < given && !rational; ++i) rational = s->points[i].w < 0.999999 || s->points[i].w > 1.00001;
  double u0, u1, v0, v1;
  range_of(U, &u0, &u1);
  range_of(V, &v0, &v1);
  if (!Import_IO_Alloc_NURB_Patch(static_cast<std::int32_t>(nu), static_cast<std::int32_t>(nv), U.order, V.order, u0,
                                  u1, v0, v1, -1, -1, rational ? 1 : 0, 0, 0))
    Import_IO_Report_Shortage("soft_import_nurb_surface()");
  // The allocation leaves its record in the global NPI. It has to stay alive until
  // Import_IO_Output_NURB_Patch has run.
  Import_NURB_Patch* r = NPI;
  soft_convert_knot_vector(U, r->u_knots);
  soft_convert_knot_vector(V, r->v_knots);
  const std::int64_t lu = U.closed ? U.order - 2 : 0, lv = V.closed ? V.order - 2 : 0;
  const std::int64_t p = U.points, q = V.points;
  for (std::int64_t v = 0; v < q; ++v)
    for (std::int64_t u = 0; u < p; ++u) {
      const DK_NurbsPoint& c = s->points[v * p + u];
      const double w = rational ? weight_of(c.w) : 1.0;
      // Rows are nu wide, repeats included. A closed cubic u direction with 5 points has nu = 8
      // and lu = 2, so with v open the point u = 0, v = 1 goes to slot 10.
      const std::int64_t slot = (v + lv) * nu + (u + lu);
      if (rational) r->weights[slot] = w;
      r->control_points[3 * slot] = c.x / w;
      r->control_points[3 * slot + 1] = c.y / w;
      r->control_points[3 * slot + 2] = c.z / w;
    }
  const auto copy = [&](std::int64_t to, std::int64_t from) {
    for (int x = 0; x < 3; ++x) r->control_points[3 * to + x] = r->control_points[3 * from + x];
    if (rational) r->weights[to] = r->weights[from];
  };
  // Maps a slot to the original it repeats, or to itself if it is one. With lead 2 and count 8,
  // slot 1 gives 9, slot 10 gives 2 and slot 5 gives 5.
  const auto source = [](std::int64_t i, std::int64_t lead, std::int64_t count) {
    return i < lead ? i + count : i >= lead + count ? i - count : i;
  };
  // Rows first (filled columns), then every column of every row: the
  // corners take their row's repeated column.
  if (V.closed)
    for (std::int64_t v = 0; v < nv; ++v)
      if (source(v, lv, q) != v)
        for (std::int64_t u = lu; u < lu + p; ++u) copy(v * nu + u, source(v, lv, q) * nu + u);
  if (U.closed)
    for (std::int64_t v = 0; v < nv; ++v)
      for (std::int64_t u = 0; u < nu; ++u)
        if (source(u, lu, p) != u) copy(v * nu + u, v * nu + source(u, lu, p));
  float min[3], max[3];
  soft_double_bound_box(reinterpret_cast<const double(*)[3]>(r->control_points), static_cast<long>(nu * nv), min,
                        max);
  auto* net = reinterpret_cast<LdDoubleVector*>(r->control_points);
  Lx_DblVector_Transform(static_cast<std::int32_t>(nu * nv), 1, 1, 1, 1, 1, net, &G, net);
  if (soft_load_trim_curves && !import_trim_curves(r, *s)) {
    // The layer released the whole record with the refused loops.
    Import_IO_Report_Error(LX_WARNING, LX_Format("The trim curves of NURB surface '%s' could not be kept; the "
                                                 "surface was skipped.",
                                                 base));
    return;
  }
  std::string object;
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base, &object);
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  Import_IO_Output_NURB_Patch(0, nullptr);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base, instance);
  Lx_Add_Instance(Lt_INSTANCE, instance->c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  // min and max are local copies, so the projection below no longer needs the record.
  Import_IO_Free_NURB_Patch();
  ++soft_stats.objects;
  surface_and_projection(node, material, texture, texture3d, *instance, min, max);
}
