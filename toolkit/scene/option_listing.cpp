// show_options: every global option of the current scene with its value,
// section by section, for people.
#include <cstdint>

#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/option_tables.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/scene_listing.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"

namespace {

// Prints the current scene's global options as indented text and changes none of the scene's
// settings itself. show_options() takes curr_scene once and passes it to one helper per larger
// section, printing the simple switches in between. Stored codes become words either through token
// tables or through switches on the number. The pieces share one running output line: most labels
// bring their own leading newline, while some sections end with one. The order of calls therefore
// shapes the layout, and moving a section can join or split lines.
double d(float v) { return static_cast<double>(v); }

// Prints the label and the state without a line end, so the caller's label has to carry the
// newline. The label goes through "%s", which keeps a percent sign in it from being read as a
// format.
void on_off(const char* label, std::int16_t flag) {
  more_printf("%s", label);
  print_on_off(flag);
}

// Shows red, green and blue only, with no newline, so it can finish a line that a label has begun.
void colour(const LX_RGBA& c) { more_printf("(%g %g %g)", d(c.r), d(c.g), d(c.b)); }

// A code that is not in the table is printed as unknown instead of being passed on as a null
// token. The inquiry treats field and shading codes differently and answers Lt_OFF when nothing
// matches.
void code_token(std::int16_t code, std::span<const LX_Option_Code> table) {
  const LdToken t = LX_Option_Token_Of(table, code);
  if (t) print_token_name(t);
  else more_printf("<<Unknown Option>>");
}

// Shared by the cubical and planar reflection map defaults. Antialiasing, shadows and texture each
// have an override flag beside their value; the value is shown only while the override is on,
// since otherwise 'Disabled' says that it is not being imposed. With shadows_override 0 and
// shadows 1, the line reads 'Disabled', not on.
void automap_params(const char* heading, const LX_AutoEnvMap_Common_Params& p) {
  more_printf("%s", heading);
  if (p.antialias_override) {
    more_printf("\t\tAnti-alias override enable toggle is ");
    print_on_off(p.antialias);
    more_printf("\n\t\t\tOver-sampling values = %d,%d\n", p.oversample_x, p.oversample_y);
  } else {
    more_printf("\t\tAnti-alias override enable toggle is 'Disabled'\n");
  }
  more_printf("\t\tCulling override mode is ");
  print_token_name(Convert_CullingType_To_LdToken(p.culling_override));
  // The cast to long matches %ld whatever integer type the record uses; the same is done for the
  // other counts printed this way.
  more_printf("\n\t\tFrame skip count = %ld\n", static_cast<long>(p.frame_count));
  more_printf("\t\tImage resolution = %ld\n", static_cast<long>(p.resolution));
  more_printf("\t\tShadow enable override is ");
  if (p.shadows_override) print_on_off(p.shadows);
  else more_printf("'Disabled'");
  more_printf("\n\t\tTexture enable override is ");
  if (p.texture_override) print_on_off(p.texture);
  else more_printf("'Disabled'");
  more_printf("\n");
}

// Only the settings of the active background type are listed; values kept for the other types are
// not shown. Whether the background is enabled is printed separately, so a type appears even when
// it is switched off.
void background(const LX_Scene* s) {
  const LX_Background_Settings& b = s->background;
  on_off("\n\tBackground colouring is ", b.enabled);
  switch (b.type) {
    case 793:
      more_printf("\n\t\tBackground colour is a linear gradient:");
      // The four gradient colours run from top to bottom, index 0 being the top and 3 the bottom.
      // The two horizon switches follow the same direction, upper one first.
      more_printf("\n\t\t\tTop color = "), colour(b.gradient_colour[0]);
      more_printf("\n\t\t\tTop horizon color = "), colour(b.gradient_colour[1]);
      more_printf("\n\t\t\tBottom horizon color = "), colour(b.gradient_colour[2]);
      more_printf("\n\t\t\tBottom color = "), colour(b.gradient_colour[3]);
      on_off("\n\t\t\tTop horizon colour enable is ", b.horizon_switch[0]);
      on_off("\n\t\t\tBottom horizon colour enable is ", b.horizon_switch[1]);
      more_printf("\n\t\t\tHorizon position is %g\n", d(b.horizon_position));
      break;
    case 623:
      more_printf("\n\t\tBackground colour is the pattern: ");
      print_token_name(Convert_TYPEx_To_LdToken(b.pattern_type));
      more_printf("\n\t\t\tColor 1 = "), colour(b.pattern_colour[0]);
      more_printf("\n\t\t\tColor 2 = "), colour(b.pattern_colour[1]);
      more_printf("\n\t\t\tX repeat factor = %g", d(b.pattern_repeat[0]));
      more_printf("\n\t\t\tY repeat factor = %g", d(b.pattern_repeat[1]));
      break;
    case 433:
      // A missing surface or a surface without a name prints as empty quotes, because a null
      // pointer must not reach "%s".
      more_printf("\n\t\tBackground colour taken from surface \"%s\" options",
                  b.surface && b.surface->name ? b.surface->name : "");
      break;
    case 313: {
      // The file name is asked for only when a colourmap is set, and a null name is again shown as
      // empty quotes.
      const char* name = b.colormap ? Lv_Scene_Surfaces_Seam.colormap_file_name(b.colormap) : nullptr;
      more_printf("\n\t\tBackground colour taken from colourmap \"%s\" options", name ? name : "");
      break;
    }
    // Any type code without a case above is listed as a constant colour.
    default:
      more_printf("\n\t\tBackground colour is the constant colour ");
      colour(b.constant_colour);
      break;
  }
}

void device(const LX_Scene* s) {
  more_printf("\n\tDevice:\n");
  const char* file = s->output_file_name;
  // Codes 318 and 334 are the debug and polygon file outputs; every other code is treated as
  // raster output.
  switch (s->output_device) {
    case 318: more_printf("\t\tDebug mode"); break;
    case 334:
      more_printf("\t\tPolygon output file: %s.", file);
      more_printf("\n\t\tFormat: ");
      if (s->polyfile_format == 417) more_printf("Lumora Polygon/Normal/Colour object data.");
      else more_printf("code %d", s->polyfile_format);
      break;
    default:
      // User drivers take precedence in the listing: if the list has a head, its handle names are
      // printed and the output file is not mentioned.
      if (s->output_drivers.head) {
        more_printf("\t\tUser defined video driver(s):\n");
        for (const Comm_Type* n = s->output_drivers.head; n; n = n->next)
          more_printf("\t\t\tHandle name = \"%s\"\n", n->name);
      } else {
        more_printf("\t\tRaster output to file: %s", file);
      }
      break;
  }
}

void fog_and_mist(const LX_Scene* s) {
  // With fog off, one line replaces the whole block, so stored distances and colours stay hidden
  // until it is enabled. Mist is handled the same way further down.
  if (s->fog) {
    more_printf("\n\tFog options:");
    more_printf("\n\t\tType = ");
    // Code 565 is linear; any other value is shown as exponential.
    print_token_name(s->fog_type == 565 ? Lt_LINEAR : Lt_EXPONENTIAL);
    on_off("\n\t\tEnabled = ", s->fog);
    more_printf("\n\t\tFog colour = "), colour(s->fog_colour);
    more_printf("\n\t\tNear distance = %g", d(s->fog_near));
    more_printf("\n\t\tNear blend = %g", d(s->fog_near_blend));
    more_printf("\n\t\tFar distance = %g", d(s->fog_far));
    more_printf("\n\t\tFar blend = %g", d(s->fog_far_blend));
    on_off("\n\t\tBackground fogged flag is ", s->fog_background);
    on_off("\n\t\tUse background colour flag is ", s->fog_use_background);
  } else {
    more_printf("\n\tFog option disabled.");
  }
  // Line clipping and line style belong to neither block and are printed whatever the state of fog
  // and mist.
  on_off("\n\tLine clipping is ", s->line_clipping);
  more_printf("\n\tLine style (wireframe only): ");
  if (s->dashed_lines) more_printf("Dashed. %d pixels per dash.", s->pixels_per_dash);
  else more_printf("Solid");
  if (s->mist) {
    more_printf("\n\tMist options:");
    on_off("\n\t\tEnabled = ", s->mist);
    more_printf("\n\t\tMist colour = "), colour(s->mist_colour);
    more_printf("\n\t\tLength-to-density (distance) = %g", d(s->mist_density_distance));
    more_printf("\n\t\tZero altitude = %g", d(s->mist_base_altitude));
    more_printf("\n\t\tVertical scale = %g", d(s->mist_thickness));
    on_off("\n\t\tBackground misted flag is ", s->mist_background);
    more_printf("\n\t\tUp axis is:  ");
    // 291 is the x axis and 292 the y axis; any other code is shown as z.
    print_token_name(s->mist_up_axis == 291 ? Lt_XAXIS : s->mist_up_axis == 292 ? Lt_YAXIS : Lt_ZAXIS);
    on_off("\n\t\tUse background colour flag is ", s->mist_use_background);
  } else {
    more_printf("\n\tMist option disabled.");
  }
}

void ray_tracing(const LX_Scene* s) {
  const LX_RT_Params* r = s->rt_params;
  // The ray tracing record may be absent. Then nothing is printed, not even the heading, and the
  // next section still starts on a new line because its label brings the newline.
  if (!r) return;
  more_printf("\n\tRay tracing parameters:\n");
  more_printf("\t\tAdaptive antialias color threshold = %g\n", d(r->aa_threshold));
  more_printf("\t\tMinimum ray color contribution = %g\n", d(r->min_ray_contrib));
  more_printf("\t\tMinimum ray intersection distance = %g\n", d(r->min_ray_int_dist));
  on_off("\t\tTrace shadows = ", r->trace_shadows);
  on_off("\n\t\tTrace reflections = ", r->trace_reflections);
  on_off("\n\t\tTrace refraction = ", r->trace_refraction);
  on_off("\n\t\tEnable object sub-grids = ", r->obj_sub_grids);
  on_off("\n\t\tEnable hierarchical bounding volumes = ", r->hier_bboxes);
  on_off("\n\t\tEnable ray tracing effects while performing scanline = ", r->scan_plus_rt);
  on_off("\n\t\tCreate all shadows by ray tracing (an override) = ", r->trace_all_shadows);
  on_off("\n\t\tDisplay ray tracing statistics = ", r->display_stats);
  more_printf("\n\t\tMaximum object sub-grid depth = %ld\n", static_cast<long>(r->max_obj_sub_grid_depth));
  more_printf("\t\tMaximum triangles per voxel = %ld\n", static_cast<long>(r->triangles_per_voxel));
  more_printf("\t\tMaximum ray tree depth (max spawned rays) = %ld\n", static_cast<long>(r->max_spawned_rays));
  more_printf("\t\tMaximum depth of color anti-aliasing = %d", static_cast<int>(r->max_aa_recursion));
}

void render_level(const LX_Scene* s) {
  more_printf("\n\tRendering level is ");
  // Only the two scanline levels, 412 and 413, show the deferred state, so it is printed from
  // their cases and not after the switch. The comma keeps the name and this call in one statement
  // ahead of the break.
  const auto deferred = [s] { on_off("\n\t\tDeferred rendering mode = ", s->processing_mode); };
  switch (s->render_level) {
    case 409: more_printf("Wireframe"); break;
    case 412: more_printf("Scanline hidden line removal, output rasterized"), deferred(); break;
    case 413: more_printf("Z-Scanline hidden surface removal"), deferred(); break;
    case 475: more_printf("IRIS graphics pipeline. Maximum polygons = %ld", static_cast<long>(s->pipeline_polygon_limit)); break;
    case 687: more_printf("User-defined renderer."); break;
    case 511: more_printf("Painter's algorithm (using zbuffer code)"); break;
    // Levels without a case are listed as a Z-buffer, with zbuffer_short[0] choosing between
    // 16-bit and floating point.
    default: more_printf(s->zbuffer_short[0] ? "16-bit Z-buffer:" : "Floating-point Z-buffer:"); break;
  }
  // The second element of zbuffer_short is a separate switch, for polygon outlines. It is shown
  // for all rendering levels, as is the outline colour.
  on_off("\n\t\tPolygon outline mode is ", s->zbuffer_short[1]);
  more_printf("\n\t\tDefault outline colour is "), colour(s->outline_colour);
  if (s->depth_map) more_printf("\n\t\tDepth map file generated. Filename = %s", s->depth_map_file);
}

// Covers the shading type, the shadow switch and the global shadow map values, which are listed
// even when shadows are off. The section ends with a newline, and the label that show_options()
// prints next relies on this by starting with a tab only.
void shading_and_shadows(const LX_Scene* s) {
  more_printf("\n\tShading type: ");
  switch (s->shading) {
    case 271: more_printf("none, original colours displayed"); break;
    case 374: more_printf("flat, one shade calculated per polygon"); break;
    case 375: more_printf("gouraud, vertex colours interpolated across polygon"); break;
    case 376: more_printf("smooth, each pixel shaded individually"); break;
    // A shading code outside the four known ones is reported as unknown.
    default: more_printf("<<Unknown Option>>"); break;
  }
  on_off("\n\tShadows are ", s->shadows);
  const LX_Shadowmap_Common_Params& m = s->shadowmap;
  more_printf("\n\tShadowmap global parameters:\n");
  more_printf("\t\tXY Resolution = %d\n", m.resolution);
  more_printf("\t\tCulling override: ");
  print_token_name(Convert_CullingType_To_LdToken(m.culling_override));
  more_printf("\n\t\tAmbient Attenuation = %g\n", d(m.attenuation));
  more_printf("\t\tNumber of Samples = %d\n", m.num_samples);
  more_printf("\t\tRes Factor = %g\n", d(m.res_factor));
  more_printf("\t\tBias0 = %g, Bias1 = %g\n", d(m.bias0), d(m.bias1));
  more_printf("\t\tMinimum Samples = %d\n", m.min_samples);
  more_printf("\t\tMinimum Size = %g\n", d(m.min_size));
}

void subdivisions(const LX_Scene* s) {
  more_printf("\n\tSubdivisions:");
  more_printf("\n\t\tCone: %d", s->subdiv_cone);
  more_printf("\n\t\tCylinder: %d", s->subdiv_cylinder);
  more_printf("\n\t\tDisc: %d", s->subdiv_disc);
  more_printf("\n\t\tGenCyl:  Path = %d,", s->subdiv_gencyl_path);
  more_printf("\n\t\t         Contour = %d", s->subdiv_gencyl_contour);
  more_printf("\n\t\tNURB Patch: u = %d, v = %d. Triangulation is ", s->subdiv_nurb_u, s->subdiv_nurb_v);
  // NURB patches and plain patches share the one flag triangulate_patches, so the two lines always
  // show the same state. It is the flag that the inquiry answers for Lt_TRIANGLES with Lt_ENABLED.
  print_on_off(s->triangulate_patches);
  more_printf("\n\t\tPatch: u = %d v = %d. Triangulation is ", s->subdiv_patch_u, s->subdiv_patch_v);
  print_on_off(s->triangulate_patches);
  more_printf("\n\t\tRevolve: Rotation = %d,", s->subdiv_revolve_rotation);
  more_printf("\n\t\t         Spline = %d", s->subdiv_revolve_spline);
  more_printf("\n\t\tSphere: u = %d, v = %d", s->subdiv_sphere_u, s->subdiv_sphere_v);
  more_printf("\n\t\tSuperquadric: u = %d, v = %d", s->subdiv_superq_u, s->subdiv_superq_v);
  more_printf("\n\t\tSweptCyl: %d", s->subdiv_sweptcyl);
}

void texturing(const LX_Scene* s) {
  more_printf("\n\tTexturing sub-options:");
  on_off("\n\t\tTexturing enable is ", s->texturing);
  on_off("\n\t\tPreload textures toggle is ", s->preload_textures);
  on_off("\n\t\tCompress MIPmap toggle is ", s->compress_mipmaps);
  on_off("\n\t\tSavemipmap toggle is ", s->save_mipmaps);
  on_off("\n\t\tUse postage stamp image toggle is ", s->use_postage_stamps);
  more_printf("\n\t\tTexture filter override = ");
  code_token(s->texture_filter_override, kLX_Filter_Codes);
  // The two filter parameters have different roles: [0] is tested as a pyramid flag for any
  // filter, while [1] is the clamp and is printed only for the EWA filter. The inquiry reads the
  // same [1] for Lt_EWACLAMP.
  if (s->texture_filter_param[0]) more_printf("\n\t\t\tOn a texture pyramid.");
  if (s->texture_filter_override == kLX_Filter_EWA)
    more_printf("\n\t\t\tWith clamping set to %d.", s->texture_filter_param[1]);
}

}  // namespace

// Needs a current scene, as s is read without a test. It returns nothing and sends its text
// through the shared print helpers.
void show_options() {
  const LX_Scene* s = curr_scene;
  more_printf("\nCurrent option defaults:\n");
  on_off("\n\tAnti-alias option is ", s->antialias);
  more_printf("\n\t\tX & Y resolution oversample factors = %d, %d.", s->antialias_x, s->antialias_y);

  more_printf("\n\tAutomatic reflection map global parameters:\n");
  on_off("\t\tCompute reflection maps enable is ", s->compute_autoreflect_maps);
  more_printf("\n\t\tMaximum number of times to render each auto-reflect instance = %ld\n",
              static_cast<long>(s->autoreflect_render_count));
  on_off("\t\tConfirm automatic reflection maps is ", s->confirm_autoreflect_maps);
  more_printf("\n");
  // Both records go through the same printer, so a field added there appears under both headings.
  automap_params("\tGlobal options for automatic cubical environment maps:\n", s->auto_cubenvmap);
  automap_params("\tGlobal options for automatic planar reflectance maps:\n", s->auto_reflectmap);

  on_off("\tAxes display is ", s->axes_display);
  more_printf(". Scale factor is %g", d(s->axes_scale));
  background(s);

  on_off("\n\tBounding box clipping is ", s->bbox_clipping);
  on_off("\n\tBump mapping enable (for true U,V tangent bumping) is ", s->bump_mapping);
  on_off("\n\tClipping (view volume clipping) is ", s->view_volume_clipping);
  on_off("\n\tClose device is ", s->close_device);
  on_off("\n\tConfirm overwrites is ", s->confirm_overwrites);
  on_off("\n\tConfirm shadowmap generation is ", s->confirm_shadowmaps);
  more_printf("\n\tCulling: ");
  print_token_name(Convert_CullingType_To_LdToken(s->culling));

  device(s);
  on_off("\n\tErase display is ", s->erase_display);
  // The EWA settings are held on the surfaces side, which prints them itself through the seam;
  // their place in the listing is fixed by this call.
  Lv_Scene_Surfaces_Seam.print_ewa_filter_options();
  on_off("\n\tFast preview rendering mode = ", s->fast_preview);
  more_printf("\n\tField rendering is ");
  code_token(s->field_rendering, kLX_Field_Codes);

  fog_and_mist(s);
  on_off("\n\tQuiet mode is ", s->quiet);
  ray_tracing(s);
  // Must follow a section that leaves its last line open or ends cleanly: its heading starts with
  // a newline of its own.
  render_level(s);

  more_printf("\n\tResolution of output device (if no camera override):");
  more_printf(" X = %d, Y = %d", s->resolution_x, s->resolution_y);
  shading_and_shadows(s);

  on_off("\tShow bounding boxes is ", s->show_bboxes);
  on_off("\tShow NURB patch bounding boxes is ", s->show_nurb_bboxes);
  on_off("\n\tShow normals is ", s->show_normals);
  more_printf(". Scale = %g, colour = ", d(s->normals_scale)), colour(s->normals_colour);
  on_off("\n\tShow tangents is ", s->show_tangents);
  more_printf(". Scale = %g, colour = ", d(s->tangents_scale)), colour(s->tangents_colour);
  on_off("\n\tShow polygons is ", s->show_polygons);
  on_off("\n\tSingle stepping of the pipeline is ", s->single_stepping);

  more_printf("\n\tSolarize is ");
  // Code 271 means solarize is off and any other value means on. The two tests below then separate
  // on with a colourmap, which prints its name, from on without one, which says that none is
  // selected.
  print_token_name(s->solarize == 271 ? Lt_OFF : Lt_ON);
  if (s->solarize != 271 && s->solarize_colormap) {
    const char* name = Lv_Scene_Surfaces_Seam.colormap_file_name(s->solarize_colormap);
    more_printf(". Colour map name = %s.\n", name ? name : "");
  } else if (s->solarize != 271) {
    more_printf(". No colour map selected.");
  }

  subdivisions(s);
  texturing(s);
  on_off("\n\tTransparency enable is ", s->transparency);
  more_printf("\n\tX11 Window geometry: ");
  // A null geometry string means no explicit placement was given, so the default is described in
  // words. The display name below is treated likewise.
  if (s->window_geometry) more_printf("%s", s->window_geometry);
  else more_printf("Centered window using specified resolution.");
  more_printf("\n\tX11 display name:");
  if (s->display_name) more_printf(" %s", s->display_name);
  else more_printf(" default");

  // These sizes are fixed at compile time and describe the build, not the scene. sizeof yields
  // size_t, so the cast to int is needed to match %d.
  more_printf("\n\t(Size of a Comm_Type node: %d bytes)", static_cast<int>(sizeof(Comm_Type)));
  more_printf("\n\t(Size of a Data_Type node: %d bytes)", static_cast<int>(sizeof(Data_Type)));
  more_printf("\n\t(Size of a Surface_Type struct: %d bytes)", static_cast<int>(sizeof(Surface_Type)));
  more_printf("\n\t(Size of a Camera_Type struct: %d bytes)", static_cast<int>(sizeof(Camera_Type)));
  // The figure labelled Segment is the size of LX_Prim_Node.
  more_printf("\n\t(Size of a Segment struct: %d bytes)", static_cast<int>(sizeof(LX_Prim_Node)));
  more_printf("\n");
}
