// OpenFlight palettes: materials from the scene's surfaces, textures from
// their first usable image layers (with the names written for them),
// light sources and their records in the node tree, and the eyepoints of
// the cameras.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/openflight/flt_export.h"
#include "translator/frontend/export_texture_references.h"

namespace {

// Writes the palettes for materials, textures, lights and eyepoints, and the light source records
// of the node tree. The material and texture writers also remember which index each surface name
// and image file received; the face writer asks for these through lx_flt_material_index and
// lx_flt_find_texture_index, so both palettes have to be written before the faces. Lights and
// cameras are read straight from the scene's lists. LX_FLT_Palettes_Reset clears the remembered
// indices and the cached last surface between exports.
constexpr double kDegrees = 180.0 * 0.3183098;

// Names are matched, not pointers, so surfaces of one name resolve to the same index.
std::unordered_map<std::string, std::int32_t> flt_materials;  // surface name -> index
// An entry's position here is its palette index, so entries must not be reordered or removed.
std::vector<FLT_Texture_Entry> flt_texture_list;
// The entries of the list, by their images' files.
std::map<Export_Image_Key, std::int32_t> flt_texture_index;
// Compared by address, so it has to be cleared between exports: another surface may later sit at
// the same address.
const Surface_Type* flt_last_surface = nullptr;  // one-entry cache of the face writer
std::int32_t flt_last_material = -1;

// Reserved and unnamed surfaces are left out, and so are unused ones, except for "default". Both
// palettes use this test.
bool written_surface(const Surface_Type* s) {
  if (!s || !s->name || flt_reserved_name(s->name)) return false;
  return s->user_count != 0 || std::strcmp(s->name, "default") == 0;
}

// Rounding can push a ratio just past 1, where acos and asin return NaN.
float clamp_unit(double v) { return static_cast<float>(std::clamp(v, -1.0, 1.0)); }

// Each colour is multiplied by its coefficient, and a part without a colour of its own falls back
// to the surface's: colour 0.8 with ambient 0.25 gives 0.2.
void write_material(const Surface_Type* s, std::int32_t index) {
  auto scaled = [](const LX_RGBA& c, float k) { return std::array<float, 3>{c.r * k, c.g * k, c.b * k}; };
  const auto ambient = scaled(s->flags & LX_SURF_AMBIENT_COLOUR ? s->ambient_colour : s->colour, s->ambient);
  const auto diffuse = scaled(s->colour, s->diffuse);
  const auto specular = scaled(s->flags & LX_SURF_SPECULAR_COLOUR ? s->specular_colour : s->colour, s->specular);
  const auto emissive = scaled(s->flags & LX_SURF_LUMINOUS_COLOUR ? s->luminous_colour : s->colour, s->luminous);
  // Fourteen floats, 56 bytes, shared by both layouts. A shininess of 100 is written as 100 * 128
  // / 200 = 64.
  auto floats = [&] {
    for (const auto* c : {&ambient, &diffuse, &specular, &emissive})
      for (float v : *c) flt_file.Float32(v);
    // The field runs from 0 to 128; readers refuse more.
    flt_file.Float32(static_cast<float>(std::clamp(s->shininess * 128.0 / 200.0, 0.0, 128.0)));
    flt_file.Float32(s->face_opacity);
  };
  // In revision 1420 a material is a bare slot of 56 + 4 + 12 + 112 = 184 bytes inside one big
  // record; otherwise it is a record of its own, 4 + 4 + 12 + 4 + 56 + 4 = 84.
  if (flt_out.revision == 1420) {
    floats();
    flt_file.Int32(static_cast<std::int32_t>(0x80000000u));
    flt_file.Name(s->name, 12);
    flt_file.Zeros(112);
  } else {
    flt_file.Head(113, 84);
    flt_file.Int32(index);
    flt_file.Name(s->name, 12);
    flt_file.Int32(static_cast<std::int32_t>(0x80000000u));
    floats();
    flt_file.Int32(0);
  }
}

// Accepts both kinds of slash; a path without one is returned whole.
std::string last_component(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The palette's name field holds 199 characters and its end.
constexpr std::size_t kPaletteName = 199;

// A name longer than the palette's field gets a short name of its own in
// the texture folder (Export_IO_Short_Texture_File), converted there or
// copied as it stands.
void shorten_texture_name(FLT_Texture_Entry& e, const std::string& directory, const std::string& base,
                          const std::string& extension) {
  // The prefix goes before the name written.
  const std::size_t room = kPaletteName > flt_out.prefix.size() ? kPaletteName - flt_out.prefix.size() : 0;
  std::string file;
  if (!Export_IO_Short_Texture_File(e.found, directory, base, extension, room, !e.convert,
                                    "lx_flt_write_texture_palette()", &file)) {
    // Keeps lx_flt_write_texture_palette from reporting this name; the long name stays in written.
    e.refused = true;
    return;
  }
  e.file = file;
  e.written = flt_out.prefix.empty()
                  ? Export_IO_Path_From(flt_state.output_path, file, Texture_Path_Form::Relative)
                  : flt_out.prefix + file.substr(directory.size());
  // The reference has just been built anew, so the path conversion done in make_texture_entry has
  // to be repeated.
  if (flt_out.convert_to_unix_paths) Lx_Convert_To_UNIX_Pathname(e.written);
}

// The name written for an image. A converted image is written into the
// export (or prefix) directory under the image's own base name; an image
// kept as it is, or one that cannot be converted, is named where it is; a
// missing one keeps the scene's name.
FLT_Texture_Entry make_texture_entry(const LX_Image_Node* image) {
  FLT_Texture_Entry e;
  e.image = image;
  e.source = LX_Lower_Case(LX_Image_Source(image));
  const std::size_t dot = e.source.rfind('.');
  const std::size_t slash = e.source.find_last_of("/\\");
  // A dot counts only after the last slash and not as the first character: "a.b/pic" has no
  // extension, "a/pic.tga" has "tga".
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot > 0;
  std::string work = has_extension ? e.source.substr(0, dot) : e.source;
  const std::string own_extension = has_extension ? e.source.substr(dot + 1) : std::string();
  // Anything but letters, digits, slashes and the four listed marks becomes an underscore: "my
  // pic#1" turns into "my_pic_1". The cast is needed because isalnum is undefined for negative
  // values.
  for (char& c : work) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\')
      c = '/';
    else if (!std::isalnum(u) && c != '-' && c != '.' && c != ':' && c != '_')
      c = '_';
  }
  std::string base = last_component(work);
  // These would make the target a directory or a bare extension instead of a file name.
  if (base.empty() || base == "." || base == "..") base = "texture";

  // A written extension of another type than the image holds is a
  // conversion into that type: the database names what is written.
  // What the file holds, of the file the name was resolved to (none for a
  // name that found nothing: never a file of that name where vx runs).
  const std::string source_path = LX_Image_Source_File(LX_Image_Source(image));
  const std::string kept_extension = has_extension ? "." + own_extension : std::string();
  std::string extension;
  bool converting;
  if (!flt_out.convert_texture_images) {
    extension = !flt_out.bitmap_extension.empty() ? flt_out.bitmap_extension : kept_extension;
    converting = !flt_out.bitmap_extension.empty() &&
                 !LX_Image_File_Is(source_path, LX_Image_Extension_Token(flt_out.bitmap_extension));
    // The file already holds the type asked for, so it is not rewritten and keeps its own
    // extension.
    if (!converting) extension = kept_extension;
  } else if (LX_Image_File_Is(source_path, Lt_SGIIMG) && flt_out.texture_x_res == 1 && flt_out.texture_y_res == 1 &&
             flt_out.texture_bitmap_depth == 24) {
    extension = kept_extension;
    converting = false;
  } else {
    // Conversion without a chosen extension writes ".rgb".
    extension = !flt_out.bitmap_extension.empty() ? flt_out.bitmap_extension : ".rgb";
    converting = true;
  }
  // An extension that stands for no known image type cancels the conversion.
  LdToken type = converting ? LX_Image_Extension_Token(extension) : nullptr;
  if (!type) converting = false;

  // A converted image's name is claimed for its source: while another
  // image of the run holds it, "_1", "_2" ... go before the extension.
  const std::string directory = lx_flt_texture_directory();
  // Left empty when nothing is converted; the code below takes that as the sign to refer to the
  // image instead.
  const std::string target = converting ? directory + base + extension : std::string();
  if (!flt_out.prefix.empty()) {
    // The images are where the prefix says: converted there, or named there.
    std::string file = target.empty() ? directory + base + extension : target;
    if (converting) {
      // The file the name was resolved to where it was read.
      e.found = LX_Image_Source_File(LX_Image_Source(image));
      // The claim may change file, so the reference is built from it only afterwards. An image
      // that was not found is reported, and convert is not set here.
      if (!e.found.empty())
        e.convert = Export_IO_Claim_Image_Name(e.found, target, {}, "lx_flt_write_texture_palette()", &file);
      else
        LX_Report_Texture_Not_Found(LX_WARNING, LX_Image_Source(image));
    }
    // The directory is cut from the front and the prefix takes its place: with directory "out/"
    // and prefix "tex/", "out/a.rgb" is written as "tex/a.rgb".
    e.written = flt_out.prefix + file.substr(directory.size());
    e.file = file;
  } else {
    const Export_Texture_Reference r = Export_IO_Texture_Reference(
        LX_Image_Source(image), flt_state.output_path, target, type,
        flt_out.use_absolute_file_paths ? Texture_Path_Form::Absolute : Texture_Path_Form::Relative,
        "lx_flt_write_texture_palette()");
    e.written = r.reference;
    e.found = r.source;
    e.convert = r.convert;
    // The file the reference stands for: the new one after a conversion, otherwise the source.
    e.file = r.convert ? r.target : r.source;
  }
  if (flt_out.convert_to_unix_paths) Lx_Convert_To_UNIX_Pathname(e.written);
  // A short name needs a source to convert or copy, so a missing image keeps its long name here
  // and is reported when the palette is written.
  if (e.written.size() > kPaletteName && !e.found.empty())
    shorten_texture_name(e, directory, base, e.convert ? extension : has_extension ? "." + own_extension : "");
  // Unless a conversion fixes the type, it comes from the file found, then from the resolved path,
  // and last from the extension in the scene's name.
  if (!e.convert || !type)
    type = !e.found.empty()       ? LX_Image_File_Token(e.found)
           : !source_path.empty() ? LX_Image_File_Token(source_path)
                                  : LX_Image_Extension_Token(kept_extension);
  e.image_type = type;
  return e;
}

void lx_flt_add_texture(const LX_Image_Node* image) {
  // Images without a file name get no entry, so faces that look for them find no index.
  if (!image || !image->file_name || !*image->file_name) return;
  // By its file, as the faces find their entries.
  const auto [at, added] = flt_texture_index.emplace(Export_IO_Image_Key(LX_Image_Source(image)),
                                                     static_cast<std::int32_t>(flt_texture_list.size()));
  // The map was given the list's size as the index before the append, so both stay in step.
  // Building the entry only for a new key also avoids claiming a second output name for the same
  // image.
  if (added) flt_texture_list.push_back(make_texture_entry(image));
}

struct Light_Angles {
  double yaw = 0, pitch = 0;
};

// The aim of a light whose location and shine-at point the scene places
// (LX_Light_World_Placement).
Light_Angles light_angles(const LX_Light_Struct* l, const LdHVector& location, const LdHVector& shine_at) {
  // Point lights have no aim and keep 0, 0; so does a light with Y up for which no matrix can be
  // made.
  Light_Angles a;
  if (l->type == Lt_POINT) return a;
  if (flt_out.output_y_up) {
    LdMatrix m, inverse;
    if (Create_Line2Yaxis_Matrix(&location.x, &shine_at.x, &m, &inverse, 0)) {
      LdEulerAngles e{};
      Lx_Matrix2Euler(&m, 0, &e);
      a.yaw = e.a2 * kDegrees;
      a.pitch = e.a1 * kDegrees;
    }
  } else {
    double from[3], to[3], d[3];
    flt_convert_point(&location.x, from);
    flt_convert_point(&shine_at.x, to);
    // For a directional light the location itself serves as the direction; other lights aim from
    // their location to the shine-at point.
    for (int k = 0; k < 3; ++k) d[k] = l->type == Lt_DIRECTION ? from[k] : to[k] - from[k];
    flt_yaw_pitch(d, &a.yaw, &a.pitch);
    a.yaw = -a.yaw;
  }
  if (l->type == Lt_DIRECTION) a.yaw -= 180.0;
  return a;
}

// The light palette and the light source records both filter with this. Their running numbers
// agree only as long as they share the test.
bool palette_light(const Comm_Type* node) {
  if (!node->payload || flt_reserved_name(node->name)) return false;
  return LX_Light_Of(node)->type != Lt_AMBIENT;
}

// The fields have to add up to 240: 40 up to the colours, 48 for three colours of four floats, 4
// for the type, 40 zeros, 28 for seven floats, 4 and a last 76 zeros.
void write_light_entry(const LX_Light_Struct* l, const char* name, std::int32_t index) {
  flt_file.Head(102, 240);
  flt_file.Int32(index);
  flt_file.Int32(0);
  flt_file.Int32(0);
  flt_file.Name(name, 20);
  flt_file.Int32(1);
  // Intensity can dim the colour but not raise it: 0.5 halves it, while 2 leaves it as it is.
  const float k = std::min(l->intensity, 1.0f);
  const float rgb[3] = {l->colour.r * k, l->colour.g * k, l->colour.b * k};
  // The same colour goes out three times; the third is black for a light without specular.
  for (int set = 0; set < 3; ++set) {
    const bool on = set < 2 || l->specular;
    for (float v : rgb) flt_file.Float32(on ? v : 0.0f);
    flt_file.Float32(1.0f);
  }
  flt_file.Int32(l->type == Lt_DIRECTION ? 0 : l->type == Lt_SPOT ? 2 : 1);
  flt_file.Zeros(40);
  flt_file.Float32(static_cast<float>(std::min<int>(l->dropoff, 128)));
  flt_file.Float32(l->cutoff);
  flt_file.Float32(0);
  flt_file.Float32(0);
  flt_file.Float32(0);
  // Decay 1 sets the first of these two, any other decay but 0 sets the second, and 0 sets
  // neither.
  flt_file.Float32(l->decay == 1 ? 1.0f : 0.0f);
  flt_file.Float32(l->decay != 0 && l->decay != 1 ? 1.0f : 0.0f);
  flt_file.Int32(0);
  flt_file.Zeros(76);
}

// Stands in when no light of the scene went into the palette. It is not counted in
// flt_state.lights.
void write_default_light_entry() {
  flt_file.Head(102, 240);
  flt_file.Int32(1);
  flt_file.Int32(0);
  flt_file.Int32(0);
  flt_file.Zeros(20);
  flt_file.Int32(1);
  for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}) flt_file.Float32(v);
  flt_file.Int32(0);
  flt_file.Zeros(40);
  for (float v : {0.0f, 90.0f, 135.0f, 45.0f, 1.0f, 0.0f, 0.0f}) flt_file.Float32(v);
  flt_file.Int32(1);
  flt_file.Zeros(76);
}

// Only the two fit types tested below rescale the window width; for the others the scale stays 1.
float field_of_view(const Camera_Type* c) {
  float s = 1.0f;
  const int fit = c->fit_type;
  if (fit == LX_TranslateFromToken(Lt_TYPE4) || fit == LX_TranslateFromToken(Lt_TYPE5)) {
    // Sizes and aspects that are not positive count as 1, which keeps the ratio below from
    // dividing by zero.
    const float rx = c->resolution_x > 0 ? c->resolution_x : 1.0f;
    const float ry = c->resolution_y > 0 ? c->resolution_y : 1.0f;
    const float pixel = c->pixel_aspect > 0 ? c->pixel_aspect : 1.0f;
    float t = 1.0f;
    LX_Compute_Window_Scale_Values(c, rx / ry * pixel, &s, &t);
  }
  // Twice the half angle, in degrees: a window 2 wide at distance 1 gives atan2(1, 1), 45 degrees,
  // and so 90. With atan2 a distance of 0 needs no special case.
  return static_cast<float>(std::atan2(0.5 * c->window_width * s, c->window_distance) * 114.591528);
}

void write_identity() {
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) flt_file.Float32(r == k ? 1.0f : 0.0f);
}

// Has to write exactly 272 bytes, because the palette pads its unused slots with that size. The
// parts are 24 + 12 + 64 + 16 + 64 + 12 + 20 + 12 + 48.
void lx_flt_write_eyepoint(const Camera_Type* c) {
  // Where the scene places it: through the instance it is attached to.
  LdHVector from, at, up;
  LX_Camera_World_Vectors(c, LX_PLACE_HIERARCHY, &from, &at, &up);
  flt_file.Point64(&from.x);
  double a = 0, b = 0;
  if (flt_out.output_y_up) {
    LdMatrix m, inverse;
    if (Create_Line2Yaxis_Matrix(&from.x, &at.x, &m, &inverse, 0)) {
      LdEulerAngles e{};
      Lx_Matrix2Euler(&m, 0, &e);
      a = -e.a1 * kDegrees;
      b = -e.a2 * kDegrees;
    }
  } else {
    double file_from[3], file_to[3], d[3];
    flt_convert_point(&from.x, file_from);
    flt_convert_point(&at.x, file_to);
    for (int k = 0; k < 3; ++k) d[k] = file_to[k] - file_from[k];
    // The results arrive crosswise: b takes the yaw and a the pitch, which alone changes sign
    // here.
    flt_yaw_pitch(d, &b, &a);
    a = -a;
  }
  flt_file.Float32(0);
  flt_file.Float32(static_cast<float>(a));
  flt_file.Float32(static_cast<float>(b));
  write_identity();
  flt_file.Float32(field_of_view(c));
  flt_file.Float32(1.0f);
  flt_file.Float32(0.01f);
  flt_file.Float32(1000000.0f);
  write_identity();
  flt_file.Point32(&from.x);
  flt_file.Float32(0);
  flt_file.Float32(0);
  flt_file.Float32(0);
  flt_file.Float32(flt_out.output_y_up ? -1.0f : 0.0f);
  flt_file.Float32(flt_out.output_y_up ? 0.0f : -1.0f);
  flt_file.Int32(1);
  flt_file.Int32(0);
  flt_file.Int32(1);
  flt_file.Zeros(12 * 4);
}

}  // namespace

// Yaw is measured from the second axis and is positive towards the first; pitch is the rise above
// the plane of both. (1, 1, 0) gives 45 and 0, and (-1, 1, 0) gives -45 and 0. A zero vector is
// not divided and gives 0 for both.
void flt_yaw_pitch(const double d_in[3], double* yaw, double* pitch) {
  double d[3] = {d_in[0], d_in[1], d_in[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (length > 0)
    for (double& v : d) v /= length;
  const double horizontal = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // Straight up or down the heading is undefined: 0.
  double y = 0;
  if (horizontal > 0) {
    y = std::acos(clamp_unit(d[1] / horizontal)) * kDegrees;
    // acos cannot tell left from right, so the sign comes from the first component.
    if (d[0] < 0) y = -y;
  }
  *yaw = y;
  *pitch = std::asin(clamp_unit(d[2])) * kDegrees;
}

void LX_FLT_Palettes_Reset() {
  flt_materials.clear();
  flt_texture_list.clear();
  // clear alone keeps the list's memory; this asks for it to be given back.
  flt_texture_list.shrink_to_fit();
  flt_texture_index.clear();
  flt_last_surface = nullptr;
  flt_last_material = -1;
}

std::int32_t LX_FLT_Write_MaterialPaletteData(Surface_Type* first) {
  const bool v14 = flt_out.revision == 1420;
  const std::int32_t limit = v14 ? 64 : 65535;
  std::uint64_t length_at = 0;
  // Revision 1420 puts all materials into one record whose length is first written as 0 and
  // patched below; other revisions write a record per material.
  if (v14) {
    flt_file.Int16(66);
    length_at = flt_file.Position();
    flt_file.Int16(0);
  }
  std::int32_t count = 0;
  const Surface_Type* s = first;
  for (; s && count < limit; s = s->next) {
    if (!written_surface(s)) continue;
    // For a repeated name the first index stays, though the later surface still gets a record and
    // a number.
    flt_materials.emplace(s->name, count);
    write_material(s, count);
    ++count;
  }
  // Passes over surfaces that would not have been written, so the warning comes only if a real
  // material was left out.
  if (v14) {
    while (s && !written_surface(s)) s = s->next;
    if (s) Lx_Report_Error(LX_WARNING, "ERR_GEOM_EXPORT_OF_64MATS", "LX_FLT_Write_MaterialPaletteData()");
    // The record always has 64 slots: 4 + 64 * 184 = 11780 bytes, whatever the count.
    flt_file.Patch16(length_at, 4 + 64 * 184);
    // Ten materials leave 54 * 184 = 9936 bytes to fill.
    flt_file.Zeros(static_cast<std::size_t>(64 - count) * 184);
  }
  return count;
}

// -1 stands for no material: switched off, no surface, no name, or a name that is not in the
// palette. A miss is cached like a hit.
std::int32_t lx_flt_material_index(const Surface_Type* surface) {
  if (!flt_out.enable_polygon_materials || !surface || !surface->name) return -1;
  if (surface == flt_last_surface) return flt_last_material;
  const auto it = flt_materials.find(surface->name);
  flt_last_surface = surface;
  flt_last_material = it == flt_materials.end() ? -1 : it->second;
  return flt_last_material;
}

// The first enabled image layer wins. Texture coordinates, palette and faces all ask here, so they
// agree on the layer.
const LdSurfTxtr* lx_flt_usable_layer(const Surface_Type* surface) {
  for (const LdSurfTxtr* l = surface ? surface->layers : nullptr; l; l = l->next)
    if (l->enabled && l->texture && l->texture->kind == LX_TEXTURE_IMAGE) return l;
  return nullptr;
}

// A null result may be passed straight to lx_flt_find_texture_index, which turns it into -1.
const char* lx_flt_layer_image(const LdSurfTxtr* layer) {
  const LX_Image_Node* image = layer && layer->texture ? layer->texture->image_info.image : nullptr;
  return image ? LX_Image_Source(image) : nullptr;
}

void lx_flt_write_texture_palette(Surface_Type* first) {
  // The first pass gathers the images and the second writes them in list order, so n matches the
  // index the faces look up.
  for (const Surface_Type* s = first; s; s = s->next) {
    if (!written_surface(s) || !(s->flags & LX_SURF_HAS_IMAGE_TEXTURE)) continue;
    if (const LdSurfTxtr* layer = lx_flt_usable_layer(s)) lx_flt_add_texture(layer->texture->image_info.image);
  }
  std::int32_t n = 0;
  for (const FLT_Texture_Entry& e : flt_texture_list) {
    // Still too long (a long prefix, an image not found): said, and the
    // export fails, rather than a cut name that names no file.
    if (e.written.size() > kPaletteName && !e.refused) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FN_TOO_LONG", "lx_flt_write_texture_palette()",
                      static_cast<int>(kPaletteName));
      LX_Count_Refused_Output();
    }
    // 4 bytes of head, 200 of name and three integers make 216.
    flt_file.Head(64, 216);
    flt_file.Name(e.written.c_str(), 200);
    flt_file.Int32(n);
    flt_file.Int32(n * 5);
    flt_file.Int32(0);
    ++n;
  }
}

std::int32_t lx_flt_find_texture_index(const char* image_file) {
  if (!image_file) return -1;
  const auto at = flt_texture_index.find(Export_IO_Image_Key(image_file));
  return at == flt_texture_index.end() ? -1 : at->second;
}

const std::vector<FLT_Texture_Entry>& lx_flt_textures() { return flt_texture_list; }

// With lights switched off, or none that qualify, the default entry is written and the count stays
// 0.
void lx_flt_write_light_palette() {
  std::int32_t written = 0;
  if (flt_out.enable_lights)
    for (const Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
      if (!palette_light(node)) continue;
      write_light_entry(LX_Light_Of(node), node->name, written++);
    }
  if (written == 0) write_default_light_entry();
  flt_state.lights = written;
}

void lx_flt_write_light_sources() {
  // Counts from 0 again over the same filtered list, so each record names the palette entry that
  // was written for the same light.
  flt_state.lights = 0;
  for (const Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    if (!palette_light(node)) continue;
    const LX_Light_Struct* l = LX_Light_Of(node);
    flt_file.Head(101, 64);
    flt_file.Name(node->name, 8);
    flt_file.Int32(0);
    flt_file.Int32(flt_state.lights++);
    flt_file.Int32(0);
    // The two values differ only in the top bit, which is set for an enabled light.
    flt_file.Int32(static_cast<std::int32_t>(l->enabled ? 0xD0000000u : 0x50000000u));
    flt_file.Int32(0);
    LdHVector location, shine_at;
    LX_Light_World_Placement(const_cast<Comm_Type*>(node), &location, &shine_at);
    flt_file.Point64(&location.x);
    const Light_Angles a = light_angles(l, location, shine_at);
    flt_file.Float32(static_cast<float>(a.yaw));
    flt_file.Float32(static_cast<float>(a.pitch));
    lx_flt_write_long_id(node->name);
  }
}

// The size is fixed: 4 + 4 + 10 * 272 + 10 * 136 = 4088 bytes, however many cameras there are.
void lx_flt_write_eyepoint_palette() {
  flt_file.Head(83, 4088);
  flt_file.Int32(0);
  int slots = 0;
  const Comm_Type* active = curr_scene->active_camera;
  // The active camera takes the first slot and is not tested for a reserved name.
  if (active && active->payload) {
    lx_flt_write_eyepoint(LX_Camera_Of(active));
    ++slots;
  }
  // Stops at ten slots; cameras further down the list are left out.
  for (const Comm_Type* node = curr_scene->cameras.head; node && slots < 10; node = node->next) {
    if (!node->payload || flt_reserved_name(node->name)) continue;
    lx_flt_write_eyepoint(LX_Camera_Of(node));
    ++slots;
  }
  // With three slots used, 7 * 272 = 1904 zero bytes keep the rest of the record in place.
  flt_file.Zeros(static_cast<std::size_t>(10 - slots) * 272);
  flt_file.Zeros(10 * 136);
}
