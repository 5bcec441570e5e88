// Removal of objects, instances and groups with everything they own and
// every reference to them; the do_remove dispatcher; freeing primitive
// data; the scene-wide sweeps of cached meshes and matrices.
#include "toolkit/scene/removal.h"

#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/child_list.h"
#include "toolkit/scene/collision_services.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/notify.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/scene/txtr_param_record.h"

namespace {

// Takes nodes out of the scene and clears what refers to them before their memory goes. do_remove
// finds a node by kind and name and passes it to the matching delete function. Deleting an object
// also deletes its instances, and delete_instance lowers the master's instance_count, which the
// object's loop relies on to stop. Deleting either kind only unlinks its children, which stay in
// the scene unattached. Node names are freed last, since reports, notifications and the pick list
// still use them.
void free_matrix(LdMatrix** m) {
  std::free(*m);
  *m = nullptr;
}

// An instance's eye-to-primitive matrix is counted in the scene's memory.
void free_eye_to_prim(LdMatrix** m) {
  // The size goes along with the pointer, so this matrix must not be released with plain std::free
  // as free_matrix does. A null matrix is skipped, and clearing the field makes a repeat call
  // harmless.
  if (*m) LX_Free_Mem(*m, sizeof(LdMatrix));
  *m = nullptr;
}

void free_overrides(Comm_Type* instance) {
  // Takes the head override until the list is empty; the loop relies on unlink_dll_node moving
  // light_overrides on.
  LX_Instance_Attributes* a = LX_Instance_Of(instance)->attributes;
  while (a && a->light_overrides) unlink_dll_node(&instance, a->light_overrides);
}

}  // namespace

void delete_children_of_obj_inst(Comm_Type* node) {
  while (Comm_Type* link = node->children) {
    // The child is read from the link before the link is removed. Its state becomes 0, unattached,
    // but the child node itself is kept.
    auto* child = static_cast<Comm_Type*>(link->payload);
    LX_Child_Link_Remove(node, link);
    if (child) child->state = 0;
  }
  LX_Child_Index_Free(node);
}

void delete_all_children() {
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) delete_children_of_obj_inst(n);
  for (Comm_Type* n = curr_scene->objects.head; n; n = n->next) delete_children_of_obj_inst(n);
}

// Empties a primitive but leaves the node itself allocated and linked, so the caller must free it.
// The flags decide whether the bounding box and matrix go too. Except for surfaces and unknown
// kinds, the switch releases what the data record points to, and the record itself is freed after
// it.
void delete_primitive_subdata(LX_Prim_Node* prim, int free_box, int free_matrix_flag) {
  if (free_box) {
    std::free(prim->bbox);
    prim->bbox = nullptr;
  }
  if (free_matrix_flag) free_matrix(&prim->matrix);
  Lv_Scene_Raytrace_Seam.delete_raytrace_info(prim);
  if (prim->temp_mesh) {
    // The seam call releases the mesh's contents only; the struct is freed separately on the next
    // line.
    Lv_Scene_Geometry_Seam.delete_indexedpolygons(prim->temp_mesh);
    std::free(prim->temp_mesh);
    prim->temp_mesh = nullptr;
  }
  switch (prim->kind) {
    case LX_PRIM_USERDEFINED:
      if (prim->data) Lv_Scene_Geometry_Seam.release_userdefined_prim(prim);
      break;
    case LX_PRIM_LINE:
    case LX_PRIM_FRACTAL:
    case LX_PRIM_SPHERE:
    case LX_PRIM_DISC:
    case LX_PRIM_BOX:
    case LX_PRIM_PRISM:
    case LX_PRIM_SUPERQUADRIC:
    case LX_PRIM_CONE:
    case LX_PRIM_CYLINDER:
    case LX_PRIM_RECTANGLE:
      break;
    case LX_PRIM_POLYGON:
    case LX_PRIM_REVOLVE:
    case LX_PRIM_GENCYL:
    case LX_PRIM_SWEPTCYL:
      // Frees the nodes of the list; the list record holding their head goes with the common
      // std::free below.
      if (prim->data) delete_all_data_nodes(static_cast<LX_Data_List_Record*>(prim->data)->head);
      break;
    case LX_PRIM_BEZIER:
      delete_bez_arrays(prim);
      break;
    case LX_PRIM_PATCH:
      Lv_Scene_Geometry_Seam.delete_patch(prim);
      break;
    case LX_PRIM_INDEXEDPOLYGONS:
      if (prim->data) Lv_Scene_Geometry_Seam.delete_indexedpolygons(static_cast<LX_IndexedPolygons_Struct*>(prim->data));
      break;
    case LX_PRIM_NURBPATCH:
      if (prim->data) Lv_Scene_Geometry_Seam.delete_nurb_patch(static_cast<LX_NurbPatch_Struct*>(prim->data));
      break;
    case LX_PRIM_SURFACE:
      // The record is the surface itself: only the reference goes.
      LX_Surface_Unref(static_cast<Surface_Type*>(prim->data));
      prim->data = nullptr;
      // Returns early, past the common std::free, because other users may still hold this surface.
      return;
    default:
      Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "delete_primitive_subdata()");
      return;
  }
  std::free(prim->data);
  prim->data = nullptr;
}

void delete_all_sub_arrays(LX_Prim_Node* head) {
  for (LX_Prim_Node* p = head; p; p = p->next) delete_primitive_subdata(p, 1, 1);
}

void delete_curr_primitive(const char* caller) {
  // The warning is given even when no primitive is open and nothing gets removed.
  Lx_Report_Error(LX_WARNING, "ERR_REMOVE_PRIM", caller);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  Comm_Type* object = curr_scene->curr_object;
  if (!prim || !object) return;
  delete_primitive_subdata(prim, 1, 1);
  // Unlinking comes before the free, or the object's list would lead into released memory.
  LX_Unlink_Prim(object, prim);
  std::free(prim);
}

void delete_object(Comm_Type* node) {
  static const char* const caller = "delete_object()";
  LX_Object_Struct* rec = LX_Object_Of(node);
  // Listeners are told first, while the name and record are still intact.
  LX_Notify_Deleted(Lt_OBJECT, node->name);
  if (rec->display_list_callback) {
    rec->callback_info = {0, node->name, Lt_OBJECT};
    std::int32_t answer = 0;
    // The callback also sees the whole object, and its answer is not used.
    rec->display_list_callback(&rec->callback_info, &answer);
  }
  if (node->group_link) {
    Lx_Report_Error(LX_WARNING, "ERR_RM_OBJ_GRP", caller, node->name, node->group_link->owner->name);
    delete_entry(LX_CODE_OBJECT, node);
  }
  for (Comm_Type* c = curr_scene->cameras.head; c; c = c->next) {
    LX_Invert_Struct* inv = LX_Camera_Of(c)->inversion;
    // A camera inversion may point at this node; clearing kind and pointer together keeps it from
    // referring to freed memory.
    if (inv && inv->node_kind == LX_CODE_OBJECT && inv->node == node) {
      inv->node_kind = 0;
      inv->node = nullptr;
      Lx_Report_Error(LX_WARNING, "ERR_RM_OBJ_INVT", caller, node->name, c->name);
    }
  }
  // Only the contents of the primitives go here. Their nodes stay linked until the end of the
  // function.
  delete_all_sub_arrays(rec->primitives);
  delete_children_of_obj_inst(node);
  LX_Surface_Unref(rec->surface);
  rec->surface = nullptr;
  // Its instances, in list order; the count says when none is left.
  for (Comm_Type* n = curr_scene->instances.head; n && rec->instance_count > 0;) {
    // Fetched first because delete_instance frees n. It stays valid, since deleting an instance
    // merely unlinks its children. With two instances of this object in a long list, the loop ends
    // right after the second.
    Comm_Type* next = n->next;
    if (LX_Instance_Of(n)->master == node) delete_instance(n);
    n = next;
  }
  std::free(rec->bbox);
  LX_Free_Txtr_Params(&rec->txtr_params);
  std::free(rec->axes);
  // The list head is kept before its owner is freed, so that the nodes can be released at the end.
  LX_Prim_Node* prim = rec->primitives;
  std::free(rec);
  node->payload = nullptr;
  free_matrix(&node->matrix);
  if (curr_scene->curr_object == node) {
    curr_scene->curr_object = nullptr;
    curr_scene->curr_prim = nullptr;
  }
  // The name is taken out first because the node must not be read after delete_node.
  char* name = node->name;
  delete_node(node, &curr_scene->objects);
  std::free(name);
  while (prim) {
    LX_Prim_Node* next = prim->next;
    std::free(prim);
    prim = next;
  }
}

// Undoes the references from groups, cameras, lights, master and parent before freeing what the
// instance owns. The world instance can be deleted here; the refusal is in do_remove.
void delete_instance(Comm_Type* node) {
  static const char* const caller = "delete_instance()";
  LX_Instance_Struct* rec = LX_Instance_Of(node);
  LX_Notify_Deleted(Lt_INSTANCE, node->name);
  if (node->group_link) {
    Lx_Report_Error(LX_WARNING, "ERR_RM_GRP_INST", caller, node->name, node->group_link->owner->name);
    delete_entry(LX_CODE_INSTANCE, node);
  }
  delete_disabled_instance(node);
  for (Comm_Type* c = curr_scene->cameras.head; c; c = c->next) {
    Camera_Type* cam = LX_Camera_Of(c);
    // One camera can be attached to the instance and also use it for an inversion, so both are
    // checked.
    if (cam->attached_instance == node) {
      cam->attached = 0;
      cam->attached_instance = nullptr;
      Lx_Report_Error(LX_WARNING, "ERR_RM_CAM_INST", caller, node->name, c->name);
    }
    LX_Invert_Struct* inv = cam->inversion;
    if (inv && inv->node_kind == LX_CODE_INSTANCE && inv->node == node) {
      inv->node_kind = 0;
      inv->node = nullptr;
      Lx_Report_Error(LX_WARNING, "ERR_RM_INST_INVT", caller, node->name, c->name);
    }
  }
  detach_instance_from_lights(node);
  LX_Surface_Unref(rec->surface);
  rec->surface = nullptr;
  if (rec->eye_to_prim) {
    Lx_Report_Error(LX_WARNING, "ERR_RM_INST_MATRIX", caller, node->name);
    free_eye_to_prim(&rec->eye_to_prim);
  }
  // Keeps the master's count in step, which delete_object's loop tests.
  if (rec->master) LX_Object_Of(rec->master)->instance_count -= 1;
  // State 1 means the instance hangs below a parent, whose link must go before the node does.
  if (node->state == 1) {
    Comm_Type* parent = search_for_parent(node);
    if (!parent) {
      Lx_Report_Error(LX_FATAL, "FATAL_PRNT_INST", caller, node->name);
      return;
    }
    Lx_Report_Error(LX_WARNING, "ERR_DETACH_PI", caller, node->name, parent->name);
    delete_child_node(parent, node);
  }
  // Overrides and the two map attributes are released through the node, so they must go before
  // rec->attributes is freed further down.
  free_overrides(node);
  Lv_Scene_Animation_Seam.delete_channel_nodes(&rec->anim_channels);
  LX_Free_AutoCubEnvMap_Attributes(node);
  LX_Free_AutoReflectMap_Attributes(node);
  LX_Free_Txtr_Params(&rec->txtr_params);
  std::free(rec->axes);
  delete_children_of_obj_inst(node);
  // The pick list is searched by name, so this has to run while the name still exists.
  Lv_Scene_Raytrace_Seam.deleted_instance_from_pick_list(node->name);
  Lv_Scene_Collision_Seam.forget_instance(node);
  free_matrix(&node->matrix);
  std::free(rec->attributes);
  std::free(rec);
  node->payload = nullptr;
  if (curr_scene->world == node) curr_scene->world = nullptr;
  char* name = node->name;
  delete_node(node, &curr_scene->instances);
  std::free(name);
}

int do_remove(std::int16_t kind, const char* name) {
  static const char* const caller = "do_remove()";
  switch (kind) {
    case LX_CODE_OBJECT:
      if (Comm_Type* n = find_object(name)) {
        delete_object(n);
        return 0;
      }
      return 1;
    case LX_CODE_INSTANCE:
      // A null name skips this check and goes on to find_instance.
      if (name && std::strcmp(name, LX_WORLD_NAME) == 0) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_RM_WLD_INST", caller, name);
        return 1;
      }
      if (Comm_Type* n = find_instance(name)) {
        delete_instance(n);
        return 0;
      }
      return 1;
    case LX_CODE_GROUP:
      if (Comm_Type* n = find_group(name)) {
        delete_group(n);
        return 0;
      }
      return 1;
    case LX_CODE_LIGHT:
      if (Comm_Type* n = find_light(name)) {
        delete_light(n);
        return 0;
      }
      return 1;
    case LX_CODE_TEXTURE:
      if (name && std::strcmp(name, LX_DEFAULT_NAME) == 0) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_RM_DEF_TEXTURE", caller, name);
        return 1;
      }
      if (Comm_Type* n = find_texture(name)) {
        Lv_Scene_Surfaces_Seam.delete_texture_node(n);
        return 0;
      }
      return 1;
    case LX_CODE_SURFACE:
      // Any nonzero result is folded into 1, so callers see just 0 or 1, as with cameras below.
      if (Surface_Type* s = find_surface_ptr(name)) return Lv_Scene_Surfaces_Seam.delete_surface(s) == 0 ? 0 : 1;
      return 1;
    case LX_CODE_CAMERA:
      return delete_camera(name) == 0 ? 0 : 1;
    case LX_CODE_OUTPUTDRIVER:
      LX_Delete_OutputDriver(name);
      // Reports success whatever happened, since no result of the deletion is looked at.
      return 0;
    default:
      Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", caller);
      return 1;
  }
}

// Drops cached meshes only; the primitives and their own data stay.
void LX_DeleteAllPrimitiveTempMeshes() {
  for (Comm_Type* o = curr_scene->objects.head; o; o = o->next)
    for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next) {
      if (p->temp_mesh) {
        Lv_Scene_Geometry_Seam.delete_indexedpolygons(p->temp_mesh);
        std::free(p->temp_mesh);
        p->temp_mesh = nullptr;
      }
      // A NURB patch has a tessellation of its own besides temp_mesh, which is dropped while the
      // patch data is kept.
      if (p->kind == LX_PRIM_NURBPATCH && p->data)
        Lv_Scene_Geometry_Seam.forget_nurb_patch_tessellation(static_cast<LX_NurbPatch_Struct*>(p->data));
    }
}

// The matrices go through free_eye_to_prim, so instances without one are skipped and the fields
// end up null.
void Free_Instance_Eye2Primitive_Matrices() {
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) free_eye_to_prim(&LX_Instance_Of(n)->eye_to_prim);
}
