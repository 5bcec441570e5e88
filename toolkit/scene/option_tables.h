// The tables Lx_Option, Lx_Inquire_Option and the option listing share: the
// switch options with the scene field each sets, and the keyword choices
// with the 16-bit code each stores.
#pragma once
#include <cstdint>
#include <span>

#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/scene_record.h"

struct LX_Option_Switch {
  LdToken* token;
  std::int16_t LX_Scene::*field;
};

// Options of the form ENABLED "on"/"off".
inline constexpr LX_Option_Switch kLX_Option_Switches[] = {
    {&Lt_ASSUMECOMPLEX, &LX_Scene::assume_complex_polygons},
    {&Lt_BUMPMAPPING, &LX_Scene::bump_mapping},
    {&Lt_CLIPPING, &LX_Scene::view_volume_clipping},
    {&Lt_COMPUTEAUTOREFLECTMAPS, &LX_Scene::compute_autoreflect_maps},
    {&Lt_FASTWIREFRAME, &LX_Scene::fast_wireframe},
    {&Lt_LINECLIPPING, &LX_Scene::line_clipping},
    {&Lt_PREVIEWMODE, &LX_Scene::fast_preview},
    {&Lt_QUIET, &LX_Scene::quiet},
    {&Lt_SAVETEMPMESHES, &LX_Scene::save_temp_meshes},
    {&Lt_SHADOWS, &LX_Scene::shadows},
    {&Lt_SHOWBOUNDINGBOXES, &LX_Scene::show_bboxes},
    {&Lt_SHOWNURBBOUNDINGBOXES, &LX_Scene::show_nurb_bboxes},
    {&Lt_TRANSPARENCY, &LX_Scene::transparency},
    {&Lt_USEPOSTAGESTAMP, &LX_Scene::use_postage_stamps},
    {&Lt_USETRIANG2, &LX_Scene::alt_triangulation},
    {&Lt_VERBOSEPARSING, &LX_Scene::parse_trace},
};

// The scene field a switch option sets, or null.
inline std::int16_t LX_Scene::*LX_Option_Switch_Field(LdToken token) {
  for (const LX_Option_Switch& row : kLX_Option_Switches)
    if (*row.token == token) return row.field;
  return nullptr;
}

struct LX_Option_Code {
  LdToken* token;
  std::int16_t code;
};

inline constexpr LX_Option_Code kLX_Field_Codes[] = {{&Lt_UPPER, 460}, {&Lt_LOWER, 461}, {&Lt_OFF, 271}};
inline constexpr LX_Option_Code kLX_Shading_Codes[] = {
    {&Lt_OFF, 271}, {&Lt_FLAT, 374}, {&Lt_GOURAUD, 375}, {&Lt_SMOOTH, 376}};
// SHADOWMAP is the builder's own mode: inquired, never chosen.
inline constexpr LX_Option_Code kLX_Render_Modes[] = {
    {&Lt_HIDDENRAS, 412}, {&Lt_IRISPIPE, 475}, {&Lt_ZBUFFER, 325}, {&Lt_PAINTERS, 511}, {&Lt_WIREFRAME, 409},
    {&Lt_ZSCANLINE, 413}, {&Lt_CUSTOM, 687},   {&Lt_RAYTRACE, 808}, {&Lt_SHADOWMAP, 487}};
inline constexpr int kLX_Selectable_Render_Modes = 8;
inline constexpr LX_Option_Code kLX_Filter_Codes[] = {
    {&Lt_DISABLED, 489}, {&Lt_POINTSAMPLE, 452}, {&Lt_BILINEAR, 456}, {&Lt_MIPMAP, 453}, {&Lt_EWA, 457}};
inline constexpr LX_Option_Code kLX_Subdiv_Types[] = {{&Lt_UNIFORM, 836}, {&Lt_ADAPTIVE, 837}};
inline constexpr LX_Option_Code kLX_Generated_Shadow_Types[] = {
    {&Lt_OFF, 271}, {&Lt_SHADOWMAP, 487}, {&Lt_RAYTRACE, 808}};

inline constexpr std::int16_t kLX_Filter_EWA = 457;
inline constexpr std::int16_t kLX_Render_IrisPipe = 475;

// The code of a token of the table (the first entry's for an unknown one).
inline std::int16_t LX_Option_Code_Of(std::span<const LX_Option_Code> table, LdToken token) {
  for (const LX_Option_Code& row : table)
    if (*row.token == token) return row.code;
  return table.front().code;
}
// The token of a code, or null.
inline LdToken LX_Option_Token_Of(std::span<const LX_Option_Code> table, std::int16_t code) {
  for (const LX_Option_Code& row : table)
    if (row.code == code) return *row.token;
  return nullptr;
}
