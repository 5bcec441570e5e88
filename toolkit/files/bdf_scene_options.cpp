// The global options block of binary scene files (see bdf_scene_options.h).
// Plain switches and counts are rows of a table; coded settings, the
// settings that are checked and the sub-blocks have code of their own.
#include "toolkit/files/bdf_scene_options.h"

#include <cstring>
#include <string>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/scene/background.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/lights_cameras_bdf.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/render_params.h"
#include "toolkit/scene/render_params_bdf.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/texture_bdf.h"

namespace {

// Writes the scene's global settings as one block of packets and reads such a block back into
// curr_scene. Writing runs through fixed chains of calls, so the packet order is fixed and the
// first failure ends it. Reading goes by opcode: LX_BDF_Read_Block hands each packet to
// Opt_Reader, which answers read, failed or unknown, so the packets may come in another order. The
// Opt_Short tables serve both directions, so a changed row changes writer and reader together. The
// output resolution is held back until the block has ended, which is why finish must follow the
// read.
constexpr const char* kOptReader = "LX_Read_BDF_Options()";

// Pairs a file opcode with a pointer to a member of LX_Scene, so that one loop can write or read
// any row through s->*field. Only std::int16_t members fit; longs, floats and colours go through
// calls of their own.
struct Opt_Short {
  std::uint16_t opcode;
  std::int16_t LX_Scene::*field;
};

// Switches and values stored as they are, in the order written; the coded
// and checked settings between them are written by opt_write_plain.
constexpr Opt_Short kOptHead[] = {
    {2123, &LX_Scene::bbox_clipping},   {2124, &LX_Scene::bump_mapping},  {2125, &LX_Scene::view_volume_clipping},
    {2126, &LX_Scene::close_device},    {2331, &LX_Scene::confirm_overwrites}, {2127, &LX_Scene::dashed_lines},
    {2128, &LX_Scene::pixels_per_dash}, {2129, &LX_Scene::erase_display},
};
// Separate from kOptHead because the culling and field packets, 2130 and 2131, are written between
// the two. Reading does not depend on the split, as rows tries every table.
constexpr Opt_Short kOptMiddle[] = {
    {2338, &LX_Scene::fast_wireframe}, {2132, &LX_Scene::line_clipping}, {2367, &LX_Scene::fast_preview},
    {2368, &LX_Scene::processing_mode}, {2133, &LX_Scene::quiet}, {2460, &LX_Scene::save_temp_meshes},
};
// Written after the render level, 2134, and before the texture filter settings.
constexpr Opt_Short kOptFlags[] = {
    {2135, &LX_Scene::save_mipmaps}, {2319, &LX_Scene::compress_mipmaps}, {2320, &LX_Scene::preload_textures},
};
// Written between the shading packet, 2136, and the resolution pair, 2142 and 2143.
constexpr Opt_Short kOptDisplay[] = {
    {2137, &LX_Scene::show_bboxes},      {2461, &LX_Scene::show_nurb_bboxes}, {2138, &LX_Scene::show_polygons},
    {2139, &LX_Scene::single_stepping},  {2140, &LX_Scene::texturing},        {2141, &LX_Scene::transparency},
};
// Subdivisions: each must be above 0.
constexpr Opt_Short kOptSubdivisions[] = {
    {2144, &LX_Scene::subdiv_cone},          {2145, &LX_Scene::subdiv_cylinder},
    {2146, &LX_Scene::subdiv_disc},          {2147, &LX_Scene::subdiv_nurb_u},
    {2148, &LX_Scene::subdiv_nurb_v},        {2149, &LX_Scene::subdiv_patch_u},
    {2150, &LX_Scene::subdiv_patch_v},       {2151, &LX_Scene::subdiv_sphere_u},
    {2152, &LX_Scene::subdiv_sphere_v},      {2153, &LX_Scene::subdiv_sweptcyl},
};
// A table of one row, so that 2154 keeps its place between the subdivision counts and is still
// read without their above-0 check. As a switch it must be able to take 0.
constexpr Opt_Short kOptTriangulate[] = {{2154, &LX_Scene::triangulate_patches}};
// Read with the same check as kOptSubdivisions: a value below 1 gives a warning and the scene
// keeps its count.
constexpr Opt_Short kOptSubdivisions2[] = {
    {2155, &LX_Scene::subdiv_revolve_rotation}, {2156, &LX_Scene::subdiv_revolve_spline},
    {2157, &LX_Scene::subdiv_gencyl_path},      {2158, &LX_Scene::subdiv_gencyl_contour},
    {2159, &LX_Scene::subdiv_superq_u},         {2160, &LX_Scene::subdiv_superq_v},
};
constexpr Opt_Short kOptTrims[] = {{2449, &LX_Scene::trim_curves}, {2515, &LX_Scene::ignore_bad_trims}};

// Coded settings: scene code by file code.
constexpr std::int16_t kOptFieldCodes[] = {271, 460, 461};           // off, upper, lower
// The index is the file code, and a 0 entry marks a file code without a scene code. Here 0 is such
// a gap, so 374 is written as 1 and 271 as 4, while a 0 read from a file changes nothing.
constexpr std::int16_t kOptShadingCodes[] = {0, 374, 375, 376, 271};  // -, flat, gouraud, smooth, none
// The order is part of the file format: 409 is written as 0 and 808 as 7. A new level can only go
// at the end, or files already written would change their meaning.
constexpr std::int16_t kOptLevelCodes[] = {409, 412, 413, 487, 511, 325, 475, 808};
constexpr std::int16_t kOptLevelDefault = 2;  // zscanline: every level not listed
constexpr std::int16_t kOptSubdivKinds[] = {837, 836};  // adaptive, uniform
constexpr std::int16_t kOptAxes[] = {291, 292, 293};
// The gap in the middle keeps 569 at file code 2; closing it would turn 569 into 1.
constexpr std::int16_t kOptFogTypes[] = {565, 0, 569};  // linear, -, exponential
// The positions are also the case numbers of the switch in opt_write_background, so the two must
// be changed together.
constexpr std::int16_t kOptBackgrounds[] = {LX_BACKGROUND_COLOUR, LX_BACKGROUND_SURFACE, LX_BACKGROUND_COLOURMAP,
                                            LX_BACKGROUND_PATTERN, LX_BACKGROUND_GRADIENT};
// Used for reading packet 2191 only. The writing side is LX_BDF_Write_Filtering_Params, which has
// to agree with this order.
constexpr std::int16_t kOptFilterCodes[] = {452, 456, 453, 457, 489};

// Searches the table for a scene code and answers its index. The test for 0 keeps an unset setting
// from matching a gap: with kOptFogTypes, 569 gives 2, but 0 gives the value of otherwise and not
// 1.
template <std::size_t N>
std::int16_t opt_file_code(const std::int16_t (&table)[N], std::int16_t code, std::int16_t otherwise) {
  for (std::size_t i = 0; i < N; ++i)
    if (table[i] == code && code != 0) return static_cast<std::int16_t>(i);
  return otherwise;
}

// The scene code of a file code, or false (the option stays as it was).
template <std::size_t N>
bool opt_scene_code(const std::int16_t (&table)[N], std::int16_t file_code, std::int16_t* out) {
  // The range tests stand before the table access, so an index from the file is used only when it
  // lies inside the table. For a table of three, -1 and 3 both stop here and out is not touched.
  if (file_code < 0 || static_cast<std::size_t>(file_code) >= N || table[file_code] == 0) return false;
  *out = table[file_code];
  return true;
}

// Writes a packet of one value. Like its siblings below it answers nonzero on failure, which lets
// callers join the calls with || and stop at the first that fails.
int opt_put_short(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t v) {
  return LX_FileWritePacket_Short(f, 1, opcode, &v);
}
int opt_put_long(LX_BDF_Writer* f, std::uint16_t opcode, std::int32_t v) {
  return LX_FileWritePacket_Long(f, 1, opcode, &v);
}
int opt_put_float(LX_BDF_Writer* f, std::uint16_t opcode, float v) {
  return LX_FileWritePacket_Float(f, 1, opcode, &v);
}
int opt_put_colour(LX_BDF_Writer* f, std::uint16_t opcode, const LX_RGBA& c) {
  return LX_FileWritePacket_Color(f, 1, opcode, &c);
}

// Writes the rows in table order, so the order of a table is the order of its packets in the file.
template <std::size_t N>
int opt_put_rows(LX_BDF_Writer* f, const LX_Scene* s, const Opt_Short (&rows)[N]) {
  for (const Opt_Short& row : rows)
    if (opt_put_short(f, row.opcode, s->*row.field)) return 1;
  return 0;
}

// A missing map is written as an empty name, which the reader turns into "none".
const char* opt_colormap_name(void* map) { return map ? LX_Colormap_Name(static_cast<LdColorMap*>(map)) : ""; }
std::int16_t opt_colormap_kind(void* map) {
  // The map is dereferenced without a test, so callers must rule out null first. A linear map
  // gives 0 and every other kind 1.
  return static_cast<LdColorMap*>(map)->kind == LX_CMAP_LINEAR ? 0 : 1;
}

// The chain is evaluated from left to right, so its order is the packet order in the file, and
// nothing after a failed packet is written.
int opt_write_plain(LX_BDF_Writer* f, const LX_Scene* s) {
  // These numbers are the indexes of kOptFieldCodes: 460 becomes 1 and 461 becomes 2. Everything
  // else becomes 0, which reads back as 271, off.
  const std::int16_t field = s->field_rendering == 460 ? 1 : s->field_rendering == 461 ? 2 : 0;
  // Codes missing from their tables are written as a default and not as an error: a render level
  // as 2, a shading as 3, which reads back as 376. A subdivision kind other than 836 is written as
  // 0.
  return opt_put_rows(f, s, kOptHead) || opt_put_short(f, 2130, Convert_CullingType_To_BDF_Token(s->culling)) ||
                 opt_put_short(f, 2131, field) || opt_put_rows(f, s, kOptMiddle) ||
                 opt_put_short(f, 2134, opt_file_code(kOptLevelCodes, s->render_level, kOptLevelDefault)) ||
                 opt_put_rows(f, s, kOptFlags) ||
                 LX_BDF_Write_Filtering_Params(f, s->texture_filter_override, s->texture_filter_param[0],
                                               s->texture_filter_param[1]) ||
                 opt_put_short(f, 2136, opt_file_code(kOptShadingCodes, s->shading, 3)) ||
                 opt_put_rows(f, s, kOptDisplay) || opt_put_short(f, 2142, s->resolution_x) ||
                 opt_put_short(f, 2143, s->resolution_y) || opt_put_rows(f, s, kOptSubdivisions) ||
                 opt_put_rows(f, s, kOptTriangulate) || opt_put_rows(f, s, kOptSubdivisions2) ||
                 opt_put_short(f, 2446, s->subdiv_kind == 836 ? 1 : 0) ||
                 opt_put_float(f, 2447, s->surface_deviation) || opt_put_float(f, 2448, s->curve_deviation) ||
                 opt_put_rows(f, s, kOptTrims)
             ? 1
             : 0;
}

// Writes the switch, the constant colour and the type for every background, then only the packets
// of the type in force. The settings of the other types do not reach the file, so a later read
// leaves them as the scene has them.
int opt_write_background(LX_BDF_Writer* f, const LX_Scene* s) {
  const LX_Background_Settings& b = s->background;
  // A type not in the table is written as 0, the code of the constant colour, which needs no
  // packets beyond those written above the switch.
  const std::int16_t type = opt_file_code(kOptBackgrounds, b.type, 0);
  if (LX_FileWrite_BlockBegin(f, 1034) || opt_put_short(f, 13, b.enabled) ||
      opt_put_colour(f, 2163, b.constant_colour) || opt_put_short(f, 2164, type))
    return 1;
  switch (type) {
    case 1:
      if (LX_FileWritePacket_String(f, 7, b.surface ? b.surface->name : "")) return 1;
      break;
    case 2:
      // The kind is asked for only when there is a map, because opt_colormap_kind needs one;
      // without a map the packet still goes out, holding 0.
      if (LX_FileWritePacket_String(f, 10, opt_colormap_name(b.colormap)) ||
          opt_put_short(f, 14, b.colormap ? opt_colormap_kind(b.colormap) : 0))
        return 1;
      break;
    case 3:
      if (opt_put_short(f, 2325, Convert_TYPEx_To_BDF_Token(Convert_TYPEx_To_LdToken(b.pattern_type))) ||
          opt_put_colour(f, 2321, b.pattern_colour[0]) || opt_put_colour(f, 2322, b.pattern_colour[1]) ||
          opt_put_float(f, 2323, b.pattern_repeat[0]) || opt_put_float(f, 2324, b.pattern_repeat[1]))
        return 1;
      break;
    case 4:
      // The four colours use the consecutive opcodes 2390 to 2393, and the reader gets the index
      // back by subtracting 2390.
      for (int i = 0; i < 4; ++i)
        if (opt_put_colour(f, static_cast<std::uint16_t>(2390 + i), b.gradient_colour[i])) return 1;
      if (opt_put_short(f, 2394, b.horizon_switch[0]) || opt_put_short(f, 2395, b.horizon_switch[1]) ||
          opt_put_float(f, 2396, b.horizon_position))
        return 1;
      break;
    default: break;
  }
  return LX_FileWrite_BlockEnd(f, 1034);
}

// Writes the sub-blocks one after another. Each BlockBegin needs the BlockEnd of the same code
// before the next block starts; a failure returns 1 at once and leaves the open block unfinished.
int opt_write_blocks(LX_BDF_Writer* f, const LX_Scene* s) {
  // The three scene members are gathered into the record that the shared anti-aliasing writer
  // takes.
  const LX_BDF_AntiAlias aa{s->antialias, s->antialias_x, s->antialias_y};
  if (LX_FileWrite_BlockBegin(f, 1116) || opt_put_long(f, 2502, s->anim_start) ||
      opt_put_long(f, 2503, s->anim_length) || opt_put_long(f, 2504, s->anim_end) ||
      opt_put_long(f, 2505, s->anim_current) || opt_put_long(f, 2506, s->anim_frame_pause) ||
      opt_put_long(f, 2507, s->anim_frame_step) || opt_put_long(f, 2508, s->anim_frame_rate) ||
      opt_put_short(f, 2514, s->anim_auto_record) || LX_FileWrite_BlockEnd(f, 1116) ||
      LX_FileWrite_BlockBegin(f, 1032) || LX_BDF_Write_Common_AntiAlias_Params(f, &aa) ||
      LX_FileWrite_BlockEnd(f, 1032) || LX_FileWrite_BlockBegin(f, 1040) || opt_put_short(f, 13, s->axes_display) ||
      opt_put_float(f, 2182, s->axes_scale) || LX_FileWrite_BlockEnd(f, 1040) ||
      LX_FileWrite_BlockBegin(f, 1094) || opt_put_short(f, 2371, s->compute_autoreflect_maps) ||
      opt_put_short(f, 2370, s->confirm_autoreflect_maps) || opt_put_short(f, 2398, s->autoreflect_render_count) ||
      LX_BDF_Write_Common_AutoReflectMaps_Params(f, &s->auto_reflectmap) || LX_FileWrite_BlockEnd(f, 1094) ||
      LX_FileWrite_BlockBegin(f, 1098) || LX_BDF_Write_Common_AutoReflectMaps_Params(f, &s->auto_cubenvmap) ||
      LX_FileWrite_BlockEnd(f, 1098) || opt_write_background(f, s))
    return 1;
  // An up axis that is not in kOptAxes is written as 1, which reads back as 292.
  if (LX_FileWrite_BlockBegin(f, 1036) || opt_put_short(f, 13, s->mist) || opt_put_colour(f, 2165, s->mist_colour) ||
      opt_put_short(f, 2166, s->mist_use_background) || opt_put_short(f, 2167, s->mist_background) ||
      opt_put_short(f, 2168, opt_file_code(kOptAxes, s->mist_up_axis, 1)) ||
      opt_put_float(f, 2169, s->mist_thickness) || opt_put_float(f, 2170, s->mist_thickness_recip) ||
      opt_put_float(f, 2171, s->mist_base_altitude) || opt_put_float(f, 2172, s->mist_density_recip) ||
      opt_put_float(f, 2173, s->mist_density_distance) || LX_FileWrite_BlockEnd(f, 1036))
    return 1;
  // A fog type that is not in kOptFogTypes is written as 0, which reads back as 565, linear.
  if (LX_FileWrite_BlockBegin(f, 1038) || opt_put_short(f, 13, s->fog) || opt_put_colour(f, 2174, s->fog_colour) ||
      opt_put_short(f, 2175, s->fog_use_background) || opt_put_short(f, 2176, s->fog_background) ||
      opt_put_short(f, 2177, opt_file_code(kOptFogTypes, s->fog_type, 0)) || opt_put_float(f, 2178, s->fog_near) ||
      opt_put_float(f, 2179, s->fog_far) || opt_put_float(f, 2180, s->fog_near_blend) ||
      opt_put_float(f, 2181, s->fog_far_blend) || LX_FileWrite_BlockEnd(f, 1038))
    return 1;
  // The ray tracing settings are optional: a scene without them writes no block 23 at all.
  if (const LX_RT_Params* r = s->rt_params) {
    // The squared threshold kept beside aa_threshold is not written; the reader works it out
    // again.
    if (LX_FileWrite_BlockBegin(f, 23) || opt_put_float(f, 2434, r->aa_threshold) ||
        opt_put_float(f, 2435, r->min_ray_contrib) || opt_put_float(f, 2436, r->min_ray_int_dist) ||
        opt_put_short(f, 2437, r->trace_shadows) || opt_put_short(f, 2438, r->trace_reflections) ||
        opt_put_short(f, 2439, r->trace_refraction) || opt_put_short(f, 2440, r->obj_sub_grids) ||
        opt_put_short(f, 2441, r->hier_bboxes) || opt_put_short(f, 2450, r->scan_plus_rt) ||
        opt_put_short(f, 2452, r->trace_all_shadows) || opt_put_short(f, 2453, r->display_stats) ||
        opt_put_long(f, 2442, r->max_obj_sub_grid_depth) || opt_put_long(f, 2443, r->triangles_per_voxel) ||
        opt_put_long(f, 2444, r->max_spawned_rays) || opt_put_long(f, 2451, r->max_aa_recursion) ||
        LX_FileWrite_BlockEnd(f, 23))
      return 1;
  }
  // The chain ends by opening block 1048 and leaves it open, because the colour map packets that
  // follow depend on a condition. The last return of the function closes it.
  if (LX_FileWrite_BlockBegin(f, 1042) || opt_put_short(f, 13, s->shadows) ||
      opt_put_short(f, 2355, s->confirm_shadowmaps) || LX_FileWrite_BlockEnd(f, 1042) ||
      LX_FileWrite_BlockBegin(f, 1088) || LX_BDF_Write_Common_Shadowmap_Params(f, &s->shadowmap) ||
      LX_FileWrite_BlockEnd(f, 1088) || LX_FileWrite_BlockBegin(f, 1044) || opt_put_short(f, 13, s->show_normals) ||
      opt_put_float(f, 2183, s->normals_scale) || opt_put_colour(f, 2184, s->normals_colour) ||
      LX_FileWrite_BlockEnd(f, 1044) || LX_FileWrite_BlockBegin(f, 1046) || opt_put_short(f, 13, s->show_tangents) ||
      opt_put_float(f, 2185, s->tangents_scale) || opt_put_colour(f, 2186, s->tangents_colour) ||
      LX_FileWrite_BlockEnd(f, 1046) || LX_FileWrite_BlockBegin(f, 1048) || opt_put_short(f, 13, s->solarize))
    return 1;
  // Without a map neither packet is written, so reading such a file leaves the scene's solarize
  // map as it was. The test also keeps null from opt_colormap_kind.
  if (s->solarize_colormap && (LX_FileWritePacket_String(f, 10, opt_colormap_name(s->solarize_colormap)) ||
                               opt_put_short(f, 14, opt_colormap_kind(s->solarize_colormap))))
    return 1;
  return LX_FileWrite_BlockEnd(f, 1048);
}

// --- reading ------------------------------------------------------------------

// Reads one packet of a block into the scene. The helpers answer the block
// discipline's results: 0 read, 1 failed, -1 unknown.
class Opt_Reader {
 public:
  // The current scene is taken once, here, so the whole block goes into that scene. The reader and
  // the path are borrowed and must outlive this object.
  Opt_Reader(LX_BDF_Reader* f, const char* path) : f_(f), path_(path), s_(curr_scene) {}

  // Sorts a packet by its length first, since a block has no value to read, then tries the row
  // tables and last the settings with code of their own. An opcode that none of them knows answers
  // -1 without anything having been read.
  int top(std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return sub_block(op);
    // Any answer but -1 is final, because the table row has already tried to take the value from
    // the file.
    if (const int r = rows(op); r != -1) return r;
    std::int16_t v = 0;
    switch (op) {
      // The value is converted only if it was read. Here a code that cannot be converted fails the
      // block, unlike the settings read by coded, which just keep their value.
      case 2130: return short_in(&v) || Convert_CullingType_From_BDF_Token(v, &s_->culling) ? 1 : 0;
      case 2131: return coded(kOptFieldCodes, &s_->field_rendering);
      case 2134:
        if (short_in(&v)) return 1;
        // An unknown level is not ignored but set to the default that the writer uses: file code 9
        // gives entry 2, 413.
        s_->render_level = v >= 0 && v < static_cast<std::int16_t>(std::size(kOptLevelCodes)) ? kOptLevelCodes[v]
                                                                                                : kOptLevelCodes[2];
        return 0;
      case 2191: return coded(kOptFilterCodes, &s_->texture_filter_override);
      case 2192: return short_in(&s_->texture_filter_param[0]);
      case 2193: return short_in(&s_->texture_filter_param[1]);
      case 2136: return coded(kOptShadingCodes, &s_->shading);
      // Kept aside and not stored in the scene yet. The comma expression marks this half as read
      // and gives 0, the answer for a packet that was read.
      case 2142: return short_in(&resolution_[0]) ? 1 : (resolution_read_[0] = true, 0);
      case 2143: return short_in(&resolution_[1]) ? 1 : (resolution_read_[1] = true, 0);
      case 2446:
        if (short_in(&v)) return 1;
        // Mirrors the writer, which puts 1 for 836 and 0 for the rest; any value other than 0 is
        // taken as 836.
        s_->subdiv_kind = v == 0 ? 837 : 836;
        return 0;
      case 2447: return float_in(&s_->surface_deviation);
      case 2448: return float_in(&s_->curve_deviation);
      case 2187: {
        // The three longs are read only to move past them; no setting is made from them.
        std::int32_t dropped[3];
        return LX_FileRead_Long(f_, 3, dropped) ? 1 : 0;
      }
      default: return -1;
    }
  }

  // The output resolution is taken as a pair: either both overridden (at
  // least 1) or neither, as the option statement takes it.
  void finish() {
    // With neither packet in the block the scene's resolution stays as it is.
    if (!resolution_read_[0] && !resolution_read_[1]) return;
    // A half that the file lacks is filled from the scene before the pair is judged. A file with
    // only x = 640, read into a scene whose y is 0, is therefore judged as 640 by 0.
    const std::int16_t x = resolution_read_[0] ? resolution_[0] : s_->resolution_x;
    const std::int16_t y = resolution_read_[1] ? resolution_[1] : s_->resolution_y;
    // True when exactly one half is below 1: 640 by 480 and 0 by 0 pass, 640 by 0 is refused and
    // both scene values stay.
    if ((x < 1) != (y < 1)) {
      Lx_Report_Error(LX_WARNING, "ERR_BDF_OPTREFUSED", kOptReader, 2142, static_cast<long>(x), path_);
      return;
    }
    s_->resolution_x = x;
    s_->resolution_y = y;
  }

 private:
  // Any failure becomes 1, so an error code of the file call can't be mistaken for -1, which means
  // an unknown packet.
  int short_in(std::int16_t* out) { return LX_FileRead_Short(f_, 1, out) ? 1 : 0; }
  int long_in(std::int32_t* out) { return LX_FileRead_Long(f_, 1, out) ? 1 : 0; }
  int float_in(float* out) { return LX_FileRead_Float(f_, 1, out) ? 1 : 0; }
  int colour_in(LX_RGBA* out) { return LX_FileRead_Color(f_, 1, out) ? 1 : 0; }

  template <std::size_t N>
  int coded(const std::int16_t (&table)[N], std::int16_t* field) {
    std::int16_t v = 0;
    if (short_in(&v)) return 1;
    // The result is not needed: a code without a scene value leaves the field alone, and the
    // packet still counts as read because its value has been taken.
    opt_scene_code(table, v, field);
    return 0;
  }

  // A value the option statements would refuse is refused here too, with a
  // warning; the option keeps its value.
  void refuse(std::uint16_t op, long value) {
    // Only reports. The caller goes on to answer 0, so a refused value does not end the block.
    Lx_Report_Error(LX_WARNING, "ERR_BDF_OPTREFUSED", kOptReader, static_cast<int>(op), value, path_);
  }

  // Looks for the opcode in one table and reads its value into the scene. When no row matches it
  // answers -1 before touching the file, which is what lets rows ask one table after another.
  template <std::size_t N>
  int row_in(const Opt_Short (&table)[N], std::uint16_t op, bool positive) {
    for (const Opt_Short& row : table) {
      if (row.opcode != op) continue;
      std::int16_t v = 0;
      // The value is read into a local first, so that a refused one never reaches the scene.
      if (short_in(&v)) return 1;
      if (positive && v < 1)
        refuse(op, v);
      else
        s_->*row.field = v;
      return 0;
    }
    return -1;
  }

  // The list in braces calls row_in for all the tables before the loop looks at the first answer.
  // That works because each opcode stands in one table only, so at most one call reads from the
  // file. An opcode entered in two tables would take two values for one packet.
  int rows(std::uint16_t op) {
    for (int r : {row_in(kOptHead, op, false), row_in(kOptMiddle, op, false), row_in(kOptFlags, op, false),
                  row_in(kOptDisplay, op, false), row_in(kOptSubdivisions, op, true),
                  row_in(kOptTriangulate, op, false), row_in(kOptSubdivisions2, op, true),
                  row_in(kOptTrims, op, false)})
      if (r != -1) return r;
    return -1;
  }

  // Reads a sub-block to its end with one handler. The handler gets only the opcode, so a block
  // found inside a sub-block is answered as unknown here, before a handler could read it as a
  // plain value.
  template <typename Handler>
  int nested(std::uint16_t op, Handler&& handler) {
    return LX_BDF_Read_Block(f_, path_, op, [&](std::uint16_t o, std::int32_t l) {
      if (l == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
      return handler(o);
    }) ? 1 : 0;
  }

  // Chooses the handler by the enclosing block. The split is needed because packet 13 is the
  // switch of many blocks, fog and shadows among them, and only the block tells which one is
  // meant.
  int sub_block(std::uint16_t op) {
    switch (op) {
      case 1116: return nested(op, [&](std::uint16_t o) { return animation(o); });
      case 1032:
        return nested(op, [&](std::uint16_t o) {
          // Filled from the scene for each packet, since a packet brings one setting and all three
          // are copied back. The two it does not carry thus keep their values.
          LX_BDF_AntiAlias aa{s_->antialias, s_->antialias_x, s_->antialias_y};
          const int r = LX_BDF_Read_Common_AntiAlias_Param(f_, o, &aa);
          if (r == 0) {
            s_->antialias = aa.enabled;
            s_->antialias_x = aa.oversample_x;
            s_->antialias_y = aa.oversample_y;
          }
          return r;
        });
      case 1040:
        return nested(op, [&](std::uint16_t o) {
          return o == 13 ? short_in(&s_->axes_display) : o == 2182 ? float_in(&s_->axes_scale) : -1;
        });
      case 1094:
        return nested(op, [&](std::uint16_t o) {
          // The shared reader is asked first; only an opcode it does not know, -1, goes on to the
          // three settings that belong to this block alone.
          const int r = LX_BDF_Read_Common_AutoReflectMaps_Param(f_, o, &s_->auto_reflectmap);
          if (r != -1) return r;
          switch (o) {
            case 2371: return short_in(&s_->compute_autoreflect_maps);
            case 2370: return short_in(&s_->confirm_autoreflect_maps);
            case 2398: return short_in(&s_->autoreflect_render_count);
            default: return -1;
          }
        });
      case 1098:
        return nested(op, [&](std::uint16_t o) {
          return LX_BDF_Read_Common_AutoReflectMaps_Param(f_, o, &s_->auto_cubenvmap);
        });
      case 1034: return nested(op, [&](std::uint16_t o) { return background(o); });
      case 1036: return nested(op, [&](std::uint16_t o) { return mist(o); });
      case 1038: return nested(op, [&](std::uint16_t o) { return fog(o); });
      case 23: return nested(op, [&](std::uint16_t o) { return ray_tracing(o); });
      case 1042:
        return nested(op, [&](std::uint16_t o) {
          return o == 13 ? short_in(&s_->shadows) : o == 2355 ? short_in(&s_->confirm_shadowmaps) : -1;
        });
      case 1088:
        return nested(op, [&](std::uint16_t o) { return LX_BDF_Read_Common_Shadowmap_Param(f_, o, &s_->shadowmap); });
      case 1044:
        return nested(op, [&](std::uint16_t o) {
          return o == 13     ? short_in(&s_->show_normals)
                 : o == 2183 ? float_in(&s_->normals_scale)
                 : o == 2184 ? colour_in(&s_->normals_colour)
                             : -1;
        });
      case 1046:
        return nested(op, [&](std::uint16_t o) {
          return o == 13     ? short_in(&s_->show_tangents)
                 : o == 2185 ? float_in(&s_->tangents_scale)
                 : o == 2186 ? colour_in(&s_->tangents_colour)
                             : -1;
        });
      case 1048: return nested(op, [&](std::uint16_t o) { return solarize(o); });
      default: return -1;
    }
  }

  int animation(std::uint16_t o) {
    std::int32_t v = 0;
    switch (o) {
      case 2502: return long_in(&s_->anim_start);
      case 2503: return long_in(&s_->anim_length);
      case 2504: return long_in(&s_->anim_end);
      case 2505: return long_in(&s_->anim_current);
      case 2506: return long_in(&s_->anim_frame_pause);
      case 2507: return long_in(&s_->anim_frame_step);
      case 2508:
        // Times are divided by the rate later: a rate outside 1..4800
        // ticks a second is refused.
        if (long_in(&v)) return 1;
        if (v < 1 || v > 4800)
          refuse(o, v);
        else
          s_->anim_frame_rate = v;
        return 0;
      case 2514: return short_in(&s_->anim_auto_record);
      default: return -1;
    }
  }

  int background(std::uint16_t o) {
    LX_Background_Settings& b = s_->background;
    std::int16_t v = 0;
    switch (o) {
      case 13: return short_in(&b.enabled);
      case 2163: return colour_in(&b.constant_colour);
      case 2164: {
        if (short_in(&v)) return 1;
        std::int16_t type = 0;
        // Only the types that need no name are set here. For a surface or colour map the type is
        // set by the name packet, 7 or 10, and this packet changes nothing.
        if (opt_scene_code(kOptBackgrounds, v, &type) &&
            (type == LX_BACKGROUND_COLOUR || type == LX_BACKGROUND_PATTERN || type == LX_BACKGROUND_GRADIENT))
          update_background_type(type, nullptr);
        return 0;
      }
      case 7:
      case 10: {
        std::string name;
        if (LX_FileRead_String(f_, &name)) return 1;
        // The name packet sets type and source together. Only surface names go through the
        // translation; an empty colour map name becomes "none".
        if (o == 7)
          update_background_type(LX_BACKGROUND_SURFACE, LX_BDF_TranslateName(LX_CODE_SURFACE, name.c_str()));
        else
          update_background_type(LX_BACKGROUND_COLOURMAP, name.empty() ? "none" : name.c_str());
        return 0;
      }
      // The kind of the map is read to use up the packet and then dropped.
      case 14: return short_in(&v);
      case 2325: {
        LdToken pattern = nullptr;
        // The file code is turned into a token and the token into the short the scene keeps. A
        // code that cannot be converted fails the block.
        if (short_in(&v) || Convert_TYPEx_From_BDF_Token(v, &pattern)) return 1;
        b.pattern_type = Convert_TYPEx_To_Short(pattern);
        return 0;
      }
      case 2321: return colour_in(&b.pattern_colour[0]);
      case 2322: return colour_in(&b.pattern_colour[1]);
      case 2323: return float_in(&b.pattern_repeat[0]);
      case 2324: return float_in(&b.pattern_repeat[1]);
      case 2390:
      case 2391:
      case 2392:
      case 2393: return colour_in(&b.gradient_colour[o - 2390]);
      case 2394: return short_in(&b.horizon_switch[0]);
      case 2395: return short_in(&b.horizon_switch[1]);
      case 2396: return float_in(&b.horizon_position);
      default: return -1;
    }
  }

  // The thickness and its reciprocal are separate packets, and each is stored as it comes. Nothing
  // here works one out from the other, so the file has to hold a matching pair.
  int mist(std::uint16_t o) {
    switch (o) {
      case 13: return short_in(&s_->mist);
      case 2165: return colour_in(&s_->mist_colour);
      case 2166: return short_in(&s_->mist_use_background);
      case 2167: return short_in(&s_->mist_background);
      case 2168: return coded(kOptAxes, &s_->mist_up_axis);
      case 2169: return float_in(&s_->mist_thickness);
      case 2170: return float_in(&s_->mist_thickness_recip);
      case 2171: return float_in(&s_->mist_base_altitude);
      case 2172: return float_in(&s_->mist_density_recip);
      case 2173: return float_in(&s_->mist_density_distance);
      default: return -1;
    }
  }

  int fog(std::uint16_t o) {
    switch (o) {
      case 13: return short_in(&s_->fog);
      case 2174: return colour_in(&s_->fog_colour);
      case 2175: return short_in(&s_->fog_use_background);
      case 2176: return short_in(&s_->fog_background);
      case 2177: return coded(kOptFogTypes, &s_->fog_type);
      case 2178: return float_in(&s_->fog_near);
      case 2179: return float_in(&s_->fog_far);
      case 2180: return float_in(&s_->fog_near_blend);
      case 2181: return float_in(&s_->fog_far_blend);
      default: return -1;
    }
  }

  int ray_tracing(std::uint16_t o) {
    LX_RT_Params* r = s_->rt_params;
    // Without a ray tracing record there is nowhere to put the values, so every packet of the
    // block is answered as unknown, before anything is read.
    if (!r) return -1;
    switch (o) {
      case 2434:
        if (float_in(&r->aa_threshold)) return 1;
        // The square is not in the file and must follow each new threshold: 0.5 gives 0.25.
        // Without this line the old square would stay beside the new value.
        r->aa_threshold_squared = r->aa_threshold * r->aa_threshold;
        return 0;
      case 2435: return float_in(&r->min_ray_contrib);
      case 2436: return float_in(&r->min_ray_int_dist);
      case 2437: return short_in(&r->trace_shadows);
      case 2438: return short_in(&r->trace_reflections);
      case 2439: return short_in(&r->trace_refraction);
      case 2440: return short_in(&r->obj_sub_grids);
      case 2441: return short_in(&r->hier_bboxes);
      case 2450: return short_in(&r->scan_plus_rt);
      case 2452: return short_in(&r->trace_all_shadows);
      case 2453: return short_in(&r->display_stats);
      case 2442: return long_in(&r->max_obj_sub_grid_depth);
      case 2443: return long_in(&r->triangles_per_voxel);
      case 2444: return long_in(&r->max_spawned_rays);
      case 2451: return long_in(&r->max_aa_recursion);
      default: return -1;
    }
  }

  int solarize(std::uint16_t o) {
    std::int16_t v = 0;
    switch (o) {
      case 13: return short_in(&s_->solarize);
      case 10: {
        std::string name;
        if (LX_FileRead_String(f_, &name)) return 1;
        // The map in use is handed over with the new name, and the answer replaces it in the
        // scene.
        s_->solarize_colormap =
            init_colormap(name.empty() ? "none" : name.c_str(), static_cast<LdColorMap*>(s_->solarize_colormap));
        return 0;
      }
      case 14: return short_in(&v);
      default: return -1;
    }
  }

  LX_BDF_Reader* f_;
  const char* path_;
  LX_Scene* s_;
  // The resolution as read, with a flag for each half. The flags are needed because 0 is a value a
  // file may hold and can't stand for "not read".
  std::int16_t resolution_[2] = {};
  bool resolution_read_[2] = {};
};

}  // namespace

int LX_Write_BDF_Options(LX_BDF_Writer* f, const LX_BDF_Write_Context*) {
  const LX_Scene* s = curr_scene;
  // The plain settings come before the sub-blocks, all inside one options block. Any failure skips
  // the rest, the closing packet included.
  return LX_FileWrite_BlockBegin(f, LX_BDF_OPTIONS_BLOCK) || opt_write_plain(f, s) || opt_write_blocks(f, s) ||
                 LX_FileWrite_BlockEnd(f, LX_BDF_OPTIONS_BLOCK)
             ? 1
             : 0;
}

int LX_Read_BDF_Options(LX_BDF_Reader* f, const LX_BDF_Read_Context* context) {
  Opt_Reader reader(f, context->path);
  const int failed = LX_BDF_Read_Block(f, context->path, LX_BDF_OPTIONS_BLOCK,
                                       [&](std::uint16_t op, std::int32_t length) { return reader.top(op, length); });
  // Runs after a failed read as well, so a resolution that came before the failure is still taken,
  // like the other settings read up to then.
  reader.finish();
  return failed ? 1 : 0;
}
