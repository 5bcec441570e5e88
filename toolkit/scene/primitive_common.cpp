// The table of primitive kinds and their keywords, the primitive count of
// the open definition, and the lookups the object and primitive calls
// share: the n-th primitive of an object and the boxes of objects and
// primitives.
#include <cstring>
#include <limits>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Maps primitive kind codes to keywords and answers questions about primitives through small
// lookups that scan a table or walk an object's linked list. LX_Addressed_Primitive is the entry
// for calls that name a primitive by object and number: it checks the words, finds the object and
// leaves the walk to LX_Nth_Primitive. LX_Object_Box builds on LX_Prim_Box when the object has no
// box of its own.
struct Kind_Row {
  // Holds the address of the keyword, so its value is read at each lookup and not when the table
  // is set up.
  const LdToken* token;
  std::int16_t code;
  bool procedural;  // made by the procedural constructors
};

// Every kind a primitive node can hold, with the keyword the inquiries answer.
const Kind_Row kKinds[] = {
    {&Lt_USERDEFINED, LX_PRIM_USERDEFINED, false}, {&Lt_FRACTAL, LX_PRIM_FRACTAL, false},
    {&Lt_POLYGON, LX_PRIM_POLYGON, false},         {&Lt_BEZIER, LX_PRIM_BEZIER, false},
    {&Lt_SPHERE, LX_PRIM_SPHERE, true},            {&Lt_DISC, LX_PRIM_DISC, true},
    {&Lt_BOX, LX_PRIM_BOX, true},                  {&Lt_PRISM, LX_PRIM_PRISM, true},
    {&Lt_PATCH, LX_PRIM_PATCH, true},              {&Lt_INDEXEDPOLYGONS, LX_PRIM_INDEXEDPOLYGONS, false},
    {&Lt_REVOLVE, LX_PRIM_REVOLVE, false},         {&Lt_GENCYL, LX_PRIM_GENCYL, false},
    {&Lt_SWEPTCYL, LX_PRIM_SWEPTCYL, false},       {&Lt_SUPERQUADRIC, LX_PRIM_SUPERQUADRIC, true},
    {&Lt_NURBPATCH, LX_PRIM_NURBPATCH, false},     {&Lt_CONE, LX_PRIM_CONE, true},
    {&Lt_CYLINDER, LX_PRIM_CYLINDER, true},        {&Lt_RECTANGLE, LX_PRIM_RECTANGLE, true},
    {&Lt_SURFACE, LX_PRIM_SURFACE, false},
};

constexpr float kHuge = std::numeric_limits<float>::max();

}  // namespace

LdToken LX_Prim_Kind_Token(std::int16_t code) {
  for (const auto& row : kKinds)
    if (row.code == code) return *row.token;
  // A code outside the table gives a null keyword, not an error.
  return nullptr;
}

bool LX_Is_Procedural_Kind(LdToken kind) {
  for (const auto& row : kKinds)
    if (kind && *row.token == kind) return row.procedural;
  return false;
}

// Stops at 32767 instead of wrapping to a negative count.
void LX_Count_Primitive() {
  if (curr_scene->prim_count < std::numeric_limits<std::int16_t>::max()) ++curr_scene->prim_count;
}

// Counts from 0: in a list A, B, C, n = 2 gives C, while n = 3 or a negative n gives null.
LX_Prim_Node* LX_Nth_Primitive(Comm_Type* object, std::int64_t n) {
  if (n < 0) return nullptr;
  LX_Prim_Node* prim = LX_Object_Of(object)->primitives;
  for (; prim && n > 0; --n) prim = prim->next;
  return prim;
}

int LX_Prim_Box(LX_Prim_Node* prim, float box[8]) {
  if (prim->kind == LX_PRIM_USERDEFINED) return Lv_Scene_Geometry_Seam.userdefined_prim_bbox(prim, box, 1) ? 1 : 0;
  if (!prim->bbox) return 0;
  std::memcpy(box, prim->bbox, 8 * sizeof(float));
  return 1;
}

// The object's own box wins; otherwise the primitives' boxes are merged. Returns 1 if a box was
// found, else 0.
int LX_Object_Box(Comm_Type* object, float box[8]) {
  const LX_Object_Struct* rec = LX_Object_Of(object);
  if (rec->bbox) {
    std::memcpy(box, rec->bbox, 8 * sizeof(float));
    return 1;
  }
  int found = 0;
  for (LX_Prim_Node* prim = rec->primitives; prim; prim = prim->next) {
    if (prim->kind == LX_PRIM_SURFACE) continue;
    float one[8];
    if (!LX_Prim_Box(prim, one)) continue;
    if (!found) {
      std::memcpy(box, one, sizeof one);
      found = 1;
      continue;
    }
    // Minima sit in 0 to 2 and maxima in 4 to 6: x ranges 0..2 and -1..1 merge to -1..2. Elements
    // 3 and 7 stay those of the first box.
    for (int i = 0; i < 3; ++i) {
      if (one[i] < box[i]) box[i] = one[i];
      if (one[4 + i] > box[4 + i]) box[4 + i] = one[4 + i];
    }
  }
  // With nothing to measure, the box spans the whole float range, yet the result is still 0.
  if (!found) {
    for (int i = 0; i < 3; ++i) {
      box[i] = -kHuge;
      box[4 + i] = kHuge;
    }
    box[3] = box[7] = 1.0f;
  }
  return found;
}

LX_Prim_Node* LX_Addressed_Primitive(const char* caller, LdToken object_keyword, const char* name, LdInt n) {
  if (LX_Check_Against_Expected_Token(caller, Lt_OBJECT, object_keyword)) return nullptr;
  if (!LX_Check_Name(caller, name, 0)) return nullptr;
  Comm_Type* object = find_object(name);
  if (!object) return nullptr;
  // Tested apart from the number so that an empty object and a number past the end get different
  // reports.
  if (!LX_Object_Of(object)->primitives) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIMINQ_NO_PRIM", caller, name);
    return nullptr;
  }
  LX_Prim_Node* prim = LX_Nth_Primitive(object, n);
  if (!prim) Lx_Report_Error(LX_RECOVERABLE, "ERR_PRIMINQ_BAD_NUM", caller, name, static_cast<long long>(n));
  return prim;
}
