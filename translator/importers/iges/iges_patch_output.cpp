// A kit surface with its trim loops as one NURB patch primitive: in an
// object and instance of its own, or in the object of the solid assembly
// being converted. Loops are oriented here (outer counter-clockwise, inner
// clockwise), knots optionally removed, the axis flip applied.
#include <cmath>

#include "translator/importers/iges/iges_conversion.h"

namespace {

// Turns a kit surface and its trim loops into a patch record, outputs it and then frees it. Loop
// directions come from the signed area of the control polygon, and curves are reversed and
// simplified in place, so the caller's surface and loops are changed. Sizes are read only after
// knot removal, because the record is allocated from them. Within an active assembly the patch
// joins the assembly's open object; otherwise it gets its own object and an instance with material
// and matrix.
float signed_area(const NL_Curve* c, float scale) {
  float z = 0;
  const int count = c->n + 1;
  for (int i = 0; i < count; ++i) {
    const NL_HPoint& a = c->Pw[i];
    const NL_HPoint& b = c->Pw[(i + 1) % count];
    const double wa = iges_weight_of(a), wb = iges_weight_of(b);
    // Sums twice the enclosed area, positive for counter-clockwise. The unit square (0,0), (1,0),
    // (1,1), (0,1) gives 0 + 0 + 2 + 0 = 2. The modulo above closes the polygon from the last
    // point to the first.
    z += static_cast<float>((a.x / wa * scale - b.x / wb * scale) * (a.y / wa * scale + b.y / wb * scale));
  }
  return z;
}

void remove_curve_knots(NL_Curve* c) {
  if (iges_perform_curve_knot_removal && iges_curve_knot_removal_tolerance > 0)
    N_toocra(c, static_cast<double>(iges_curve_knot_removal_tolerance), c);
}

// Appends one curve to the shared trim arrays. point and knot are running positions that carry
// over to the next call, so curves must be added in loop order.
void fill_trim_curve(Import_NURB_Patch* p, const NL_Curve* c, std::int64_t index, std::int64_t* point,
                     std::int64_t* knot) {
  p->points_per_curve[index] = c->n + 1;
  p->order_per_curve[index] = c->p + 1;
  // A curve with n = 3 and p = 3 has 4 points and 8 knots, and its valid range runs from U[3] to
  // U[4].
  for (int k = 0; k < c->n + c->p + 2; ++k) p->trim_knots[(*knot)++] = c->U[k];
  p->trim_ranges[2 * index] = c->U[c->p];
  p->trim_ranges[2 * index + 1] = c->U[c->n + 1];
  for (int i = 0; i <= c->n; ++i) {
    const NL_HPoint& h = c->Pw[i];
    double x = h.x, y = h.y, w = h.w;
    if (w == NL_NOWEIGHT) w = 1.0;
    // Kit points are stored multiplied by their weight, so x and y are divided while the weight is
    // kept. Weights within 1e-6 of zero are not divided by.
    if (std::fabs(w) > 1e-6 && w != 1.0) x /= w, y /= w;
    p->trim_points[3 * *point] = x;
    p->trim_points[3 * *point + 1] = y;
    p->trim_points[3 * *point + 2] = 0.0;
    p->trim_weights[*point] = w;
    ++*point;
  }
}

}  // namespace

// Gives +z for counter-clockwise and -z for clockwise. Without a usable area it returns 0 and sets
// +z, so callers that read only out[2] still have a defined direction.
int iges_trim_curve_orientation(const NL_Curve* cur, float out[3]) {
  LdVector v{0, 0, 0};
  if (cur && cur->Pw && cur->n >= 0) {
    v.z = signed_area(cur, 1.0f);
    if (Lx_Vector_Normalize(&v) <= 0) {
      // Very small loops may not normalize at first. The scale enters both factors of the product,
      // so 10000 enlarges the area by 10^8 for a second try.
      v = {0, 0, signed_area(cur, 10000.0f)};
      if (Lx_Vector_Normalize(&v) <= 0) v = {0, 0, 0};
    }
  }
  // Written as a negation so that a NaN also ends in the fallback.
  if (!(v.z > 0.5f || v.z < -0.5f)) {
    out[0] = out[1] = 0, out[2] = 1;
    return 0;
  }
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
  return 1;
}

int iges_output_nurb_patch(std::int32_t directory_index, LdToken parent_kind, const char* parent_name,
                           const char* base_name, int, NL_Surface* sur, const Iges_Trim_Loops& loops) {
  NL_Memory work;
  N_inurbs(&work);
  // Ends the kit's working memory on every return from the function.
  struct Work_Guard {
    NL_Memory* m;
    ~Work_Guard() { N_enurbs(m); }
  } guard{&work};
  // The result is written back to sur, so this must come before n, m and the knots are read below.
  if (iges_perform_surface_knot_removal && iges_surface_knot_removal_tolerance > 0)
    N_toosra(sur, static_cast<double>(iges_surface_knot_removal_tolerance), 3, sur);
  const int inner_count = loops.inner ? std::max(loops.inner_count, 0) : 0;
  float orientation[3];
  if (loops.outer) {
    iges_trim_curve_orientation(loops.outer, orientation);
    if (orientation[2] < 0) {
      N_currev(loops.outer, loops.outer, nullptr);
      // Inner loops are turned along with the outer one; each is still checked on its own further
      // down.
      for (int i = 0; i < inner_count; ++i) N_currev(loops.inner[i], loops.inner[i], nullptr);
    }
  }
  const int n = sur->n, m = sur->m, p = sur->p, q = sur->q;
  const bool rational = U_issurr(sur) != 0;
  // The valid range starts at knot p and ends at knot n + 1 in u, and likewise with q and m in v.
  Import_NURB_Patch* patch = Import_IO_Alloc_NURB_Patch(n + 1, m + 1, p + 1, q + 1, sur->U[p], sur->U[n + 1], sur->V[q],
                                                        sur->V[m + 1], -1, -1, rational ? 1 : 0, 0, 0);
  if (!patch) {
    Import_IO_Report_Shortage("iges_output_nurb_patch()");
  }
  for (int k = 0; k < n + p + 2; ++k) patch->u_knots[k] = sur->U[k];
  for (int k = 0; k < m + q + 2; ++k) patch->v_knots[k] = sur->V[k];
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= m; ++j) {
      const NL_HPoint& h = sur->Pw[i][j];
      const double s = rational && std::fabs(h.w) > 1e-6 ? 1.0 / h.w : 1.0;
      double xyz[3] = {h.x * s, h.y * s, h.z * s};
      if (iges_flip_axes) iges_flip_tuple(xyz);
      // The u index runs fastest: with n = 3, the point i = 1, j = 2 lands at 2 * 4 + 1 = 9.
      const std::size_t k = static_cast<std::size_t>(j) * (n + 1) + i;
      patch->control_points[3 * k] = xyz[0];
      patch->control_points[3 * k + 1] = xyz[1];
      patch->control_points[3 * k + 2] = xyz[2];
      if (rational) patch->weights[k] = h.w;
    }
  const int loop_count = inner_count + (loops.outer ? 1 : 0);
  if (loop_count > 0) {
    if (loops.outer) remove_curve_knots(loops.outer);
    for (int i = 0; i < inner_count; ++i) {
      iges_trim_curve_orientation(loops.inner[i], orientation);
      if (orientation[2] > 0) N_currev(loops.inner[i], loops.inner[i], nullptr);
      remove_curve_knots(loops.inner[i]);
    }
    // Counted after knot removal, which can shorten the curves, and in 64 bits so that the
    // INT32_MAX test sees the true sums.
    std::int64_t points = 0, knots = 0;
    auto add = [&](const NL_Curve* c) {
      points += c->n + 1;
      knots += c->n + c->p + 2;
    };
    if (loops.outer) add(loops.outer);
    for (int i = 0; i < inner_count; ++i) add(loops.inner[i]);
    // A failed allocation frees the whole record: nothing may be output.
    if (points > INT32_MAX || knots > INT32_MAX ||
        Import_IO_Alloc_NURB_Trim_Curve_Arrays(patch, loop_count, loop_count, static_cast<std::int32_t>(points),
                                               static_cast<std::int32_t>(knots), 1)) {
      Import_IO_Report_Shortage("iges_output_nurb_patch()");
    }
    patch->boundary_unknown = Lt_OFF;
    patch->surface_is_clean = Lt_ON;
    patch->curves_are_clean = Lt_ON;
    patch->reorient_curves = Lt_ON;
    patch->auto_boundary = loops.outer ? Lt_OFF : Lt_ON;
    std::int64_t curve = 0, point = 0, knot = 0;
    for (int l = 0; l < loop_count; ++l) {
      patch->curves_per_loop[l] = 1;
      // The outer loop, when present, is loop 0, which matches the order in which the curves are
      // filled in below.
      patch->loop_is_boundary[l] = loops.outer && l == 0 ? 1 : 0;
    }
    if (loops.outer) fill_trim_curve(patch, loops.outer, curve++, &point, &knot);
    for (int i = 0; i < inner_count; ++i) fill_trim_curve(patch, loops.inner[i], curve++, &point, &knot);
  }
  std::string object, instance;
  if (iges_assembly_state.active) {
    // The first patch of an assembly opens the object; it is left open here so that later patches
    // can join it.
    if (!iges_assembly_state.object_open) {
      Import_IO_SaveHandleName(Lt_OBJECT, iges_assembly_state.object_name.c_str());
      Lx_Object_Define(iges_assembly_state.object_name.c_str(), Lt_CMDEND);
      iges_assembly_state.object_open = true;
    }
    ++iges_assembly_state.patch_count;
    iges_counters.last_instance_name = iges_assembly_state.instance_name;
  } else {
    // With no base name, a trimmed patch of sequence number 57 is called "nurb patch (trimmed)
    // (57)".
    std::string name = base_name ? base_name : "nurb patch";
    if (loop_count > 0) name += " (trimmed)";
    name += " (" + std::to_string(iges_sequence_of(directory_index)) + ")";
    object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, name.c_str());
    instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, name.c_str());
    Lx_Object_Define(object.c_str(), Lt_CMDEND);
  }
  Import_IO_Output_NURB_Patch(0, nullptr);
  if (!iges_assembly_state.active) {
    Lx_Object_End(Lt_CMDEND);
    if (iges_tesselate_during_input) Lx_Object(object.c_str(), Lt_CREATENURBMESH, Lt_ALL, Lt_CMDEND);
    Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, instance.c_str(), parent_kind, parent_name, Lt_CMDEND);
    iges_counters.last_instance_name = instance;
  }
  // The global names are plain pointers, so the text must outlive this call. Only a strictly
  // higher degree replaces them, so the first surface wins a tie.
  static std::string u_name, v_name;
  if (p > highest_u_degree_surface) {
    highest_u_degree_surface = static_cast<std::int16_t>(p);
    u_name = iges_counters.last_instance_name;
    highest_u_degree_surface_inst_name = u_name.c_str();
  }
  if (q > highest_v_degree_surface) {
    highest_v_degree_surface = static_cast<std::int16_t>(q);
    v_name = iges_counters.last_instance_name;
    highest_v_degree_surface_inst_name = v_name.c_str();
  }
  if (!iges_assembly_state.active && curr_file_info && directory_index >= 0 &&
      directory_index < curr_file_info->num_dir_entries()) {
    const iges_dir_entry& e = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
    iges_assign_material(instance.c_str(), e.color);
    // A trimmed surface's base surface is placed by its own matrices, then
    // by the trimmed surface's.
    LdMatrix matrix;
    iges_get_entity_matrix(true, loops.base_index, &matrix);
    iges_get_entity_matrix(false, directory_index, &matrix);
    // For a logically dependent entity under a parent instance, the parent's inverse is multiplied
    // in so that the parent's placement is not applied a second time. A matrix that cannot be
    // inverted leaves the placement as it was.
    if (parent_kind == Lt_INSTANCE && iges_subordinate_char(e) == '2') {
      LdMatrix parent, inverse;
      Lx_Inquire_Instance(parent_name, Lt_MATRIX, &parent, Lt_CMDEND);
      if (Lx_Matrix_Invert(&parent, &inverse)) Lx_Matrix_Multiply(1, &matrix, &inverse, &matrix);
    }
    iges_set_instance_matrix(instance.c_str(), matrix);
  }
  Import_IO_Free_NURB_Patch();
  ++iges_counters.objects_created;
  return 0;
}
