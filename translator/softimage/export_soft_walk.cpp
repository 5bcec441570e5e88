// The walk of the Softimage export: what each instance becomes (nothing, a
// null model, NURBS surface models, a mesh model), the entries through
// which children find their parent's model, and the polygon collection.
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/nurb_patch_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/scene/walk.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "translator/softimage/export_soft.h"

namespace {

LX_CollectPolygonData_Struct collection;
LX_CollectPolygonData_VertexOptions vertex_options;
LdMatrix primitive_matrix;
LdMatrix identity;

void init_collection() {
  LX_CollectPolygonData_Init(&collection);
  collection.wanted = LX_COLLECT_NORMALS;
  if (si.options.enable_texture_coords) collection.wanted |= LX_COLLECT_TEXTURES;
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  vertex_options.triangulate_all = si.options.triangulate_all_polygons;
  vertex_options.triangulate_concave = si.options.triangulate_concave_polygons;
  vertex_options.split_above_four = 0;
}

bool has_children(const Comm_Type* node) {
  if (node->children) return true;
  const Comm_Type* master = LX_Master_Of(node);
  return master && master->children;
}

bool is_hidden(const Comm_Type* node, const LX_Walk_State* state) {
  const LX_Instance_Struct* record = LX_Instance_Of(node);
  const std::int16_t flags = record && record->attributes ? record->attributes->flags : 3;
  return (flags & LX_ATTR_HIDDEN) || ((flags & LX_ATTR_INHERIT_HIDDEN) && state->hidden);
}

// The entry of the nearest ancestor on the walk's path that has one.
SI_Instance_Entry* find_parent_entry(Comm_Type** stack, std::int32_t depth) {
  auto& at = si.entry_at_depth;
  for (int d = depth - 1; d >= 2; --d)
    if (d < static_cast<int>(at.size()) && at[d].first == stack[d] && at[d].second) return at[d].second;
  return nullptr;
}

SI_Instance_Entry* new_entry(Comm_Type** stack, std::int32_t depth) {
  auto entry = std::make_unique<SI_Instance_Entry>();
  entry->sequence = si.entry_counter++;
  entry->depth = depth;
  entry->instance = stack[depth];
  entry->parent = find_parent_entry(stack, depth);
  si.entries.push_back(std::move(entry));
  SI_Instance_Entry* made = si.entries.back().get();
  si.entry_at_depth[depth] = {stack[depth], made};
  return made;
}

// The world a model of the instance stands in: its axes frame when they
// move or turn it.
LdMatrix model_world(Comm_Type* node, const LdMatrix& world) {
  LdMatrix axes, result = world;
  if (lx_si_axes_matrix(node, &axes)) matrix_mult_2(&axes, &world, &result);
  return result;
}

void make_null_model(SI_Instance_Entry* entry, const LdMatrix& world) {
  if (!si.options.enable_hierarchy) return;
  const std::string name = lx_si_unique_name(Lt_INSTANCE, entry->instance->name ? entry->instance->name : "");
  DK_Model* model = lx_si_new_model();
  model->type = DK_MODEL_NULL;
  model->name = dk_strdup(name.c_str());
  entry->model = model;
  lx_si_place_model(model, entry);
  lx_si_give_model_world(model, model_world(entry->instance, world));
  if (si.animation) LX_SOFT_Output_Instance_Animation_Data(entry->instance, model);
}

void null_node(Comm_Type** stack, std::int32_t depth, const LdMatrix& world) {
  Comm_Type* node = stack[depth];
  // One object gathers everything in single-object mode: no models here.
  if (depth <= 1 || !has_children(node) || si.options.output_single_object_file) return;
  make_null_model(new_entry(stack, depth), world);
}

// Collector matrix of a primitive: in the instance's own frame with the
// hierarchy (the model carries the rest), else in world coordinates.
void set_collector_matrix(const LX_Prim_Node* p, const LdMatrix& world) {
  const bool own_frame = si.options.enable_hierarchy && !si.options.output_single_object_file;
  const LdMatrix& base = own_frame ? identity : world;
  if (p->matrix) {
    matrix_mult_2(p->matrix, &base, &primitive_matrix);
    collection.matrix = &primitive_matrix;
    vertex_options.coordinate_space = 1;
  } else {
    collection.matrix = const_cast<LdMatrix*>(&base);
    vertex_options.coordinate_space = own_frame ? 0 : 1;
  }
}

// Whether the mesh primitive can be lent as it is (2): read in place as
// the model file is written, giving the bytes of the hand-over's copy
// without the copy. 0 when it must be handed over or collected (the copy
// would be moved, flipped, fanned, given facet normals or projected
// texture coordinates), 1 when the export must stop.
int lend_mesh(LX_Prim_Node* p, Comm_Type* node) {
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(p->data);
  if (!mesh || mesh->polygons <= 0 || !mesh->vertices.values || !mesh->vertices.indices) return 0;
  if (si.options.reverse_poly_orientation || (vertex_options.coordinate_space && collection.matrix)) return 0;
  if (mesh->normals.count <= 0 || !mesh->normals.values) return 0;
  if ((collection.wanted & LX_COLLECT_TEXTURES) && LX_DetermineIfTxtrProjEnabled(node)) return 0;
  bool fans = false;
  const int check = LX_IP_Direct_Export_Check(mesh, &vertex_options, 1, &fans);
  if (check != 2) return check;
  if (fans) return 0;
  return LX_Check_For_User_Interrupt_With_Stats(0, 100) ? 1 : 2;
}

void stop(LX_Walk_State* state) {
  state->action = LX_WALK_STOP;
  collection.matrix = nullptr;
}

}  // namespace


void lx_si_collect_begin_single() { init_collection(); }
void lx_si_collect_end_single() {
  collection.matrix = nullptr;
  LX_CollectPolygonData_Cleanup();
}

int lx_si_write_single_object(Export_Stats* stats) {
  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  if (LX_CollectPolygonData_Convert(&collection, &mesh, 0, 1, 1, 1) != 0) return 1;
  if (!mesh) return 0;
  if (mesh->polygons > kSoftAnnounceAbove)
    Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kSoftExportEntry, "SoftImage object");
  if (si.options.reverse_poly_orientation) LX_FlipAllIPNormals(mesh);
  const std::string name = lx_si_unique_name(Lt_INSTANCE, si.base_name);
  const std::int32_t polygons = mesh->polygons;
  DK_Model* model = lx_si_new_model();
  int result = 1;
  try {
    result = LX_SI_Write_Mesh_Data(&mesh, model, name, stats, nullptr, nullptr);
  } catch (...) {
    lx_si_unplace_model(model);  // a shortage leaves no model behind
    DK_modelDispose(&model);
    throw;
  }
  if (result == 0) stats->polygons += polygons;
  if (result != 0) {
    lx_si_unplace_model(model);
    DK_modelDispose(&model);
  }
  return result;
}

void LX_SI_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                             LdMatrix*) {
  Comm_Type* node = stack[depth];
  if (node->state == -1) return;
  if (static_cast<int>(si.entry_at_depth.size()) <= depth) si.entry_at_depth.resize(depth + 1);
  si.entry_at_depth[depth] = {node, nullptr};
  const LdMatrix world = *matrix;
  Comm_Type* master = LX_Instance_Of(node)->master;
  LX_Prim_Node* primitives = master ? LX_Object_Of(master)->primitives : nullptr;
  if (!primitives || state->empty_object) {
    null_node(stack, depth, world);
    return;
  }
  // A hidden instance gives no geometry; its children keep their place.
  if (is_hidden(node, state)) {
    null_node(stack, depth, world);
    return;
  }
  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[1]);
  const bool single = si.options.output_single_object_file != 0;
  make_identity(&identity);
  if (!single) init_collection();
  SI_Instance_Entry* entry = nullptr;
  DK_Model* first_nurbs = nullptr;
  DK_Model* last_nurbs = nullptr;
  // The mesh in hand, freed however this ends unless the scene lent it.
  struct Mesh_In_Hand {
    LX_IndexedPolygons_Struct* mesh = nullptr;
    bool lent = false;
    ~Mesh_In_Hand() {
      if (mesh && !lent) LX_Free_IndexedPolygons_Record(mesh);
    }
  } hand;
  LX_IndexedPolygons_Struct*& mesh = hand.mesh;
  bool& lent = hand.lent;
  bool collected = false;
  bool direct = false;
  const char* instance_name = node->name ? node->name : "";
  for (LX_Prim_Node* p = primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    set_collector_matrix(p, world);
    if (p->kind == LX_PRIM_NURBPATCH && !single && !si.options.output_nurbs_as_polygons &&
        !LX_DetermineIfTxtrProjEnabled(node)) {
      DK_Model* model = lx_si_new_model();
      const bool own_frame = si.options.enable_hierarchy != 0;
      const LdMatrix* points = own_frame ? (p->matrix ? p->matrix : nullptr) : collection.matrix;
      int written_nurbs = 1;
      try {
        written_nurbs = LX_SI_Write_NURB_Data(static_cast<LX_NurbPatch_Struct*>(p->data), model, instance_name, points);
      } catch (...) {
        DK_modelDispose(&model);  // a shortage leaves no model behind
        throw;
      }
      if (written_nurbs != 0) {
        DK_modelDispose(&model);
        stop(state);
        LX_CollectPolygonData_Cleanup();
        return;
      }
      std::int32_t written = 0;
      LX_SI_Write_Surfaces({curr_scene->curr_surface}, model, &written, nullptr);
      if (stats) stats->surfaces += written;
      if (!entry) entry = new_entry(stack, depth);
      if (!last_nurbs) {
        lx_si_place_model(model, entry);
      } else {
        // The surfaces of one instance form a chain.
        lx_si_attach_model(last_nurbs, model);
      }
      LdMatrix fold;
      if (own_frame && lx_si_give_model_world(model, world, &fold)) lx_si_move_nurbs_points(model, fold);
      if (!first_nurbs) {
        first_nurbs = model;
        if (si.animation && own_frame) LX_SOFT_Output_Instance_Animation_Data(node, model);
      }
      last_nurbs = model;
      continue;
    }
    if (!single && !collected && !p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS) {
      const int lend = lend_mesh(p, node);
      if (lend == 1) {
        stop(state);
        LX_CollectPolygonData_Cleanup();
        return;
      }
      if (lend == 2) {
        mesh = static_cast<LX_IndexedPolygons_Struct*>(p->data);
        direct = lent = true;
        break;
      }
      std::int16_t handed_over = 0;
      if (CheckIPforPossibleDirectExport(p, &mesh, &collection, &vertex_options, node, 0, 1, 1, 1, 1,
                                         &handed_over) != 0) {
        stop(state);
        LX_CollectPolygonData_Cleanup();
        return;
      }
      if (handed_over) {
        direct = true;
        break;
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kSoftExportCallback, instance_name);
    Do_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, node, 0, 1, 0);
    collected = true;
  }
  collection.matrix = nullptr;
  if (single) return;
  if (!direct && LX_CollectPolygonData_Convert(&collection, &mesh, 0, 1, 1, 1) != 0) {
    stop(state);
    LX_CollectPolygonData_Cleanup();
    return;
  }
  LX_CollectPolygonData_Cleanup();
  if (!entry) entry = new_entry(stack, depth);
  if (mesh && mesh->polygons > 0) {
    if (si.options.reverse_poly_orientation) LX_FlipAllIPNormals(mesh);
    const std::string name = lx_si_unique_name(Lt_INSTANCE, instance_name);
    const LdMatrix placed = model_world(node, world);
    const std::int32_t polygons = mesh->polygons;
    DK_Model* model = lx_si_new_model();
    const auto unmake = [&] {
      lx_si_unplace_model(model);
      DK_modelDispose(&model);
    };
    int result = 1;
    try {
      result = LX_SI_Write_Mesh_Data(&mesh, model, name, stats, entry, si.options.enable_hierarchy ? &placed : nullptr,
                                     lent);
    } catch (...) {
      unmake();  // a shortage leaves no model behind
      throw;
    }
    if (result != 0) {
      unmake();
      stop(state);
      return;
    }
    if (stats) stats->polygons += polygons;
  }
  // Children find their parent's frame in the surface model when the
  // instance has no mesh, or in a null model when it has neither.
  if (!entry->model && first_nurbs && si.options.enable_hierarchy) entry->model = first_nurbs;
  if (!entry->model && has_children(node)) make_null_model(entry, world);
}
