// The LightWave scene file's text: the header, null objects with their
// pivot nodes, the one-key motions, the pivot and shadow lines of mesh
// objects, and the trailer with the ambient light, the lights, the camera,
// the backdrop, the fog and the view mode.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "toolkit/export/node_placement.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/lightwave/lw_export.h"
#include "translator/frontend/export_io.h"

namespace {

constexpr char kLightsCaller[] = "LX_LW_Write_CameraAndLights()";
constexpr char kPlacer[] = "LX_LW_Database_Callback()";
constexpr double kToDegrees = 180.0 * 0.3183098;
constexpr double kMotionDegrees = 180.0 / 3.141592653589793;

// A value with no negative zero ("-0" reads oddly in the text).
double nz(double v) { return v + 0.0; }

// The cast drops the fraction instead of rounding: 0.5 gives 127.5 and is written as 127.
int colour_int(float c) { return static_cast<int>(c * 255.0f); }

// The label is printed as it stands, so a caller may put a newline in front of it to open a new
// block, as the ambient light does.
void put_colour(const char* label, const LX_RGBA& c) {
  lw_export_state.scene->Printf("%s %d %d %d\n", label, colour_int(c.r), colour_int(c.g), colour_int(c.b));
}

// Colons become spaces after the name has been issued, so the text in the file can differ from
// what LX_LW_Make_Unique_Name returned. Print this result, not the issued name.
std::string issued_null_name(const std::string& name) {
  std::string issued = LX_LW_Make_Unique_Name(LX_One_Line_Name(name).c_str(), true);
  for (char& c : issued)
    if (c == ':') c = ' ';
  return issued;
}

// Adds one to *lights for each light block written; skipped lights don't count. The caller sets
// the counter to zero first.
void write_lights(std::int32_t* lights) {
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    // Ambient lights get no AddLight block because the trailer writes the ambient light as
    // scene-wide AmbientColor and AmbIntensity lines.
    if (!l || !l->enabled || l->type == Lt_AMBIENT) continue;
    if (node->name && std::strncmp(node->name, "LUMORA___", 9) == 0) continue;
    LdVector position{};
    double heading = 0, pitch = 0;
    LX_LW_Light_Aim(node, &position, &heading, &pitch);
    // The string is held in a local because name points into it and is used again in the report at
    // the end of the loop body.
    const std::string shown = LX_One_Line_Name(node->name ? node->name : "");
    const char* name = shown.c_str();
    // The 9 is the number of channels (position, rotation, scale) and the 1 the number of keys, so
    // exactly one line of nine values and one line of key settings must follow.
    lw_export_state.scene->Printf("\nAddLight\nLightName %s\nShowLight 0\nLightMotion (unnamed)\n  9\n  1\n", name);
    // LX_LW_Light_Aim leaves the position in the scene's own axes, so z is turned over here. Its
    // angles are already in LightWave's axes and go out unchanged, with a bank of 0.
    lw_export_state.scene->Printf("  %g %g %g  %g %g %g  0 0 0\n", nz(position.x), nz(position.y), nz(-position.z),
                                  heading, pitch, 0.0);
    lw_export_state.scene->Put("  0 0 0.0 0.0 0.0\nEndBehavior 1\n");
    put_colour("LightColor", l->colour);
    // Intensity is capped at 1: a light of 2.5 is written as 1.0, one of 0.4 stays 0.4.
    if (l->intensity > 1.0f)
      lw_export_state.scene->Put("LgtIntensity 1.0\n");
    else
      lw_export_state.scene->Printf("LgtIntensity %g\n", l->intensity);
    if (l->type == Lt_SPOT) {
      lw_export_state.scene->Printf("LightType 2\nConeAngle %g\nEdgeAngle %g\n", l->cutoff > 180.0f ? 180.0 : l->cutoff,
                       l->delta > 180.0f ? 160.0 : l->delta);
    } else if (l->type == Lt_DIRECTION) {
      lw_export_state.scene->Put("LightType 0\n");
    } else {
      // Type 1 is LightWave's point light. Whatever is neither a spot nor a direction light ends
      // up here, and LX_LW_Light_Aim has left its angles at 0.
      lw_export_state.scene->Put("LightType 1\n");
    }
    const LX_Shadowmap_Node* shadow = lookup_shadowmap_node("default", l);
    if (shadow && shadow->enabled) {
      // A shadow map that follows the global values takes its size from the scene's settings; its
      // own params.resolution is then ignored.
      lw_export_state.scene->Printf("ShadowCasting 1\nShadowMapSize %d\n", shadow->use_global_values
                                                                  ? curr_scene->shadowmap.resolution
                                                                  : shadow->params.resolution);
    } else {
      lw_export_state.scene->Put("ShadowCasting 0\n");
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_LITEEXP", kLightsCaller, name, "Lightwave", name);
    ++*lights;
  }
}

// Writes the active camera, or nothing when there is none, in which case *cameras keeps the
// caller's value.
void write_camera(std::int32_t* cameras) {
  Comm_Type* node = curr_scene->active_camera;
  Camera_Type* c = node ? LX_Camera_Of(node) : nullptr;
  if (!c) return;
  const char* name = node->name ? node->name : "";
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_CAMEXP", kLightsCaller, name, "Lightwave", name);
  lw_export_state.scene->Put("\nShowCamera 1\n");
  bool zoom_written = false;
  // Motion and zoom are settled separately. A false result means the one-key motion has to be
  // written here, while zoom_written tells whether the ZoomFactor line below is still needed.
  if (!LX_LW_Output_Camera_Animation_Data(node, &zoom_written)) {
    // The eye frame (x right, y up, z ahead) is LightWave's camera frame;
    // its axes in LightWave's world (z turned over) give the angles.
    LdMatrix rotation = curr_scene->world_to_eye;
    // The fourth row holds the translation. With it cleared the matrix is a plain rotation, whose
    // transpose is its inverse, so m turns eye axes into world axes.
    for (int i = 0; i < 3; ++i) rotation.m[3][i] = 0.0f;
    LdMatrix m;
    TransposeMatrix(&rotation, &m);
    // Row i of m is the world direction of eye axis i, so negating column 2 turns over the z part
    // of the three directions.
    for (int i = 0; i < 3; ++i) m.m[i][2] = -m.m[i][2];
    LdEulerAngles ea{};
    Lx_Matrix2HPB(&m, &ea);
    const LdHVector& from = c->world_look_from;
    lw_export_state.scene->Put("CameraMotion (unnamed)\n  9\n  1\n");
    // The angles go out as heading, pitch, bank, which are a2, a1, a3 in that order. Their signs
    // stay as they are because the z axis was already turned over in the matrix;
    // LX_LW_Output_Matrix_Key changes signs instead.
    lw_export_state.scene->Printf("  %g %g %g  %g %g %g  1 1 1\n", nz(from.x), nz(from.y), nz(-from.z),
                                  nz(ea.a2 * kToDegrees), nz(ea.a1 * kToDegrees), nz(ea.a3 * kToDegrees));
    lw_export_state.scene->Put("  0 0 0.0 0.0 0.0\nEndBehavior 1\n");
  }
  if (!zoom_written) lw_export_state.scene->Printf("ZoomFactor %g\n", LX_LW_Zoom_Factor(c));
  *cameras = 1;
}

// Tries a gradient, then a background image, then falls back to one solid colour. A disabled
// background also ends at the solid colour, so some backdrop is written in each case.
void write_backdrop() {
  const LX_Background_Settings& b = curr_scene->background;
  if (b.enabled && b.type == LX_TranslateFromToken(Lt_GRADIENT)) {
    lw_export_state.scene->Put("\nSolidBackdrop 0\n");
    put_colour("ZenithColor", b.gradient_colour[0]);
    put_colour("SkyColor", b.gradient_colour[1]);
    put_colour("GroundColor", b.gradient_colour[2]);
    put_colour("NadirColor", b.gradient_colour[3]);
    return;
  }
  // Only the surface's first layer is looked at. If it is disabled or holds no named image, the
  // code goes on to the solid colour even when a later layer has one.
  if (b.enabled && b.type == LX_TranslateFromToken(Lt_SURFACE) && b.surface && b.surface->layers) {
    const LdSurfTxtr* l = b.surface->layers;
    const LdTexture* t = l->texture;
    if (l->enabled && t && t->enabled && t->kind == LX_TEXTURE_IMAGE && t->image_info.image &&
        t->image_info.image->file_name) {
      // Asking for the name can also queue the image for conversion, so LX_LW_Convert_Bitmaps has
      // to run after the trailer has been written.
      lw_export_state.scene->Printf("BGImage %s\n",
                                    LX_One_Line_Name(LX_LW_Output_Image_Name(LX_Image_Source(t->image_info.image))).c_str());
      return;
    }
  }
  lw_export_state.scene->Put("\nSolidBackdrop 1\n");
  put_colour("BackdropColor", b.constant_colour);
}

void write_fog() {
  if (!curr_scene->fog) {
    lw_export_state.scene->Put("\nFogType 0\n");
    return;
  }
  // Type 1 is linear fog; any other fog type of the scene is written as 2. Type 0 above means no
  // fog, and no distances or colour follow it.
  lw_export_state.scene->Printf("\nFogType %d\n", curr_scene->fog_type == LX_TranslateFromToken(Lt_LINEAR) ? 1 : 2);
  lw_export_state.scene->Printf("FogMinDist %g\nFogMaxDist %g\nFogMinAmount %g\nFogMaxAmount %g\n", curr_scene->fog_near,
                   curr_scene->fog_far, curr_scene->fog_near_blend, curr_scene->fog_far_blend);
  put_colour("FogColor", curr_scene->fog_colour);
  lw_export_state.scene->Printf("BackdropFog %d\n", curr_scene->fog_background ? 1 : 0);
}

}  // namespace

void LX_LW_Write_Scene_Header() {
  const std::int32_t rate = curr_scene->anim_frame_rate;
  // Animation length counts 4800 units to the second: a length of 9600 at 30 frames per second
  // gives 9600 * 30 / 4800 = 60 frames.
  const float last = static_cast<float>(curr_scene->anim_length) * static_cast<float>(rate) / 4800.0f;
  long frames = 0;
  // Casting a float that doesn't fit a long is undefined, so large values are held at the 32-bit
  // maximum. Values at or below the negative limit, and NaN, fail both tests and leave 0.
  if (last >= 2147483647.0f) frames = 2147483647L;
  else if (last > -2147483648.0f) frames = static_cast<long>(last);
  lw_export_state.scene->Printf("LWSC\n1\n\nFirstFrame 1\nLastFrame %ld\nFrameStep 1\nFramesPerSecond %d\n", frames, rate);
}

// Finds the nearest item above that carries a motion: the parent itself or else the parent's own
// anchor. One step is enough as long as the parent's anchor was found the same way, so parents
// come before children.
const LW_Scene_Item* LX_LW_Anchor_Below(const LW_Scene_Item* parent) {
  if (!parent) return nullptr;
  return parent->carries_motion ? parent : parent->anchor;
}

const LW_Scene_Item* LX_LW_Anchor(const LW_Scene_Item* item) { return item ? item->anchor : nullptr; }

// Works out where the item ends up in the file (placed) and the matrix to write for it (motion).
// The anchor must have been placed before, since its placed matrix is read here.
void LX_LW_Place_Item(LW_Scene_Item* item, Comm_Type* instance, bool keyed) {
  if (!item || item->placement_known) return;
  // The first call decides. A later call returns at once, even with another value for keyed, so
  // the animation has to be known before the first one.
  item->placement_known = true;
  const LW_Scene_Item* anchor = LX_LW_Anchor(item);
  const LdMatrix* parent_placed = anchor ? &anchor->placed : nullptr;
  // A one-key motion holds position, rotation and scale (LX_LW_Output_Matrix_Key).
  const LX_Node_Placement p =
      keyed && instance ? LX_Place_Held(item->world, LX_Keyed_Placement(instance), parent_placed)
                        : LX_Place_Node(item->world, nullptr, anchor ? &anchor->world : nullptr, parent_placed,
                                        LX_Position_Rotation_Scale);
  // Items anchored to this one read placed, the position the file really gives it, which can
  // differ from world when the matrix doesn't fit position, rotation and scale.
  item->placed = p.placed;
  item->motion = p.written;
  if (p.folded && keyed && instance) LX_Report_Keyed_Fold(kPlacer, instance->name, "LightWave");
}

// Writes the nine values of one key on a single line. The caller writes the channel and key counts
// before it and the key settings after it.
void LX_LW_Output_Matrix_Key(const LdMatrix* matrix) {
  LdAffineParts parts;
  LX_Node_Parts(*matrix, &parts);
  LdMatrix rotation;
  // The rotation is rebuilt from the quaternion so that the angles are taken from a matrix without
  // the scale, which goes out on its own as parts.k.
  Lx_Matrix_Q2RotationMatrix(&parts.q, &rotation);
  LdEulerAngles hpb{};
  Lx_Matrix2HPB(&rotation, &hpb);
  // The angles of the rotation in LightWave's axes: heading and pitch
  // change sign with the z axis.
  lw_export_state.scene->Printf("  %g %g %g  ", nz(parts.t.x), nz(parts.t.y), nz(-parts.t.z));
  lw_export_state.scene->Printf("  %g %g %g  ", nz(-hpb.a2 * kMotionDegrees), nz(-hpb.a1 * kMotionDegrees),
                                nz(hpb.a3 * kMotionDegrees));
  lw_export_state.scene->Printf("  %g %g %g\n", parts.k.x, parts.k.y, parts.k.z);
}

void LX_LW_Write_Pivot_Line(const LdVector& pivot) {
  Export_IO_Output_ASCII_Vector_2(*lw_export_state.scene, "PivotPoint ", pivot, 1);
}

void LX_LW_Write_Shadow_Options(const LW_Scene_Item* item) {
  int options = 0;
  // Attribute bit 1 gives 2 and bit 2 gives 5. They share no bits, so attributes of 3 give 7, and
  // 0 gives 0.
  if (item->attributes & 1) options |= 2;
  if (item->attributes & 2) options |= 5;
  lw_export_state.scene->Printf("ShadowOptions %d\n", options);
}

// Writes a null and, if pivot is set, a second null below it. The item's number is then that of
// the second one: with nulls 4 and 5 the number is 5, the pivot node is parented to 4, and
// children writing parent->number hang below the pivot node.
void LX_LW_Write_Null_Block(Comm_Type* instance, const char* name, LW_Scene_Item* item, const LW_Scene_Item* parent,
                            bool pivot, const LdVector& offset, const LdEulerAngles& angles) {
  const std::string issued = issued_null_name(name);
  lw_export_state.scene->Printf("\nAddNullObject %s\nShowObject 4 7\n", issued.c_str());
  bool animated = false;
  // The animation writer runs first because its result tells LX_LW_Place_Item how to place the
  // item, and whether the motion block is still to be written.
  if (lw_out.enable_animation) animated = LX_LW_Output_Instance_Animation_Data(instance);
  LX_LW_Place_Item(item, instance, animated);
  if (!animated) {
    lw_export_state.scene->Put("ObjectMotion (unnamed)\n  9\n  1\n");
    // item->motion is filled in by LX_LW_Place_Item, so this must stay after that call.
    LX_LW_Output_Matrix_Key(&item->motion);
    lw_export_state.scene->Put("  0 0 0 0 0\nEndBehavior 1\n");
  }
  if (item && parent) lw_export_state.scene->Printf("ParentObject %d\n", parent->number);
  if (!pivot) return;
  lw_export_state.scene->Put(
      "\n# NOTE: Because programs such as 3D Studio allow pivot points to be associated\n"
      "#       with NULL objects, and Lightwave doesn't, the following NullObject node\n"
      "#       has been introduced into the scene graph to simulate a null object with\n"
      "#       a pivot point offset.\n");
  std::string pivot_name = name;
  // Cuts the name at its last '#' before the suffix is added: "arm#2" becomes "arm - pivot node".
  // The new name is then issued like that of any other null.
  if (const std::size_t hash = pivot_name.rfind('#'); hash != std::string::npos) pivot_name.resize(hash);
  pivot_name += " - pivot node";
  lw_export_state.scene->Printf("AddNullObject %s\nShowObject 4 7\nObjectMotion (unnamed)\n  9\n  1\n",
                   issued_null_name(pivot_name).c_str());
  lw_export_state.scene->Printf("  %f %f %f %f %f %f 1 1 1\n", nz(-offset.x), nz(-offset.y), nz(-offset.z),
                                nz(-angles.a2 * kMotionDegrees), nz(-angles.a1 * kMotionDegrees),
                                nz(angles.a3 * kMotionDegrees));
  lw_export_state.scene->Put("  0 0 0 0 0\nEndBehavior 1\n");
  // The pivot node hangs below its own null, which takes the number before it.
  lw_export_state.scene->Printf("ParentObject %d\n", item->number - 1);
}

// Gives the position in the scene's axes but heading and pitch in LightWave's, in degrees. The
// node must have a light record, because it is read without a test.
void LX_LW_Light_Aim(Comm_Type* node, LdVector* position, double* heading, double* pitch) {
  const LX_Light_Struct* l = LX_Light_Of(node);
  LdHVector location, shine_at;
  LX_Light_World_Placement(node, &location, &shine_at);
  *position = {location.x, location.y, location.z};
  *heading = *pitch = 0.0;
  LdVector d{};
  if (l->type == Lt_DIRECTION) {
    // It shines from its location towards the origin.
    d = {-location.x, -location.y, -location.z};
    LdVector lo{}, hi{};
    // A direction light is moved near the scene only if the extents are usable. On failure, or for
    // an empty or unbounded box, it stays at its own location.
    if (Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND) == 0 && lo.x > -FLT_MAX && hi.x < FLT_MAX &&
        lo.x <= hi.x) {
      LdVector n = *position;
      const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      // A light at the origin has no direction to normalise; n stays zero and the light lands at
      // the centre of the box.
      if (length > 0.0f) n = {n.x / length, n.y / length, n.z / length};
      const float e = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
      // The light stands 2.5 half-edges from the centre. For a box of 4 by 2 by 2 around the
      // origin, e is 4 and reach is 5, so a light at (0, 10, 0) moves to (0, 5, 0). The aim in d
      // is not affected.
      const float reach = 2.5f * (e * 0.5f);
      *position = {(lo.x + hi.x) * 0.5f + reach * n.x, (lo.y + hi.y) * 0.5f + reach * n.y,
                   (lo.z + hi.z) * 0.5f + reach * n.z};
    }
  } else if (l->type == Lt_SPOT) {
    d = {shine_at.x - location.x, shine_at.y - location.y, shine_at.z - location.z};
  } else {
    return;
  }
  // In LightWave's axes (z turned over); no aim line (a spot at its own
  // target, a direction light at the origin) leaves it looking along +z.
  const double x = d.x, y = d.y, z = -d.z;
  // The length of the aim in the ground plane. An aim of (1, 0, -1) becomes x = 1, z = 1 and gives
  // heading 45, pitch 0; straight down gives across = 0, heading 0 and pitch 90.
  const double across = std::sqrt(x * x + z * z);
  if (across == 0.0 && y == 0.0) return;
  *heading = nz(across > 0.0 ? std::atan2(x, z) * kToDegrees : 0.0);
  *pitch = nz(std::atan2(-y, across) * kToDegrees);
}

// Both scales stay 1 except for the two fit types tested here, where the window is fitted to the
// aspect of the output image.
void LX_LW_Window_Scales(const Camera_Type* c, float* sx, float* sy) {
  *sx = *sy = 1.0f;
  if (c->fit_type == LX_TranslateFromToken(Lt_TYPE4) || c->fit_type == LX_TranslateFromToken(Lt_TYPE5)) {
    const float pixel = c->pixel_aspect <= 0.0f ? 1.0f : c->pixel_aspect;
    // A resolution or pixel aspect that isn't positive counts as 1, which keeps the division below
    // from dividing by zero. 640 by 480 with square pixels passes 1.3333.
    const float ry = curr_scene->resolution_y > 0 ? curr_scene->resolution_y : 1.0f;
    const float rx = curr_scene->resolution_x > 0 ? curr_scene->resolution_x : 1.0f;
    LX_Compute_Window_Scale_Values(c, rx / ry * pixel, sx, sy);
  }
}

double LX_LW_Zoom_Factor(const Camera_Type* c) {
  float sx = 1.0f, sy = 1.0f;
  LX_LW_Window_Scales(c, &sx, &sy);
  const float height = c->window_height * sy;
  const float width = c->window_width * sx;
  // The zoom is the window distance over half the shorter side. A 4 by 3 window at distance 2
  // gives 2 / 1.5 = 1.3333; a side of zero gives 0 instead of a division by zero.
  const float s = height < width ? height : width;
  return s != 0.0f ? c->window_distance / (0.5 * s) : 0.0;
}

void LX_LW_Write_Scene_Trailer(Export_Stats* stats) {
  Comm_Type* ambient = lookup_name(&curr_scene->lights, LX_DEFAULT_AMBIENT_NAME);
  if (ambient && ambient->payload) {
    const LX_Light_Struct* a = LX_Light_Of(ambient);
    put_colour("\nAmbientColor", a->colour);
    // A nearly full ambient intensity, above 0.99, is written as 0.3; lower values go out as they
    // are.
    if (a->intensity > 0.99f)
      lw_export_state.scene->Put("AmbIntensity 0.3\n");
    else
      lw_export_state.scene->Printf("AmbIntensity %g\n", a->intensity);
  }
  std::int32_t lights = 0, cameras = 0;
  if (lw_out.enable_lights) write_lights(&lights);
  if (lw_out.enable_cameras) write_camera(&cameras);
  write_backdrop();
  write_fog();
  lw_export_state.scene->Put("\nViewMode 5\n");
  if (stats) {
    // The counts are added to what stats already holds, so the caller has to clear it at the
    // start. A null stats is allowed.
    stats->lights += lights;
    stats->cameras += cameras;
  }
}
