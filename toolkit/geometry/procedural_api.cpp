// The procedural kinds of Lx_Primitive: rectangle, box, prism, sphere, cone,
// cylinder, disc, superquadric and bicubic patch. Each kind's items are read
// with their checks and defaults, then handed to the kind's constructor.
#include <cstdint>

#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/scene/nodes.h"

namespace {

// Every item of every procedural kind, read into one set of values; the
// kind decides which items it accepts.
struct Items {
  // One point serves two items: the centre for rectangle, box, sphere and disc, and the base point
  // for cone and cylinder. No kind accepts both, so they cannot collide.
  LdVector centre{0, 0, 0};
  // These values hold when an item is absent, so an empty list still gives every kind but the
  // patch a full set of values.
  float width = 1, height = 1, length = 1, offset = 0;
  std::int16_t reverse = 0, closed = 0, capped = 0, twist = 0;
  std::int16_t axis = LX_AXIS_Y;
  std::int32_t face_mask = 63;
  // Base and apex radius start equal, so a cylinder given neither has the same radius at both
  // ends.
  float angle = 360, radius = 1, base_radius = 1, apex_radius = 1;
  float inner = 0, outer = 1;
  // Stays -1 when the item is absent; sub16 passes -1 on unchanged, so the constructor receives it
  // as it stands.
  std::int32_t subdiv = -1, usubdiv = -1, vsubdiv = -1;
  // superquadric
  std::int16_t model = LX_SUPERQ_ELLIPSOID;
  float e1 = 1, e2 = 1, toroid_radius = 1, taper = 0, twist_angle = 0;
  LdVector scale{1, 1, 1};
  // These flags travel to alloc_superquadric beside the values, because a given scale of 1, 1, 1
  // or range of 0 to 1 equals the default and could not be told from it otherwise.
  std::int16_t scale_given = 0, urange_given = 0, vrange_given = 0;
  float urange[2] = {0, 1}, vrange[2] = {0, 1};
  // patch
  std::int32_t nu = 0, nv = 0;
  // Borrowed from the caller, not copied: make_patch reads through it later, so the array must
  // stay valid until LX_Procedural_Primitive returns.
  const float* vertices = nullptr;
  std::int16_t ubasis = 0, vbasis = 0;
  float utension = 0, vtension = 0, ubias = 0, vbias = 0;
  // Tells an explicit 0 from an absent item, since basis_defaults replaces only tensions and
  // biases that were not given.
  bool utension_given = false, vtension_given = false, ubias_given = false, vbias_given = false;
};

// One bit per kind, so a test can name several kinds at once: kCone | kCyl is 24, and a cylinder
// reader (16) matches it because 16 & 24 is not zero. Box and prism share one bit because they
// take the same items.
enum Kind_Set : unsigned {
  kRect = 1,
  kBox = 2,
  kSphere = 4,
  kCone = 8,
  kCyl = 16,
  kDisc = 32,
  kSuper = 64,
  kPatch = 128,
};

// Walks the argument list once and stores what it reads in v. Nothing is built here, so a failure
// half-way leaves no primitive behind. An item that appears twice overwrites its earlier value.
// The list is held by reference and advances for the caller too.
class Reader {
 public:
  Reader(const char* caller, unsigned kind, LX_Arg_List& list) : caller_(caller), kind_(kind), list_(list) {}

  // 0 when the list was read to its end, 1 after a failure.
  int run() {
    // Each round takes one item token, then that item's values, then whatever LX_After_Values has
    // to settle before the next item. The list may end at either of the two list calls, and both
    // ends count as success.
    for (;;) {
      LdToken item = nullptr;
      int step = LX_Next_Option(caller_, list_, &item);
      if (step == LX_LIST_END) return 0;
      if (step == LX_LIST_FAILED) return 1;
      const int r = item_values(item);
      // A refused item has had none of its values read. The skip has to move the list past them to
      // the next item, and the loop then restarts without LX_After_Values, which belongs only to
      // items whose values were read.
      if (r < 0) {
        if (LX_ShowError_And_SkiptoNext(caller_, item, list_)) return 1;
        continue;
      }
      if (r > 0) return 1;
      step = LX_After_Values(caller_, list_, item);
      if (step == LX_LIST_END) return 0;
      if (step == LX_LIST_FAILED) return 1;
    }
  }

  // Complete only after run has returned 0; after a failure it holds a mix of read values and
  // defaults.
  Items v;

 private:
  bool takes(unsigned kinds) const { return (kind_ & kinds) != 0; }

  // 0 read, 1 failed (reported), -1 an item the kind does not take.
  int item_values(LdToken t) {
    // A chain of token and kind tests. The kind is part of each test, so a known item used with
    // the wrong kind falls through to the final -1 just like an unknown one. Each parser consumes
    // its values from the list, so a test must match before list_.next() is called.
    const void* w = nullptr;
    if (t == Lt_CENTERVERTEX && takes(kRect | kBox | kSphere | kDisc)) return vec(&v.centre, t);
    if (t == Lt_BASEVERTEX && takes(kCone | kCyl)) return vec(&v.centre, t);
    if (t == Lt_WIDTH && takes(kRect | kBox)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.width, t);
    if (t == Lt_HEIGHT && takes(kBox)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.height, t);
    if (t == Lt_LENGTH && takes(kRect | kBox)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.length, t);
    // Cone and cylinder read their length with the plain float parser, unlike the rectangle and
    // box above, which use the positive one.
    if (t == Lt_LENGTH && takes(kCone | kCyl)) return LX_Parse_Float(caller_, list_.next(), &v.length, t);
    if (t == Lt_OFFSET && takes(kRect)) return LX_Parse_Float(caller_, list_.next(), &v.offset, t);
    if (t == Lt_REVERSE && takes(kRect)) return LX_Parse_Enabled_OnOff(caller_, &v.reverse, t, list_);
    if (t == Lt_UPAXIS && takes(kRect | kSphere | kCone | kCyl | kDisc)) {
      LdToken axis = nullptr;
      return LX_Parse_Axis(caller_, list_.next(), t, &axis, &v.axis);
    }
    if (t == Lt_FACESELECT && takes(kBox)) return LX_Parse_Pos_Long(caller_, list_.next(), &v.face_mask, t);
    if (t == Lt_ANGLE && takes(kSphere | kCone | kCyl | kDisc)) {
      if (LX_Parse_Float(caller_, list_.next(), &v.angle, t)) return 1;
      // An angle outside 0 to 360 is reported but does not fail the call. It becomes a full turn
      // rather than the nearest limit: 400 gives 360, and so does -90.
      if (v.angle > 360.0f || v.angle < 0.0f) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PRIM_ANGLE", caller_, static_cast<double>(v.angle));
        v.angle = 360.0f;
      }
      return 0;
    }
    if (t == Lt_CLOSED && takes(kSphere | kCone | kCyl | kSuper))
      return LX_Parse_Enabled_OnOff(caller_, &v.closed, t, list_);
    if (t == Lt_RADIUS && takes(kSphere)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.radius, t);
    if (t == Lt_USUBDIV && takes(kSphere | kSuper | kPatch)) return LX_Parse_Long(caller_, list_.next(), &v.usubdiv, t);
    if (t == Lt_VSUBDIV && takes(kSphere | kSuper | kPatch)) return LX_Parse_Long(caller_, list_.next(), &v.vsubdiv, t);
    if (t == Lt_BASERADIUS && takes(kCone | kCyl)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.base_radius, t);
    // Only the cylinder takes an apex radius; for a cone the item is refused, and the constructor
    // call passes 0 for it.
    if (t == Lt_APEXRADIUS && takes(kCyl)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.apex_radius, t);
    if (t == Lt_CAPPED && takes(kCone | kCyl)) return LX_Parse_Enabled_OnOff(caller_, &v.capped, t, list_);
    if (t == Lt_SUBDIV && takes(kCone | kCyl | kDisc)) return LX_Parse_Long(caller_, list_.next(), &v.subdiv, t);
    if (t == Lt_INNERRADIUS && takes(kDisc)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.inner, t);
    if (t == Lt_OUTERRADIUS && takes(kDisc)) return LX_Parse_Pos_Float(caller_, list_.next(), &v.outer, t);
    if (t == Lt_TWIST && takes(kDisc)) return LX_Parse_Enabled_OnOff(caller_, &v.twist, t, list_);
    if (takes(kSuper)) {
      if (t == Lt_MODEL) {
        LdToken model = nullptr;
        if (LX_Parse_Token_List(caller_, list_.next(), t, &model, {Lt_ELLIPSOID, Lt_TOROID})) return 1;
        v.model = model == Lt_TOROID ? LX_SUPERQ_TOROID : LX_SUPERQ_ELLIPSOID;
        return 0;
      }
      if (t == Lt_E1) return LX_Parse_Pos_NZ_Float(caller_, list_.next(), &v.e1, t);
      if (t == Lt_E2) return LX_Parse_Pos_NZ_Float(caller_, list_.next(), &v.e2, t);
      if (t == Lt_TOROIDRADIUS) return LX_Parse_Pos_Float(caller_, list_.next(), &v.toroid_radius, t);
      if (t == Lt_TAPER) return LX_Parse_Pos_Float(caller_, list_.next(), &v.taper, t);
      if (t == Lt_TWISTANGLE) {
        if (LX_Parse_Float(caller_, list_.next(), &v.twist_angle, t)) return 1;
        // Unlike the sweep angle, a bad twist is dropped altogether: 400 becomes 0, not 360.
        // Negative twists down to -360 are kept.
        if (v.twist_angle > 360.0f || v.twist_angle < -360.0f) {
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TWIST_ANGLE", caller_, static_cast<double>(v.twist_angle));
          v.twist_angle = 0.0f;
        }
        return 0;
      }
      if (t == Lt_SCALE) {
        // Set before the vector is read, which does no harm: if the read fails, run fails as well
        // and the flag is never used.
        v.scale_given = 1;
        return vec(&v.scale, t);
      }
      if (t == Lt_URANGE || t == Lt_VRANGE) {
        const float* range = nullptr;
        if (LX_Parse_PtrToLdFloatArray(caller_, 2, 1, 0, list_.next(), &range, t)) return 1;
        // Both numbers are copied out of the caller's array, so unlike the patch vertices it is
        // not needed after this point.
        float* out = t == Lt_URANGE ? v.urange : v.vrange;
        out[0] = range[0];
        out[1] = range[1];
        (t == Lt_URANGE ? v.urange_given : v.vrange_given) = 1;
        return 0;
      }
    }
    if (takes(kPatch)) {
      if (t == Lt_NUMUCTRLPNTS) return LX_Parse_Pos_NZ_Long(caller_, list_.next(), &v.nu, t);
      if (t == Lt_NUMVCTRLPNTS) return LX_Parse_Pos_NZ_Long(caller_, list_.next(), &v.nv, t);
      if (t == Lt_VERTICES) {
        // The pointer carries no length. make_patch reads nu * nv * 3 floats through it, so the
        // array must hold that many: 4 by 4 points need 48 floats.
        if (LX_Parse_Ptr(caller_, list_.next(), &w, t)) return 1;
        v.vertices = static_cast<const float*>(w);
        return 0;
      }
      if (t == Lt_UBASIS || t == Lt_VBASIS) {
        LdToken basis = nullptr;
        if (LX_Parse_Token_List(caller_, list_.next(), t, &basis,
                                {Lt_BEZIER, Lt_BETA, Lt_BETA2, Lt_CARDINAL, Lt_TENSION}))
          return 1;
        (t == Lt_UBASIS ? v.ubasis : v.vbasis) = basis_code(basis);
        return 0;
      }
      if (t == Lt_UTENSION) return given(LX_Parse_Pos_Float(caller_, list_.next(), &v.utension, t), v.utension_given);
      if (t == Lt_VTENSION) return given(LX_Parse_Pos_Float(caller_, list_.next(), &v.vtension, t), v.vtension_given);
      if (t == Lt_UBIAS) return given(LX_Parse_Pos_Float(caller_, list_.next(), &v.ubias, t), v.ubias_given);
      if (t == Lt_VBIAS) return given(LX_Parse_Pos_Float(caller_, list_.next(), &v.vbias, t), v.vbias_given);
    }
    // Reached with the list untouched, since every matching test above returns. run relies on that
    // when it skips the item.
    return -1;
  }

  // The parser has already run when this is called; the flag is raised only if it succeeded, and
  // the status passes through unchanged.
  static int given(int status, bool& flag) {
    if (status == 0) flag = true;
    return status;
  }

  static std::int16_t basis_code(LdToken basis) {
    if (basis == Lt_BEZIER) return LX_BASIS_BEZIER;
    if (basis == Lt_BETA) return LX_BASIS_BETA;
    if (basis == Lt_BETA2) return LX_BASIS_BETA2;
    if (basis == Lt_CARDINAL) return LX_BASIS_CARDINAL;
    // The token list parser was given only the five basis tokens, so what remains here is
    // Lt_TENSION. None of the codes is 0, which lets make_patch use 0 for a missing basis.
    return LX_BASIS_TENSION;
  }

  int vec(LdVector* out, LdToken t) { return LX_Parse_Vector(caller_, list_.next(), out, t); }

  const char* caller_;
  unsigned kind_;
  LX_Arg_List& list_;
};

// Narrows to the record's 16 bits by clamping, since a plain cast would wrap: 40000 gives 32767,
// where the cast would give -25536.
std::int16_t sub16(std::int32_t value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<std::int16_t>(value);
}

// Tension and bias of one direction by its basis.
void basis_defaults(const char* caller, std::int16_t basis, float& tension, bool tension_given, float& bias,
                    bool bias_given) {
  if (!bias_given) bias = 0.0f;
  switch (basis) {
    case LX_BASIS_BEZIER:
      // A Bezier direction has no shape parameters, so even values the caller gave are cleared.
      tension = 0.0f;
      bias = 0.0f;
      break;
    case LX_BASIS_BETA:
      if (!tension_given) tension = 1.0f;
      break;
    case LX_BASIS_BETA2:
      if (!tension_given) tension = 0.0f;
      break;
    case LX_BASIS_CARDINAL:
    case LX_BASIS_TENSION: {
      const bool cardinal = basis == LX_BASIS_CARDINAL;
      const float fallback = cardinal ? 0.5f : 1.0f;
      if (!tension_given) {
        tension = fallback;
      } else if (tension > 1.0f) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_SPLINE_TENSION", caller, cardinal ? "cardinal" : "tension",
                        static_cast<double>(fallback));
        tension = fallback;
      }
      break;
    }
    default:
      break;
  }
}

// Checks run from missing items to counts to tensions, and all come before alloc_patch, so a
// refused definition creates nothing. Returns 0 when the patch was made and 1 otherwise.
int make_patch(const char* caller, Items& v) {
  const struct {
    bool missing;
    LdToken item;
  } required[] = {{v.nu == 0, Lt_NUMUCTRLPNTS},
                  {v.nv == 0, Lt_NUMVCTRLPNTS},
                  {v.ubasis == 0, Lt_UBASIS},
                  {v.vbasis == 0, Lt_VBASIS},
                  {v.vertices == nullptr, Lt_VERTICES}};
  // Stops at the first missing item in table order, so a call lacking several reports just one of
  // them.
  for (const auto& r : required) {
    if (r.missing) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_PATCH_NO_PARAM", caller, LX_Token_Text(r.item));
      return 1;
    }
  }
  // Multiplied in 64 bits because two large 32-bit counts could overflow. 3 by 5 points (15) stop
  // here, while 2 by 8 (16) pass and are caught by the next test, which needs 4 in each direction.
  if (static_cast<std::int64_t>(v.nu) * v.nv < 16) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BICUBIC_16VERT", caller);
    return 1;
  }
  if (v.nu < 4 || v.nv < 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PATCH_ARGS", caller);
    return 1;
  }
  // Bias is parameter 1 and tension parameter 2 for the beta basis; the
  // other bases take their tension as parameter 1.
  basis_defaults(caller, v.ubasis, v.utension, v.utension_given, v.ubias, v.ubias_given);
  basis_defaults(caller, v.vbasis, v.vtension, v.vtension_given, v.vbias, v.vbias_given);
  // Reorders tension and bias into the record's two parameters. With tension 0.3 and bias 0.8, a
  // beta basis gets 0.8 and 0.3, while a cardinal one gets 0.3 and 0.
  const auto p1 = [](std::int16_t basis, float tension, float bias) { return basis == LX_BASIS_BETA ? bias : tension; };
  const auto p2 = [](std::int16_t basis, float tension) { return basis == LX_BASIS_BETA ? tension : 0.0f; };
  if (alloc_patch(v.ubasis, p1(v.ubasis, v.utension, v.ubias), p2(v.ubasis, v.utension), v.vbasis,
                  p1(v.vbasis, v.vtension, v.vbias), p2(v.vbasis, v.vtension), v.nu, v.nv, sub16(v.usubdiv),
                  sub16(v.vsubdiv)))
    return 1;
  const std::int64_t count = static_cast<std::int64_t>(v.nu) * v.nv;
  // The knots must follow alloc_patch in point order, u running fastest. Point 5 comes from floats
  // 15, 16 and 17, and in a patch with nu = 4 it is row 1, column 1.
  for (std::int64_t i = 0; i < count; ++i) add_patch_knot(v.vertices[3 * i], v.vertices[3 * i + 1], v.vertices[3 * i + 2]);
  return check_patch_knots(0);
}

}  // namespace

// Picks the item set from the kind, reads the whole list, and only then calls one constructor. An
// unknown kind is reported before the list is touched. Returns 0 when the constructor was reached
// and did not refuse, 1 otherwise; constructors without a result count as success.
int LX_Procedural_Primitive(const char* caller, LdToken kind, LX_Arg_List& list) {
  unsigned set = 0;
  if (kind == Lt_RECTANGLE) set = kRect;
  else if (kind == Lt_BOX || kind == Lt_PRISM) set = kBox;
  else if (kind == Lt_SPHERE) set = kSphere;
  else if (kind == Lt_CONE) set = kCone;
  else if (kind == Lt_CYLINDER) set = kCyl;
  else if (kind == Lt_DISC) set = kDisc;
  else if (kind == Lt_SUPERQUADRIC) set = kSuper;
  else if (kind == Lt_PATCH) set = kPatch;
  else {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, LX_Token_Text(kind));
    return 1;
  }
  Reader reader(caller, set, list);
  if (reader.run()) return 1;
  // A reference into the reader, so make_patch adjusts tension and bias in place.
  Items& v = reader.v;
  switch (set) {
    case kRect:
      alloc_rectangle(v.width, v.length, v.offset, v.axis, v.reverse, &v.centre);
      return 0;
    case kBox:
      // The length item becomes the constructor's depth. The kind token is looked at again here
      // because the shared item set no longer tells box from prism.
      alloc_box(v.width, v.height, v.length, static_cast<std::int16_t>(v.face_mask & 0xffff), &v.centre,
                kind == Lt_BOX ? LX_PRIM_BOX : LX_PRIM_PRISM);
      return 0;
    case kSphere:
      alloc_sphere(v.radius, &v.centre, v.angle, v.closed, sub16(v.usubdiv), sub16(v.vsubdiv));
      return 0;
    case kCone:
      return alloc_cylcone(v.axis, v.base_radius, &v.centre, 0.0f, v.length, v.capped, v.angle, v.closed,
                           sub16(v.subdiv), LX_PRIM_CONE);
    case kCyl:
      return alloc_cylcone(v.axis, v.base_radius, &v.centre, v.apex_radius, v.length, v.capped, v.angle, v.closed,
                           sub16(v.subdiv), LX_PRIM_CYLINDER);
    case kDisc:
      return alloc_disc(v.axis, v.inner, v.outer, &v.centre, v.angle, v.twist, sub16(v.subdiv));
    case kSuper:
      alloc_superquadric(v.model, v.scale_given, &v.scale, v.toroid_radius, sub16(v.usubdiv), sub16(v.vsubdiv), v.e1,
                         v.e2, v.twist_angle, v.taper, v.urange_given, v.urange[0], v.urange[1], v.vrange_given,
                         v.vrange[0], v.vrange[1], v.closed);
      return 0;
    default:
      return make_patch(caller, v);
  }
}
