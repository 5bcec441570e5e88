// Constructors of the parametric primitive kinds: each appends a primitive
// node to the object being defined, stores a cleared record and sets the
// node's bounding box. The bicubic patch is defined in steps (its points
// follow one by one), with the one definition in progress held here.
#include <cmath>
#include <cstdlib>

#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

// T must be the record type that belongs to the node's kind: prim->data carries no type, and later
// code such as LX_Rectangle_Box() and add_patch_knot() casts it straight back.
template <typename T>
T* new_record(LX_Prim_Node* prim, const char* caller) {
  auto* rec = static_cast<T*>(LX_Alloc_Mem(caller, 1, 0, sizeof(T)));
  prim->data = rec;
  return rec;
}

// The patch being defined.
struct Patch_Definition {
  // Null while no patch is being defined, which is how add_patch_knot() and check_patch_knots()
  // tell that there is nothing to work on.
  LX_Prim_Node* prim = nullptr;
  // Points the grid needs (nu * nv), and below it the points stored so far, which is also the
  // index of the next free slot in the record's points.
  std::int32_t expected = 0;
  std::int32_t given = 0;
} patch_def;

}  // namespace

// Builds a cylinder or cone from its base centre, running along one axis. Argument checks come
// before alloc_prim_node(), so those refusals add nothing to the object; the later direction check
// has to remove the node again. Returns 0, or 1 on failure.
int alloc_cylcone(std::int16_t axis, float base_radius, const LdVector* base, float apex_radius, float length,
                  std::int16_t capped, float angle, std::int16_t closed, std::int16_t subdivision,
                  std::int16_t kind) {
  static const char* const caller = "alloc_cylcone()";
  // Only the magnitude counts here: a negative length is valid and puts the apex on the lower side
  // of the base.
  if (std::fabs(length) < 1e-6f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CAL_2SMALL", caller);
    return 1;
  }
  if (std::fabs(base_radius) < 1e-6f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CBR_2SMALL", caller);
    return 1;
  }
  // A cone may come to a point, so a zero apex radius is refused for cylinders only.
  if (kind == LX_PRIM_CYLINDER && std::fabs(apex_radius) < 1e-6f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CAR_2SMALL", caller);
    return 1;
  }
  if (base_radius < apex_radius) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CONE_RADIUS", caller);
    return 1;
  }
  LX_Prim_Node* prim = alloc_prim_node(kind);
  if (!prim) return 1;
  auto* rec = new_record<LX_SDC_Struct>(prim, caller);
  rec->axis = axis;
  rec->base = {base->x, base->y, base->z, 1.0f};
  rec->apex = rec->base;
  // An axis value other than X or Z is treated as Y, and the index computed for the box below
  // follows the same rule, so the two must change together.
  if (axis == LX_AXIS_X) rec->apex.x += length;
  else if (axis == LX_AXIS_Z) rec->apex.z += length;
  else rec->apex.y += length;
  rec->radius1 = base_radius;
  rec->radius2 = apex_radius;
  rec->angle = angle;
  rec->closed = closed;
  rec->capped = capped;
  rec->subdivision = subdivision;
  float dir[3];
  // The finite test is needed because a NaN length passes the smallness check above: comparisons
  // with NaN are false. The node is already attached to the object by now, so it is deleted before
  // returning, and rec must not be used after that.
  if (direction(&rec->apex.x, &rec->base.x, dir) < 0.0f || !std::isfinite(length)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CYLCONE_RADII", caller);
    delete_curr_primitive(caller);
    return 1;
  }
  const float m = base_radius > apex_radius ? base_radius : apex_radius;
  // Start with the larger radius as a margin on all three axes, then replace the entry of the
  // primitive's own axis with the span from base to apex. Base (0, 2, 0), radius 1 and length -5
  // along Y give x and z from -1 to 1 and y from -3 to 2.
  float lo[3] = {rec->base.x - m, rec->base.y - m, rec->base.z - m};
  float hi[3] = {rec->base.x + m, rec->base.y + m, rec->base.z + m};
  const int a = axis == LX_AXIS_X ? 0 : axis == LX_AXIS_Z ? 2 : 1;
  // Indexing from x relies on x, y and z being adjacent floats in that order.
  const float b = (&rec->base.x)[a], e = (&rec->apex.x)[a];
  lo[a] = b < e ? b : e;
  hi[a] = b < e ? e : b;
  set_prim_bb(prim, lo[0], lo[1], lo[2], 1.0f, hi[0], hi[1], hi[2], 1.0f);
  return 0;
}

// Shares the record type of cylinders and cones, but here base holds the centre, radius1 the inner
// radius and radius2 the outer one.
int alloc_disc(std::int16_t axis, float inner, float outer, const LdVector* centre, float angle, std::int16_t twist,
               std::int16_t subdivision) {
  static const char* const caller = "alloc_disc()";
  // Written as a negated comparison so that a NaN radius is refused along with equal or reversed
  // radii.
  if (!(outer > inner)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_DISC_RADIUS", caller);
    return 1;
  }
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_DISC);
  if (!prim) return 1;
  auto* rec = new_record<LX_SDC_Struct>(prim, caller);
  rec->axis = axis;
  rec->base = {centre->x, centre->y, centre->z, 1.0f};
  rec->radius1 = inner;
  rec->radius2 = outer;
  rec->angle = angle;
  rec->twist = twist;
  rec->subdivision = subdivision;
  float lo[3] = {centre->x - outer, centre->y - outer, centre->z - outer};
  float hi[3] = {centre->x + outer, centre->y + outer, centre->z + outer};
  const int a = axis == LX_AXIS_X ? 0 : axis == LX_AXIS_Z ? 2 : 1;
  // A disc is flat, so the box gets a small thickness along the axis instead of none.
  lo[a] = (&centre->x)[a] - 0.0001f;
  hi[a] = (&centre->x)[a] + 0.0001f;
  set_prim_bb(prim, lo[0], lo[1], lo[2], 1.0f, hi[0], hi[1], hi[2], 1.0f);
  return 0;
}

// Returns nothing, so a caller can't tell from the call whether a node was added. The axis field
// is left cleared.
void alloc_sphere(float radius, const LdVector* centre, float angle, std::int16_t closed, std::int16_t usub,
                  std::int16_t vsub) {
  static const char* const caller = "alloc_sphere()";
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_SPHERE);
  if (!prim) return;
  auto* rec = new_record<LX_SDC_Struct>(prim, caller);
  rec->base = {centre->x, centre->y, centre->z, 1.0f};
  rec->radius1 = radius;
  rec->angle = angle;
  rec->closed = closed;
  rec->subdivision = usub;
  rec->subdivision2 = vsub;
  // The half swept by an angle up to 180 lies on the negative z side.
  const float max_z = angle <= 180.0f ? centre->z : centre->z + radius;
  set_prim_bb(prim, centre->x - radius, centre->y - radius, centre->z - radius, 1.0f, centre->x + radius,
              centre->y + radius, max_z, 1.0f);
}

// The kind only selects the node's kind; the record and the box are built the same way for each.
// Sizes are full extents around the centre: width 4 at x = 1 spans -1 to 3.
void alloc_box(float width, float height, float depth, std::int16_t mask, const LdVector* centre, std::int16_t kind) {
  LX_Prim_Node* prim = alloc_prim_node(kind);
  if (!prim) return;
  auto* rec = new_record<LX_Box_Struct>(prim, "alloc_box()");
  rec->width = width;
  rec->height = height;
  rec->depth = depth;
  rec->face_mask = mask;
  rec->centre[0] = centre->x;
  rec->centre[1] = centre->y;
  rec->centre[2] = centre->z;
  set_prim_bb(prim, centre->x - width / 2, centre->y - height / 2, centre->z - depth / 2, 1.0f,
              centre->x + width / 2, centre->y + height / 2, centre->z + depth / 2, 1.0f);
}

// Works from the stored record alone, so the record must be filled in before the call, and the box
// can be recomputed after a change to it.
void LX_Rectangle_Box(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_Rectangle_Struct*>(prim->data);
  float lo[3], hi[3];
  float half[3];
  int a;
  // Which size lies along which axis depends on the facing axis. With width 4 and length 6, X
  // gives half sizes of 3 in y and 2 in z; Y gives 2 in x and 3 in z; any other value gives 2 in x
  // and 3 in y.
  if (r->axis == LX_AXIS_X) {
    a = 0;
    half[1] = r->length / 2;
    half[2] = r->width / 2;
  } else if (r->axis == LX_AXIS_Y) {
    a = 1;
    half[0] = r->width / 2;
    half[2] = r->length / 2;
  } else {
    a = 2;
    half[0] = r->width / 2;
    half[1] = r->length / 2;
  }
  for (int i = 0; i < 3; ++i) {
    if (i == a) {
      // The offset moves the plane along its axis, and the box has no thickness there: centre 1
      // with offset 2 gives 3 for both bounds.
      lo[i] = hi[i] = r->centre[i] + r->offset;
    } else {
      lo[i] = r->centre[i] - half[i];
      hi[i] = r->centre[i] + half[i];
    }
  }
  set_prim_bb(prim, lo[0], lo[1], lo[2], 1.0f, hi[0], hi[1], hi[2], 1.0f);
}

void alloc_rectangle(float width, float length, float offset, std::int16_t axis, std::int16_t reverse,
                     const LdVector* centre) {
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_RECTANGLE);
  if (!prim) return;
  auto* rec = new_record<LX_Rectangle_Struct>(prim, "alloc_rectangle()");
  rec->width = width;
  rec->length = length;
  rec->offset = offset;
  rec->axis = axis;
  rec->reverse = reverse;
  rec->centre[0] = centre->x;
  rec->centre[1] = centre->y;
  rec->centre[2] = centre->z;
  LX_Rectangle_Box(prim);
}

// Bad taper, scale or range values are reported and replaced by defaults, and the primitive is
// still created.
void alloc_superquadric(std::int16_t model, std::int16_t scale_given, const LdVector* scale, float radius,
                        std::int16_t usub, std::int16_t vsub, float e1, float e2, float twist, float taper,
                        std::int16_t urange_given, float umin, float umax, std::int16_t vrange_given, float vmin,
                        float vmax, std::int16_t closed) {
  static const char* const caller = "alloc_superquadric()";
  if (taper < 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SUP_TAPER", caller);
    taper = 0.0f;
  }
  // Unit scale stands both when none is given and when one with a zero or negative component is
  // rejected; valid_scale stays false in both cases.
  float s[3] = {1.0f, 1.0f, 1.0f};
  bool valid_scale = false;
  if (scale_given) {
    if (scale->x <= 0.0f || scale->y <= 0.0f || scale->z <= 0.0f) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_SUP_SCALE", caller);
    } else {
      s[0] = scale->x;
      s[1] = scale->y;
      s[2] = scale->z;
      valid_scale = true;
    }
  }
  // Changes the caller's bounds in place. Both tests run, so one range can give two reports, and a
  // bad range is reset whole, not clamped: 0.2 to 1.5 becomes 0 to 1. Equal bounds pass.
  const auto range = [&](std::int16_t given, float& lo, float& hi, const char* outside, const char* order) {
    if (!given) {
      lo = 0.0f;
      hi = 1.0f;
      return;
    }
    bool bad = false;
    if (lo < 0.0f || hi > 1.0f) {
      Lx_Report_Error(LX_RECOVERABLE, outside, caller);
      bad = true;
    }
    if (lo > hi) {
      Lx_Report_Error(LX_RECOVERABLE, order, caller);
      bad = true;
    }
    if (bad) {
      lo = 0.0f;
      hi = 1.0f;
    }
  };
  range(urange_given, umin, umax, "ERR_SUP_UMIN", "ERR_SUP_UMINMAX");
  range(vrange_given, vmin, vmax, "ERR_SUP_VMIN", "ERR_SUP_VMINMAX");
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_SUPERQUADRIC);
  if (!prim) return;
  auto* rec = new_record<LX_Superquadric_Struct>(prim, caller);
  rec->usub = usub;
  rec->vsub = vsub;
  rec->e1 = e1;
  rec->e2 = e2;
  rec->twist = twist;
  rec->taper = taper;
  rec->model = model;
  for (int i = 0; i < 3; ++i) rec->scale[i] = s[i];
  rec->radius = radius;
  rec->umin = umin;
  rec->umax = umax;
  rec->vmin = vmin;
  rec->vmax = vmax;
  rec->closed = closed;
  float r = 0.0f;
  // For a toroid, r is the ring radius in units of the scale. Scale (3, 1, 4) with radius 10 gives
  // 10 / 5 = 2, so without taper w is 3 and the box reaches 9 in x and 12 in z. The constant in
  // the other branch is 1 / sqrt(2) for unit scale, rounded up slightly.
  if (model == LX_SUPERQ_TOROID)
    r = valid_scale ? radius / std::sqrt(s[0] * s[0] + s[2] * s[2]) : radius * 0.7072f;
  // Zero taper means no taper factor; multiplying by it would collapse the box to zero width.
  const float w = taper == 0.0f ? r + 1.0f : taper * (r + 1.0f);
  set_prim_bb(prim, -s[0] * w, -s[1], -s[2] * w, 1.0f, s[0] * w, s[1], s[2] * w, 1.0f);
}

// Opens a patch definition: add_patch_knot() must then be called nu * nv times, and
// check_patch_knots() closes it. No box is set here, as it grows with the points.
int alloc_patch(std::int16_t ubasis, float u1, float u2, std::int16_t vbasis, float v1, float v2, std::int32_t nu,
                std::int32_t nv, std::int16_t usub, std::int16_t vsub) {
  static const char* const caller = "alloc_patch()";
  // The record counts in 16 bits: a larger grid is refused, never wrapped.
  if (nu < 1 || nv < 1 || nu > 32767 || nv > 32767) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PATCH_ARGS", caller);
    // Dropping the current definition makes the knots that follow a refused patch fail, instead of
    // landing in an earlier one.
    patch_def = {};
    return 1;
  }
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_PATCH);
  if (!prim) return 1;
  auto* rec = new_record<LX_Patch_Struct>(prim, caller);
  // The largest grid, 32767 by 32767, has 1073676289 points. That still fits the 32-bit expected
  // count, but its size in bytes does not, hence the 64-bit product.
  const std::int64_t count = static_cast<std::int64_t>(nu) * nv;
  rec->points = static_cast<float(*)[3]>(LX_Alloc_Mem(caller, 1, 0, count * 3 * static_cast<std::int64_t>(sizeof(float))));
  rec->ubasis = ubasis;
  rec->vbasis = vbasis;
  rec->u1 = u1;
  rec->u2 = u2;
  rec->v1 = v1;
  rec->v2 = v2;
  rec->nu = static_cast<std::int16_t>(nu);
  rec->nv = static_cast<std::int16_t>(nv);
  rec->usub = usub;
  rec->vsub = vsub;
  patch_def.prim = prim;
  patch_def.expected = static_cast<std::int32_t>(count);
  patch_def.given = 0;
  return 0;
}

// Stores the next point in the order given. A point with no open definition, or beyond the
// expected count, is reported with its 1-based number and not stored.
int add_patch_knot(float x, float y, float z) {
  if (!patch_def.prim || patch_def.given >= patch_def.expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PATCH_KNOTS", "add_patch_knot()", static_cast<long long>(patch_def.given + 1),
                    static_cast<long long>(patch_def.expected));
    return 1;
  }
  auto* rec = static_cast<LX_Patch_Struct*>(patch_def.prim->data);
  float* p = rec->points[patch_def.given];
  p[0] = x;
  p[1] = y;
  p[2] = z;
  // The last argument is true for the first point only, so the box starts from that point and not
  // from its cleared values.
  update_bb(&patch_def.prim->bbox, p, patch_def.given == 0);
  ++patch_def.given;
  return 0;
}

// Closes the definition. With a wrong count and fatal zero it returns 1 and leaves the definition
// open.
int check_patch_knots(int fatal) {
  LX_Prim_Node* prim = patch_def.prim;
  if (!prim) return 1;
  if (patch_def.given != patch_def.expected) {
    Lx_Report_Error(fatal ? LX_FATAL : LX_RECOVERABLE, "ERR_PATCH_KNOTS", "check_patch_knots()",
                    static_cast<long long>(patch_def.given), static_cast<long long>(patch_def.expected));
    if (!fatal) return 1;
  }
  const auto* rec = static_cast<const LX_Patch_Struct*>(prim->data);
  // A cardinal spline passes through its control points and can swing outside their box, so the
  // box built from the points alone isn't enough.
  if (rec->ubasis == LX_BASIS_CARDINAL || rec->vbasis == LX_BASIS_CARDINAL) kludge_bounding_box(prim);
  patch_def = {};
  return 0;
}

// Frees the point array but not the record itself. Closing a definition still open on this node
// keeps add_patch_knot() from writing through a dead pointer.
void delete_patch(LX_Prim_Node* prim) {
  auto* rec = static_cast<LX_Patch_Struct*>(prim->data);
  if (patch_def.prim == prim) patch_def = {};
  if (!rec) return;
  std::free(rec->points);
  rec->points = nullptr;
}
