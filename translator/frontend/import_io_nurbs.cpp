// The Import I/O NURB patch record (NPI): allocation of the patch and trim
// arrays from an importer's counts, and its hand-over to the toolkit as one
// NURB patch primitive, optionally in an object of its own.
#include <cstring>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io.h"
#include "translator/frontend/import_io_sizes.h"

namespace {

// Keeps one patch record for the whole run and reuses it for every patch.
// Import_IO_Alloc_NURB_Patch empties and sizes it, the importer fills the arrays through NPI or
// the returned pointer, and Import_IO_Output_NURB_Patch checks and sends them. Trim arrays are an
// optional second step that has to follow the patch allocation, since that call resets the record.
// Sending frees nothing: the arrays stay until the next allocation or Import_IO_Free_NURB_Patch.
Import_NURB_Patch the_patch{};

// Calls in a row share one failure flag: once it is set the later ones allocate nothing, so a
// caller tests it once at the end. A count of zero gives null without being a failure.
template <typename T>
T* allocate(std::int64_t count, std::size_t element, bool clear, bool* failed) {
  if (*failed || count == 0) return nullptr;
  const auto bytes = Import_IO_Array_Bytes(count, element);
  if (!Import_IO_Size_Fits(bytes)) {
    *failed = true;
    return nullptr;
  }
  void* block = Lx_Alloc_Memory(1, clear ? 1 : 0, static_cast<std::int64_t>(*bytes));
  if (!block) *failed = true;
  return static_cast<T*>(block);
}

void free_trim_arrays(Import_NURB_Patch& p) {
  Lx_Free_Memory(p.curves_per_loop);
  Lx_Free_Memory(p.loop_is_boundary);
  Lx_Free_Memory(p.points_per_curve);
  Lx_Free_Memory(p.order_per_curve);
  Lx_Free_Memory(p.trim_knots);
  Lx_Free_Memory(p.trim_ranges);
  Lx_Free_Memory(p.trim_points);
  Lx_Free_Memory(p.trim_weights);
  p.curves_per_loop = nullptr;
  p.loop_is_boundary = nullptr;
  p.points_per_curve = p.order_per_curve = nullptr;
  p.trim_knots = p.trim_ranges = p.trim_points = p.trim_weights = nullptr;
  // A loop count of zero is what makes send_patch leave the trim part out.
  p.loop_count = p.curve_count = p.trim_point_count = p.trim_knot_count = 0;
}

// The trim arrays as filled describe no more curves, points and knots than
// were allocated; a polyline curve (order -k) uses k + n knot places.
bool trims_consistent(const Import_NURB_Patch& p) {
  // Summed in 64 bits, as many 32-bit counts together could overflow. Two curves, one of 4 points
  // and order 4, one of 2 points and order -2, need 6 points and (4 + 4) + (2 + 2) = 12 knots.
  std::int64_t curves = 0, points = 0, knots = 0;
  for (std::int32_t l = 0; l < p.loop_count; ++l) {
    if (p.curves_per_loop[l] < 0) return false;
    curves += p.curves_per_loop[l];
  }
  // Has to come before the next loop, which reads the per-curve arrays up to this sum.
  if (curves > p.curve_count) return false;
  for (std::int64_t c = 0; c < curves; ++c) {
    const std::int64_t n = p.points_per_curve[c];
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const std::int64_t order = p.order_per_curve[c] < 0 ? -std::int64_t{p.order_per_curve[c]} : p.order_per_curve[c];
    // A negative count would lower the sums and hide an excess in another curve.
    if (n < 0) return false;
    points += n;
    knots += n + order;
  }
  return points <= p.trim_point_count && knots <= p.trim_knot_count;
}

}  // namespace

Import_NURB_Patch* const NPI = &the_patch;

Import_NURB_Patch* Import_IO_Alloc_NURB_Patch(std::int32_t u_count, std::int32_t v_count, std::int32_t u_order,
                                              std::int32_t v_order, double u_start, double u_end, double v_start,
                                              double v_end, std::int32_t u_subdivisions,
                                              std::int32_t v_subdivisions, int with_weights, int with_texture,
                                              int reverse_normals) {
  // Comes before the record is reset below, which would otherwise lose the only pointers to the
  // old arrays. A refused request therefore drops the previous patch too.
  Import_IO_Free_NURB_Patch();
  if (u_count <= 0 || v_count <= 0 || u_order <= 0 || v_order <= 0) {
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format("NURB patch refused: %d x %d control points of order %d x %d.\n",
                                                     u_count, v_count, u_order, v_order));
    return nullptr;
  }
  Import_NURB_Patch& p = the_patch;
  p = Import_NURB_Patch{};
  p.u_count = u_count;
  p.v_count = v_count;
  p.u_order = u_order;
  p.v_order = v_order;
  p.u_range[0] = u_start, p.u_range[1] = u_end;
  p.v_range[0] = v_start, p.v_range[1] = v_end;
  p.u_subdivisions = u_subdivisions;
  p.v_subdivisions = v_subdivisions;
  p.reverse_normals = reverse_normals ? Lt_ON : Lt_OFF;

  bool failed = false;
  // Widened before multiplying: 70000 x 70000 is 4,900,000,000, too large for 32 bits.
  const std::int64_t points = std::int64_t{u_count} * v_count;
  // Three doubles a point, with weights in an array of their own: 4 x 5 points take 20 * 24 = 480
  // bytes. The array is not asked for cleared, so the importer has to fill all of it.
  p.control_points = allocate<double>(points, 3 * sizeof(double), false, &failed);
  if (with_weights) p.weights = allocate<double>(points, sizeof(double), false, &failed);
  // A direction has as many knots as points plus order: 4 points of order 4 need 8.
  p.u_knots = allocate<double>(std::int64_t{u_count} + u_order, sizeof(double), false, &failed);
  p.v_knots = allocate<double>(std::int64_t{v_count} + v_order, sizeof(double), false, &failed);
  if (with_texture) p.texture = allocate<std::byte>(1, IMPORT_IO_NURB_TEXTURE_BYTES, true, &failed);
  if (failed) {
    Import_IO_Free_NURB_Patch();
    return nullptr;
  }
  return &p;
}

// Returns 0 on success and 1 on failure, which also frees the shared record's patch arrays. A null
// patch means the shared record. The trim settings get defaults here, so an importer's own values
// must be set after this call.
int Import_IO_Alloc_NURB_Trim_Curve_Arrays(Import_NURB_Patch* patch, std::int32_t loops, std::int32_t curves,
                                           std::int32_t points, std::int32_t knots, int with_weights) {
  Import_NURB_Patch& p = patch ? *patch : the_patch;
  free_trim_arrays(p);
  p.trim_operation = Lt_REMOVE;
  p.trim_type = Lt_UVSPACE;
  p.projection = Lt_ORTHOGRAPHIC;
  p.centre[0] = p.centre[1] = p.centre[2] = 0.0f;
  p.direction[0] = 0.0f, p.direction[1] = 1.0f, p.direction[2] = 0.0f;
  p.auto_boundary = Lt_OFF;
  p.boundary_unknown = Lt_ON;
  p.surface_is_clean = Lt_OFF;
  p.curves_are_clean = Lt_OFF;
  p.reorient_curves = Lt_OFF;
  // A negative count sets the flag from the start, so none of the allocations below is tried.
  bool failed = loops < 0 || curves < 0 || points < 0 || knots < 0;
  p.curves_per_loop = allocate<std::int32_t>(loops, sizeof(std::int32_t), true, &failed);
  p.loop_is_boundary = allocate<std::int16_t>(loops, sizeof(std::int16_t), true, &failed);
  p.points_per_curve = allocate<std::int32_t>(curves, sizeof(std::int32_t), true, &failed);
  p.order_per_curve = allocate<std::int32_t>(curves, sizeof(std::int32_t), true, &failed);
  p.trim_knots = allocate<double>(knots, sizeof(double), false, &failed);
  p.trim_ranges = allocate<double>(curves, 2 * sizeof(double), false, &failed);
  p.trim_points = allocate<double>(points, 3 * sizeof(double), false, &failed);
  if (with_weights) p.trim_weights = allocate<double>(points, sizeof(double), false, &failed);
  if (failed) {
    Import_IO_Free_NURB_Patch();
    return 1;
  }
  // Set only once every array exists; until then the counts are the zeros left by
  // free_trim_arrays.
  p.loop_count = loops;
  p.curve_count = curves;
  p.trim_point_count = points;
  p.trim_knot_count = knots;
  return 0;
}

// Can be called again at any time, since the pointers are nulled. The sizes and ranges keep their
// old values, so a null control_points, not a zero count, marks an empty record.
void Import_IO_Free_NURB_Patch() {
  Import_NURB_Patch& p = the_patch;
  free_trim_arrays(p);
  Lx_Free_Memory(p.control_points);
  Lx_Free_Memory(p.weights);
  Lx_Free_Memory(p.u_knots);
  Lx_Free_Memory(p.v_knots);
  Lx_Free_Memory(p.texture);
  p.control_points = p.weights = p.u_knots = p.v_knots = nullptr;
  p.texture = nullptr;
}

namespace {

int send_patch() {
  Import_NURB_Patch& p = the_patch;
  // Both kinds of patch share this one argument list: the trim arguments are spliced in just
  // before Lt_CMDEND, and there are none for an untrimmed patch. Weights and texture that were not
  // asked for go as null pointers.
  auto send = [&](auto... trim) {
    const int refused = Lx_Primitive(Lt_NURBPATCH, Lt_NUMUCTRLPNTS, &p.u_count, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &p.v_count, Lt_CMDSEP,
                        Lt_UORDER, &p.u_order, Lt_CMDSEP, Lt_VORDER, &p.v_order, Lt_CMDSEP, Lt_DBLUKNOTS, p.u_knots,
                        Lt_CMDSEP, Lt_DBLVKNOTS, p.v_knots, Lt_CMDSEP, Lt_DBLVERTICES, p.control_points, Lt_CMDSEP,
                        Lt_DBLWEIGHTS, p.weights, Lt_CMDSEP, Lt_TEXTURE, p.texture, Lt_CMDSEP, Lt_DBLURANGE,
                        p.u_range, Lt_CMDSEP, Lt_DBLVRANGE, p.v_range, Lt_CMDSEP, Lt_USUBDIV, &p.u_subdivisions,
                        Lt_CMDSEP, Lt_VSUBDIV, &p.v_subdivisions, Lt_CMDSEP, Lt_REVERSENORMALS, Lt_ENABLED,
                        p.reverse_normals, trim..., Lt_CMDEND);
    // A patch refused for want of memory leaves the import, which would
    // otherwise go on without it.
    if (refused != 0 && Import_IO_Ran_Short()) Import_IO_Report_Shortage("Import_IO_Output_NURB_Patch()");
    return refused;
  };
  if (p.loop_count == 0) return send();
  return send(Lt_CMDSEP, Lt_TRIMINFO, Lt_TRIMOPERATION, p.trim_operation, Lt_TRIMTYPE, p.trim_type, Lt_PROJECTION,
              p.projection, Lt_CENTERVERTEX, p.centre, Lt_DIRECTION, p.direction, Lt_CMDSEP, Lt_TRIMCURVES,
              Lt_AUTOBOUNDARY, Lt_ENABLED, p.auto_boundary, Lt_BOUNDARYCURVESUNKNOWN, Lt_ENABLED, p.boundary_unknown,
              Lt_SURFACEISCLEAN, Lt_ENABLED, p.surface_is_clean, Lt_CURVESARECLEAN, Lt_ENABLED, p.curves_are_clean,
              Lt_REORIENTCURVES, Lt_ENABLED, p.reorient_curves, Lt_NUMLOOPS, &p.loop_count, Lt_TRIMLOOPISBOUNDARY,
              p.loop_is_boundary, Lt_NUMCURVES, p.curves_per_loop, Lt_NUMCTRLPNTS, p.points_per_curve, Lt_ORDER,
              p.order_per_curve, Lt_DBLKNOTS, p.trim_knots, Lt_DBLRANGE, p.trim_ranges, Lt_DBLVERTICES,
              p.trim_points, Lt_DBLWEIGHTS, p.trim_weights);
}

}  // namespace

// Null does not always mean failure: without define_object the patch is sent directly and null is
// returned either way.
const char* Import_IO_Output_NURB_Patch(int define_object, const char* name) {
  Import_NURB_Patch& p = the_patch;
  if (!p.control_points || !p.u_knots || !p.v_knots) {
    Import_IO_Report_Error(LX_RECOVERABLE, "NURB patch refused: its arrays were not allocated.\n");
    return nullptr;
  }
  // The toolkit is handed the trim arrays without their total point and knot counts, so an excess
  // has to be caught here.
  if (p.loop_count > 0 && !trims_consistent(p)) {
    Import_IO_Report_Error(LX_RECOVERABLE,
                           "NURB patch refused: its trim curves need more curves, points or knots than were given.\n");
    return nullptr;
  }
  if (!define_object) {
    send_patch();
    return nullptr;
  }
  // The name "hull" asks for "hull_object", which gets a number such as "hull_object #2" when
  // taken.
  const std::string base = name ? std::string(name) + "_object" : std::string("object");
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base.c_str());
  if (Lx_Object_Define(object.c_str(), Lt_CMDEND) != 0) return nullptr;
  const int failed = send_patch();
  // Ended before the result is looked at, so a refused patch leaves no definition open. A shortage
  // leaves send_patch by an exception instead, and Import_IO_Run_Import then abandons the open
  // definition.
  Lx_Object_End(Lt_CMDEND);
  if (failed) return nullptr;
  return Import_IO_Attach_Object_To_World(name, object.c_str(), nullptr, nullptr, nullptr);
}
