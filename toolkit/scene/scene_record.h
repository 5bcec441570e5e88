// The scene record: everything the toolkit knows about one scene (named-node
// lists, the world instance, the object-definition state, every option with
// its default, and the working areas of other subsystems), the chain of
// scenes and the current scene, and the functions that create, empty,
// switch and delete scenes.
#pragma once
#include <cstdint>
#include <memory>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/render_params.h"

struct Surface_Type;
struct Camera_Type;
struct LX_Name_Table;
struct LX_User_Data;
struct LX_Script_State;
struct LX_Pick_State;
struct LX_Colour_Name;
struct LX_Image_Node;

// The ray-tracing parameters, a record of its own owned by the scene.
struct LX_RT_Params {
  float aa_threshold;
  float aa_threshold_squared;
  float min_ray_contrib;
  float min_ray_int_dist;
  std::int16_t trace_shadows;
  std::int16_t trace_reflections;
  std::int16_t trace_refraction;
  std::int16_t obj_sub_grids;
  std::int16_t hier_bboxes;
  std::int16_t scan_plus_rt;
  std::int16_t trace_all_shadows;
  std::int16_t display_stats;
  std::int32_t max_obj_sub_grid_depth;
  std::int32_t triangles_per_voxel;
  std::int32_t max_spawned_rays;
  std::int32_t max_aa_recursion;
  std::int16_t rt_private_short;
  float rt_private_float;
  std::int32_t rt_private_long;
};

// Background settings (their defaults come from the output-device layer).
struct LX_Background_Settings {
  std::int16_t type;  // token code, 327 colour
  std::int16_t enabled;
  char* source_name;
  Surface_Type* surface;
  void* colormap;
  LX_RGBA pattern_colour[2];
  float pattern_repeat[2];
  std::int16_t pattern_type;
  LX_RGBA gradient_colour[4];
  std::int16_t horizon_switch[2];
  float horizon_position;
  LX_RGBA constant_colour;
};

struct LX_Scene {
  // 1. chain and error state
  LX_Scene* next;
  LdLastError last_error;

  // 2. small switches
  std::int16_t colour_components;  // 3
  std::int16_t debug_messages;
  std::int16_t parse_trace;

  // 3. working fields and counters
  std::int16_t fresh;  // 1 until the first emptying has finished
  std::int16_t inherited_picked;
  std::int16_t camera_definition;
  std::int16_t light_definition;
  std::int16_t inside_object_definition;
  std::int16_t polygon_open;
  std::int16_t surface_definition;
  std::int16_t prim_count;
  std::int32_t polygon_counts[4];  // open polygon: vertices, normals, tangent pairs, texture coordinates
  std::int16_t texture_count;
  std::int16_t ewa_in_use;  // a texture samples with the EWA filter
  std::int32_t surface_count;
  LX_Memory_Stats memory_stats;
  std::uint32_t change_flags;  // 0x1000 script, 0x2000 attach/detach, 0x4000 transform, 0x8000 hidden
  LX_Random_Seeds random_seeds;
  Data_Type* data_tail_node;   // data-list tail cache; null: unset
  Data_Type* data_tail_head;
  LdMatrix prim_to_eye, eye_to_prim, world_to_eye, eye_to_world, world_to_ndc, eye_to_ndc, ndc_to_eye,
      map2d_to_ndc, ndc_to_map2d;
  LdMatrix* point_xform;
  LdMatrix* normal_xform;
  std::int16_t image_save;  // the output device is saving an image

  // 4. command API state
  Comm_Type* curr_object;
  LX_Prim_Node* curr_prim;
  Surface_Type* curr_surface;
  Comm_Type* active_camera;

  // 5. options, first block (16-bit switches and token codes)
  std::int16_t assume_complex_polygons;    // 0
  std::int16_t autoreflect_render_count;   // 1
  std::int16_t bbox_clipping;              // 1
  std::int16_t bump_mapping;               // 1
  std::int16_t view_volume_clipping;       // 0
  std::int16_t close_device;               // 1
  std::int16_t compress_mipmaps;           // 0
  std::int16_t compute_autoreflect_maps;   // 1
  std::int16_t confirm_autoreflect_maps;   // 1
  std::int16_t confirm_overwrites;         // 1
  std::int16_t dashed_lines;               // 0
  std::int16_t pixels_per_dash;            // 0
  std::int16_t output_device;              // 318 debug
  std::int16_t erase_display;              // 1
  std::int16_t culling;                    // 271 off
  std::int16_t fast_wireframe;             // 0
  std::int16_t field_rendering;            // 271
  std::int16_t line_clipping;              // 0
  std::int16_t polyfile_format;            // 0
  std::int16_t preload_textures;           // 0
  std::int16_t fast_preview;               // 0
  std::int16_t quiet;                      // 0
  std::int16_t render_level;               // 413 zscanline
  std::int16_t save_mipmaps;               // 0
  std::int16_t save_temp_meshes;           // 1
  std::int16_t shading;                    // 376 smooth
  std::int16_t show_bboxes;                // 0
  std::int16_t show_nurb_bboxes;           // 0
  std::int16_t show_polygons;              // 0
  std::int16_t single_stepping;            // 0
  std::int16_t texturing;                  // 1
  std::int16_t transparency;               // 1
  std::int16_t alt_triangulation;          // 0
  std::int16_t use_postage_stamps;         // 0
  std::int16_t resolution_x;               // -1: no override
  std::int16_t resolution_y;               // -1
  char* window_geometry;
  char* display_name;
  char output_file_name[512];

  // 6. animation settings
  std::int32_t anim_length;       // 16160 ticks
  std::int32_t anim_start;        // 0
  std::int32_t anim_end;          // 16000
  std::int32_t anim_current;      // 0
  std::int32_t anim_frame_pause;  // 0
  std::int32_t anim_frame_step;   // 1
  std::int32_t anim_frame_rate;   // 30
  std::int16_t anim_auto_record;  // 0
  LdToken anim_rotation_order[3];   // Lt_XYZ
  LdToken anim_controller_kind;     // Lt_KFBEZIER
  LdToken anim_extrapolate_before;  // Lt_CONSTANT
  LdToken anim_extrapolate_after;   // Lt_CONSTANT
  LdToken anim_rotation_kind;       // Lt_QUATROTATE
  LdToken anim_in_tangent;          // Lt_SMOOTH
  LdToken anim_out_tangent;         // Lt_SMOOTH
  std::int32_t anim_euler_order;    // 0
  // How recorded translations are keyed: Lt_XYZ or Lt_MOTIONPATH.
  LdToken anim_instance_key_translation;  // Lt_XYZ
  LdToken anim_camera_key_translation;    // Lt_XYZ
  LdToken anim_light_key_translation;     // Lt_XYZ

  // 7. options, second block
  std::int16_t antialias;             // 0
  std::int16_t antialias_x;           // 1
  std::int16_t antialias_y;           // 4
  std::int16_t area_light_emitters;   // 0
  std::int32_t emitter_min_samples_cylinder, emitter_min_samples_rectangle, emitter_min_samples_sphere,
      emitter_min_samples_box, emitter_min_samples_disc;  // 16 each
  float emitter_min_intensity;        // 0.1
  std::int16_t axes_display;          // 0
  float axes_scale;                   // 0
  LX_Background_Settings background;
  LX_AutoEnvMap_Common_Params auto_cubenvmap;   // cubical
  LX_AutoEnvMap_Common_Params auto_reflectmap;  // planar
  LX_Shadowmap_Common_Params shadowmap;
  std::int16_t texture_filter_override;  // 489 disabled
  std::int16_t texture_filter_param[2];  // 0, 0
  std::int16_t fog;                      // 0
  std::int16_t fog_type;                 // 565 linear
  std::int16_t fog_use_background;       // 0
  std::int16_t fog_background;           // 1
  LX_RGBA fog_colour;                    // white
  float fog_near, fog_far;               // 0, 1000
  float fog_near_blend, fog_far_blend;   // 0, 1
  std::int32_t pipeline_polygon_limit;   // 10000
  std::int16_t export_resample;          // 1
  std::int32_t export_channel_mask;      // 0xffff
  LdToken export_resample_mode;          // Lt_ANIMATION
  std::int16_t export_reduce_keys;       // 1
  float export_reduce_distance;          // 0.5
  float export_reduce_angle;             // 5.0
  std::int16_t mist;                     // 0
  std::int16_t mist_up_axis;             // 292 yaxis
  std::int16_t mist_use_background;      // 0
  std::int16_t mist_background;          // 1
  float mist_thickness, mist_thickness_recip;  // 1, 1
  float mist_base_altitude;                    // 0
  float mist_density_recip, mist_density_distance;  // 1, 1
  LX_RGBA mist_colour;                              // white
  LX_Thread_Services thread_services;  // multiprocessing callback and its two words
  void* nurbs_callback;
  std::intptr_t nurbs_param[2];
  LX_RT_Params* rt_params;  // null when its allocation failed
  float debug_values[5];    // the output driver's debug list; 0 when not given
  std::int16_t max_processors;  // option maxprocessors; 0 = as many as the thread services offer
  std::int16_t receptor_radiosity;           // 0
  std::int16_t receptor_uniform_subdivision; // 0
  std::int32_t radiosity_iterations;         // 1
  std::int16_t radiosity_global_decay;       // 1
  std::int16_t radiosity_global_dropoff;     // 2
  float radiosity_min_intensity;             // 0.001
  float radiosity_min_grey;                  // 0.001
  float radiosity_survival;                  // 0.622960746
  std::int16_t radiosity_shadow_override;    // 271
  std::int32_t radiosity_recompute_frames;   // 1
  std::int16_t shadows;                      // 1
  std::int16_t confirm_shadowmaps;           // 1
  std::int16_t show_normals;                 // 0
  float normals_scale;                       // 1
  LX_RGBA normals_colour;                    // white
  std::int16_t show_tangents;                // 0
  float tangents_scale;                      // 1
  LX_RGBA tangents_colour;                   // white
  std::int16_t solarize;                     // 271
  void* solarize_colormap;
  std::int16_t subdiv_cone, subdiv_cylinder, subdiv_disc;  // 6
  std::int16_t subdiv_nurb_u, subdiv_nurb_v;               // 7
  std::int16_t subdiv_patch_u, subdiv_patch_v;             // 6
  std::int16_t subdiv_sphere_u, subdiv_sphere_v;           // 6
  std::int16_t subdiv_sweptcyl;                            // 1
  std::int16_t triangulate_patches;                        // 0
  std::int16_t subdiv_revolve_rotation;                    // 10
  std::int16_t subdiv_revolve_spline;                      // 4
  std::int16_t subdiv_gencyl_path, subdiv_gencyl_contour;  // 2
  std::int16_t subdiv_superq_u, subdiv_superq_v;           // 15
  std::int16_t subdiv_kind;                                // 837 adaptive
  std::int16_t trim_curves;                                // 1
  std::int16_t show_trim_polygon;                          // 0
  std::int16_t show_trim_curve;                            // 0
  std::int16_t ignore_bad_trims;                           // 0
  float surface_deviation;                                 // 0.003
  float curve_deviation;                                   // 0.001
  void* custom_renderer_callback;
  std::intptr_t custom_renderer_param[2];
  std::int16_t custom_renderer_state;
  std::int16_t processing_mode;  // 1
  std::int16_t depth_map;        // 0
  char depth_map_file[512];
  std::int16_t zbuffer_short[4];  // [0] the 16-bit z-buffer switch (0: floats), [1] the outline mode
  LX_RGBA outline_colour;         // white

  // 8. named-node lists and name tables
  LX_Node_List anim_channels{nullptr, nullptr, LX_List_Kind::AnimChannels};
  LX_Node_List anim_controllers{nullptr, nullptr, LX_List_Kind::AnimControllers};
  LX_Node_List instances{nullptr, nullptr, LX_List_Kind::Instances};
  LX_Node_List objects{nullptr, nullptr, LX_List_Kind::Objects};
  LX_Node_List groups{nullptr, nullptr, LX_List_Kind::Groups};
  LX_Node_List secondary_lights{nullptr, nullptr, LX_List_Kind::SecondaryLights};
  LX_Node_List lights{nullptr, nullptr, LX_List_Kind::Lights};
  LX_Node_List cameras{nullptr, nullptr, LX_List_Kind::Cameras};
  LX_Node_List textures{nullptr, nullptr, LX_List_Kind::Textures};
  LX_Node_List colormaps{nullptr, nullptr, LX_List_Kind::ColorMaps};
  LX_Node_List output_drivers{nullptr, nullptr, LX_List_Kind::OutputDrivers};
  Comm_Type* world;
  Surface_Type* surfaces;  // "default" first
  // The last of surfaces, so that a new one is appended without a walk;
  // null when not known (the list is then walked once).
  Surface_Type* surfaces_tail;
  LX_Name_Table* surface_table;

  // 9. working areas of other subsystems
  LX_Image_Node* image_nodes;
  LX_Colour_Name* colour_names;
  // The files library's script state; it makes it and sets its deleter.
  std::unique_ptr<LX_Script_State, void (*)(LX_Script_State*)> script{nullptr, nullptr};
  LX_Script_Error_State script_errors;  // what error reporting reads of the script state
  LX_Pick_State* picking;

  // 10. user data
  LX_User_Data** user_data;
  std::int32_t user_data_count;
  std::int32_t user_data_capacity;

  // 11. the runtime's part: the unique-name cache
  LX_Runtime_Scene_State runtime_state;

  // Bumped whenever an object's primitive list turns empty or non-empty or
  // an attached instance is renamed: the name order kept for long child
  // lists is checked again after that.
  std::uint32_t hierarchy_generation;
};

// The chain of scenes (newest first) and the scene every function works on.
extern LX_Scene* scene_list;
extern LX_Scene* curr_scene;

// Creates a scene, makes it current and puts it at the head of scene_list;
// 1, or 0 when the record could not be allocated.
int LX_Allocate_New_Scene();
// Deletes a scene of scene_list; curr_scene becomes the head of the list.
void LX_Delete_Scene(LX_Scene* scene);
// Empties a scene and re-creates its built-in nodes.
void clear_data_structures(LX_Scene* scene);
// Once-per-process initialisation, run by Lx_Initialize.
void LX_Global_Init();
// True when scene is in scene_list.
bool LX_Scene_Exists(const LX_Scene* scene);

// Change-flag bits.
inline constexpr std::uint32_t LX_CHANGE_SCRIPT = 0x1000;
inline constexpr std::uint32_t LX_CHANGE_ATTACH = 0x2000;
inline constexpr std::uint32_t LX_CHANGE_TRANSFORM = 0x4000;
inline constexpr std::uint32_t LX_CHANGE_HIDDEN = 0x8000;

// Names of the built-in nodes.
inline constexpr const char* LX_WORLD_NAME = "world";
inline constexpr const char* LX_DEFAULT_NAME = "default";
inline constexpr const char* LX_DEFAULT_AMBIENT_NAME = "defaultambient";
inline constexpr const char* LX_INHERITED_SURFACE_MARKER = "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER";
inline constexpr const char* LX_INTERNAL_PREFIX = "LUMORA___";
