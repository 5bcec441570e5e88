// The motion calls of collision detection: one moving set (or all of them
// chained into one), a movement record filled from the request, detection,
// and the motion reached handed back. A translation slides on along what
// it hit, pass after pass.
#include <cmath>
#include <vector>

#include "toolkit/collision/col_lists.h"
#include "toolkit/collision/col_movement.h"
#include "toolkit/collision/collision_services.h"
#include "toolkit/runtime/matrix.h"

namespace {

bool finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

bool finite_matrix(const LdMatrix* m) { return m && finite(&m->m[0][0], 16); }

// The records of one motion: the named set, or every set chained behind
// the first non-empty one; unchained again when it goes.
class Moving_Set {
 public:
  // ok() false: no such set.
  explicit Moving_Set(const char* name) {
    if (name) {
      LX_Col_Instance_List* l = Col_Instance_List_Find_List_Name(name, picked_list);
      if (!l) return;
      list_ = *l;
      found_ = true;
      return;
    }
    found_ = true;
    LX_Col_Instance* tail = nullptr;
    for (LX_Col_Instance_List* l = picked_list; l; l = l->next) {
      if (!l->head) continue;
      if (tail) tail->next = l->head;
      else list_.head = l->head;
      tail = l->head;
      while (tail->next) tail = tail->next;
      tails_.push_back(tail);
    }
  }
  ~Moving_Set() {
    for (LX_Col_Instance* t : tails_) t->next = nullptr;
  }
  Moving_Set(const Moving_Set&) = delete;
  Moving_Set& operator=(const Moving_Set&) = delete;
  bool ok() const { return found_; }
  LX_Col_Instance_List* list() { return &list_; }

 private:
  LX_Col_Instance_List list_ = {{}, nullptr, nullptr};
  std::vector<LX_Col_Instance*> tails_;
  bool found_ = false;
};

// Runs one detection; 1 when something was hit.
int detect(LX_Col_Instance_List* list, LX_Col_Detection_Info* info) {
  if (!list->head) return 0;  // an empty set has nothing to move
  return Col_Perform_Collision_Detection(list, info);
}

}  // namespace

int LX_Col_Det_Move_Instance(const char* name, float* vector) {
  if (!picked_list) return 1;
  if (!vector || !finite(vector, 3)) return 0;
  Moving_Set set(name);
  if (!set.ok()) return 0;
  LX_Col_Instance* first = set.list()->head;
  if (!first) return 1;
  float w[3] = {vector[0], vector[1], vector[2]};
  vector[0] = vector[1] = vector[2] = 0;
  int hit = 0;
  int passes = 0;
  const float max_passes = Lv_Col_Settings.max_sliding_iterations;
  LX_Col_Detection_Info info;
  for (bool more = true; more;) {
    more = false;
    Col_Initialize_Detection_Info(&info);
    // A contact left by the last motion that takes all that is left of
    // the vector blocks it: that is a hit, not a free motion.
    if (!Col_Calculate_New_Vector(first, w, &info.move.slid)) hit = 1;
    if (hit && !info.move.slid) break;
    if (std::fabs(w[0]) < 1e-5f && std::fabs(w[1]) < 1e-5f && std::fabs(w[2]) < 1e-5f) break;
    info.move.kind = LX_COL_TRANSLATE;
    for (int i = 0; i < 3; ++i) info.move.requested.m[3][i] = w[i];
    if (detect(set.list(), &info)) {
      hit = 1;
      if (Lv_Col_Settings.sliding && info.move.fraction != 1.0) {
        more = (passes == 0 || info.move.slid) && info.move.fraction >= 1e-5;
        for (int i = 0; i < 3; ++i) w[i] = info.move.requested.m[3][i] - info.move.movement.m[3][i];
        ++passes;
        if (max_passes <= passes) more = false;
      }
    }
    for (int i = 0; i < 3; ++i) vector[i] += info.move.movement.m[3][i];
  }
  return hit ? 0 : 1;
}

int LX_Col_Det_Scale_Instance(const char* name, float* scale, float* centre) {
  if (!picked_list) return 1;
  if (!scale || !centre || !finite(scale, 3) || !finite(centre, 3)) return 0;
  Moving_Set set(name);
  if (!set.ok()) return 0;
  LX_Col_Detection_Info info;
  Col_Initialize_Detection_Info(&info);
  info.move.kind = LX_COL_SCALE;
  for (int i = 0; i < 3; ++i) {
    info.move.requested.m[i][i] = scale[i];
    info.move.centre[i] = centre[i];
  }
  const int hit = detect(set.list(), &info);
  for (int i = 0; i < 3; ++i) scale[i] = static_cast<float>((scale[i] - 1.0) * info.move.fraction + 1.0);
  return 1 - hit;
}

int LX_Col_Det_Local_Scale_Instance(const char* name, float* scale, float* centre, LdMatrix* axes, LdMatrix* result) {
  if (!picked_list) return 1;
  if (!scale || !centre || !result || !finite(scale, 3) || !finite(centre, 3) || !finite_matrix(axes)) return 0;
  Moving_Set set(name);
  if (!set.ok()) return 0;
  LX_Col_Detection_Info info;
  Col_Initialize_Detection_Info(&info);
  info.move.kind = LX_COL_LOCAL_SCALE;
  LX_Matrix_Convert(axes, &info.move.axes);
  for (int i = 0; i < 3; ++i) {
    info.move.requested.m[i][i] = scale[i];
    info.move.centre[i] = centre[i];
  }
  const int hit = detect(set.list(), &info);
  for (int i = 0; i < 3; ++i) scale[i] = static_cast<float>((double(scale[i]) - 1.0) * info.move.fraction + 1.0);
  if (set.list()->head) LX_Matrix_Unconvert(&info.move.movement, result);
  else make_identity(result);
  return 1 - hit;
}

int LX_Col_Det_Rotate_Instance(const char* name, float* angle, float* point, float* direction, LdMatrix* result) {
  if (!picked_list) return 1;
  if (!angle || !point || !direction || !result || !std::isfinite(*angle) || !finite(point, 3) ||
      !finite(direction, 3))
    return 0;
  if (direction[0] == 0 && direction[1] == 0 && direction[2] == 0) return 0;
  Moving_Set set(name);
  if (!set.ok()) return 0;
  LX_Col_Detection_Info info;
  Col_Initialize_Detection_Info(&info);
  info.move.kind = LX_COL_ROTATE;
  info.move.angle = *angle;
  for (int i = 0; i < 3; ++i) {
    info.move.centre[i] = point[i];
    info.move.second_point[i] = point[i] + direction[i];
  }
  const int hit = detect(set.list(), &info);
  *angle = static_cast<float>(*angle * info.move.fraction);
  if (set.list()->head) LX_Matrix_Unconvert(&info.move.movement, result);
  else make_identity(result);
  return 1 - hit;
}
