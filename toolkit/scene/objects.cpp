// Creating objects, primitive nodes, instances (with their default
// attributes and emitter and receptor settings) and light nodes, and the
// primitive starters of an object definition.
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Builds the nodes of the scene database and the records hung on them. Creators of objects,
// instances and lights refuse a name that their list already holds. The primitive starters append
// to curr_scene->curr_object, which add_object sets, so an object must be current first. Polygons,
// revolves and generalised cylinders take several calls: the first makes the record and points
// curr_data_ptr_ptr at its data list, and later ones fill in the rest. For polygons and revolves,
// Lv_Running_Box carries the extent from the first call to the last.
LX_Object_Struct* new_object_record() {
  auto* rec = static_cast<LX_Object_Struct*>(LX_Alloc_Mem("add_object()", 1, 0, sizeof(LX_Object_Struct)));
  rec->opened = 1;
  rec->axes = static_cast<LdAxes*>(LX_Alloc_Mem("add_object()", 1, 0, sizeof(LdAxes)));
  Lx_Init_LdAxes_Structure(rec->axes);
  return rec;
}

// The caller's name is used for the report only. The new object is not made current here; that is
// left to add_object.
Comm_Type* make_object(const char* name, const char* caller) {
  if (lookup_name(&curr_scene->objects, name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_OBJ", caller, name);
    return nullptr;
  }
  Comm_Type* node = alloc_node(&curr_scene->objects, name, true);
  node->state = -1;
  node->payload = new_object_record();
  return node;
}

// The defaults every new instance gets.
Comm_Type* make_instance(const char* name, Comm_Type* master) {
  Comm_Type* node = alloc_node(&curr_scene->instances, name, true);
  auto* rec = static_cast<LX_Instance_Struct*>(LX_Alloc_Mem("add_instance()", 1, 0, sizeof(LX_Instance_Struct)));
  node->payload = rec;
  node->state = 0;
  // Null for an instance without an object, as create_null_instance makes it.
  rec->master = master;
  rec->attributes =
      static_cast<LX_Instance_Attributes*>(LX_Alloc_Mem("add_instance()", 1, 0, sizeof(LX_Instance_Attributes)));
  rec->attributes->culling_override = 489;
  rec->attributes->flags = LX_ATTR_CASTS_SHADOWS | LX_ATTR_SHADOWED;
  // Default automatic-map records, made when first written.
  rec->attributes->default_maps = LX_DEFAULT_CUBENVMAP | LX_DEFAULT_REFLECTMAP;
  rec->generated_shadow_type = 271;
  rec->generated_cutoff = 89.0f;
  rec->generated_delta = 89.0f;
  rec->generated_distance = 0.001f;
  rec->receptor_count = 16;
  rec->emitter_colour = {1, 1, 1, 1};
  rec->emitter_shadow_type = 843;
  rec->emitter_intensity = 2.5f;
  rec->emitter_decay = 1;
  rec->emitter_dropoff = 1;
  rec->emitter_cutoff = 89.0f;
  rec->emitter_delta = 89.0f;
  rec->emitter_distance = 0.003f;
  rec->emitter_samples = 16;
  rec->opened = 1;
  // The axes are only allocated here. Each caller must fill them: add_instance copies the
  // object's, create_null_instance sets the defaults.
  rec->axes = static_cast<LdAxes*>(LX_Alloc_Mem("add_instance()", 1, 0, sizeof(LdAxes)));
  return node;
}

}  // namespace

// A refused name leaves the previous object current, so the caller must test the result before
// adding primitives.
Comm_Type* add_object(const char* name) {
  Comm_Type* node = make_object(name, "add_object()");
  if (node) curr_scene->curr_object = node;
  return node;
}

// Unlike add_object, this leaves curr_object alone, so primitives still go to the object being
// defined.
Comm_Type* create_null_object(const char* name) {
  Comm_Type* node = make_object(name, "create_null_object()");
  if (node) {
    *node->matrix = {};
    // With the matrix cleared above, ones on the diagonal make it the identity.
    for (int i = 0; i < 4; ++i) node->matrix->m[i][i] = 1.0f;
  }
  return node;
}

// Appends a primitive to the current object and makes it curr_prim, which the finishing calls of
// revolves and generalised cylinders rely on. Returns null without a current object, if the fatal
// report returns.
LX_Prim_Node* alloc_prim_node(std::int16_t kind) {
  Comm_Type* object = curr_scene->curr_object;
  if (!object) {
    Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "alloc_prim_node()");
    return nullptr;
  }
  LX_Object_Struct* rec = LX_Object_Of(object);
  // Only the kind is set below; the list code counts on next and prev being null in fresh memory.
  auto* prim = static_cast<LX_Prim_Node*>(LX_Alloc_Mem("alloc_prim_node()", 1, 0, sizeof(LX_Prim_Node)));
  prim->kind = kind;
  if (!rec->primitives) {
    rec->primitives = prim;
    // The object now has geometry: the order of the child lists that hold
    // its instances may change. An object without instances is in none, and
    // leaving the generation alone then spares the lists' name maps a
    // rebuild for every new object of an import.
    if (rec->instance_count > 0) ++curr_scene->hierarchy_generation;
  } else {
    // Starting at the remembered tail saves walking the whole list for each primitive. Without one
    // the walk starts at the head, and the loop steps over any nodes that follow the remembered
    // tail.
    LX_Prim_Node* tail = rec->prim_tail ? rec->prim_tail : rec->primitives;
    while (tail->next) tail = tail->next;
    tail->next = prim;
    prim->prev = tail;
  }
  rec->prim_tail = prim;
  curr_scene->curr_prim = prim;
  return prim;
}

// The instance starts with copies of the object's matrix and axes, so later changes to either side
// do not reach the other.
Comm_Type* add_instance(const char* object_name, const char* instance_name) {
  Comm_Type* object = find_object(object_name);
  if (!object) return nullptr;
  if (lookup_name(&curr_scene->instances, instance_name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_INST", "add_instance()", instance_name);
    return nullptr;
  }
  Comm_Type* node = make_instance(instance_name, object);
  *node->matrix = *object->matrix;
  *LX_Instance_Of(node)->axes = *LX_Object_Of(object)->axes;
  // Counted only once both refusals are past. The number decides whether gaining the first
  // primitive or losing the last one raises hierarchy_generation.
  LX_Object_Of(object)->instance_count += 1;
  return node;
}

Comm_Type* create_null_instance(const char* name) {
  if (lookup_name(&curr_scene->instances, name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_INST", "create_null_instance()", name);
    return nullptr;
  }
  Comm_Type* node = make_instance(name, nullptr);
  LdAxes* axes = LX_Instance_Of(node)->axes;
  Lx_Init_LdAxes_Structure(axes);
  // Set after the initialiser, so its defaults cannot overwrite the two flags.
  axes->axes_valid = 1;
  axes->origin_valid = 1;
  return node;
}

// Meant to be called once per scene: if the name is already taken, create_null_instance returns
// null and world is set to that.
Comm_Type* add_world_instance() {
  Comm_Type* world = create_null_instance(LX_WORLD_NAME);
  curr_scene->world = world;
  return world;
}

// Names are unique only within the chosen list, so a light and a secondary light may share one.
Comm_Type* add_light(const char* name, int secondary) {
  LX_Node_List* list = secondary ? &curr_scene->secondary_lights : &curr_scene->lights;
  if (lookup_name(list, name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_LIGHT", "add_light()", name);
    return nullptr;
  }
  return alloc_node(list, name, true);
}

// Called with begin set before the vertices and without it after them; the counts of the second
// call replace those of the first.
void alloc_polygon(int begin, std::int32_t vertex_count, std::int32_t normal_count) {
  if (begin) {
    LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_POLYGON);
    if (!prim) return;
    auto* rec = static_cast<LX_Polygon_Struct*>(LX_Alloc_Mem("alloc_polygon()", 1, 0, sizeof(LX_Polygon_Struct)));
    rec->vertex_count = vertex_count;
    rec->normal_count = normal_count;
    prim->data = rec;
    curr_data_ptr_ptr = &rec->list;
    Lv_Running_Box.first_vertex = true;
    return;
  }
  // The record is recovered from the list pointer itself, so curr_data_ptr_ptr must still be at
  // this polygon's list, or null, when the finishing call comes.
  auto* rec = reinterpret_cast<LX_Polygon_Struct*>(curr_data_ptr_ptr);  // list is its first member
  if (rec) {
    rec->vertex_count = vertex_count;
    rec->normal_count = normal_count;
  }
  // If first_vertex is still set, no vertex has arrived and the running box says nothing about
  // this polygon, so the object's box is not widened.
  if (curr_scene->curr_object && !Lv_Running_Box.first_vertex)
    BB_Union(&LX_Object_Of(curr_scene->curr_object)->bbox, Lv_Running_Box.box);
  Lv_Running_Box.first_vertex = false;
}

// The starting call uses only the start values, the finishing call only profile kind, tension and
// count. Mind the order: start4, the rotation subdivision, comes before start3, the spline
// subdivision.
void alloc_revolve_params(int finish, std::int16_t start1, float start2, std::int16_t profile_kind, float tension,
                          std::int16_t count, std::int16_t start4, std::int16_t start3) {
  if (!finish) {
    LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_REVOLVE);
    if (!prim) return;
    auto* rec = static_cast<LX_Revolve_Struct*>(LX_Alloc_Mem("alloc_revolve_params()", 1, 0, sizeof(LX_Revolve_Struct)));
    rec->centered = start1;
    rec->angle = start2;
    rec->spline_subdivision = start3;
    rec->rotation_subdivision = start4;
    prim->data = rec;
    curr_data_ptr_ptr = &rec->list;
    Lv_Running_Box.first_vertex = true;
    return;
  }
  LX_Prim_Node* prim = curr_scene->curr_prim;
  // The finishing call works on curr_prim, so no other primitive may be started in between;
  // otherwise it does nothing.
  if (!prim || prim->kind != LX_PRIM_REVOLVE) return;
  auto* rec = static_cast<LX_Revolve_Struct*>(prim->data);
  rec->spline_type = profile_kind;
  rec->tension = tension;
  rec->count = count;
  // Symmetric about the Y axis: the widest profile point sweeps all round.
  const float* b = Lv_Running_Box.box;
  // Element 4 is the largest x. A profile reaching x = 2 with y from -1 to 3 gives a box from (-2,
  // -1, -2) to (2, 3, 2). Without profile points the radius is 0.
  const float r = Lv_Running_Box.first_vertex ? 0.0f : b[4];
  set_prim_bb(prim, -r, b[1], -r, 1.0f, r, b[5], r, 1.0f);
  if (profile_kind == 384) kludge_bounding_box(prim);
  Lv_Running_Box.first_vertex = false;
}

// After the starting call, each further call delivers one piece of data, and kind decides what x,
// y, z, int1 and int2 mean. Such a call is ignored unless curr_prim is a generalised cylinder.
void alloc_gencyl_data(float x, float y, float z, std::int32_t int1, std::int32_t int2, std::int16_t kind, int begin,
                       std::int16_t shape1, std::int16_t shape2, std::int16_t shape3) {
  if (begin) {
    LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_GENCYL);
    if (!prim) return;
    auto* rec = static_cast<LX_GenCyl_Struct*>(LX_Alloc_Mem("alloc_gencyl_data()", 1, 0, sizeof(LX_GenCyl_Struct)));
    rec->capped = shape1;
    rec->path_subdivision = shape2;
    rec->contour_subdivision = shape3;
    prim->data = rec;
    curr_data_ptr_ptr = &rec->list;
    return;
  }
  LX_Prim_Node* prim = curr_scene->curr_prim;
  if (!prim || prim->kind != LX_PRIM_GENCYL) return;
  auto* rec = static_cast<LX_GenCyl_Struct*>(prim->data);
  switch (kind) {
    case LX_DATA_PATH:
      alloc_data_point(kind, x, y, z);
      // Each of the point and colour cases adds one entry to the data and raises its own counter,
      // so the two must stay paired.
      rec->path_count += 1;
      break;
    case LX_DATA_CONTOUR:
      alloc_data_point(kind, x, y, z);
      rec->contour_count += 1;
      break;
    case LX_DATA_SCALE:
      alloc_data_point(kind, x, y, z);
      rec->scale_count += 1;
      break;
    case LX_DATA_ROTATE:
      alloc_data_point(kind, x, y, z);
      rec->rotation_count += 1;
      break;
    case LX_DATA_COLOR:
      // The three coordinates carry the colour components here, with the fourth fixed at 1.
      alloc_data_colour(x, y, z, 1.0f);
      rec->colour_count += 1;
      break;
    case LX_GENCYL_TENSION:
      // The first integer and x describe the path, the second integer and y the contour.
      rec->path_spline_type = static_cast<std::int16_t>(int1);
      rec->path_tension = x;
      rec->contour_spline_type = static_cast<std::int16_t>(int2);
      rec->contour_tension = y;
      break;
    case LX_GENCYL_OFFSET:
      rec->offset[0] = x;
      rec->offset[1] = y;
      break;
    case LX_GENCYL_TWIST:
      rec->twist = x;
      break;
    default:
      Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "alloc_gencyl_data()");
  }
}

// Before the first primitive, a surface becomes the object's own and replaces the earlier one.
// After that it goes into the primitive list as a node, which keeps its place among the geometry.
void alloc_surface_node(Surface_Type* surface) {
  Comm_Type* object = curr_scene->curr_object;
  if (!object) return;
  LX_Object_Struct* rec = LX_Object_Of(object);
  if (!rec->primitives) {
    LX_Surface_Unref(rec->surface);
    rec->surface = surface;
  } else {
    // The result needs no null test, because a current object was already made sure of above.
    LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_SURFACE);
    prim->data = surface;
  }
  // One reference is taken for the new holder, whether that is the object or the primitive node.
  LX_Surface_Ref(surface);
}

// Takes the primitive out of the list without freeing it, so the caller must free or relink it. It
// must belong to this object, since the head and tail are corrected in this record.
void LX_Unlink_Prim(Comm_Type* object, LX_Prim_Node* prim) {
  LX_Object_Struct* rec = LX_Object_Of(object);
  if (prim->prev)
    prim->prev->next = prim->next;
  else
    rec->primitives = prim->next;
  if (prim->next) prim->next->prev = prim->prev;
  // When the only primitive goes, the tail becomes null together with the head, which
  // alloc_prim_node takes as an empty list.
  if (rec->prim_tail == prim) rec->prim_tail = prim->prev;
  prim->next = prim->prev = nullptr;
  if (!rec->primitives && rec->instance_count > 0) ++curr_scene->hierarchy_generation;
  // Keeps a finishing call from writing into a primitive that has left the object.
  if (curr_scene->curr_prim == prim) curr_scene->curr_prim = nullptr;
}

// The node before must be in this object's list and not null. The new node is therefore never last
// and the list was not empty, so neither prim_tail nor hierarchy_generation needs a change.
void LX_Link_Prim_Before(Comm_Type* object, LX_Prim_Node* prim, LX_Prim_Node* before) {
  LX_Object_Struct* rec = LX_Object_Of(object);
  prim->next = before;
  prim->prev = before->prev;
  if (before->prev)
    before->prev->next = prim;
  else
    rec->primitives = prim;
  before->prev = prim;
}
