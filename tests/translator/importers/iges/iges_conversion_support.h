// Helpers of the IGES conversion tests: a small B-spline patch entity, the
// NURB patch an instance shows, instance matrices, and a fresh scene
// between imports of one test.
#pragma once
#include <cstdio>
#include <string>

#include "tests/translator/importers/iges/iges_test_support.h"
#include "toolkit/scene/nurb_patch_record.h"

namespace iges_test {

// A bilinear 128 over the unit square at height z.
inline std::string bilinear_patch(double z, const char* weights = "1.,1.,1.,1.", const char* last = nullptr) {
  char text[256];
  std::snprintf(text, sizeof text, "128,1,1,1,1,0,0,%d,0,0,0.,0.,1.,1.,0.,0.,1.,1.,%s,0.,0.,%g,1.,0.,%g,0.,1.,%g,%s,0.,1.,0.,1.;",
                std::string(weights) == "1.,1.,1.,1." ? 1 : 0, weights, z, z, z,
                last ? last : (std::string("1.,1.,") + std::to_string(z)).c_str());
  return text;
}

// The first NURB patch of the object an instance shows (or of the object
// of that name).
inline const LX_NurbPatch_Struct* patch_of(const char* name) {
  Comm_Type* o = import_io_test::object(name);
  if (!o) {
    Comm_Type* i = import_io_test::instance(name);
    if (i && LX_Instance_Of(i)->master) o = LX_Instance_Of(i)->master;
  }
  if (!o) return nullptr;
  for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next)
    if (p->kind == LX_PRIM_NURBPATCH) return static_cast<const LX_NurbPatch_Struct*>(p->data);
  return nullptr;
}

inline int patch_count(const char* object_name) {
  Comm_Type* o = import_io_test::object(object_name);
  int n = 0;
  if (o)
    for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next) n += p->kind == LX_PRIM_NURBPATCH;
  return n;
}

inline LdMatrix matrix_of(const char* instance_name) {
  LdMatrix m{};
  Lx_Inquire_Instance(instance_name, Lt_MATRIX, &m, Lt_CMDEND);
  return m;
}

// Every message and toolkit report, for failure output.
inline std::string all_text() {
  std::string text;
  for (const std::string& m : messages()) text += m;
  for (const auto& r : vx_reports::reports()) text += r.text;
  return text;
}

// Starts the next import of a test on an empty scene.
inline void remove_import() {
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture(import_io_test::keep_toolkit_report);
  messages().clear();
  vx_reports::reports().clear();
}

}  // namespace iges_test
