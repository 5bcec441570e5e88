// Display traversal: the render entries (whole tree, subtree, selected,
// pick-changed, flat displays of all instances, one instance or a group),
// the per-instance render callback with its visibility, selection and box
// tests, and the table from primitive kind to render function.
#include <cstdio>
#include <vector>

#include "toolkit/geometry/primitive_records.h"
#include "toolkit/render/custom_renderer.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/primitive_renderers.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_threads.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"

// Draws instances by two routes that meet in render_instance_callback: a walk of the tree from the
// world, or a flat list in which each instance has only its own matrix. Both repeat their drawing
// until close_pipeline asks for no further pass. The flags here narrow what the callback draws, so
// the entries that set them clear them again afterwards. For each instance the callback filters,
// sets the transforms, tests boxes and then draws the primitives or queues them for later.
std::int16_t displaying_selected = 0;
std::int16_t displaying_pick_changed = 0;
std::int16_t doing_area_render = 0;
std::int16_t driver_wants_localaxes_displayed = 0;
LX_Walk_State* render_wt_info = nullptr;

namespace {

constexpr std::int16_t kCardinal = 384;

// Matrices of the instance being rendered; the scene points at them while
// its primitives are drawn.
LdMatrix instance_matrix, instance_inverse, prim_matrix, prim_inverse;

// Either direction of a patch being cardinal is enough. The answer keeps such primitives out of
// the deferred list, so they are rendered at once.
bool is_cardinal_patch(const LX_Prim_Node* p) {
  if (!p->data) return false;
  if (p->kind == LX_PRIM_PATCH) {
    const auto* patch = static_cast<const LX_Patch_Struct*>(p->data);
    return patch->ubasis == kCardinal || patch->vbasis == kCardinal;
  }
  if (p->kind == LX_PRIM_REVOLVE) return static_cast<const LX_Revolve_Struct*>(p->data)->spline_type == kCardinal;
  return false;
}

void custom_matrix(const LdMatrix& m) { udr_cbi.object_to_world = m; }

// Wireframe: the local axes of the instance through the output driver.
void local_axes(Comm_Type* instance, const LdMatrix* world) {
  if (LX_Render_Mode() != LX_RENDER_WIREFRAME) return;
  const LX_Instance_Struct* rec = LX_Instance_Of(instance);
  (void)rec;
  (void)world;
  // No output driver takes axes yet: the driver's answer stays 0.
  if (driver_wants_localaxes_displayed && Lv_Scene_Raytrace_Seam.pick_selected_leaf(instance->name)) display_local_axes(instance);
}

// The walk of display_children and display_subset_of_children.
int walk_and_close(Comm_Type* subset_root) {
  // Each round is one pass. The walk state is set up afresh every time, because the previous walk
  // has used it; a non-zero close_pipeline asks for another round.
  for (;;) {
    const int status = setup_walk_tree(&render_wt_info);
    if (status) return status;
    walk_tree(render_wt_info, 1, curr_scene->world, 0, subset_root, subset_root ? 1 : 0, render_instance_callback);
    if (!close_pipeline()) return 0;
  }
}

// The flat display of a list of instances, pass after pass: each with its
// own matrix only.
void flat_display(const std::vector<Comm_Type*>& instances) {
  if (!open_pipeline(LX_EYE_DISPLAY)) return;
  do {
    for (Comm_Type* instance : instances) {
      // Starts from the default surface, so an instance without one of its own does not keep the
      // surface of the instance before it.
      curr_scene->curr_surface = LX_Default_Surface();
      Surface_Type* surface = curr_scene->curr_surface;
      DetermineCurrSurfaceOfInstance(instance, &surface);
      curr_scene->curr_surface = surface;
      // No walk passes selection down here, so the instance's own flag stands in for the inherited
      // one.
      curr_scene->inherited_picked = LX_Instance_Of(instance)->picked;
      LdMatrix own;
      if (instance->matrix) own = *instance->matrix;
      else make_identity(&own);
      Comm_Type* stack[1] = {instance};
      // With no walk state, the hidden state of parents is not considered; depth 0 makes the
      // instance the whole path.
      render_instance_callback(nullptr, stack, 0, &own, &own);
    }
  } while (close_pipeline());
}

}  // namespace

// Lines and surface changes give null because render_instance_callback handles both itself before
// it asks for a function.
LX_Prim_Render_Function GetPrimitiveFuncPtr(const LX_Prim_Node* primitive) {
  switch (primitive->kind) {
    case LX_PRIM_USERDEFINED: return render_userdefined_prim;
    case LX_PRIM_LINE: return nullptr;
    case LX_PRIM_FRACTAL: return render_fractal;
    case LX_PRIM_POLYGON: return render_polygon_data;
    case LX_PRIM_BEZIER: return render_bezier;
    case LX_PRIM_SPHERE: return render_sphere;
    case LX_PRIM_DISC: return render_disc;
    case LX_PRIM_BOX: return render_box;
    case LX_PRIM_PRISM: return render_prism;
    case LX_PRIM_PATCH: return render_patch;
    case LX_PRIM_INDEXEDPOLYGONS: return render_indexedpolygons;
    case LX_PRIM_REVOLVE: return render_revolve;
    case LX_PRIM_GENCYL: return render_gencyl;
    case LX_PRIM_SURFACE: return nullptr;
    case LX_PRIM_SWEPTCYL: return render_sweptcyl;
    case LX_PRIM_SUPERQUADRIC: return render_superquadric;
    case LX_PRIM_NURBPATCH: return render_nurb_patch;
    case LX_PRIM_CONE: return render_cone;
    case LX_PRIM_CYLINDER: return render_cylinder;
    case LX_PRIM_RECTANGLE: return render_rectangle;
    default:
      LX_Default_Reached("GetPrimitiveFuncPtr()");
      return nullptr;
  }
}

// Cheap rejections come first, then the transforms, since the box tests and the primitives follow
// them. An instance without a master skips straight to the local axes; one that is rejected
// returns without them.
void render_instance_callback(LX_Walk_State* state, Comm_Type** instance_stack, std::int32_t depth,
                              LdMatrix* matrix, LdMatrix*) {
  LX_Scene* s = curr_scene;
  Comm_Type* instance = instance_stack[depth];
  const std::int16_t mode = s->render_level;
  Lv_Render.current_instance = instance;
  driver_wants_localaxes_displayed = 0;
  Lv_Render.surface_override = 0;

  LX_Instance_Struct* rec = LX_Instance_Of(instance);
  Comm_Type* master = rec->master;
  if (master) {
    LX_Object_Struct* object = LX_Object_Of(master);
    if (!object->primitives) return;
    const LdToken pick_type = Lv_Scene_Raytrace_Seam.current_pick_type();
    // This tests picking by instance only; picking by polygon is filtered per primitive further
    // down.
    if (displaying_selected && pick_type == Lt_INSTANCE && !s->inherited_picked) return;
    if (displaying_pick_changed && !Lv_Scene_Raytrace_Seam.pick_changed_on_path(instance_stack, depth)) return;
    if (LX_Instance_Disabled_For_Current_Map(instance)) return;

    instance_matrix = *matrix;
    make_identity(&instance_inverse);
    // Plain wireframe without attributes skips the inversion and passes on the identity as the
    // inverse.
    if (Lv_Render.attributes_needed || mode != LX_RENDER_WIREFRAME) InvertMatrix(&instance_matrix, &instance_inverse);
    combine_ctm_eye(&instance_matrix, &instance_inverse);

    const std::int16_t flags = rec->attributes ? rec->attributes->flags : 0;
    if (flags & LX_ATTR_HIDDEN) return;
    // A hidden parent hides this instance only if its attributes say to inherit that. Without
    // attributes the flags are 0, so neither test hides it.
    if (state && state->hidden && (flags & LX_ATTR_INHERIT_HIDDEN)) return;

    Lv_Render.inside_view = 0;
    const float* object_box = object->bbox;
    const bool custom = mode == LX_RENDER_CUSTOM;
    // In custom mode the client can turn box tests off through its request record, even with
    // pipeline clipping on.
    const bool box_tests = pipeline_clipping_on && (!custom || udr_cbi.wants_box_clipping);
    if (box_tests && s->bbox_clipping && object_box) {
      // A result of 0 drops the instance and 6 marks it as inside the view; with other results it
      // is drawn with inside_view left at 0.
      const int clip = clip_bounding_box(object_box);
      if (clip == 0) return;
      if (clip == 6) Lv_Render.inside_view = 1;
    }
    // The box is drawn in place of the primitives, not in addition to them.
    if (mode == LX_RENDER_WIREFRAME && object_box && s->show_bboxes) {
      show_boundingbox(object_box);
      return;
    }
    if (mode == LX_RENDER_ZBUFFER || mode == LX_RENDER_PAINTERS) {
      Lv_Render.outline = s->zbuffer_short[1];
      Lv_Render.outline_colour = s->outline_colour;
    }
    if (custom) {
      udr_cbi.instance_name = instance->name;
      for (int k = 0; k < 3; ++k) {
        // An object without a box gets the widest float range, so the client sees it as unbounded.
        // The box array holds its minimum at 0 to 2 and its maximum at 4 to 6.
        udr_cbi.box_min[k] = object_box ? object_box[k] : -3.4028235e38f;
        udr_cbi.box_max[k] = object_box ? object_box[4 + k] : 3.4028235e38f;
      }
      custom_matrix(*matrix);
      Send_CustomRenderer_Request(&udr_cbi, LX_UDR_INSTANCE);
    }

    // Tells whether the transform in force belongs to a primitive. If the first of three
    // primitives has a matrix and the others do not, the instance's transform is restored once, at
    // the second.
    bool had_matrix = false;
    for (LX_Prim_Node* p = object->primitives; p; p = p->next) {
      if (p->kind == LX_PRIM_SURFACE) {
        // A surface entry applies to the primitives after it in the list, unless an override is in
        // force.
        if (!Lv_Render.surface_override) s->curr_surface = static_cast<Surface_Type*>(p->data);
        continue;
      }
      if (p->matrix) {
        matrix_mult_2(p->matrix, &instance_matrix, &prim_matrix);
        make_identity(&prim_inverse);
        InvertMatrix(&prim_matrix, &prim_inverse);
        combine_ctm_eye(&prim_matrix, &prim_inverse);
        if (custom) custom_matrix(prim_matrix);
        had_matrix = true;
      } else if (had_matrix) {
        combine_ctm_eye(&instance_matrix, &instance_inverse);
        if (custom) custom_matrix(instance_matrix);
        had_matrix = false;
      }
      const float* box = object_box;
      // Primitive boxes are tested only when the object has none. The inside mark is cleared each
      // time, as the previous primitive may have set it.
      if (box_tests && !object_box) {
        Lv_Render.inside_view = 0;
        box = p->bbox;
        if (s->bbox_clipping && box) {
          const int clip = clip_bounding_box(box);
          if (clip == 0) continue;
          if (clip == 6) Lv_Render.inside_view = 1;
        }
      }
      // NURB patches have a switch of their own; other kinds follow the general one.
      if (mode == LX_RENDER_WIREFRAME && box &&
          ((p->kind == LX_PRIM_NURBPATCH && s->show_nurb_bboxes) ||
           (p->kind != LX_PRIM_NURBPATCH && s->show_bboxes && !object_box))) {
        show_boundingbox(box);
        continue;
      }
      if (displaying_selected && pick_type == Lt_POLYGON && p->kind != LX_PRIM_INDEXEDPOLYGONS) continue;
      if (p->kind == LX_PRIM_LINE) {
        if (mode == LX_RENDER_WIREFRAME && p->data && temp_vertex_array) {
          const auto* ends = static_cast<const LdHVector*>(p->data);
          // A line goes down the pipeline as an open polygon of two vertices, placed in the shared
          // vertex array. In other modes lines are skipped.
          LX_Poly_Pipeline_Info line;
          init_poly_pipeline_info(&line, 1);
          temp_vertex_array[0] = ends[0];
          temp_vertex_array[1] = ends[1];
          line.num_vertices = 2;
          line.closed = 0;
          render_polygon(&line);
        }
        continue;
      }
      // Drawing may change the current surface, so it is put back for the next primitive. Surface
      // entries never get this far, so their change lasts.
      Surface_Type* remembered = s->curr_surface;
      LX_Prim_Render_Function render = GetPrimitiveFuncPtr(p);
      // Deferring needs a box to hand to the list, processing mode switched on and one of the two
      // render modes that use the list.
      const bool defer = box && p->kind != LX_PRIM_POLYGON && !is_cardinal_patch(p) && s->processing_mode &&
                         (mode == LX_RENDER_ZSCANLINE || mode == LX_RENDER_HIDDENRAS);
      if (defer) {
        // The surface, marks and transforms go along with the primitive, because this loop changes
        // them before the list is drawn.
        Add_Primitive_To_Yenter_List(instance, p, s->curr_surface, box, Lv_Render.inside_view,
                                     Lv_Render.surface_override, render, s->point_xform, s->normal_xform);
      } else if (render) {
        // The override is held at 0 only while the surface variables are set up, and is back in
        // place when the primitive renders.
        const std::int16_t override = Lv_Render.surface_override;
        Lv_Render.surface_override = 0;
        setup_surface_variables(s->curr_surface);
        Lv_Render.surface_override = override;
        render(p);
      }
      s->curr_surface = remembered;
    }
  }
  local_axes(instance, matrix);
}

// Ray tracing takes over before any pipeline is opened. Otherwise the walk is set up once ahead of
// opening, so a failure there returns its status with no pipeline open; a pipeline that does not
// open gives 0.
int display_children(LX_SubScanlines_Info* display) {
  if (LX_Render_Mode() == LX_RENDER_RAYTRACE) return Lv_Render_Raytrace_Seam.raytrace_world(display);
  const int status = setup_walk_tree(&render_wt_info);
  if (status) return status;
  if (!open_pipeline(LX_EYE_SHOW)) return 0;
  return walk_and_close(nullptr);
}

// An unknown name draws nothing and returns 0. The walk still starts at the world, with the
// instance passed as the root of the subset.
int display_subset_of_children(const char* name, LX_SubScanlines_Info* display) {
  Comm_Type* instance = find_instance(name);
  if (!instance) return 0;
  if (LX_Render_Mode() == LX_RENDER_RAYTRACE) return Lv_Render_Raytrace_Seam.raytrace_subset_of_children(instance, display);
  const int status = setup_walk_tree(&render_wt_info);
  if (status) return status;
  if (!open_pipeline(LX_EYE_SHOW)) return 0;
  return walk_and_close(instance);
}

// The flag must be cleared after the display, or later ones would go on skipping unselected
// instances.
int display_selected(LX_SubScanlines_Info* display) {
  displaying_selected = 1;
  const int status = display_children(display);
  displaying_selected = 0;
  return status;
}

int display_pick_changed_instances() {
  displaying_pick_changed = 1;
  const int status = display_children(nullptr);
  displaying_pick_changed = 0;
  return status;
}

int display_image() {
  if (check_for_instances(nullptr)) return 1;
  Comm_Type* world = curr_scene->world;
  // A flat display ignores parent matrices, so a tree with children asks first. Space cancels with
  // 0; another key goes on.
  if (world && world->children) {
    more_printf("There are hierarchical instances. Are you sure you don't want to do a 'show'?\n");
    more_printf("Press the <SPACE BAR> to terminate now...");
    REMOTE_FFLUSH(stdout);
    const int key = Lx_Get_Key();
    more_printf("\n");
    if (key == ' ') return 0;
  }
  // Collected once, so each pass draws the same instances in the same order.
  std::vector<Comm_Type*> instances;
  for (Comm_Type* n = curr_scene->instances.head; n; n = n->next) instances.push_back(n);
  flat_display(instances);
  return 0;
}

int display_one_instance(Comm_Type* instance) {
  if (!instance) return 0;
  flat_display({instance});
  return 0;
}

int display_group(Comm_Type* group) {
  if (check_for_groups(&curr_scene->groups)) return 1;
  if (!group) return 0;
  // An empty group is reported as an error, unlike a null one, which returns 0.
  if (!group->payload) {
    return Lx_Report_Error(LX_RECOVERABLE, "ERR_GRP_DISP", "display_group()", group->name ? group->name : "");
  }
  std::vector<Comm_Type*> members;
  // Only members marked as instances and bound to one are drawn; the others are skipped.
  for (Comm_Type* m = static_cast<Comm_Type*>(group->payload); m; m = m->next)
    if (m->state == LX_CODE_INSTANCE && m->payload) members.push_back(static_cast<Comm_Type*>(m->payload));
  flat_display(members);
  return 0;
}
