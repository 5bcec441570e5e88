// Light sources, surfaces and textures: a light-source node becomes a
// light through its palette entry; a polygon's material, face colour,
// texture and transparency become one named surface, made once per
// combination, with a texture layer when the polygon has a texture.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/openflight/flt_import.h"

namespace {

// Turns the light, material, colour and texture records of an OpenFlight database into lights and
// surfaces. A polygon's attributes are joined into one name that is also the key of a cache: a hit
// returns the surface already made, a miss builds it from the material or else the face colour and
// then lays the texture over it. Textures have a cache of their own that works the same way. Both
// caches belong to one import and must be emptied by the reset before the next. Lights take a
// separate path, straight from node and palette entry to a finished light.
struct Image_Type {
  const char* extension;
  const LdToken* type;  // the token is set up at start, after this table
};
// Extensions stand in lower case because openflight_image_type lowers the file's extension and
// then compares exactly; an upper-case entry would never match.
constexpr Image_Type kImageTypes[] = {
    {"tif", &Lt_TIFF},   {"tiff", &Lt_TIFF},   {"bmp", &Lt_BMP},    {"gif", &Lt_GIF},     {"lbm", &Lt_IFF},
    {"jpg", &Lt_JPEG},   {"jpeg", &Lt_JPEG},   {"tga", &Lt_TARGA},  {"rgb", &Lt_SGIIMG},  {"rgba", &Lt_SGIIMG},
    {"int", &Lt_SGIIMG}, {"inta", &Lt_SGIIMG}, {"psd", &Lt_PSD},
};

// Surfaces and textures made in this import, by the name wanted for them
// (the polygons of a database share a few).
std::unordered_map<std::string, std::string> openflight_surfaces;
std::unordered_map<std::string, std::string> openflight_textures;

// NaN passes through the clamp unchanged, since its comparisons with the bounds fail, so callers
// that can meet one test for it themselves.
float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The extension after the last '.', as written (the text from the second
// character on without one).
std::string extension_of(const std::string& file) {
  // The search stops at index 1, yet ".rgb" still gives "rgb" through the fallback below;
  // "a.b.tif" gives "tif".
  for (std::size_t i = file.size(); i-- > 1;)
    if (file[i] == '.') return file.substr(i + 1);
  return file.size() > 1 ? file.substr(1) : std::string();
}

// Drops folders and a drive prefix, with either kind of slash. "C:\tex\grey.rgb" has its last
// slash at 6 and is cut at 7; "C:grey.rgb" has no slash and is cut at 2. Both give "grey.rgb".
std::string stripped(const std::string& path) {
  std::size_t cut = 0;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) cut = 2;
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos && slash + 1 > cut) cut = slash + 1;
  return path.substr(cut);
}

// The texture for a palette file, defined the first time.
std::string texture_of(const std::string& base, const std::string& file, LdToken type) {
  // The key is the wanted base name and the value the unique name really given, which can differ
  // when the wanted one was taken.
  const auto it = openflight_textures.find(base);
  if (it != openflight_textures.end()) return it->second;
  const std::string path = openflight_strip_filepaths ? stripped(file) : file;
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, base.c_str(), &name);
  // Named from the database's own folder.
  Lx_Texture(name.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, type, path.c_str(), Lt_CMDSEP, Lt_FROM,
             Import_IO_Input_Folder().c_str(), Lt_CMDEND);
  ++openflight_stats.textures;
  openflight_debug("Created new texture %s.\n", name.c_str());
  openflight_textures.emplace(base, name);
  return name;
}

void material_surface(mgrec* db, const char* s, mgrec* material, int colour, float intensity, int transparency) {
  float shininess = 0.0f, alpha = 1.0f;
  // The rows are ambient, diffuse, specular and emissive, in the order of records below; a
  // component that is not read stays black.
  float c[4][3] = {};
  mgGetAttList(material, fltData(fltShininess), &shininess, fltData(fltMatAlpha), &alpha, 0);
  const int records[4] = {fltAmbient, fltDiffuse, fltSpecular, fltEmissive};
  for (int k = 0; k < 4; ++k) mgGetAttBuf(material, fltRecord(records[k]), c[k]);
  shininess *= 1.5625f;
  // Transparency runs from 0 (opaque) to 65535 (clear) and is combined with the material's own
  // alpha: alpha 0.5 with transparency 32768 gives about 0.25.
  alpha *= unit(1.0f - static_cast<float>(transparency) / 65535.0f);
  // The face colour tints ambient and diffuse only; specular and emissive keep the material's
  // values. The palette is asked at intensity 1 because the intensity is multiplied in here. When
  // the lookup fails, the material's colours stay as they are.
  if (colour >= 0) {
    short r = 255, g = 255, b = 255;
    if (mgIndex2RGB(db, colour, 1.0f, &r, &g, &b)) {
      const float rgb[3] = {unit(r / 255.0f * intensity), unit(g / 255.0f * intensity), unit(b / 255.0f * intensity)};
      for (int k = 0; k < 3; ++k) c[0][k] *= rgb[k], c[1][k] *= rgb[k];
    }
  }
  openflight_debug("Creating new surface %s.\n", s);
  // NaN, infinities and values from 2e9 up take 16 before the cast, because converting a float
  // that does not fit the integer is undefined. A negative result becomes 16 as well, while 0 is
  // kept.
  std::int32_t shine = std::isfinite(shininess) && shininess < 2e9f ? static_cast<std::int32_t>(shininess) : 16;
  if (shine < 0) shine = 16;
  float coefficient[4];
  // Each colour is split into a hue whose largest component is 1 and a coefficient that carries
  // the brightness: (0.5, 0.25, 0) becomes (1, 0.5, 0) with coefficient 0.5, so their product is
  // unchanged.
  for (int k = 0; k < 4; ++k) {
    for (float& v : c[k]) v = std::isnan(v) ? 0.0f : unit(v);
    const float m = std::max({c[k][0], c[k][1], c[k][2]});
    if (m > 0.001f) {
      for (float& v : c[k]) v /= m;
      coefficient[k] = m;
    } else {
      // A nearly black colour is not divided, as its maximum is too close to zero. Its coefficient
      // becomes 1, except for the emissive row, where 0 switches the glow off.
      coefficient[k] = k == 3 ? 0.0f : 1.0f;
    }
  }
  if (std::isnan(alpha)) alpha = 1.0f;
  alpha = unit(alpha);
  // The diffuse row c[1] goes in as the plain surface colour, and alpha as the face opacity with
  // edge opacity turned off.
  Lx_Surface(s, Lt_AMBIENTCOLOR, Lt_ENABLED, Lt_ON, Lt_COLOR, Lt_RGB, c[0], Lt_CMDSEP, Lt_COLOR, Lt_RGB, c[1],
             Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_ENABLED, Lt_ON, Lt_COLOR, Lt_RGB, c[2], Lt_CMDSEP, Lt_LUMINOUSCOLOR,
             Lt_ENABLED, Lt_ON, Lt_COLOR, Lt_RGB, c[3], Lt_CMDSEP, Lt_MODEL, Lt_PHONG, Lt_SHININESS, &shine,
             Lt_CMDSEP, Lt_OPACITY, Lt_FACECOEFF, &alpha, Lt_EDGE, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_SHADINGCOEFFS,
             Lt_AMBIENT, &coefficient[0], Lt_DIFFUSE, &coefficient[1], Lt_SPECULAR, &coefficient[2], Lt_LUMINOUS,
             &coefficient[3], Lt_CMDSEP, Lt_CMDEND);
  ++openflight_stats.surfaces;
}

// The surface of a polygon without a material record: face colour times intensity, so a red of 200
// at intensity 0.5 gives about 0.39. A negative index or a failed lookup counts as white, and a
// NaN component becomes 1.
void colour_surface(mgrec* db, const char* s, int colour, float intensity, int transparency) {
  short r = 255, g = 255, b = 255;
  if (colour >= 0 && !mgIndex2RGB(db, colour, 1.0f, &r, &g, &b)) r = g = b = 255;
  float rgb[3] = {unit(r / 255.0f * intensity), unit(g / 255.0f * intensity), unit(b / 255.0f * intensity)};
  for (float& v : rgb)
    if (std::isnan(v)) v = 1.0f;
  float opacity = unit(1.0f - static_cast<float>(transparency) / 65535.0f);
  openflight_debug("Creating new surface %s.\n", s);
  Lx_Surface(s, Lt_COLOR, Lt_RGB, rgb, Lt_CMDSEP, Lt_OPACITY, Lt_FACECOEFF, &opacity, Lt_EDGE, Lt_ENABLED, Lt_OFF,
             Lt_CMDSEP, Lt_CMDEND);
  ++openflight_stats.surfaces;
}

// Puts the texture on the surface as "layer 1"; the later calls address the layer by that same
// name. The test on the first three letters takes in both "int" and "inta".
void texture_layer(const char* s, const std::string& texture, const std::string& file, bool material, int nocolour) {
  // An intensity image scales the coefficients and leaves the colour
  // alone. The extension is compared as written, so "grey.INT" modulates
  // the colour instead, to much the same look.
  if (extension_of(file).compare(0, 3, "int") == 0)
    Lx_Surface(s, Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, texture.c_str(), Lt_MODULATE, Lt_DIFFUSE, Lt_ENABLED, Lt_ON,
               Lt_MODULATE, Lt_AMBIENT, Lt_ENABLED, Lt_ON, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_CMDSEP,
               Lt_CMDEND);
  else
    Lx_Surface(s, Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, texture.c_str(), Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_ON,
               Lt_MODULATE, Lt_AMBIENTCOLOR, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_CMDEND);
  // This overwrites the diffuse coefficient that material_surface derived, so the layer has to be
  // added after the base surface is set up.
  if (openflight_set_textured_objects_fully_diffuse) {
    float one = 1.0f;
    Lx_Surface(s, Lt_SHADINGCOEFFS, Lt_DIFFUSE, &one, Lt_CMDEND);
  }
  if (!material && nocolour) openflight_debug("Creating new surface %s.\n", s);
  // Both are preset so that an inquiry that fills in nothing fails the test below. Only the image
  // header is asked for, which is enough to learn the channel count; with four channels the alpha
  // channel drives the face opacity.
  LdToken kind = nullptr;
  LdTextureImageDesc info{};
  Lx_Inquire_Texture(texture.c_str(), &kind, Lt_IMAGEINFO, &info, Lt_HEADERONLY, Lt_CMDEND);
  if (kind == Lt_IMAGE && !info.not_available && info.channels == 4)
    Lx_Surface(s, Lt_TEXTURE, "layer 1", Lt_MODULATE, Lt_FACEOPACITY, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_TEXTURE,
               "layer 1", Lt_MODULATESRC, Lt_FACEOPACITY, Lt_ALPHACHAN, Lt_CMDSEP, Lt_CMDEND);
  if (!openflight_import_surfaces) ++openflight_stats.surfaces;
}

}  // namespace

// Names left over from an earlier import would be returned as hits, and the surfaces and textures
// of the new one would not be made.
void openflight_surfaces_reset() {
  openflight_surfaces.clear();
  openflight_textures.clear();
}

// Returns null for an unknown type, and the polygon is then treated as having no texture. A null
// or empty file name has an empty extension, which matches no entry.
LdToken openflight_image_type(const char* file) {
  std::string extension = extension_of(file ? file : "");
  if (extension.size() > 15) return nullptr;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const Image_Type& t : kImageTypes)
    if (extension == t.extension) return *t.type;
  return nullptr;
}

// Returns 1 for skipped lights too, since openflight_visit_node hands the value on as its own
// result, where an abort gives 0.
int openflight_light_source(mgrec* db, mgrec* node) {
  mgIndexOfLightSource(db, "THIS LIGHT SOURCE DOES NOT EXIST");
  const std::string name = openflight_cut(mgGetName(node));
  double x = 0, y = 0, z = 0;
  mgGetIcoord(node, fltRecord(fltLtsPosition), &x, &y, &z);
  const LdVector position{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  int index = -1, enabled = 0;
  mgGetAttList(node, fltData(fltLtsIndex), &index, fltData(fltLtsEnabled), &enabled, 0);
  mgrec* entry = mgGetLightSource(db, index);
  if (!entry) {
    // Without its palette entry a light has neither type nor colour.
    Import_IO_Report_Error(LX_WARNING,
                           LX_Format("Light source %s names light palette entry %d, which the database lacks; it "
                                     "is skipped.\n",
                                     name.c_str(), index));
    return 1;
  }
  // A type that cannot be read stays -1 and ends in the undefined-type branch.
  int type = -1;
  float diffuse[3] = {1, 1, 1};
  mgGetAttList(entry, fltData(fltLtspType), &type, 0);
  mgGetAttBuf(entry, fltRecord(fltLtspDiffuse), diffuse);
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("Light source %s has no valid position; it is skipped.\n", name.c_str()));
    return 1;
  }
  // The unique name is made inside each branch, so a light of undefined type does not use one up.
  std::string light;
  if (type == 1) {
    LdVector at;
    Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &position, &openflight_zup_to_yup, &at);
    Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, name.c_str(), &light);
    Lx_Light(light.c_str(), Lt_MODEL, Lt_POINT, Lt_CMDSEP, Lt_SHINEFROM, &at, Lt_CMDEND);
  } else if (type == 0 || type == 2) {
    float yaw = 0, pitch = 0;
    mgGetAttList(node, fltData(fltLtsYaw), &yaw, fltData(fltLtsPitch), &pitch, 0);
    if (!std::isfinite(yaw)) yaw = 0;
    if (!std::isfinite(pitch)) pitch = 0;
    // With yaw and pitch both 0, the up vector becomes (0, -1, 0) for type 0 and stays (0, 1, 0)
    // for type 2.
    if (type == 0) yaw += 180.0f;
    // Degrees become radians with the sign turned: 90 gives about -1.5708.
    yaw *= -0.017453292f;
    pitch *= -0.017453292f;
    const LdVector z_axis{0, 0, 1}, x_axis{1, 0, 0};
    LdMatrix r1, r2, r;
    Lx_Matrix_Create_Axis_Rotation(yaw, &z_axis, &r1);
    Lx_Matrix_Create_Axis_Rotation(pitch, &x_axis, &r2);
    Lx_Matrix_Multiply(1, &r1, &r2, &r);
    const LdVector up{0, 1, 0};
    LdVector d;
    Lx_Vector_Transform(1, 0, 1, 1, 1, 1, &up, &r, &d);
    Lx_Vector_Normalize(&d);
    if (type == 0) {
      LdVector direction;
      Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &d, &openflight_zup_to_yup, &direction);
      Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, name.c_str(), &light);
      Lx_Light(light.c_str(), Lt_MODEL, Lt_DIRECTION, Lt_CMDSEP, Lt_SHINEDIR, &direction, Lt_CMDEND);
    } else {
      // The spot needs a point to aim at, taken one unit along d while still in z-up axes:
      // position (2, 3, 0) with d (0, 1, 0) aims at (2, 4, 0). Aim and position are then converted
      // alike.
      const LdVector aim_z{position.x + d.x, position.y + d.y, position.z + d.z};
      LdVector aim, from;
      Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &aim_z, &openflight_zup_to_yup, &aim);
      Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &position, &openflight_zup_to_yup, &from);
      float cutoff = 0.0f;
      mgGetAttList(entry, fltData(fltLtspSpotSpread), &cutoff, 0);
      if (!std::isfinite(cutoff) || cutoff < 0.0f) cutoff = 0.0f;
      Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, name.c_str(), &light);
      Lx_Light(light.c_str(), Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_SHINEAT, &aim, Lt_CMDSEP,
               Lt_SHINEFROM, &from, Lt_CMDEND);
    }
  } else {
    openflight_debug("Light source %s has undefined type (%d).\n", name.c_str(), type);
    return 1;
  }
  // Colour and on/off state are common to the three kinds and are set on the light just made; a
  // component that is not finite becomes 1.
  float colour[3];
  for (int k = 0; k < 3; ++k) colour[k] = std::isfinite(diffuse[k]) ? unit(diffuse[k]) : 1.0f;
  Lx_Light(light.c_str(), Lt_ENABLED, enabled == 1 ? Lt_ON : Lt_OFF, Lt_CMDSEP, Lt_COLOR, Lt_RGB, colour, Lt_CMDSEP,
           Lt_CMDEND);
  ++openflight_stats.lights;
  return 1;
}

// Returns 1 with the surface name in result, or 0 when the polygon has no material, colour or
// usable texture to name one. The result may be null, as when the walk wants only the surfaces.
int openflight_polygon_surface(mgrec* db, mgrec* polygon, std::string* result) {
  int material = -1, texture = -1, nocolour = 1, colour = -1, transparency = 0;
  float intensity = 1.0f;
  mgGetAttList(polygon, fltData(fltPolyMaterial), &material, fltData(fltPolyTexture), &texture,
               fltData(fltPolyFlagNocolor), &nocolour, fltData(fltPolyPrimeColor), &colour,
               fltData(fltPolyPrimeIntensity), &intensity, fltData(fltPolyTransparency), &transparency, 0);
  // The key gathers whatever changes the look. Material "Steel" with unnamed colour 5 at intensity
  // 1 and transparency 0 gives "Steel_col5#1.000000#0".
  std::string s;
  mgrec* material_node = nullptr;
  if (openflight_import_surfaces && material >= 0) {
    const std::string name = mgNameOfMaterial(db, material);
    material_node = mgGetMaterial(db, material);
    s = !name.empty() ? name : LX_Format("mat%d", material);
  }
  if (openflight_import_surfaces && nocolour == 0) {
    const std::string name = colour >= 0 ? mgGetCurrentColorName(db, colour) : std::string();
    if (!s.empty()) s += '_';
    s += !name.empty() ? LX_Format("%s#%f", name.c_str(), intensity) : LX_Format("col%d#%f", colour, intensity);
  }
  std::string file, base;
  LdToken type = nullptr;
  if (openflight_import_textures && texture >= 0) {
    file = mgGetTextureName(db, texture);
    type = file.empty() ? nullptr : openflight_image_type(file.c_str());
    if (type) {
      base = Import_IO_ExtractBaseFileName(file);
      if (!s.empty()) s += '_';
      s += base;
    }
  }
  // This must come before the transparency suffix, which would make the name of a bare polygon
  // non-empty.
  if (s.empty()) return 0;
  if (transparency != 65535) s += LX_Format("#%d", transparency);
  s = openflight_cut(s);
  const auto known = openflight_surfaces.find(s);
  if (known != openflight_surfaces.end()) {
    if (result) *result = known->second;
    return 1;
  }
  std::string made;
  Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, s.c_str(), &made);
  // A material takes the face colour in as a tint, so colour_surface serves only polygons without
  // a material record.
  if (material_node)
    material_surface(db, made.c_str(), material_node, colour, intensity, transparency);
  else if (nocolour == 0)
    colour_surface(db, made.c_str(), colour, intensity, transparency);
  if (type) texture_layer(made.c_str(), texture_of(base, file, type), file, material_node != nullptr, nocolour);
  // The material index had no record and nothing else describes the surface; the bare call still
  // defines it, so that the returned name refers to something.
  if (!material_node && nocolour && !type) Lx_Surface(made.c_str(), Lt_CMDEND);
  openflight_surfaces.emplace(s, made);
  if (result) *result = made;
  return 1;
}
