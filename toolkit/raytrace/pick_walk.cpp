// What a pick hits: one walk over the scene tests every visible instance
// against the method of the running pick (name, surface, ray or window).
// Instance picks gather hit paths (for rays the nearest one); polygon
// picks change the selection bytes of mesh primitives as they go.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "toolkit/geometry/userdefined_prim.h"
#include "toolkit/raytrace/pick_state.h"
#include "toolkit/render/mesh_hit_tests.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// The walk entry resets the shared pick info, then has one callback run on the nodes of the scene
// walk. The callback carries the ray into object space or sets the clipper's transform, and tries
// boxes before meshes, so a missed box spares the polygon tests. Results leave as pick list
// entries made at once or, for rays, as a running nearest distance, path and polygon byte that
// later instances may replace. That distance starts at this constant and comparisons are strict,
// so a hit at 10000000 or farther is ignored. Surface picks also read and change the scene's
// current surface.
constexpr float kNoHit = 10000000.0f;

// The ray of the pick carried into one instance's object space.
struct Object_Ray {
  float origin[3];
  float direction[3];
  float c;  // length of the carried direction before normalising
};

LX_Pick_Info& info() { return LX_Pick_State_Of_Scene()->info; }

// t runs along the normalised direction, so dividing by its former length c gives a distance by
// which instances of different scale can be compared. Under a placement that doubles sizes, a unit
// direction shrinks to c = 0.5, and a hit at t = 3 lies 6 away. Results below 0.001 become 0, so
// among such near hits the first one found is kept.
float world_distance(float t, float c) {
  const float d = t / c;
  return d < 0.001f ? 0.0f : d;
}

// The ray carried by the inverse of a placement; false when the matrix
// cannot be inverted or the direction vanishes.
bool lx_pick_ray_to_object_space(const LdMatrix& world, Object_Ray* ray) {
  LdMatrix inv;
  if (InvertMatrix(&world, &inv) != 0) return false;
  const float* o = info().ray_origin;
  const float* d = info().ray_direction;
  for (int a = 0; a < 3; ++a) {
    // Points are row vectors: the translation sits in m[3] and is added to the origin, while the
    // direction must go without it.
    ray->origin[a] = o[0] * inv.m[0][a] + o[1] * inv.m[1][a] + o[2] * inv.m[2][a] + inv.m[3][a];
    ray->direction[a] = d[0] * inv.m[0][a] + d[1] * inv.m[1][a] + d[2] * inv.m[2][a];
  }
  ray->c = std::sqrt(ray->direction[0] * ray->direction[0] + ray->direction[1] * ray->direction[1] +
                     ray->direction[2] * ray->direction[2]);
  // Written as a negation so that a NaN length is refused as well as a zero one, which could not
  // be divided by below.
  if (!(ray->c > 0) || !std::isfinite(ray->c)) return false;
  for (float& v : ray->direction) v /= ray->c;
  return true;
}

// The pick carried into the space of each primitive of one instance: a
// primitive with a matrix of its own lies at that matrix times the
// instance's, as the renderer draws it; the others lie in the object's
// space. Rays are carried there; window picks make it the space the
// clipper transforms from.
class Primitive_Space {
 public:
  // Keeps references to the matrix and the ray, so both must outlive this object.
  Primitive_Space(const LdMatrix& world, const Object_Ray& object_ray, bool have_ray)
      : world_(world), object_ray_(object_ray), have_ray_(have_ray) {}

  // The ray in the primitive's space; false when there is none.
  bool ray(const LX_Prim_Node* p, Object_Ray* out) const {
    if (!p->matrix) {
      *out = object_ray_;
      return have_ray_;
    }
    LdMatrix placed;
    // The primitive's matrix comes first in the product, then the instance's. The world ray is
    // carried afresh through the result, so its c belongs to the combined placement.
    matrix_mult_2(p->matrix, &world_, &placed);
    return lx_pick_ray_to_object_space(placed, out);
  }

  // Transforms to eye space from the primitive's space (null: the
  // object's); false when that cannot be inverted.
  bool to_eye(const LX_Prim_Node* p) {
    if (!p || !p->matrix) {
      // Primitives without a matrix share the object's transform, so a run of them sets it up
      // once.
      if (current_ == Space::object) return true;
      current_ = Space::none;
      LdMatrix placed = world_, inverse;
      if (InvertMatrix(&placed, &inverse) != 0) return false;
      combine_ctm_eye(&placed, &inverse);
      current_ = Space::object;
      return true;
    }
    // Matrices differ between primitives, so this transform is rebuilt on each call. Clearing the
    // state first makes the next object-space request set its own transform up again, even if the
    // inversion here fails.
    current_ = Space::none;
    LdMatrix placed, inverse;
    matrix_mult_2(p->matrix, &world_, &placed);
    if (InvertMatrix(&placed, &inverse) != 0) return false;
    combine_ctm_eye(&placed, &inverse);
    current_ = Space::primitive;
    return true;
  }

 private:
  enum class Space { none, object, primitive };
  const LdMatrix& world_;
  const Object_Ray& object_ray_;
  bool have_ray_;
  Space current_ = Space::none;
};

void CopyMinZInstanceHierarchyList(Comm_Type** stack, int depth) {
  LX_Pick_State* s = LX_Pick_State_Of_Scene();
  // Takes stack[0] to stack[depth], so a depth of 2 stores three nodes.
  s->nearest.assign(stack, stack + depth + 1);
  info().nearest_depth = depth;
}

LX_IndexedPolygons_Struct* mesh_of(LX_Prim_Node* p) {
  return p->kind == LX_PRIM_INDEXEDPOLYGONS ? static_cast<LX_IndexedPolygons_Struct*>(p->data) : nullptr;
}
// A temporary mesh takes precedence, so a primitive of another kind can be tested through one as
// well.
LX_IndexedPolygons_Struct* tested_mesh(LX_Prim_Node* p) { return p->temp_mesh ? p->temp_mesh : mesh_of(p); }

// 1 a mesh was hit nearer than before, 0 meshes were missed, -1 none.
int lx_pick_ray_test_meshes(LX_Prim_Node* first, const Primitive_Space& space) {
  int result = -1;
  for (LX_Prim_Node* p = first; p; p = p->next) {
    LX_IndexedPolygons_Struct* m = tested_mesh(p);
    if (!m) continue;
    Object_Ray ray;
    float hit[3], t = kNoHit;
    // A primitive whose ray cannot be made counts as a missed mesh, not as no mesh, so the caller
    // does not fall back to the box distance for it.
    const int h = space.ray(p, &ray) ? LX_IndexedPolyRayHitTest(p, ray.origin, ray.direction, hit, &t) : 0;
    const float d = h > 0 ? world_distance(t, ray.c) : 0;
    if (h > 0 && d < info().nearest_distance) {
      info().nearest_distance = d;
      // Hits are numbered from 1, so hit 3 points to selection[2]. Without a selection array, or
      // with a number past the mesh's polygons, there is no byte to point to.
      info().nearest_polygon = m->selection && h <= m->polygons ? &m->selection[h - 1] : nullptr;
      result = 1;
    } else if (result == -1) {
      result = 0;
    }
  }
  return result;
}

// 1 when a mesh lies wholly in the window, 0 when none does, -1 none.
int lx_pick_window_test_meshes(LX_Prim_Node* first, Primitive_Space& space) {
  int result = -1;
  for (LX_Prim_Node* p = first; p; p = p->next) {
    LX_IndexedPolygons_Struct* m = tested_mesh(p);
    if (!m) continue;
    const int n = space.to_eye(p) ? LX_IndexedPolyRectHitTest(p, info().all_inside, info().select_mode, 0) : 0;
    // The count must equal the mesh's own: 11 of 12 polygons inside are not enough, and an empty
    // mesh does not qualify.
    if (n == m->polygons && n > 0) return 1;
    if (result == -1) result = 0;
  }
  return result;
}

// The primitive's box in its own space: a user-defined primitive's from
// its client (or its polygons), any other's from its node.
bool box_of(LX_Prim_Node* p, float* box) {
  if (p->kind == LX_PRIM_USERDEFINED) return Get_UserDefinedPrim_BBox(p, box, 1) != 0;
  if (!p->bbox) return false;
  std::memcpy(box, p->bbox, 8 * sizeof(float));
  return true;
}

// Whether the ray meets the box (8 floats): its world distance in *d.
bool ray_meets_box(const float* box, const Object_Ray& ray, float* d) {
  float hit[3], t = FLT_MAX;
  if (!LX_BoundingBoxHitTest(box, box + 4, ray.origin, ray.direction, hit, &t)) return false;
  *d = world_distance(t, ray.c);
  return true;
}

void record_nearest_if_nearer(float d, Comm_Type** stack, int depth) {
  // Distance and path change together; on a tie the earlier path stays.
  if (d < info().nearest_distance) {
    info().nearest_distance = d;
    CopyMinZInstanceHierarchyList(stack, depth);
  }
}

// Polygon mode: every byte set; an element when any changed.
void select_all(LX_IndexedPolygons_Struct* m, Comm_Type** stack, int depth) {
  unsigned char* sel = lx_pick_selection_of(m);
  bool changed = false;
  for (std::int32_t i = 0; i < m->polygons; ++i) {
    // Looks at each byte before setting it, so a mesh already fully selected adds no element.
    changed = changed || !sel[i];
    sel[i] = 1;
  }
  if (changed) Add_Instance_To_Pick_List(stack, depth);
}

void mark_remaining(LX_Pick_Element* e, Comm_Type* leaf) {
  e->changed = 1;
  Comm_Type* master = leaf->state == -1 ? nullptr : LX_Master_Of(leaf);
  // Asks the whole object, since another of its meshes may still hold selected polygons. Callers
  // drop this mesh's bytes first, or those would be counted too.
  e->picked = lx_pick_object_has_selection(master) ? 1 : 0;
  if (!e->picked) e->reason = 5;
}

void toggle_all(LX_IndexedPolygons_Struct* m, Comm_Type** stack, int depth) {
  unsigned char* sel = lx_pick_selection_of(m);
  std::int32_t were_set = 0;
  for (std::int32_t i = 0; i < m->polygons; ++i) {
    were_set += sel[i] ? 1 : 0;
    sel[i] = sel[i] ? 0 : 1;
  }
  // If all bytes were set, all are clear now, and the array is dropped: a null selection stands
  // for none selected. With 3 of 4 polygons set, one ends up set and the array stays. The caller
  // has ruled out empty meshes, for which 0 == 0 would lead here.
  if (were_set == m->polygons) {
    Lx_Free_Memory(m->selection);
    m->selection = nullptr;
    mark_remaining(Add_Instance_To_Pick_List(stack, depth), stack[depth]);
  } else {
    Add_Instance_To_Pick_List(stack, depth);
  }
}

// Any mode other than toggle and select clears the byte.
void apply_mode(unsigned char* byte) {
  const LdToken mode = info().select_mode;
  if (mode == Lt_TOGGLE) *byte = *byte ? 0 : 1;
  else *byte = mode == Lt_SELECT ? 1 : 0;
}

// Polygon mode on one mesh primitive.
void pick_polygons(LX_Prim_Node* p, LX_Walk_Tree_Info* r, const Object_Ray& ray, bool wholly) {
  LX_IndexedPolygons_Struct* m = mesh_of(p);
  if (!m || m->polygons <= 0) return;
  Comm_Type** stack = r->instance_stack;
  const int depth = r->depth;
  LX_Pick_Info& in = info();
  const LdToken method = in.method, mode = in.select_mode;
  if (method == Lt_BYINSTANCENAME) {
    if (mode == Lt_TOGGLE) {
      toggle_all(m, stack, depth);
    } else if (mode == Lt_SELECT) {
      // The flag is raised once per walk, so the first mesh selected clears older selections and
      // later meshes of the same walk add to it. The clearing must come before select_all, or it
      // would wipe the new bytes.
      if (in.first_selection) {
        in.first_selection = 0;
        if (!in.multiselect) lx_pick_unselect_all(true);
      }
      select_all(m, stack, depth);
    } else {
      Lx_Free_Memory(m->selection);
      m->selection = nullptr;
      mark_remaining(Add_Instance_To_Pick_List(stack, depth), stack[depth]);
    }
  } else if (method == Lt_BYRAYINTERSECT) {
    float hit[3], t = kNoHit;
    const int h = LX_IndexedPolyRayHitTest(p, ray.origin, ray.direction, hit, &t);
    if (h > 0 && h <= m->polygons) {
      const float d = world_distance(t, ray.c);
      if (d < in.nearest_distance) {
        CopyMinZInstanceHierarchyList(stack, depth);
        in.nearest_distance = d;
        // The byte is pointed to, not changed, since a later mesh may prove nearer. The call
        // creates the array if there is none yet.
        in.nearest_polygon = &lx_pick_selection_of(m)[h - 1];
      }
    }
  } else if (method == Lt_BYWINDOW) {
    if (wholly) {
      if (mode == Lt_SELECT) {
        select_all(m, stack, depth);
      } else if (mode == Lt_UNSELECT) {
        bool any = false;
        // A null array has nothing to clear. Each old value is read before its byte is zeroed, so
        // an element is added only if something was selected.
        if (m->selection)
          for (std::int32_t i = 0; i < m->polygons; ++i) any = any || m->selection[i], m->selection[i] = 0;
        if (any) Add_Instance_To_Pick_List(stack, depth);
      } else {
        toggle_all(m, stack, depth);
      }
    } else {
      // Called for its side effect: the array has to exist before the window test that follows.
      lx_pick_selection_of(m);
      if (LX_IndexedPolyRectHitTest(p, in.all_inside, mode, 1) > 0) Add_Instance_To_Pick_List(stack, depth);
    }
  } else if (method == Lt_ALL) {
    select_all(m, stack, depth);
  } else if (method == Lt_INVERT) {
    toggle_all(m, stack, depth);
  } else if (method == Lt_BYSURFACENAME && m->surfaces) {
    // The loop uses the scene's current surface for single polygons, so it is saved and put back
    // for the primitives that follow. The inherited marker becomes a null surface, which matches a
    // null pick surface.
    Surface_Type* saved = curr_scene->curr_surface;
    unsigned char* sel = lx_pick_selection_of(m);
    bool changed = false;
    for (std::int32_t k = 0; k < m->polygons; ++k) {
      if (Surface_Type* s = m->surfaces[k])
        curr_scene->curr_surface = s->name && std::strcmp(s->name, LX_INHERITED_SURFACE_MARKER) == 0 ? nullptr : s;
      if (curr_scene->curr_surface == in.pick_surface) {
        const unsigned char before = sel[k];
        apply_mode(&sel[k]);
        changed = changed || before != sel[k];
      }
    }
    curr_scene->curr_surface = saved;
    if (changed) Add_Instance_To_Pick_List(stack, depth);
  }
}

bool hidden(const LX_Walk_Tree_Info* r) { return r->hidden || r->inherited_hidden; }

void select_instance_callback(LX_Walk_Tree_Info* r, int*) {
  Comm_Type* node = r->node;
  if (r->empty_object || node->state == -1 || hidden(r)) return;
  LX_Pick_Info& in = info();
  const bool instances = in.type == Lt_INSTANCE;
  Comm_Type** stack = r->instance_stack;
  const int depth = r->depth;
  // Nodes are compared by address. For an instance pick the match is enough and no geometry is
  // needed; a polygon pick goes on to the node's primitives.
  if (in.method == Lt_BYINSTANCENAME) {
    if (node != in.pick_instance) return;
    if (instances) {
      Add_Temp_Pick_List_Entry(stack, depth);
      return;
    }
  }
  Comm_Type* master = LX_Master_Of(node);
  if (!master || !LX_Object_Of(master)->primitives) return;
  LX_Object_Struct* object = LX_Object_Of(master);
  const LdMatrix world = r->world_matrix;
  const bool by_ray = in.method == Lt_BYRAYINTERSECT;
  const bool by_window = in.method == Lt_BYWINDOW;
  Object_Ray object_ray{};
  if (by_ray && !lx_pick_ray_to_object_space(world, &object_ray)) return;
  Primitive_Space space(world, object_ray, by_ray);
  bool wholly = false;
  if (by_ray) {
    if (object->bbox) {
      float d = 0;
      if (!ray_meets_box(object->bbox, object_ray, &d)) return;
      if (instances) {
        // On 1 the mesh test has already lowered the nearest distance, so the path is copied
        // without a second comparison, which would fail against its own value. On -1 there is no
        // mesh and the box distance stands in. On 0 the instance is not hit, although its box was.
        const int hit = lx_pick_ray_test_meshes(object->primitives, space);
        if (hit == 1) CopyMinZInstanceHierarchyList(stack, depth);
        else if (hit == -1) record_nearest_if_nearer(d, stack, depth);
        return;
      }
    }
  } else if (by_window && object->bbox) {
    // Boxes are clipped under the current transform, so it must be set first.
    if (!space.to_eye(nullptr)) return;
    const int k = clip_bounding_box(object->bbox);
    if (k == 0) return;
    // A result of 0 drops the instance, 6 counts as wholly inside and the rest as partly. The flag
    // set here holds for all primitives in the loop below.
    wholly = k == 6;
    if (instances) {
      // When all must be inside, a box that is cut can still pass if one mesh lies wholly in the
      // window. Otherwise a partly covered box is enough.
      if (in.all_inside && !wholly && lx_pick_window_test_meshes(object->primitives, space) != 1) return;
      Add_Temp_Pick_List_Entry(stack, depth);
      return;
    }
  }
  // The surface in force on arrival is compared before any surface primitive of the object changes
  // it.
  if (instances && in.method == Lt_BYSURFACENAME && curr_scene->curr_surface == in.pick_surface) {
    Add_Temp_Pick_List_Entry(stack, depth);
    return;
  }
  for (LX_Prim_Node* p = object->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      // Applies to the primitives after it in the chain, so their order matters.
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      if (instances && in.method == Lt_BYSURFACENAME && curr_scene->curr_surface == in.pick_surface) {
        Add_Temp_Pick_List_Entry(stack, depth);
        return;
      }
      continue;
    }
    // Boxes and meshes are tested where the primitive lies.
    Object_Ray ray{};
    if (by_ray && !space.ray(p, &ray)) continue;
    if (by_window && !space.to_eye(p)) continue;
    float box[8];
    if (by_ray && !object->bbox && box_of(p, box)) {
      float d = 0;
      if (!ray_meets_box(box, ray, &d)) continue;
      if (instances) {
        // Tests p and the meshes after it to the end of the chain, so one call answers for all
        // that remain.
        const int hit = lx_pick_ray_test_meshes(p, space);
        if (hit == 1) {
          CopyMinZInstanceHierarchyList(stack, depth);
          return;
        }
        if (hit == -1) {
          record_nearest_if_nearer(d, stack, depth);
          return;
        }
      }
    } else if (by_window && !object->bbox && box_of(p, box)) {
      const int k = clip_bounding_box(box);
      if (k == 0) continue;
      wholly = k == 6;
      if (instances) {
        if (in.all_inside && !wholly && lx_pick_window_test_meshes(p, space) != 1) continue;
        Add_Temp_Pick_List_Entry(stack, depth);
        return;
      }
    }
    // After a mesh result of 0 the rest of the chain has been tested already, so an instance pick
    // ends here.
    if (instances) return;
    pick_polygons(p, r, ray, wholly);
  }
}

}  // namespace

// Holds one byte per polygon, made on first need and owned by the mesh. An empty mesh still gets
// one byte, so the request is not for zero.
unsigned char* lx_pick_selection_of(LX_IndexedPolygons_Struct* mesh) {
  if (!mesh->selection)
    mesh->selection = static_cast<unsigned char*>(
        LX_Alloc_Mem("select_instance_callback()", 1, 0, mesh->polygons > 0 ? mesh->polygons : 1));
  return mesh->selection;
}

// The method, mode and target must be in the pick info beforehand, and a window pick also needs
// its camera and clipping set up. The last nearest distance has to be reset, or it would beat
// farther hits of the new ray.
void lx_pick_walk() {
  LX_Pick_Info& in = info();
  in.nearest_distance = kNoHit;
  LX_Pick_State_Of_Scene()->nearest.clear();
  in.nearest_polygon = nullptr;
  in.first_selection = 1;
  Lx_Walk_Tree(nullptr, 0, 0, select_instance_callback, Lt_CMDEND);
}
