// The conversion of the material list into surface settings at the end of
// parsing: colours and coefficients, the Phong model, image textures with
// their layers for the texture, bump, opacity and shininess maps, the
// spherical and automatic reflection maps, wireframe, transparency with
// edge falloff and the shading level.
#include <cmath>

#include "toolkit/surfaces/surface_layers.h"
#include "translator/importers/3ds/tds_import.h"

namespace {

// The toolkit takes colours and coefficients of 0 and up, opacities of
// 0 to 1; a file may hold anything.
float at_least_0(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }
// Limits a value to 0 to 1: 1.7 gives 1, and -0.2 or NaN gives 0. Infinity gives 1, because the
// upper test comes before at_least_0, which would make it 0.
float unit(float v) { return v > 1.0f ? 1.0f : at_least_0(v); }
void clamp_color(float rgb[3]) {
  for (int i = 0; i < 3; ++i) rgb[i] = at_least_0(rgb[i]);
}

// Numbers the layers of one material. One counter passed by reference through the map functions
// leaves no gaps: a material with only texture 1 and a bump map gets "layer 1" and "layer 2".
struct Layer_Counter {
  int next = 1;
  std::string Name() { return LX_Format("layer %d", next++); }
};

// An image texture of the map's file; updated when this import made it,
// kept apart from one of an earlier input.
std::string define_texture(const TDS_Material& m, const char* suffix, const TDS_Map_Params& p, LdToken wrap_u,
                           LdToken wrap_v) {
  const std::string wanted = m.name + suffix;
  // A null result means this import has made no texture under the wanted name yet, and only then
  // is a new unique name made and saved. Otherwise the texture is set again under its known name.
  const char* made = Import_IO_TranslateName(Lt_TEXTURE, wanted.c_str());
  std::string name = made ? made : "";
  if (!made) Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, wanted.c_str(), &name);
  LdToken type = p.image_type ? p.image_type : tds_get_filetype(p.file_name);
  Lx_Texture(name.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, type, p.file_name.c_str(), Lt_CMDSEP, Lt_ENABLED, Lt_ON,
             Lt_CMDSEP, Lt_COMPUTEMAP, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_WRAPU, Lt_ENABLED, wrap_u, Lt_CMDSEP, Lt_WRAPV,
             Lt_ENABLED, wrap_v, Lt_CMDSEP, Lt_FILTER, Lt_MIPMAP, Lt_CMDSEP, Lt_FROM, Import_IO_Input_Folder().c_str(), Lt_CMDEND);
  return name;
}

// The alpha channel of a texture map serves as its mask. Image
// information cannot be asked of textures in this build, so the alpha
// source is left as the texture has it.
void mask_layer(const TDS_Material& m, const std::string& layer, const std::string& texture) {
  Lx_Surface(m.name.c_str(), Lt_TEXTURE, layer.c_str(), Lt_TEXTURELINK, texture.c_str(), Lt_COLORBLENDMASK,
             Lt_DIFFUSE, Lt_ALPHACHAN, Lt_CMDEND);
}

void texture_1(const TDS_Material& m, Layer_Counter& layers, LdToken wrap) {
  const TDS_Material_Map& map = m.maps[TDS_TEXTURE1];
  const std::string texture = define_texture(m, "_texture", map.map, wrap, wrap);
  const std::string layer = layers.Name();
  TDS_Layer_Placement place = tds_texture1_placement(map.map);
  float white[3] = {1, 1, 1};
  float amount = map.percentage;
  Lx_Surface(m.name.c_str(), Lt_TEXTURE, layer.c_str(), Lt_TEXTURELINK, texture.c_str(), Lt_USCALE, &place.u_scale,
             Lt_VSCALE, &place.v_scale, Lt_UOFFSET, &place.u_offset, Lt_VOFFSET, &place.v_offset, Lt_MODULATE,
             Lt_COLOR, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_COLOR, white, Lt_COLORBLEND, Lt_DIFFUSE, &amount,
             Lt_CMDEND);
  if (!map.mask.file_name.empty()) mask_layer(m, layer, texture);
  // The first surface call of tds_output_material switches the ambient colour on and a textured
  // material switches it off here, so this has to come after that call.
  Lx_Surface(m.name.c_str(), Lt_AMBIENTCOLOR, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
}

void texture_2(const TDS_Material& m, Layer_Counter& layers, LdToken wrap) {
  const TDS_Material_Map& map = m.maps[TDS_TEXTURE2];
  const std::string texture = define_texture(m, "_texture2", map.map, wrap, wrap);
  const std::string layer = layers.Name();
  // The layer takes the reciprocal of the file's scale: 4 becomes 0.25. read_map_definition has
  // replaced a scale of 0 by 1, so no zero from the file reaches this division.
  float us = 1.0f / map.map.u_scale, vs = 1.0f / map.map.v_scale;
  float uo = map.map.u_offset, vo = map.map.v_offset;
  float white[3] = {1, 1, 1};
  float amount = map.percentage;
  Lx_Surface(m.name.c_str(), Lt_TEXTURE, layer.c_str(), Lt_TEXTURELINK, texture.c_str(), Lt_ENABLED, Lt_ON,
             Lt_USCALE, &us, Lt_VSCALE, &vs, Lt_UOFFSET, &uo, Lt_VOFFSET, &vo, Lt_MODULATE, Lt_COLOR, Lt_ENABLED,
             Lt_ON, Lt_MULTIPLIER, Lt_COLOR, white, Lt_COLORBLEND, Lt_DIFFUSE, &amount, Lt_CMDEND);
  if (!map.mask.file_name.empty()) mask_layer(m, layer, texture);
  Lx_Surface(m.name.c_str(), Lt_AMBIENTCOLOR, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
}

// Bump, opacity and shininess maps: a layer that modulates one quantity.
void modulating_map(const TDS_Material& m, Layer_Counter& layers, LdToken wrap, TDS_Map_Slot slot,
                    const char* suffix, LdToken target) {
  const TDS_Material_Map& map = m.maps[slot];
  const std::string texture = define_texture(m, suffix, map.map, wrap, wrap);
  const std::string layer = layers.Name();
  float us = 1.0f / map.map.u_scale, vs = 1.0f / map.map.v_scale;
  float uo = map.map.u_offset, vo = map.map.v_offset;
  // A bump layer takes its amount twice, for U and for V, after LX_Bump_From_File has converted
  // the percentage. Other targets use the percentage itself as their one multiplier. Both calls
  // turn colour modulation off, so that the map acts on its target alone.
  if (target == Lt_BUMP) {
    float amount = LX_Bump_From_File(map.percentage);
    Lx_Surface(m.name.c_str(), Lt_TEXTURE, layer.c_str(), Lt_TEXTURELINK, texture.c_str(), Lt_ENABLED, Lt_ON,
               Lt_USCALE, &us, Lt_VSCALE, &vs, Lt_UOFFSET, &uo, Lt_VOFFSET, &vo, Lt_MODULATE, Lt_COLOR, Lt_ENABLED,
               Lt_OFF, Lt_MODULATE, Lt_BUMP, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_BUMPU, &amount, Lt_MULTIPLIER,
               Lt_BUMPV, &amount, Lt_CMDEND);
    return;
  }
  float amount = map.percentage;
  Lx_Surface(m.name.c_str(), Lt_TEXTURE, layer.c_str(), Lt_TEXTURELINK, texture.c_str(), Lt_ENABLED, Lt_ON,
             Lt_USCALE, &us, Lt_VSCALE, &vs, Lt_UOFFSET, &uo, Lt_VOFFSET, &vo, Lt_MODULATE, Lt_COLOR, Lt_ENABLED,
             Lt_OFF, Lt_MODULATE, target, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, target, &amount, Lt_CMDEND);
}

void automatic_reflection(const TDS_Material& m) {
  // Bit 0x10 picks a flat mirror; without it the map is cubical. The choice must be the same in
  // the surface call and in the options below.
  const bool flat = m.auto_reflect_flags & 0x10;
  float amount = unit(m.maps[TDS_REFLECTION].percentage);
  Lx_Surface(m.name.c_str(), flat ? Lt_REFLECTMAP : Lt_CUBICALENVMAP, Lt_ENABLED, Lt_ON, Lt_AUTOMATIC, Lt_ENABLED,
             Lt_ON, Lt_FILTER, Lt_MIPMAP, Lt_REFLECTCOEFF, &amount, Lt_CMDEND);
  // Anti-aliasing levels 0 to 3 as oversampling counts.
  static constexpr std::int32_t kOversample[4][2] = {{1, 1}, {1, 2}, {1, 4}, {2, 4}};
  // Limited because it indexes a table of four rows. Level 2 gives counts of 1 and 4; level 0
  // gives 1 and 1 and turns anti-aliasing off.
  const int level = m.anti_alias > 3 ? 3 : m.anti_alias;
  std::int32_t oversample[2] = {kOversample[level][0], kOversample[level][1]};
  std::int32_t frames = m.frames_to_skip, size = m.image_size;
  const LdToken kind = flat ? Lt_AUTOREFLECTMAP : Lt_AUTOCUBENVMAP;
  Lx_Option(kind, Lt_ANTIALIASOVERRIDE, Lt_ENABLED, Lt_ON, Lt_ANTIALIAS, Lt_ENABLED, level ? Lt_ON : Lt_OFF,
            Lt_OVERSAMPLE, oversample, Lt_CMDEND);
  // A count of 0 or a size below 2 keeps the scene's default.
  if (frames > 0) Lx_Option(kind, Lt_FRAMECOUNT, &frames, Lt_CMDEND);
  if (size >= 2) Lx_Option(kind, Lt_IMAGERESOLUTION, &size, Lt_CMDEND);
}

void transparency(const TDS_Material& m) {
  const float t = m.transparency, f = m.falloff;
  float face = unit(1.0f - t), reflect = face;
  // The uniform opacity is set in all cases: a transparency of 0.2 gives 0.8. With falloff, a
  // second call then changes only what differs.
  Lx_Surface(m.name.c_str(), Lt_OPACITY, Lt_FACECOEFF, &face, Lt_REFLECTCOEFF, &reflect, Lt_CMDEND);
  if (!m.use_falloff || !(f > 0.0f)) return;
  float edge_exp = m.falloff_inside ? 1.0f : 3.0f;
  if (m.falloff_inside) {
    // With t = 0.2 and f = 0.5 the face gets 0.8 * 0.5 = 0.4, its reflection 1 - 0.35 = 0.65 and
    // the edge 0.8, so the face is clearer than the edge.
    float inner = unit((1.0f - t) * (1.0f - f)), reflect_inner = unit(1.0f - 0.7f * f), edge = unit(1.0f - t);
    Lx_Surface(m.name.c_str(), Lt_OPACITY, Lt_FACECOEFF, &inner, Lt_REFLECTCOEFF, &reflect_inner, Lt_EDGECOEFF, &edge,
               Lt_EDGEEXP, &edge_exp, Lt_EDGE, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  } else {
    // The same numbers the other way round: the face keeps 0.8 from the first call and the edge
    // drops to 0.4.
    float edge = unit((1.0f - t) * (1.0f - f));
    Lx_Surface(m.name.c_str(), Lt_OPACITY, Lt_EDGECOEFF, &edge, Lt_EDGEEXP, &edge_exp, Lt_EDGE, Lt_ENABLED, Lt_ON,
               Lt_CMDEND);
  }
}

}  // namespace

// Splits a colour into one whose largest component is 1 and a coefficient that multiplies back to
// the original: 0.2, 0.4, 0.1 becomes 0.5, 1, 0.25 and returns 0.4. A colour no brighter than
// 0.001 is left alone with a coefficient of 1, which avoids dividing by zero.
float tds_normalize_color(float rgb[3]) {
  const float m = std::fmax(rgb[0], std::fmax(rgb[1], rgb[2]));
  if (!(m > 0.001f)) return 1.0f;
  for (int i = 0; i < 3; ++i) rgb[i] /= m;
  return m;
}

// Grows exponentially with the shininess: 0.5 gives e^2.25 * 2.22 = 21.06, cut to 21, and 1 gives
// 199. Values below 0.0001, and NaN, give 0.
int tds_phong_exponent(float shininess) {
  if (!(shininess >= 0.0001f)) return 0;
  const double e = std::exp(4.5 * shininess) * 2.22;
  // A shininess far above 1 would overflow the exponent.
  return e > 32767.0 ? 32767 : static_cast<int>(e);
}

// Multiplying by 1/su alone would scale about 0; adding 0.5 - 0.5/su keeps the middle in place. A
// scale of 2 gives 0.5 and a shift of 0.25, and 0.5 * 0.5 + 0.25 is 0.5 again. The file's V offset
// is subtracted, its U offset added. Neither scale may be 0.
TDS_Layer_Placement tds_texture1_placement(const TDS_Map_Params& p) {
  const double su = p.u_scale, sv = p.v_scale;
  return {static_cast<float>(1.0 / su), static_cast<float>(1.0 / sv),
          static_cast<float>(p.u_offset + 0.5 - 0.5 / su), static_cast<float>(-p.v_offset + 0.5 - 0.5 / sv)};
}

void tds_output_materials() {
  if (!(tds_import_select_flag & TDS_SELECT_MATERIALS)) return;
  // A record that was only named, or whose entry was cut short, keeps the bare surface made by
  // tds_add_material_name.
  for (auto& m : tds_materials.items)
    if (m->defined) tds_output_material(*m);
}

void tds_output_material(TDS_Material& m) {
  const char* name = m.name.c_str();
  // Clamping comes before normalising, since an infinite component would otherwise become the
  // divisor in tds_normalize_color. Both change the record in place.
  clamp_color(m.ambient);
  clamp_color(m.diffuse);
  clamp_color(m.specular);
  float ambient_coeff = tds_normalize_color(m.ambient);
  // Level 4 normalises its diffuse colour in the switch at the end. Doing it here as well would
  // leave a largest component of 1 there and lose the brightness: 0.6 must survive to give a
  // coefficient of 0.3.
  float diffuse_coeff = m.shading == 4 ? 1.0f : tds_normalize_color(m.diffuse);
  float specular_coeff = at_least_0(m.shininess_strength);
  float luminous = at_least_0(m.self_illumination);
  Lx_Surface(name, Lt_AMBIENTCOLOR, Lt_COLOR, Lt_RGB, m.ambient, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_COLOR, Lt_RGB,
             m.diffuse, Lt_CMDSEP, Lt_SHADINGCOEFFS, Lt_AMBIENT, &ambient_coeff, Lt_DIFFUSE, &diffuse_coeff,
             Lt_SPECULAR, &specular_coeff, Lt_LUMINOUS, &luminous, Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_COLOR, Lt_RGB,
             m.specular, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  std::int32_t exponent = tds_phong_exponent(m.shininess);
  float metal = 0.89f;
  Lx_Surface(name, Lt_MODEL, Lt_PHONG, Lt_METAL, &metal, Lt_SHININESS, &exponent, Lt_CMDEND);

  bool textured = false;
  const TDS_Material_Map& reflection = m.maps[TDS_REFLECTION];
  // auto_reflect decides between this image from a file and the automatic map further down, so a
  // material gets at most one of them.
  if (reflection.Usable() && !m.auto_reflect) {
    const std::string texture = define_texture(m, "_sph_env_map", reflection.map, Lt_ON, Lt_OFF);
    float amount = unit(reflection.percentage), zero = 0.0f, one = 1.0f;
    Lx_Surface(name, Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, Lt_TEXTURELINK, texture.c_str(), Lt_REFLECTCOEFF, &amount,
               Lt_UOFFSET, &zero, Lt_VOFFSET, &zero, Lt_USCALE, &one, Lt_VSCALE, &one, Lt_CMDEND);
    textured = true;
  }
  const LdToken wrap = m.decal ? Lt_OFF : Lt_ON;
  Layer_Counter layers;
  // The order of these calls fixes the layer numbers.
  if (m.maps[TDS_TEXTURE1].Usable()) texture_1(m, layers, wrap), textured = true;
  if (m.maps[TDS_TEXTURE2].Usable()) texture_2(m, layers, wrap), textured = true;
  if (m.maps[TDS_BUMP].Usable()) modulating_map(m, layers, wrap, TDS_BUMP, "_bump", Lt_BUMP), textured = true;
  if (m.maps[TDS_OPACITY].Usable())
    modulating_map(m, layers, wrap, TDS_OPACITY, "_opacity", Lt_FACEOPACITY), textured = true;
  if (m.maps[TDS_SHININESS_MAP].Usable())
    modulating_map(m, layers, wrap, TDS_SHININESS_MAP, "_shininess", Lt_REFLECTOPACITY), textured = true;
  if (reflection.enabled && m.auto_reflect && reflection.percentage > 0.0f) {
    automatic_reflection(m);
    textured = true;
  }
  if (m.wire) Lx_Surface(name, Lt_RENDERMODEL, Lt_POLYWIRE, Lt_ENABLED, Lt_ON, Lt_CMDEND);
  transparency(m);

  // Whatever came in, the level is 0 to 3 afterwards. Levels 0 and 3 keep the Phong model set
  // above, and 1 and 2 override it only when no map was used.
  switch (m.shading) {
    case 0:
    case 3:
      break;
    case 1:
    case 2:
      if (!textured) Lx_Surface(name, Lt_SHADINGOVERRIDE, m.shading == 1 ? Lt_FLAT : Lt_GOURAUD, Lt_CMDEND);
      break;
    case 4: {
      m.shading = 3;
      // Metal replaces what the first calls set: half the exponent (21 becomes 10), half the
      // diffuse coefficient, twice the specular strength, and the diffuse colour for the highlight
      // too.
      exponent /= 2;
      float full_metal = 1.0f;
      Lx_Surface(name, Lt_MODEL, Lt_PHONG, Lt_SHININESS, &exponent, Lt_METAL, &full_metal, Lt_CMDEND);
      float half = 0.5f * tds_normalize_color(m.diffuse);
      float specular = 2.0f * at_least_0(m.shininess_strength);
      Lx_Surface(name, Lt_COLOR, Lt_RGB, m.diffuse, Lt_CMDSEP, Lt_SHADINGCOEFFS, Lt_DIFFUSE, &half, Lt_SPECULAR,
                 &specular, Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_COLOR, Lt_RGB, m.diffuse, Lt_ENABLED, Lt_ON, Lt_CMDEND);
      break;
    }
    default:
      Import_IO_Report_Error(LX_RECOVERABLE, LX_Format("Unknown shading level '%d' in material '%s'. Defaulting to "
                                                       "PHONG.",
                                                       static_cast<int>(m.shading), name));
      m.shading = 3;
  }
}
