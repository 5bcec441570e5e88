// Transformations of scene nodes: do_matrix_op and its group and "all"
// forms, change_matrix, and the matrix trio of textures and texture layers
// with its class bookkeeping.
#include "toolkit/scene/matrix_ops.h"

#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"

namespace {

// Moves, scales, rotates and shears the matrices of objects, instances, groups, lights and
// textures. do_matrix_op finds the target, settles the side of multiplication and refuses what is
// not allowed, then dispatches to one node, the members of a group, a whole list or a texture.
// Node matrices are changed in place. A texture's matrix, inverse and class are replaced together
// by commit_trio, and only if the new matrix has an inverse. The class is carried from operation
// to operation by update_matrix_classification.
constexpr const char* kAllNodes = "all";

// A row ties a kind code to its word in error messages and to the scene list that names are looked
// up in.
struct Target_Kind {
  std::int16_t kind;
  const char* word;
  LX_Node_List LX_Scene::*list;  // null for textures
};
constexpr Target_Kind kTargetKinds[] = {
    {LX_CODE_OBJECT, "object", &LX_Scene::objects},   {LX_CODE_INSTANCE, "instance", &LX_Scene::instances},
    {LX_CODE_GROUP, "group", &LX_Scene::groups},      {LX_CODE_LIGHT, "light", &LX_Scene::lights},
    {LX_CODE_TEXTURE, "texture", nullptr},
};

const Target_Kind* target_kind(std::int16_t kind) {
  for (const auto& row : kTargetKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// The pre-multiplying codes stand for the same operation as the plain ones.
std::int16_t plain_code(std::int16_t code) {
  switch (code) {
    case LX_OP_PRE_TRANSLATE:
      return LX_OP_TRANSLATE;
    case LX_OP_PRE_SCALE:
      return LX_OP_SCALE;
    case LX_OP_PRE_ROTATE:
      return LX_OP_ROTATE;
    case LX_OP_PRE_ROTATE3D:
      return LX_OP_ROTATE3D;
    case LX_OP_PRE_SHEAR:
      return LX_OP_SHEAR;
    default:
      return code;
  }
}

// Depends on the numeric order of the codes; renumbering them would change the side do_matrix_op
// picks by default.
bool is_pre_code(std::int16_t code) { return code >= LX_OP_PRE_TRANSLATE && code <= LX_OP_PRE_ROTATE3D; }

// Expects a code already reduced by plain_code; a pre-multiplying code is unknown here.
bool is_known_operation(std::int16_t plain) {
  return plain == LX_OP_TRANSLATE || plain == LX_OP_SCALE || plain == LX_OP_ROTATE || plain == LX_OP_ROTATE3D ||
         plain == LX_OP_SHEAR;
}

// A zero factor would flatten the matrix and leave it without an inverse. The test is exact, so a
// tiny factor passes.
bool has_zero_factor(const float* f) { return f[0] == 0.0f || f[1] == 0.0f || f[2] == 0.0f; }

void report_zero_scale(const char* caller, const float* f) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_0_SCALE_ARGS", caller, static_cast<double>(f[0]), static_cast<double>(f[1]),
                  static_cast<double>(f[2]));
}

// One operation (plain code) into m; 0, or 1 when refused (m unchanged).
int apply(LdMatrix* m, std::int16_t plain, std::int16_t pre, std::int16_t axis, const float* a, const float* b,
          float angle) {
  switch (plain) {
    case LX_OP_TRANSLATE:
      trans_matrix(m, a[0], a[1], a[2], pre);
      return 0;
    case LX_OP_SCALE:
      scale_matrix(m, a[0], a[1], a[2], pre);
      return 0;
    case LX_OP_ROTATE:
      rot_matrix(m, axis, angle, pre);
      return 0;
    case LX_OP_ROTATE3D:
      return rot_3d_matrix(m, angle, a, b, pre);
    // Everything else is taken as a shear, so callers must have checked the code with
    // is_known_operation.
    default:
      return shear_matrix(m, a, b, angle, pre);
  }
}

// Every member node of a group, in member order.
template <typename F>
int for_members(Comm_Type* group, F f) {
  // The group's payload is the first link of its member chain, and the payload of each link is the
  // member node itself.
  Comm_Type* first = static_cast<Comm_Type*>(group->payload);
  if (check_inst_group(group, first)) return 1;
  int status = 0;
  for (Comm_Type* link = first; link; link = link->next) {
    auto* member = static_cast<Comm_Type*>(link->payload);
    // Members without a matrix are skipped. A refusal on one member sets the status to failure but
    // does not stop the rest, so a result of 1 can leave some members changed.
    if (member && member->matrix) status |= f(member->matrix);
  }
  return status;
}

template <typename F>
int for_list(const LX_Node_List* list, F f) {
  // A list that fails this check gives 1 before any matrix is touched.
  if (check_for_nodes(list)) return 1;
  int status = 0;
  for (Comm_Type* n = list->head; n; n = n->next)
    if (n->matrix) status |= f(n->matrix);
  return status;
}

// The texture's trio made ready: identity matrix and inverse, class 0.
void ensure_trio(LX_Matrix_Trio t, const char* caller) {
  if (!*t.matrix) {
    *t.matrix = static_cast<LdMatrix*>(LX_Alloc_Mem(caller, 0, 0, sizeof(LdMatrix)));
    make_identity(*t.matrix);
    *t.matrix_class = LX_MATRIX_IDENTITY;
  }
  if (!*t.inverse) {
    *t.inverse = static_cast<LdMatrix*>(LX_Alloc_Mem(caller, 0, 0, sizeof(LdMatrix)));
    make_identity(*t.inverse);
  }
}

// Takes the new matrix into the trio with its inverse and class. A matrix
// without inverse is refused: the texture code maps points with the
// inverse, and the adjoint InvertMatrix leaves behind is not one.
int commit_trio(LX_Matrix_Trio t, const LdMatrix& m, std::uint8_t matrix_class, const char* caller) {
  // Built in a local, so that a refused matrix leaves all three parts of the trio as they were.
  LdMatrix inverse;
  if (InvertMatrix(&m, &inverse) != 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_MATRIX_SINGULAR", caller);
    return 1;
  }
  **t.matrix = m;
  **t.inverse = inverse;
  *t.matrix_class = matrix_class;
  return 0;
}

int trio_op(std::int16_t plain, LX_Matrix_Trio t, std::int16_t axis, const float* a, const float* b, float angle,
            const char* caller) {
  // The operation runs on a copy, since it can fail itself or give a matrix that commit_trio
  // refuses. Textures are always post-multiplied.
  LdMatrix m = **t.matrix;
  if (apply(&m, plain, 0, axis, a, b, angle)) return 1;
  return commit_trio(t, m, update_matrix_classification(plain, *t.matrix_class), caller);
}

}  // namespace

// Steps the class by one operation through the table. From class 0 a scale gives 2, a translation
// then gives 3 and a rotation after that 5, which no further operation leaves.
std::uint8_t update_matrix_classification(std::int16_t code, std::uint8_t matrix_class) {
  // Rows: the class before; columns: translate, scale, rotate, shear.
  static constexpr std::uint8_t kAfter[6][4] = {
      {1, 2, 4, 5}, {1, 3, 5, 5}, {3, 2, 4, 5}, {3, 3, 5, 5}, {5, 4, 4, 5}, {5, 5, 5, 5},
  };
  int column;
  switch (code) {
    case LX_OP_TRANSLATE:
      column = 0;
      break;
    case LX_OP_SCALE:
      column = 1;
      break;
    case LX_OP_ROTATE:
    case LX_OP_ROTATE3D:
      column = 2;
      break;
    case LX_OP_SHEAR:
      column = 3;
      break;
    default:
      Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "update_matrix_classification()");
      return LX_MATRIX_GENERAL;
  }
  // Tested before the lookup, because the table has rows for classes 0 to 5 only.
  if (matrix_class >= LX_MATRIX_GENERAL) return LX_MATRIX_GENERAL;
  return kAfter[matrix_class][column];
}

// The comma expression returns 0 whatever trans_matrix does, so only the group check can make this
// fail. The shear form passes on the result of shear_matrix instead.
int trans_group(Comm_Type* group, const float* xyz) {
  return for_members(group, [&](LdMatrix* m) { return trans_matrix(m, xyz[0], xyz[1], xyz[2], 0), 0; });
}
// Does not test for zero factors; do_matrix_op does so before it calls this.
int scale_group(Comm_Type* group, const float* xyz) {
  return for_members(group, [&](LdMatrix* m) { return scale_matrix(m, xyz[0], xyz[1], xyz[2], 0), 0; });
}
int rot_group(Comm_Type* group, std::int16_t axis, float angle) {
  return for_members(group, [&](LdMatrix* m) { return rot_matrix(m, axis, angle, 0), 0; });
}
int shear_group(Comm_Type* group, const float* v1, const float* v2, float angle) {
  return for_members(group, [&](LdMatrix* m) { return shear_matrix(m, v1, v2, angle, 0); });
}
// The rotation is built once, so that a degenerate line is reported once
// and leaves every member as it was.
int rot_3d_group(Comm_Type* group, const float* p, const float* q, float angle) {
  LdMatrix r;
  if (create_3d_rot_matrix(angle, p, q, &r)) return 1;
  return for_members(group, [&](LdMatrix* m) { return matrix_mult(m, &r), 0; });
}

int trans_all(const LX_Node_List* list, const float* xyz) {
  return for_list(list, [&](LdMatrix* m) { return trans_matrix(m, xyz[0], xyz[1], xyz[2], 0), 0; });
}
int scale_all(const LX_Node_List* list, const float* xyz) {
  return for_list(list, [&](LdMatrix* m) { return scale_matrix(m, xyz[0], xyz[1], xyz[2], 0), 0; });
}
int rot_all(const LX_Node_List* list, std::int16_t axis, float angle) {
  return for_list(list, [&](LdMatrix* m) { return rot_matrix(m, axis, angle, 0), 0; });
}
int shear_all(const LX_Node_List* list, const float* v1, const float* v2, float angle) {
  return for_list(list, [&](LdMatrix* m) { return shear_matrix(m, v1, v2, angle, 0); });
}
int rot_3d_all(const LX_Node_List* list, const float* p, const float* q, float angle) {
  // Checked ahead of the rotation, so that an unusable list is refused before the line is looked
  // at.
  if (check_for_nodes(list)) return 1;
  LdMatrix r;
  if (create_3d_rot_matrix(angle, p, q, &r)) return 1;
  return for_list(list, [&](LdMatrix* m) { return matrix_mult(m, &r), 0; });
}

int do_matrix_op(std::int16_t code, LdToken multiply, const char* name, std::int16_t kind, std::int16_t axis,
                 const float* a, const float* b, float angle) {
  static const char* const caller = "do_matrix_op()";
  // Set before any check, so a refused call marks the scene as changed too.
  if (curr_scene) curr_scene->change_flags |= LX_CHANGED_TRANSFORM;
  const Target_Kind* row = target_kind(kind);
  if (!row || !curr_scene) return 1;
  const bool all = name && std::strcmp(name, kAllNodes) == 0;
  // Groups have no "all" form: for them the word is looked up as an ordinary group name.
  const bool all_of_kind = all && kind != LX_CODE_GROUP;

  // The target.
  Comm_Type* node = nullptr;
  LdTexture* texture = nullptr;
  if (!all_of_kind) {
    if (kind == LX_CODE_TEXTURE)
      texture = name ? lookup_texture(name) : nullptr;
    else
      node = name ? lookup_name(&(curr_scene->*row->list), name) : nullptr;
    if (!node && !texture) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_MATRIX_ABORT", caller, row->word, name ? name : "");
      return 1;
    }
    if (texture) {
      if (texture->kind != 1) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_MATRIX_TXTR", caller);
        return 1;
      }
      // trio_op reads the matrix through the trio, so it must exist by then. A texture whose
      // operation is refused further down keeps the identity made here.
      ensure_trio(LX_Trio_Of(texture), caller);
    }
  }

  // How it is multiplied in.
  if (!multiply) multiply = is_pre_code(code) ? Lt_PREMULTIPLY : Lt_POSTMULTIPLY;
  // An explicit token wins over the code: a pre-multiplying code with Lt_POSTMULTIPLY is applied
  // as a post-multiplication.
  const std::int16_t pre = multiply == Lt_PREMULTIPLY;
  if (pre) {
    // Groups and textures are only post-multiplied, as their code paths below take no side.
    if (kind != LX_CODE_OBJECT && kind != LX_CODE_INSTANCE && kind != LX_CODE_LIGHT) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PREMULT", caller);
      return 1;
    }
    if (all) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_PREMULT_ALL", caller);
      return 1;
    }
  }
  if (all_of_kind && kind == LX_CODE_TEXTURE) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTROP_ALL", caller);
    return 1;
  }

  const std::int16_t plain = plain_code(code);
  if (!is_known_operation(plain)) {
    Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", caller);
    return 1;
  }
  // Covers every path below, none of which tests the factors again. For a scale, a must therefore
  // point to three values.
  if (plain == LX_OP_SCALE && has_zero_factor(a)) {
    report_zero_scale(caller, a);
    return 1;
  }

  // Textures go first, because node is null for them, as it is for the "all" forms; the last step
  // relies on a single node being left.
  if (texture) return trio_op(plain, LX_Trio_Of(texture), axis, a, b, angle, caller);
  if (all_of_kind) {
    const LX_Node_List* list = &(curr_scene->*row->list);
    switch (plain) {
      case LX_OP_TRANSLATE:
        return trans_all(list, a);
      case LX_OP_SCALE:
        return scale_all(list, a);
      case LX_OP_ROTATE:
        return rot_all(list, axis, angle);
      case LX_OP_ROTATE3D:
        return rot_3d_all(list, a, b, angle);
      default:
        return shear_all(list, a, b, angle);
    }
  }
  if (kind == LX_CODE_GROUP) {
    switch (plain) {
      case LX_OP_TRANSLATE:
        return trans_group(node, a);
      case LX_OP_SCALE:
        return scale_group(node, a);
      case LX_OP_ROTATE:
        return rot_group(node, axis, angle);
      case LX_OP_ROTATE3D:
        return rot_3d_group(node, a, b, angle);
      default:
        return shear_group(node, a, b, angle);
    }
  }
  if (!node->matrix) return 1;
  return apply(node->matrix, plain, pre, axis, a, b, angle);
}

// Replaces the matrix instead of multiplying. Groups are not accepted, and "all" has no special
// meaning. A node takes any matrix, while a texture refuses one without an inverse.
int change_matrix(std::int16_t kind, const char* name, const LdMatrix* matrix) {
  static const char* const caller = "change_matrix()";
  Comm_Type* node = nullptr;
  switch (kind) {
    case LX_CODE_OBJECT:
      node = find_object(name);
      break;
    case LX_CODE_INSTANCE:
      node = find_instance(name);
      break;
    case LX_CODE_LIGHT:
      node = find_light(name);
      break;
    case LX_CODE_TEXTURE: {
      LdTexture* texture = name ? lookup_texture(name) : nullptr;
      if (!texture) return 1;
      if (texture->kind != 1) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_MATRIX_TXTR", caller);
        return 1;
      }
      return change_texture_matrix(LX_Trio_Of(texture), matrix);
    }
    default:
      Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", caller);
      return 1;
  }
  if (!node || !node->matrix) return 1;
  *node->matrix = *matrix;
  return 0;
}

// Takes the trio directly, so it needs no texture name, and accepts plain codes only. The trio is
// made ready even if the operation is then refused.
int do_texture_matrix_op(std::int16_t code, LX_Matrix_Trio trio, std::int16_t axis, const float* a,
                         const float* b, float angle) {
  static const char* const caller = "do_texture_matrix_op()";
  ensure_trio(trio, caller);
  if (!is_known_operation(code)) {
    Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", caller);
    return 1;
  }
  if (code == LX_OP_SCALE && has_zero_factor(a)) {
    report_zero_scale(caller, a);
    return 1;
  }
  return trio_op(code, trio, axis, a, b, angle, caller);
}

int change_texture_matrix(LX_Matrix_Trio trio, const LdMatrix* matrix) {
  static const char* const caller = "change_texture_matrix()";
  ensure_trio(trio, caller);
  // Nothing is known about how the given matrix was built, so it gets the general class, even if
  // it is an identity.
  return commit_trio(trio, *matrix, LX_MATRIX_GENERAL, caller);
}
