// Names and placement of the exported models: name cleaning, the nesting
// of models as the instances nest, and their local transformations.
#include <cmath>
#include <new>
#include <unordered_map>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "toolkit/export/node_placement.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "translator/frontend/export_names.h"
#include "translator/softimage/export_soft.h"

std::string lx_si_clean_name(std::string_view name) {
  std::string s(name);
  // The uniqueness suffix of handle names ("#" and a number) goes.
  const std::size_t hash = s.rfind('#');
  if (hash != std::string::npos) {
    bool digits = true;
    for (std::size_t i = hash + 1; i < s.size(); ++i)
      if (s[i] < '0' || s[i] > '9') digits = false;
    if (digits) s.resize(hash);
  }
  std::size_t begin = 0, end = s.size();
  while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
  while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
  s = s.substr(begin, end - begin);
  if (s.empty()) return "a";
  for (char& c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!keep) c = '_';
  }
  return s;
}

std::string lx_si_unique_name(LdToken kind, std::string_view name) {
  std::string unique;
  const std::string clean = lx_si_clean_name(name);
  LX_Export_MakeNameUnique(kind, clean.c_str(), unique, 1, 1);
  return unique;
}

namespace {

// A placed model's frame as the kit's readers build it (soft_walk.cpp):
// its scaling and its rotation each gathered from the models above along
// its own axes, its position carried through the parent's whole frame.
struct Model_Frame {
  LdMatrix world;    // where the written tree places the model
  float scale[3];    // signed: a mirror gives a negative x
  float rows[3][3];  // its rotation
};

std::unordered_map<const DK_Model*, Model_Frame>& model_frames() {
  static std::unordered_map<const DK_Model*, Model_Frame> frames;
  return frames;
}

// The last child of each model given children here, so that appending a
// child does not walk the sibling chain.
std::unordered_map<DK_Model*, DK_Model*>& last_children() {
  static std::unordered_map<DK_Model*, DK_Model*> last;
  return last;
}

void attach(DK_Model* parent, DK_Model* child) {
  child->parent = parent;
  child->sibling = nullptr;
  DK_Model*& last = last_children()[parent];
  if (!parent->child) {
    parent->child = child;
  } else {
    if (!last || last->parent != parent) {
      last = parent->child;
      while (last->sibling) last = last->sibling;
    }
    last->sibling = child;
  }
  last = child;
}

// The scaling (row lengths, x negative for a mirror) and the rotation
// (the rows made unit and proper) of a row-vector matrix.
void scale_and_rows(const LdMatrix& m, float scale[3], float rows[3][3]) {
  for (int i = 0; i < 3; ++i) {
    const double len = std::sqrt(double(m.m[i][0]) * m.m[i][0] + double(m.m[i][1]) * m.m[i][1] +
                                 double(m.m[i][2]) * m.m[i][2]);
    scale[i] = static_cast<float>(len);
    for (int j = 0; j < 3; ++j) rows[i][j] = len > 1e-12 ? static_cast<float>(m.m[i][j] / len) : (i == j ? 1.f : 0.f);
  }
  const double det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                     rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                     rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
  if (det < 0) {
    scale[0] = -scale[0];
    for (float& v : rows[0]) v = -v;
  }
}

// The kit's scaling, X, Y, Z rotation angles (rows = Rx x Ry x Rz) and
// translation.
void set_transform(DK_Model* model, const float scale[3], const float rows[3][3], const float translation[3]) {
  double x = 0, y = 0, z = 0;
  const double sy = -rows[0][2];
  y = std::asin(sy > 1 ? 1 : (sy < -1 ? -1 : sy));
  if (std::fabs(sy) < 0.999999) {
    x = std::atan2(rows[1][2], rows[2][2]);
    z = std::atan2(rows[0][1], rows[0][0]);
  } else {
    x = std::atan2(-rows[2][1], rows[1][1]);
  }
  for (int i = 0; i < 3; ++i) {
    model->scaling[i] = scale[i];
    model->translation[i] = translation[i];
  }
  model->rotation[0] = static_cast<float>(x);
  model->rotation[1] = static_cast<float>(y);
  model->rotation[2] = static_cast<float>(z);
}

const Model_Frame* frame_of(const DK_Model* model) {
  if (!model) return nullptr;
  const auto it = model_frames().find(model);
  return it == model_frames().end() ? nullptr : &it->second;
}

}  // namespace

void lx_si_attach_model(DK_Model* parent, DK_Model* child) { attach(parent, child); }

void lx_si_forget_model_worlds() {
  model_frames().clear();
  last_children().clear();
}

void lx_si_set_model_transform(const LdMatrix& m, DK_Model* model) {
  float scale[3];
  float rows[3][3];
  scale_and_rows(m, scale, rows);
  const float translation[3] = {m.m[3][0], m.m[3][1], m.m[3][2]};
  set_transform(model, scale, rows, translation);
}

bool lx_si_axes_matrix(Comm_Type* instance, LdMatrix* axes) {
  // Only keys turn about the axes: a still model keeps the instance's own
  // frame, since points written relative to an origin far from them (an
  // importer's pivot at the middle of the box) lose a float's precision of
  // their own values.
  if (!si.animation) return false;
  const LdAxes* a = instance && instance->state != -1 ? LX_Instance_Of(instance)->axes : nullptr;
  if (!a || !(a->axes_valid || a->origin_valid)) return false;
  bool moves = false;
  for (int i = 0; i < 3; ++i) moves = moves || std::fabs(a->axes.m[3][i]) > 1e-4f;
  LdEulerAngles hpb{};
  Lx_Matrix2HPB(&a->axes, &hpb);
  moves = moves || std::fabs(hpb.a1) > 1e-4 || std::fabs(hpb.a2) > 1e-4 || std::fabs(hpb.a3) > 1e-4;
  if (!moves) return false;
  *axes = a->axes;
  return true;
}

void lx_si_place_model(DK_Model* model, SI_Instance_Entry* entry) {
  DK_Model* parent = nullptr;
  if (si.options.enable_hierarchy && entry && entry->parent && entry->parent->model) {
    parent = entry->parent->model;
  } else if (si.root) {
    parent = si.root;
  }
  if (!parent && si.first && si.first != model) {
    // A second model with no parent: the file's root becomes "world null"
    // so that both are written.
    si.root = lx_si_new_model();
    si.root->type = DK_MODEL_NULL;
    si.root->name = dk_strdup("world null");
    attach(si.root, si.first);
    si.first = si.root;
    parent = si.root;
  }
  if (parent) attach(parent, model);
  if (!si.first) si.first = model;
}

DK_Model* lx_si_new_model() {
  DK_Model* model = DK_modelAllocate();
  if (!model) throw std::bad_alloc();
  return model;
}

void lx_si_unplace_model(DK_Model* model) {
  if (DK_Model* parent = model->parent) {
    auto it = last_children().find(parent);
    if (it != last_children().end() && it->second == model) last_children().erase(it);
    DK_modelCut(model);
  }
  if (si.first == model) si.first = nullptr;
  for (auto& entry : si.entries)
    if (entry->model == model) entry->model = nullptr;
  model_frames().erase(model);
}

// The transformation of a placed model whose world matrix should be
// `world`. The kit's readers gather scaling along each model's own axes,
// so a model's frame is position x rotation x scale in the world, whatever
// lies above it: a world matrix of any other form (a shear, a parent's
// uneven scale under a turned child), or one that flattens an axis, places
// the model by what of it such a frame holds, and the rest is folded into
// its points. Its local values are taken against the frame its parent
// model really has.
bool lx_si_give_model_world(DK_Model* model, const LdMatrix& world, LdMatrix* fold) {
  // Each frame stands in the world on its own, so no parent's placement
  // enters it.
  const LX_Node_Placement p = LX_Place_Held(world, LX_Position_Rotation_Signed_Scale(world), nullptr);
  const bool folded = p.folded;
  Model_Frame own{};
  own.world = p.placed;
  scale_and_rows(own.world, own.scale, own.rows);
  const Model_Frame* parent = frame_of(model->parent);
  if (!parent) {
    lx_si_set_model_transform(own.world, model);
  } else {
    float scale[3], rows[3][3], translation[3];
    for (int i = 0; i < 3; ++i) {
      scale[i] = own.scale[i] / parent->scale[i];
      for (int j = 0; j < 3; ++j)
        rows[i][j] = own.rows[i][0] * parent->rows[j][0] + own.rows[i][1] * parent->rows[j][1] +
                     own.rows[i][2] * parent->rows[j][2];
    }
    LdMatrix inverse, local;
    Lx_Matrix_Invert(&parent->world, &inverse);
    matrix_mult_2(&own.world, &inverse, &local);
    for (int i = 0; i < 3; ++i) translation[i] = local.m[3][i];
    set_transform(model, scale, rows, translation);
  }
  model_frames()[model] = own;
  if (folded && fold) {
    LdMatrix inverse;
    LX_Invertible(own.world, &inverse);
    matrix_mult_2(&world, &inverse, fold);
  }
  return folded;
}
