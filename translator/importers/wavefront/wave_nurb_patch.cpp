// The Wavefront NURB patch builder: at the "end" of a surface it checks the
// counts, fills the Import I/O NURB record with knots, control points,
// weights and trim loops, and makes one object holding the patch with an
// instance under the import's root. Control-point and parameter-vertex
// numbers are checked against their tables: a surface naming a point the
// file never gave is refused, a trim curve doing so leaves the patch
// untrimmed.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lumora.h"

namespace {

bool has_weight(float w) { return w != kWaveNoWeight && std::fabs(w) > 1e-6f; }

// Bezier surfaces give "parm" as breakpoints (one span: "parm u 0 1"); the
// clamped knot vector of that form repeats each inner breakpoint degree
// times.
std::vector<double> bezier_knots(const std::vector<double>& breaks, int degree) {
  std::vector<double> knots;
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    const int times = (i == 0 || i + 1 == breaks.size()) ? degree + 1 : degree;
    knots.insert(knots.end(), static_cast<std::size_t>(times), breaks[i]);
  }
  return knots;
}

// The knot slots a trim curve takes in the record: its points plus its
// order, whatever its basis (a Bezier curve's knots are passed over).
std::int64_t knot_slots(const WAVE_Curve& c) {
  return static_cast<std::int64_t>(c.indices.size()) + c.degree_u + 1;
}

struct Trim_Curve {
  const WAVE_Curve* curve;
  double u0, u1;
};

struct Trim_Loop {
  bool boundary;
  std::vector<Trim_Curve> curves;
  std::int32_t entries;
};

}  // namespace

const WAVE_Curve* WAVE_Find_Trim_Curve(std::int32_t number) {
  const WAVE_Data& d = wave;
  long n = number;
  if (n <= 0) n += d.num_curves + 1;
  if (n <= 0) return nullptr;
  long counted = 0;
  for (const WAVE_Curve& c : d.curves) {
    if (c.curve_3d) continue;
    if (++counted == n) return c.surface ? nullptr : &c;
  }
  return nullptr;
}

void WAVE_Build_NURB_Patch() {
  if (!obj_read_nurb_patches) return;
  WAVE_Data& d = wave;
  if (d.curves.empty() || !d.curves.back().surface) {
    WAVE_Parse_Error("No surface information was specified for the last NURB patch.");
    return;
  }
  const WAVE_Curve& surface = d.curves.back();
  const WAVE_Patch_Info& info = d.patch;
  const long triples = static_cast<long>(info.indices.size());
  const int order_u = surface.degree_u + 1, order_v = surface.degree_v + 1;
  std::vector<double> uknots = surface.knots_u, vknots = surface.knots_v;
  long nu = static_cast<long>(uknots.size()) - order_u, nv = static_cast<long>(vknots.size()) - order_v;
  if ((nu < 2 || nv < 2 || nu * nv != triples) && surface.basis == 1 && surface.degree_u > 0 &&
      surface.degree_v > 0 && uknots.size() >= 2 && vknots.size() >= 2) {
    const long bu = surface.degree_u * (static_cast<long>(uknots.size()) - 1) + 1;
    const long bv = surface.degree_v * (static_cast<long>(vknots.size()) - 1) + 1;
    if (bu * bv == triples) {
      uknots = bezier_knots(surface.knots_u, surface.degree_u);
      vknots = bezier_knots(surface.knots_v, surface.degree_v);
      nu = bu;
      nv = bv;
    }
  }
  if (order_u < 1 || order_v < 1 || nu < 2 || nv < 2 || nu * nv != triples) {
    WAVE_Parse_Error("Number of control points incorrect for NURB patch.");
    return;
  }
  const long vertex_count = static_cast<long>(d.vertices.size());
  for (const WAVE_Surface_Index& s : info.indices) {
    if (s.vertex < 1 || s.vertex > vertex_count) {
      WAVE_Parse_Error("NURB patch control point " + std::to_string(s.vertex) +
                       " is not in the vertex list; the patch is not made.");
      return;
    }
  }
  bool rational = surface.rational;
  for (const WAVE_Surface_Index& s : info.indices)
    if (has_weight(d.vertices[static_cast<std::size_t>(s.vertex - 1)].w)) rational = true;

  Import_NURB_Patch* p = Import_IO_Alloc_NURB_Patch(
      static_cast<std::int32_t>(nu), static_cast<std::int32_t>(nv), order_u, order_v, info.u_min, info.u_max,
      info.v_min, info.v_max, -1, -1, rational ? 1 : 0, 0, 0);
  if (!p) {
    Import_IO_Report_Shortage("WAVE_Build_NURB_Patch()");
  }
  ++obj_num_nurb_patches_created;
  for (std::size_t i = 0; i < uknots.size(); ++i) p->u_knots[i] = uknots[i];
  for (std::size_t i = 0; i < vknots.size(); ++i) p->v_knots[i] = vknots[i];
  for (long i = 0; i < triples; ++i) {
    const WAVE_Vertex& v = d.vertices[static_cast<std::size_t>(info.indices[static_cast<std::size_t>(i)].vertex - 1)];
    p->control_points[3 * i] = v.x;
    p->control_points[3 * i + 1] = v.y;
    p->control_points[3 * i + 2] = v.z;
    if (rational) p->weights[i] = has_weight(v.w) ? v.w : 1.0;
  }

  // Trim loops, walking the groups in list order: a trim group is a
  // boundary loop, then its holes; a group without entries turns the
  // automatic boundary on.
  std::vector<Trim_Loop> loops;
  LdToken auto_boundary = Lt_OFF;
  bool usable = true;
  const long parameter_count = static_cast<long>(d.parameter_vertices.size());
  auto take = [&](const std::vector<WAVE_Trim_Entry>& entries, bool boundary) {
    Trim_Loop loop{boundary, {}, static_cast<std::int32_t>(entries.size())};
    for (const WAVE_Trim_Entry& e : entries) {
      const WAVE_Curve* c = WAVE_Find_Trim_Curve(e.curve);
      if (!c || c->curve_3d) continue;
      if (c->indices.empty() || c->knots_u.empty()) usable = false;
      // A B-spline curve's knots must match its points and degree, or the
      // curves after it would take the wrong knots.
      if (c->basis == 3 && static_cast<std::int64_t>(c->knots_u.size()) != knot_slots(*c)) usable = false;
      for (std::int32_t k : c->indices)
        if (k < 1 || k > parameter_count) usable = false;
      loop.curves.push_back({c, e.u0, e.u1});
    }
    loops.push_back(std::move(loop));
  };
  for (const WAVE_Trim_Group& g : info.trims) {
    if (!g.entries.empty()) take(g.entries, true);
    else auto_boundary = Lt_ON;
    for (const WAVE_Hole_Loop& h : g.holes)
      if (!h.entries.empty()) take(h.entries, false);
  }
  std::int64_t curves = 0, points = 0, knots = 0;
  for (const Trim_Loop& l : loops) {
    // A loop counts only the curves it appends, so the arrays agree.
    curves += static_cast<std::int64_t>(l.curves.size());
    for (const Trim_Curve& c : l.curves) {
      points += static_cast<std::int64_t>(c.curve->indices.size());
      knots += knot_slots(*c.curve);
    }
  }
  if (!usable && !loops.empty())
    WAVE_Parse_Error("A trim curve of this NURB patch names a parameter vertex that was not given; the patch is made untrimmed.");
  if (usable && !loops.empty() && curves > 0 && points > 0 && knots > 0 && curves < INT32_MAX && points < INT32_MAX &&
      knots < INT32_MAX) {
    if (Import_IO_Alloc_NURB_Trim_Curve_Arrays(p, static_cast<std::int32_t>(loops.size()),
                                               static_cast<std::int32_t>(curves), static_cast<std::int32_t>(points),
                                               static_cast<std::int32_t>(knots), 1)) {
      // The record was released with the arrays: nothing can be made.
      Import_IO_Report_Shortage("WAVE_Build_NURB_Patch()");
    }
    p->boundary_unknown = Lt_OFF;
    p->surface_is_clean = Lt_OFF;
    p->curves_are_clean = Lt_OFF;
    p->reorient_curves = Lt_ON;
    p->auto_boundary = auto_boundary;
    std::int64_t ci = 0, pi = 0, ki = 0;
    for (std::size_t l = 0; l < loops.size(); ++l) {
      p->curves_per_loop[l] = static_cast<std::int32_t>(loops[l].curves.size());
      p->loop_is_boundary[l] = loops[l].boundary ? 1 : 0;
      for (const Trim_Curve& t : loops[l].curves) {
        const WAVE_Curve& c = *t.curve;
        p->trim_ranges[2 * ci] = t.u0;
        p->trim_ranges[2 * ci + 1] = t.u1;
        p->points_per_curve[ci] = static_cast<std::int32_t>(c.indices.size());
        p->order_per_curve[ci] = c.basis == 3 ? c.degree_u + 1 : -(c.degree_u + 1);
        for (std::int64_t k = 0; k < knot_slots(c); ++k)
          p->trim_knots[ki++] = k < static_cast<std::int64_t>(c.knots_u.size()) ? c.knots_u[static_cast<std::size_t>(k)]
                                                                                 : c.knots_u.back();
        for (std::int32_t k : c.indices) {
          const WAVE_Parameter_Vertex& v = d.parameter_vertices[static_cast<std::size_t>(k - 1)];
          p->trim_points[3 * pi] = v.u;
          p->trim_points[3 * pi + 1] = v.v;
          p->trim_points[3 * pi + 2] = 0.0;
          p->trim_weights[pi] = (v.w == static_cast<double>(kWaveNoWeight) || std::fabs(v.w) < 1e-5) ? 1.0 : v.w;
          ++pi;
        }
        ++ci;
      }
    }
  }

  const std::string group = d.current_group ? d.current_group->text : std::string();
  const char* base = group.empty() ? "nurb patch" : group.c_str();
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base);
  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base);
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  Import_IO_Output_NURB_Patch(0, nullptr);
  Lx_Object_End(Lt_CMDEND);
  // A refused patch leaves no empty object.
  std::int32_t primitives = 0;
  Lx_Inquire_Object(object.c_str(), Lt_NUMPRIMITIVES, &primitives, Lt_CMDEND);
  if (primitives == 0) {
    Lx_Remove(Lt_OBJECT, object.c_str(), Lt_CMDEND);
    Import_IO_Free_NURB_Patch();
    return;
  }
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, Import_IO_Get_Root_Imported_Instance_Name(), Lt_CMDEND);
  Import_IO_Free_NURB_Patch();
  ++d.nurb_objects;
}
