// Lx_Inquire_Mapping: the matrix that carries row-vector points between any
// two of primitive, world, camera (eye) and NDC space for a named camera.
#include <cstdarg>

#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_render.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"

namespace {

constexpr const char* kCaller = "Lx_Inquire_Mapping()";

// One end of the mapping. The instance name stays null unless the space is Lt_PRIMITIVE.
struct Side {
  LdToken space = nullptr;
  const char* instance = nullptr;
};

// Lt_FROM or Lt_TO, a space and, for primitive space, an instance name.
bool parse_side(LX_Arg_List& list, LdToken keyword, Side* side) {
  // Each list.next() uses up one argument, so the reads must keep the caller's order: keyword,
  // space, then the name if there is one.
  if (LX_Check_Against_Expected_Token(kCaller, keyword, list.next())) return false;
  if (LX_Parse_Token_List(kCaller, list.next(), keyword, &side->space, {Lt_PRIMITIVE, Lt_WORLD, Lt_CAMERA, Lt_NDC}))
    return false;
  // World, camera and NDC take no further argument. Reading a name for them would swallow the
  // Lt_TO or the end of the list.
  if (side->space != Lt_PRIMITIVE) return true;
  const void* name = nullptr;
  if (LX_Parse_Ptr(kCaller, list.next(), &name, Lt_PRIMITIVE)) return false;
  side->instance = static_cast<const char*>(name);
  // A non-zero result means the name passed, the reverse of the parse calls above, where non-zero
  // means failure.
  return LX_Check_Name(kCaller, side->instance, 0) != 0;
}

// The instance's world matrix, or its own matrix when the tree does not
// reach it; false when there is no such instance.
bool primitive_matrix(const char* name, LdMatrix* out) {
  Comm_Type* instance = find_instance(name);
  if (!instance) return false;
  LX_Walk_State* state = nullptr;
  const LX_Walk_Finisher finisher{state};
  if (!search_tree(&state, instance, out, nullptr)) {
    // An instance outside the tree that has no matrix of its own counts as untransformed.
    if (instance->matrix) *out = *instance->matrix;
    else make_identity(out);
  }
  finish_walk_tree(&state);
  return true;
}

// Points are row vectors, so a acts first and b second: product(P, E) goes from primitive to
// world, then on to the eye.
LdMatrix product(const LdMatrix& a, const LdMatrix& b) {
  LdMatrix c;
  matrix_mult_2(&a, &b, &c);
  return c;
}

LdMatrix inverse(const LdMatrix& a) {
  LdMatrix c;
  InvertMatrix(&a, &c);
  return c;
}

}  // namespace

void Lx_Inquire_Mapping(const char* camera_name, LdMatrix* result, ...) {
  LX_Init_Lx_Function(kCaller);
  if (!result) return;
  // Set before anything can fail: an unknown camera, a bad argument list or a missing instance
  // leaves the caller with the identity.
  make_identity(result);
  va_list ap;
  va_start(ap, result);
  LX_Arg_List list(ap);
  Comm_Type* node = find_camera(camera_name);
  Side from, to;
  // The && chain stops at the first failure, so Lt_TO is read only once the Lt_FROM side has used
  // up exactly its own arguments.
  const bool parsed = node && parse_side(list, Lt_FROM, &from) && parse_side(list, Lt_TO, &to);
  // Only the spaces are compared, so two primitive sides are rejected even when they name
  // different instances. Below this point at most one side is primitive, and a single P is enough.
  if (parsed && from.space == to.space) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_INQ_MAPPING", kCaller, LX_Token_Text(from.space));
  } else if (parsed && LX_Expect_End(kCaller, list, to.space) == 0) {
    Camera_Type* camera = LX_Camera_Of(node);
    LX_Scene* s = curr_scene;
    LdMatrix P;
    make_identity(&P);
    const bool has_p = from.space == Lt_PRIMITIVE || to.space == Lt_PRIMITIVE;
    if (!has_p || primitive_matrix(from.space == Lt_PRIMITIVE ? from.instance : to.instance, &P)) {
      // Primitive to world and back uses P alone, and camera to NDC and back uses the scaling
      // alone. Every other pair passes through the world-to-eye step.
      const bool needs_eye = !(from.space == Lt_PRIMITIVE && to.space == Lt_WORLD) &&
                             !(from.space == Lt_WORLD && to.space == Lt_PRIMITIVE) &&
                             !((from.space == Lt_CAMERA && to.space == Lt_NDC) ||
                               (from.space == Lt_NDC && to.space == Lt_CAMERA));
      const bool needs_scaling = from.space == Lt_NDC || to.space == Lt_NDC;
      if (needs_eye) setup_eye(camera, LX_PLACE_HIERARCHY, 1, 0, 0);
      // Comes after setup_eye, because a world-to-NDC mapping depends on both the eye and the
      // scaling.
      if (needs_scaling) setup_scaling(camera);
      const LdMatrix& E = s->world_to_eye;
      const LdMatrix& Ei = s->eye_to_world;
      const LdMatrix& N = s->eye_to_ndc;
      const LdMatrix& Ni = s->ndc_to_eye;
      const LdMatrix& WN = s->world_to_ndc;
      const LdToken a = from.space, b = to.space;
      // Four spaces give twelve ordered pairs of different spaces, and each has its branch here.
      if (a == Lt_WORLD && b == Lt_CAMERA) *result = E;
      else if (a == Lt_CAMERA && b == Lt_WORLD) *result = Ei;
      else if (a == Lt_WORLD && b == Lt_NDC) *result = WN;
      else if (a == Lt_CAMERA && b == Lt_NDC) *result = N;
      else if (a == Lt_NDC && b == Lt_WORLD) *result = product(Ni, Ei);
      else if (a == Lt_NDC && b == Lt_CAMERA) *result = Ni;
      else if (a == Lt_PRIMITIVE && b == Lt_WORLD) *result = P;
      else if (a == Lt_PRIMITIVE && b == Lt_CAMERA) *result = product(P, E);
      else if (a == Lt_PRIMITIVE && b == Lt_NDC) *result = product(P, WN);
      else if (a == Lt_WORLD && b == Lt_PRIMITIVE) *result = inverse(P);
      else if (a == Lt_CAMERA && b == Lt_PRIMITIVE) *result = inverse(product(P, E));
      // NDC to primitive: through the NDC-to-eye plane map, as NDC to world.
      else if (a == Lt_NDC && b == Lt_PRIMITIVE) *result = product(product(Ni, Ei), inverse(P));
    }
  }
  // Failures after va_start skip blocks instead of returning, so this line is reached on all of
  // those paths.
  va_end(ap);
}
