// The transformation calls of the API: Lx_Transform applies one operation,
// given as a token list, to the matrix of a named object, instance, light,
// group or texture (recording animation keys for instances while automatic
// key recording is on); Lx_Matrix_Append_Transform applies one to a matrix
// the client owns.
#include <cmath>
#include <cstdarg>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/matrix_ops.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Applies one transformation, read from a variable argument list, either to a named node of the
// scene or to a matrix the client owns. Both entry points read the multiply and operation tokens
// with read_head, then the values with read_values, and change nothing until the whole list has
// been accepted. For instances under automatic recording, the scene path also sets animation keys:
// per changed part after a matrix replacement, otherwise one for the operation.
struct Transform_Kind {
  // Holds the token variable's address, so its value is read at each call and not when the table
  // is set up.
  const LdToken* token;
  std::int16_t code;
};
const Transform_Kind kTransformKinds[] = {{&Lt_INSTANCE, LX_CODE_INSTANCE},
                           {&Lt_GROUP, LX_CODE_GROUP},
                           {&Lt_LIGHT, LX_CODE_LIGHT},
                           {&Lt_OBJECT, LX_CODE_OBJECT},
                           {&Lt_TEXTURE, LX_CODE_TEXTURE}};

// One transformation as read from a list.
struct Transform_Operation {
  // Stays null when the list gives no multiply token, which read_head allows only for a matrix.
  LdToken multiply = nullptr;
  LdToken token = nullptr;
  std::int16_t code = 0;
  LdMatrix matrix{};
  float angle = 0.0f;
  std::int16_t axis = 0;
  LdVector first{}, second{}, xyz{};
};

// kQuietEnd means the list stopped right after the multiply token; both callers then return 0 with
// nothing changed. kRefused makes them return 1.
enum Transform_Head : int { kRead, kQuietEnd, kRefused };

// The multiply token (when given) and the operation token.
Transform_Head read_head(const char* caller, LdToken first, LX_Arg_List& list, Transform_Operation* op) {
  LdToken t = LX_Lookup_Token(caller, first);
  if (!t) return kRefused;
  if (t == Lt_PREMULTIPLY || t == Lt_POSTMULTIPLY) {
    op->multiply = t;
    const void* w = list.next();
    if (!w) return kQuietEnd;
    t = LX_Lookup_Token(caller, w);
    if (!t) return kRefused;
  }
  op->token = t;
  // A matrix replaces the old one, so it needs no side to multiply on; the other operations do.
  if (t != Lt_MATRIX && !op->multiply) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", caller, t, Lt_PREMULTIPLY, Lt_POSTMULTIPLY);
    return kRefused;
  }
  return kRead;
}

// The operation's values and the end of the list.
int read_values(const char* caller, LX_Arg_List& list, Transform_Operation* op) {
  if (LX_Parse_Transformations(op->token, &op->code, &op->matrix, &op->angle, &op->axis, &op->first, &op->second,
                               &op->xyz, list))
    return 1;
  return LX_Expect_End(caller, list, op->token);
}

// The key channel an operation on an instance records.
LdToken key_of(LdToken operation) {
  // Both rotation forms share the rotate channel, and whatever matches none of the tests falls
  // through to scale.
  if (operation == Lt_ROTATE || operation == Lt_ROTATE3D) return Lt_ROTATE;
  if (operation == Lt_SHEAR) return Lt_SHEAR;
  if (operation == Lt_TRANSLATE) return Lt_TRANSLATE;
  return Lt_SCALE;
}

bool differs(const double* a, const double* b, int n) {
  // The negated comparison makes a NaN count as a difference. The tolerance is absolute: 1.0
  // against 1.00002 differs, 1.0 against 1.000002 does not.
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(a[i] - b[i]) < 1e-5)) return true;
  return false;
}

// Replaces an instance's matrix and records a key for each part of the
// matrix that changed.
int keyed_replacement(const char* name, const LdMatrix& matrix) {
  Comm_Type* node = find_instance(name);
  if (!node || !node->matrix) return 1;
  // Copied by value before change_matrix, because the comparison below needs the matrix as it was.
  const LdMatrix old = *node->matrix;
  if (change_matrix(LX_CODE_INSTANCE, name, &matrix)) return 1;
  LdAffineParts before{}, after{};
  Lx_Matrix_DecomposeAffine(&old, &before);
  Lx_Matrix_DecomposeAffine(node->matrix, &after);
  // Held in doubles so that differs can take their addresses like those of the other parts.
  const double f_before = before.f, f_after = after.f;
  // The entries pair by index with keys below. The last three all map to scale, so if f goes from
  // 1 to -1 with the rest steady, one scale key is set, and if u changes too, scale is set twice.
  const bool changed[] = {
      differs(&before.t.x, &after.t.x, 3), differs(&before.q.x, &after.q.x, 4), differs(&before.u.x, &after.u.x, 4),
      differs(&before.k.x, &after.k.x, 3), differs(&f_before, &f_after, 1),
  };
  const LdToken keys[] = {Lt_TRANSLATE, Lt_ROTATE, Lt_SCALE, Lt_SCALE, Lt_SCALE};
  // Must be paired with the flush below, so no return may be put between them.
  Lx_Begin_Notification_Defer_Mode();
  for (int i = 0; i < 5; ++i)
    if (changed[i]) Lv_Scene_Animation_Seam.set_instance_key(name, keys[i]);
  Lx_EndAndFlush_Notification_Defer_Mode();
  return 0;
}

}  // namespace

int Lx_Transform(LdToken kind, const char* name, LdToken first, ...) {
  static const char* const caller = "Lx_Transform()";
  LX_Init_Lx_Function(caller);
  if (!LX_Check_Name(caller, name, 0)) return 1;
  const LdToken kind_token = LX_Lookup_Token(caller, kind);
  if (!kind_token) return 1;
  std::int16_t kind_code = 0;
  for (const auto& row : kTransformKinds)
    if (*row.token == kind_token) kind_code = row.code;
  // Zero stands for "no row matched", so no kind in the table may have the code 0.
  if (!kind_code) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, kind_token);
    return 1;
  }

  va_list ap;
  va_start(ap, first);
  LX_Arg_List list(ap);
  Transform_Operation op;
  const Transform_Head head = read_head(caller, first, list, &op);
  int refused = head == kRefused;
  // Groups and textures refuse premultiplication, and this is settled before the values are read.
  // A matrix passes because its multiply token has no effect.
  if (head == kRead && op.token != Lt_MATRIX && op.multiply == Lt_PREMULTIPLY &&
      (kind_code == LX_CODE_GROUP || kind_code == LX_CODE_TEXTURE)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POSTMULT_ILLEGAL", caller);
    refused = 1;
  }
  if (head == kRead && !refused) refused = read_values(caller, list, &op);
  // The list reads through ap, so the early returns wait until here, where every path ends the
  // va_list.
  va_end(ap);
  if (head == kQuietEnd) return 0;
  if (refused) return 1;

  const bool keyed = kind_code == LX_CODE_INSTANCE && curr_scene->anim_auto_record;
  if (op.token == Lt_MATRIX) {
    if (kind_code == LX_CODE_GROUP) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_MATRIX_GRP", caller);
      return 1;
    }
    // Replacement has its own keyed route because a matrix can alter several channels at once,
    // while the operations below map to one each.
    if (keyed) return keyed_replacement(name, op.matrix);
    return change_matrix(kind_code, name, &op.matrix);
  }

  // Only the 3D rotation and the shear need two vectors; otherwise b stays null. With first
  // (0,0,0) and second (0,0,1), a 3D rotation passes a = (0,0,1) and b = (0,0,0), and swapping
  // them would reverse the turn.
  const float* a = &op.xyz.x;
  const float* b = nullptr;
  if (op.token == Lt_ROTATE3D) {
    a = &op.second.x;  // the line runs from the second point towards the first
    b = &op.first.x;
  } else if (op.token == Lt_SHEAR) {
    a = &op.first.x;
    b = &op.second.x;
  }
  const int status = do_matrix_op(op.code, op.multiply, name, kind_code, op.axis, a, b, op.angle);
  // The key goes in even when the operation was refused: it records the
  // instance's matrix as it now stands.
  if (keyed) Lv_Scene_Animation_Seam.set_instance_key(name, key_of(op.token));
  return status;
}

int Lx_Matrix_Append_Transform(LdMatrix* matrix, LdToken first, ...) {
  static const char* const caller = "Lx_Matrix_Append_Transform()";
  LX_Init_Lx_Function(caller);
  LdMatrix work;
  // All work happens on this converted copy, written back only at the end, so a refused call
  // leaves the client's matrix as it was.
  LX_Matrix_Convert(matrix, &work);

  va_list ap;
  va_start(ap, first);
  LX_Arg_List list(ap);
  Transform_Operation op;
  const Transform_Head head = read_head(caller, first, list, &op);
  int refused = head == kRefused;
  if (head == kRead) refused = read_values(caller, list, &op);
  va_end(ap);
  if (head == kQuietEnd) return 0;
  if (refused) return 1;

  const std::int16_t pre = op.multiply == Lt_PREMULTIPLY;
  int status = 0;
  if (op.token == Lt_MATRIX) {
    // The given matrix replaces the contents instead of being multiplied in, even when a multiply
    // token came first.
    work = op.matrix;
  } else if (op.token == Lt_ROTATE) {
    rot_matrix(&work, op.axis, op.angle, pre);
  } else if (op.token == Lt_ROTATE3D) {
    status = rot_3d_matrix(&work, op.angle, &op.second.x, &op.first.x, pre);
  } else if (op.token == Lt_SHEAR) {
    status = shear_matrix(&work, &op.first.x, &op.second.x, op.angle, pre);
  } else if (op.token == Lt_TRANSLATE) {
    trans_matrix(&work, op.xyz.x, op.xyz.y, op.xyz.z, pre);
  } else {
    const LdVector& f = op.xyz;
    // A zero factor would flatten an axis and leave a matrix without an inverse, so (2, 0, 1) is
    // refused, while negative factors pass and mirror.
    if (f.x == 0.0f || f.y == 0.0f || f.z == 0.0f) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_0_SCALE_ARGS", caller, static_cast<double>(f.x), static_cast<double>(f.y),
                      static_cast<double>(f.z));
      return 1;
    }
    scale_matrix(&work, f.x, f.y, f.z, pre);
  }
  // Only the 3D rotation and the shear can set status; the other branches leave it 0.
  if (status) return 1;
  LX_Matrix_Unconvert(&work, matrix);
  return 0;
}
