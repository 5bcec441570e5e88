// Two scene-building passes of the Strata StudioPro importer: lights are
// placed at the transforms of the instances above them (a light placed
// more than once is copied), and each camera at the transform of the first
// instance that uses it. Placed lights and cameras stay free nodes of the
// scene, in world coordinates.
#include <cmath>
#include <cstring>

#include "translator/importers/strata/strata_import.h"

namespace {

// p x m for the row vector (x, y, z, w).
LdVector transform(const LdVector& p, const LdMatrix& m, float w) {
  LdVector out;
  out.x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + w * m[3][0];
  out.y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + w * m[3][1];
  out.z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + w * m[3][2];
  return out;
}

LdVector normalised(LdVector v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length > 0.0f) v = {v.x / length, v.y / length, v.z / length};
  return v;
}

void place_light(Hierarchy_Entry& e, const LdMatrix& w, bool copy) {
  std::string name = e.name;
  if (copy) {
    // Each placement of a light below a shared entry is a new light: a
    // file whose instances would multiply them without end is refused.
    if (++stra.light_copies > 16 * (std::int64_t{stra.total_num_obj} + 16))
      Strata_Fail("Bad file format (its lights would be copied more often than it has objects). Aborting.\n");
    Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, e.name.c_str(), &name);
    Lx_Copy(Lt_LIGHT, e.name.c_str(), name.c_str(), Lt_CMDEND);
    e.parent = -1;
  }
  LdToken model = nullptr;
  Lx_Inquire_Light(name.c_str(), Lt_MODEL, &model, Lt_CMDEND);
  LdVector p = transform({0, 0, 0}, w, 1.0f);
  LdVector d = transform(model == Lt_SPOT ? LdVector{0, 0, -10} : LdVector{0, 0, 1}, w, 0.0f);
  if (model == Lt_POINT) {
    Lx_Light(name.c_str(), Lt_SHINEFROM, &p, Lt_CMDEND);
  } else if (model == Lt_SPOT) {
    LdVector at{p.x + d.x, p.y + d.y, p.z + d.z};
    Lx_Light(name.c_str(), Lt_SHINEFROM, &p, Lt_CMDSEP, Lt_SHINEAT, &at, Lt_CMDEND);
  } else if (model == Lt_DIRECTION) {
    Lx_Light(name.c_str(), Lt_SHINEDIR, &d, Lt_CMDEND);
  }
}

void Transform_Lights(std::int32_t entry, const LdMatrix& w, bool copy) {
  Strata_Walk_Step();
  const Strata_Depth depth;
  Hierarchy_Entry& e = Entry(entry);
  LdMatrix l = w;
  if (e.instance) {
    LdMatrix local;
    Strata_Instance_Matrix(*e.instance, &local);
    Lx_Matrix_Multiply(1, &local, &w, &l);
  }
  const bool c = e.instance_count >= 2 || copy;
  for (std::int32_t m = e.first_child; m > 0; m = Entry(m).next_sibling) Transform_Lights(m, l, c);
  if (e.instance) {
    const std::int32_t target = e.instance->theEntity;
    Strata_Entry(target, "instanced entity");
    Transform_Lights(target, l, c);
  }
  if (e.kind == Lt_LIGHT) place_light(e, w, c);
  e.lights_done = 1;
}

}  // namespace

void Light_Scene() {
  Strata_Pass_Start();
  LdMatrix identity;
  Strata_Identity(&identity);
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i) {
    if (!Entry(i).lights_done) Transform_Lights(i, identity, false);
    Strata_Pass_Step(i, false);
  }
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i) {
    Hierarchy_Entry& e = Entry(i);
    if (e.kind != Lt_LIGHT) continue;
    if (e.parent == -1) Lx_Remove(Lt_LIGHT, e.name.c_str(), Lt_CMDEND);
    e.name.clear();
    e.kind = nullptr;
  }
}

void Transform_Cameras() {
  Strata_Pass_Start();
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i) {
    const Hierarchy_Entry& e = Entry(i);
    if (e.instance && Strata_Valid_Entry(e.instance->theEntity) && Entry(e.instance->theEntity).kind == Lt_CAMERA) {
      Hierarchy_Entry& camera = Entry(e.instance->theEntity);
      LdVector eye{0, 0, 0}, target{0, 0, -1}, up_point{0, 1, 0};
      float focal = 0.0f;
      Lx_Inquire_Camera(camera.name.c_str(), Lt_FOCALLENGTH, &focal, Lt_CMDEND);
      focal -= 1.0f;
      for (std::int32_t k = i; k > 0; k = Entry(k).parent) {
        Strata_Walk_Step();
        const Hierarchy_Entry& step = Entry(k);
        if (step.instance && step.instance->hasCachedTransform) {
          LdMatrix m;
          std::memcpy(&m, step.instance->transform.m, sizeof m);
          const Vector3d& o = step.instance->cachedOrigin;
          for (LdVector* p : {&eye, &target, &up_point}) {
            *p = transform(*p, m, 1.0f);
            p->x += o.x;
            p->y += o.y;
            p->z += o.z;
          }
        }
      }
      LdVector up = normalised({up_point.x - eye.x, up_point.y - eye.y, up_point.z - eye.z});
      LdVector v = normalised({target.x - eye.x, target.y - eye.y, target.z - eye.z});
      eye = {eye.x - v.x * focal, eye.y - v.y * focal, eye.z - v.z * focal};
      Lx_Camera(camera.name.c_str(), Lt_LOOKFROM, &eye, Lt_CMDSEP, Lt_LOOKAT, &target, Lt_CMDSEP, Lt_LOOKUP, &up,
                Lt_CMDEND);
      camera.name.clear();
      camera.kind = nullptr;
    }
    Strata_Pass_Step(i, false);
  }
}
