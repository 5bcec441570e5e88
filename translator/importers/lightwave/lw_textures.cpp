// LightWave texture descriptions into the toolkit: which description is a
// procedural texture and which gives the surface its projection, the image
// and procedural textures with the layers that link them to the surface,
// and the texture projection of an instance from its surface's record.
#include <cmath>
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/lightwave/lw_import.h"

namespace {

// Descriptions are first classified and then turned into layers. lw_recognise_textures stores
// table positions as codes: the procedural kind in the description, the projection in the
// surface's record. lw_make_texture_layers relies on both: it names and defines a texture for each
// usable description, links it to the surface as a numbered layer and adds a request to the shared
// lw.layers. lw_set_txtrproj_info works per instance, from the projection, centre and size kept in
// the record, so it needs the recognition to have run but not the layers.
constexpr const char* kImageMapTypes[] = {"Planar Image Map", "Spherical Image Map", "Cylindrical Image Map",
                                          "Cubic Image Map"};
// A name's position is the kind that define_procedural_texture switches on, such as 6 for "Fractal
// Noise". Moving a name would give it another texture.
constexpr const char* kProceduralTypes[] = {"Checkerboard", "Grid",      "Dots",          "Marble",  "Wood",
                                            "Underwater",   "Fractal Noise", "Bump Array", "Crust",   "Veins",
                                            "Ripples",      "Fractal Bumps", "Crumple"};

// Texture name prefixes by channel; reflection makes no layer.
constexpr const char* kChannelPrefixes[] = {"diffuse color: ", "diffuse intensity: ", "spec: ", "",
                                            "trans: ",         "luminous color: ",    "bump: "};
// These are positions in kChannelPrefixes and match the order of the texture starts in
// lw_surface.cpp.
constexpr std::uint16_t kColour = 0, kDiffuse = 1, kSpecular = 2, kReflection = 3, kTransparency = 4,
                        kLuminosity = 5, kBump = 6;

// A recognised procedural type wins over an image name: a description with both is treated as
// procedural.
bool is_image(const LW_Texture_Info& t) { return !t.image.empty() && t.kind < 0; }

// wrap_u and wrap_v are Lt_ON or Lt_OFF. The image type falls back to IFF when none was
// determined.
void define_image_texture(const std::string& texture, const LW_Texture_Info& t, LdToken wrap_u, LdToken wrap_v) {
  LdToken type = nullptr;
  Lx_Determine_Image_File_Type(t.image.c_str(), &type);
  Lx_Texture(texture.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, type ? type : Lt_IFF, t.image.c_str(), Lt_CMDSEP, Lt_FILTER,
             Lt_MIPMAP, Lt_CMDSEP, Lt_WRAPU, Lt_ENABLED, wrap_u, Lt_CMDSEP, Lt_WRAPV, Lt_ENABLED, wrap_v, Lt_CMDSEP, Lt_FROM, lw.image_folder.c_str(),
             Lt_CMDEND);
}

// The procedural texture and its placement in the layer; false for the
// kinds that define nothing (their layer is not made).
bool define_procedural_texture(const std::string& surface, const std::string& layer, const std::string& texture,
                               const LW_Texture_Info& t) {
  // White is the starting value for the inquiry; the surface's colour must have been sent before
  // this for its own to be found.
  LdVector surface_colour{1, 1, 1};
  Lx_Inquire_Surface(surface.c_str(), Lt_COLOR, &surface_colour, Lt_CMDEND);
  LdVector c1{1, 1, 1}, c2{0, 0, 0};
  float p1 = 1.0f, p2 = 1.0f;
  // Kinds without a case below, such as "Dots" (2), keep this name with white and black, and still
  // get a texture and a layer.
  const char* procedural = "off";
  switch (t.kind) {
    case 0: procedural = "checker"; c2 = surface_colour; break;
    // The grid takes half of the first parameter: 0.2 becomes 0.1.
    case 1: procedural = "grid"; c1 = surface_colour; c2 = t.colour; p1 = t.param[0] / 2; break;
    case 6: procedural = "rawturbulence"; c1 = t.colour; c2 = surface_colour; p1 = 1.6f; p2 = 0.4f; break;
    // Leaves before the texture is defined, and the caller then skips the layer.
    case 10: case 11: case 12: return false;
    default: break;
  }
  Lx_Texture(texture.c_str(), Lt_PROCEDURAL, Lt_NAME, procedural, Lt_CMDSEP, Lt_COLOR1, Lt_RGB, &c1, Lt_CMDSEP,
             Lt_COLOR2, Lt_RGB, &c2, Lt_CMDSEP, Lt_PARAM1, &p1, Lt_CMDSEP, Lt_PARAM2, &p2, Lt_CMDSEP, Lt_CMDEND);
  // A size of 0 in an axis (no "TSIZ") would flatten the texture: 1 instead.
  LdVector size = t.size;
  for (int k = 0; k < 3; ++k)
    if (size[k] == 0) size[k] = 1;
  LdVector centre = t.centre;
  Lx_Surface(surface.c_str(), Lt_TEXTURE, layer.c_str(), Lt_TEXTURELINK, texture.c_str(), Lt_SCALE, &size,
             Lt_TRANSLATE, &centre, Lt_WORLDSPACE, Lt_ENABLED, t.world ? Lt_ON : Lt_OFF, Lt_CMDEND);
  return true;
}

// The layer's effect on the surface, by the description's channel.
void link_layer(const std::string& surface, const std::string& layer, const std::string& texture,
                const LW_Texture_Info& t, float amount) {
  const char* s = surface.c_str();
  const char* l = layer.c_str();
  const char* x = texture.c_str();
  LdVector amount3{amount, amount, amount};
  // mix is what remains of the untextured value: an opacity of 0.75 gives 0.25.
  float opacity = t.opacity, mix = 1.0f - t.opacity, one = 1.0f;
  switch (t.channel) {
    case kColour:
      Lx_Surface(s, Lt_TEXTURE, l, Lt_TEXTURELINK, x, Lt_CMDSEP, Lt_CMDEND);
      Lx_Surface(s, Lt_TEXTURE, l, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_COLOR, &amount3,
                 Lt_COLORBLEND, Lt_DIFFUSE, &opacity, Lt_CMDSEP, Lt_CMDEND);
      break;
    case kDiffuse:
      Lx_Surface(s, Lt_TEXTURE, l, Lt_TEXTURELINK, x, Lt_CMDSEP, Lt_CMDEND);
      // Colour modulation is turned off so that the texture acts on the diffuse value alone; the
      // other non-colour channels do the same for theirs.
      Lx_Surface(s, Lt_TEXTURE, l, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE, Lt_DIFFUSE, Lt_ENABLED, Lt_ON,
                 Lt_MULTIPLIER, Lt_DIFFUSE, &amount3.x, Lt_MIX, Lt_DIFFUSE, &mix, Lt_CMDSEP, Lt_CMDEND);
      break;
    case kLuminosity:
      Lx_Surface(s, Lt_TEXTURE, l, Lt_TEXTURELINK, x, Lt_CMDSEP, Lt_CMDEND);
      Lx_Surface(s, Lt_TEXTURE, l, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE, Lt_LUMINOUSCOLOR, Lt_ENABLED,
                 Lt_ON, Lt_COLORBLEND, Lt_LUMINOUS, &opacity, Lt_CMDSEP, Lt_CMDEND);
      break;
    case kBump: {
      // An image bump arrives with an amount of 1 and so gets about 0.167. The layer request
      // divides by the same 6, and the two must stay in step.
      float b = amount / 6;
      Lx_Surface(s, Lt_TEXTURE, l, Lt_TEXTURELINK, x, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE, Lt_BUMP,
                 Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_BUMPU, &b, Lt_MULTIPLIER, Lt_BUMPV, &b, Lt_CMDSEP, Lt_CMDEND);
      break;
    }
    case kTransparency:
      // Inversion is on unless the description has its negative flag set.
      Lx_Surface(s, Lt_TEXTURE, l, Lt_TEXTURELINK, x, Lt_MIX, Lt_FACEOPACITY, &mix, Lt_MODULATE, Lt_COLOR, Lt_ENABLED,
                 Lt_OFF, Lt_MODULATE, Lt_FACEOPACITY, Lt_ENABLED, Lt_ON, Lt_MODULATE, Lt_FACEOPACITY, Lt_INVERT,
                 Lt_ENABLED, t.negative ? Lt_OFF : Lt_ON, Lt_MULTIPLIER, Lt_FACEOPACITY, &amount, Lt_CMDSEP, Lt_CMDEND);
      break;
    case kSpecular:
      // Metal is set to 1 for the whole surface, replacing the value sent by lw_read_surface.
      Lx_Surface(s, Lt_MODEL, Lt_PHONG, Lt_METAL, &one, Lt_CMDSEP, Lt_TEXTURE, l, Lt_TEXTURELINK, x, Lt_MIX,
                 Lt_SPECULAR, &mix, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_MODULATE, Lt_REFLECTOPACITY,
                 Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_REFLECTOPACITY, &amount, Lt_CMDSEP, Lt_CMDEND);
      break;
    default: break;
  }
}

// Image layers are scaled by the projection's repeats.
void set_uv_scale(const std::string& surface, const std::string& layer, const LW_Texture_Info& t, int projection) {
  // Procedural layers were already scaled by their size in define_procedural_texture.
  if (!is_image(t)) return;
  float u = 1.0f, v = 1.0f;
  // The parameters are repeats, so the scale is their inverse: 4 gives 0.25. A sphere uses both
  // and a cylinder only the first; planar and box stay at 1. A repeat near 0 also leaves 1, which
  // avoids the division.
  if (projection == 1) {
    if (std::fabs(t.param[0]) > 1e-6f) u = 1.0f / t.param[0];
    if (std::fabs(t.param[1]) > 1e-6f) v = 1.0f / t.param[1];
  } else if (projection == 2) {
    if (std::fabs(t.param[0]) > 1e-6f) u = 1.0f / t.param[0];
  }
  Lx_Surface(surface.c_str(), Lt_TEXTURE, layer.c_str(), Lt_USCALE, &u, Lt_VSCALE, &v, Lt_CMDEND);
}

}  // namespace

// The first loop stops at the first description with a procedural type, so later ones keep the
// kind they came with. The second looks for the projection separately and may find it in another
// description.
void lw_recognise_textures(std::vector<LW_Texture_Info>& textures, LW_Surface_Info& info) {
  for (LW_Texture_Info& t : textures) {
    if (t.type.empty()) continue;
    bool found = false;
    for (std::int16_t k = 0; k < 13; ++k)
      if (t.type == kProceduralTypes[k]) {
        t.kind = k;
        found = true;
        break;
      }
    if (found) break;
  }
  // -1 remains when no description is an image map, and lw_make_texture_layers then makes no
  // layers for the surface.
  info.projection = -1;
  for (const LW_Texture_Info& t : textures)
    for (std::int16_t k = 0; k < 4; ++k)
      if (t.type == kImageMapTypes[k]) {
        // The first image map in the list decides; the return leaves both loops.
        info.projection = k;
        info.centre = t.centre;
        info.size = t.size;
        info.has_projection = 1;
        return;
      }
}

void lw_make_texture_layers(const std::string& surface, std::vector<LW_Texture_Info>& textures, int projection) {
  if (projection < 0 || projection > 3) return;
  int layer_number = 0;
  for (const LW_Texture_Info& t : textures) {
    const bool image = is_image(t);
    const bool procedural = t.kind >= 0;
    if (!image && !procedural) continue;
    // Also keeps the channel within kChannelPrefixes, which it indexes below.
    if (t.channel == kReflection || t.channel > kBump) continue;
    // Procedural textures therefore make layers only for colour, diffuse and luminosity.
    if (!image && (t.channel == kBump || t.channel == kTransparency || t.channel == kSpecular)) continue;
    bool wrap_w = t.wrap_w, wrap_h = t.wrap_h;
    // A sphere closes in both directions and a cylinder only around its axis, so those directions
    // wrap whatever the file says.
    if (projection == 1) wrap_w = wrap_h = true;
    if (projection == 2) wrap_w = true;
    float amount = t.value;
    // Colour and bump images work at full strength; the other image channels use the description's
    // value.
    if (image && (t.channel == kColour || t.channel == kBump)) amount = 1.0f;
    else if (procedural && t.channel == kBump) amount = t.amplitude;
    std::string base = kChannelPrefixes[t.channel];
    if (image) {
      std::string file = t.image;
      if (!lw_strip_filepaths_from_images) {
        std::string short_name;
        Lx_ExtractBaseFileName(file.c_str(), short_name, 0);
        file = short_name;
      }
      base += file;
      // Keeps wrapped and unwrapped uses of one image apart by name, as wrapping is set on the
      // texture itself.
      if (wrap_w || wrap_h) base += " (wrap)";
    } else {
      base += t.type;
    }
    std::string texture;
    Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, base.c_str(), &texture);
    // The counter rises only once a texture is defined, so a skipped kind leaves no gap: after
    // "layer 1" and a "Ripples", the next is "layer 2".
    const std::string layer = LX_Format("layer %d", layer_number + 1);
    if (image)
      define_image_texture(texture, t, wrap_w ? Lt_ON : Lt_OFF, wrap_h ? Lt_ON : Lt_OFF);
    else if (!define_procedural_texture(surface, layer, texture, t))
      continue;
    ++layer_number;
    link_layer(surface, layer, texture, t, amount);
    set_uv_scale(surface, layer, t, projection);
    LW_Layer_Request request;
    request.surface = surface;
    request.layer = layer;
    request.texture = texture;
    request.channel = t.channel;
    request.amount = t.channel == kBump && image ? amount / 6 : amount;
    lw.layers.push_back(std::move(request));
  }
}

// U, V and W are directions from the origin O and are turned into points at the end. Without a
// projection the instance is left untouched.
void lw_set_txtrproj_info(const char* instance, const LW_Surface_Info& info) {
  if (!info.has_projection) return;
  const LdVector S = info.size, C = info.centre;
  LdVector U{1, 0, 0}, V{0, 1, 0}, W{0, 0, 1}, O = C;
  // x goes before y and y before z. With no axis flag, all but the box keep the unit directions
  // and the centre as origin.
  const int axis = info.x_axis ? 0 : info.y_axis ? 1 : info.z_axis ? 2 : -1;
  LdToken model = Lt_ORTHOGRAPHIC;
  // The radius comes from the longer side across the axis: 4 and 6 give 3.
  auto half_max = [](float a, float b) { return (a > b ? a : b) / 2; };
  switch (info.projection) {
    case 0:
      model = Lt_ORTHOGRAPHIC;
      // For size (2, 4, 6), centre 0 and the x axis, O is (1, -2, 3), the U point (1, -2, -3) and
      // the V point (1, 2, 3), so the image spans the full depth and height.
      if (axis == 0) U = {0, 0, -S.z}, V = {0, S.y, 0}, O = {C.x + S.x / 2, C.y - S.y / 2, C.z + S.z / 2};
      else if (axis == 1) U = {S.x, 0, 0}, V = {0, 0, -S.z}, O = {C.x - S.x / 2, C.y + S.y / 2, C.z + S.z / 2};
      else if (axis == 2) U = {S.x, 0, 0}, V = {0, S.y, 0}, O = {C.x - S.x / 2, C.y - S.y / 2, C.z + S.z / 2};
      break;
    case 1:
      // The origin stays at the centre, so V is half the size along the axis.
      model = Lt_SPHERICAL;
      if (axis == 0) U = {0, -half_max(S.y, S.z), 0}, V = {S.x / 2, 0, 0};
      else if (axis == 1) U = {0, 0, -half_max(S.x, S.z)}, V = {0, S.y / 2, 0};
      else if (axis == 2) U = {0, -half_max(S.x, S.y), 0}, V = {0, 0, -S.z / 2};
      break;
    case 2:
      // The origin moves to one end and V spans the full length: size (4, 10, 6) on the y axis
      // gives O (0, -5, 0), U (0, 0, -3) and V (0, 10, 0) about centre 0.
      model = Lt_CYLINDRICAL;
      if (axis == 0) U = {0, -half_max(S.y, S.z), 0}, V = {S.x, 0, 0}, O = {C.x - S.x / 2, C.y, C.z};
      else if (axis == 1) U = {0, 0, -half_max(S.x, S.z)}, V = {0, S.y, 0}, O = {C.x, C.y - S.y / 2, C.z};
      else if (axis == 2) U = {0, -half_max(S.x, S.y), 0}, V = {0, 0, -S.z}, O = {C.x, C.y, C.z + S.z / 2};
      break;
    case 3:
      model = Lt_BOX;
      // The box starts at its lowest corner and spans the whole size; the axis flags play no part.
      U = {S.x, 0, 0}, V = {0, S.y, 0}, W = {0, 0, S.z}, O = {C.x - S.x / 2, C.y - S.y / 2, C.z - S.z / 2};
      break;
    default: return;
  }
  LdVector u_point{O.x + U.x, O.y + U.y, O.z + U.z};
  LdVector v_point{O.x + V.x, O.y + V.y, O.z + V.z};
  // Only the box has a W of its own to add to the origin; the other models pass the unit W as it
  // is.
  LdVector w_point = info.projection == 3 ? LdVector{O.x + W.x, O.y + W.y, O.z + W.z} : W;
  Lx_TxtrParam(Lt_INSTANCE, instance, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_COORDSYSTEM, Lt_PRIMITIVE, Lt_CMDSEP,
               Lt_ORIGIN, &O, Lt_CMDSEP, Lt_UPOINT, &u_point, Lt_CMDSEP, Lt_VPOINT, &v_point, Lt_CMDSEP, Lt_WPOINT,
               &w_point, Lt_CMDSEP, Lt_MODEL, model, Lt_CMDSEP, Lt_CMDEND);
}

// Returns 0 in either case, so the result does not tell whether anything was copied.
int lw_copy_txtrproj_info(const char* from_instance, const char* to_instance) {
  LdToken enabled = Lt_OFF, space = Lt_PRIMITIVE, model = Lt_ORTHOGRAPHIC;
  LdVector origin{}, u{}, v{}, w{};
  Lx_Inquire_TxtrParam(Lt_INSTANCE, from_instance, Lt_ENABLED, &enabled, Lt_CMDSEP, Lt_COORDSYSTEM, &space, Lt_CMDSEP,
                       Lt_ORIGIN, &origin, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDSEP, Lt_VPOINT, &v, Lt_CMDSEP, Lt_WPOINT,
                       &w, Lt_CMDSEP, Lt_MODEL, &model, Lt_CMDSEP, Lt_CMDEND);
  // A source without an enabled projection leaves the target as it was.
  if (enabled != Lt_ON) return 0;
  Lx_TxtrParam(Lt_INSTANCE, to_instance, Lt_ENABLED, enabled, Lt_CMDSEP, Lt_COORDSYSTEM, space, Lt_CMDSEP, Lt_ORIGIN,
               &origin, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDSEP, Lt_VPOINT, &v, Lt_CMDSEP, Lt_WPOINT, &w, Lt_CMDSEP,
               Lt_MODEL, model, Lt_CMDSEP, Lt_CMDEND);
  return 0;
}
