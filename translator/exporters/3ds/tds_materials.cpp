// 3D Studio materials: one entry per surface in use with its colours,
// shininess, transparency and shading, its texture maps and its reflection
// map; and the short DOS-style names of the texture images.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/images/image_writer.h"
#include "toolkit/images/image_file_type.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/3ds/tds_export.h"
#include "translator/frontend/export_texture_references.h"

namespace {

constexpr char kSurfaces[] = "LX_3DS_Write_Surfaces()";

// Texture-layer switches.
constexpr std::uint32_t kColour = 0x1, kBump = 0x2, kFaceOpacity = 0x10, kReflectOpacity = 0x40,
                        kSpecularColour = 0x100, kDiffuse = 0x400, kLuminous = 0x1000;

// Extensions a 3D Studio reader takes as they are.
constexpr const char* kKeptExtensions[] = {"tga", "gif", "tif", "flc", "fli", "cel", "bmp", "jpg"};

bool listed(const Surface_Type* s) {
  if (!s->name || std::strncmp(s->name, "LUMORA___", 9) == 0) return false;
  return s->user_count > 0 || std::strcmp(s->name, "default") == 0;
}

LX_RGBA white() { return {1, 1, 1, 1}; }

void colour_pair(std::uint16_t id, const LX_RGBA& colour, float scale) {
  tds_file.Head(id, 24);
  lx_3ds_write_color24_chunk(0x0011, colour, scale);
  lx_3ds_write_color24_chunk(0x0012, colour, scale);
}

void percentage(std::uint16_t id, float value) {
  tds_file.Head(id, 14);
  lx_3ds_write_percentage_chunk(value);
}

void write_texture_maps(const Surface_Type* s) {
  std::vector<LX_3DS_Map_Layer> layers;
  LX_3DS_Surface_Map_Layers(s, layers);
  bool primary = false, second = false, specular = false, luminous = false, bump = false, opacity = false,
       reflect = false;
  auto map = [](std::uint16_t id, const LX_3DS_Map_Layer& layer, float strength) {
    tds_file.Short(id);
    lx_3ds_write_map_params(layer, strength);
  };
  for (const LX_3DS_Map_Layer& l : layers) {
    if (l.modulate & kColour) {
      if (!primary) {
        map(0xA200, l, l.diffuse_blend);
        primary = true;
      } else if (!second) {
        map(0xA33A, l, l.diffuse_blend);
        second = true;
      }
    }
    if (l.modulate & kDiffuse) {
      if (!primary) {
        map(0xA200, l, l.diffuse);
        primary = true;
      } else if (!second) {
        map(0xA33A, l, l.diffuse * 0.5f);
        second = true;
      }
    }
    if ((l.modulate & kSpecularColour) && !specular) {
      map(0xA204, l, l.specular_blend);
      specular = true;
    }
    if ((l.modulate & kLuminous) && !luminous) {
      map(0xA33D, l, l.luminous);
      luminous = true;
    }
    if ((l.modulate & kBump) && !bump) {
      map(0xA230, l, LX_Bump_To_File(l.bump));
      bump = true;
    }
    if ((l.modulate & kFaceOpacity) && !opacity) {
      map(0xA210, l, l.face_opacity);
      opacity = true;
    }
    if ((l.modulate & kReflectOpacity) && !reflect) {
      map(0xA33C, l, l.reflect_opacity);
      reflect = true;
    }
  }
}

std::uint8_t anti_alias_byte(std::int16_t x, std::int16_t y) {
  if (x == 1 && y < 3) return 0;
  if (x > 0 && y < 4) return 1;
  if (x == 1 && y >= 4) return 2;
  if (x >= 2 && y >= 4) return 3;
  return 0;  // below one sample across: the lowest setting
}

void write_reflection(const Surface_Type* s) {
  const LX_ReflectMap_Params* r = s->reflection_map;
  const LX_CubicalEnvMap_Params* c = s->cubical_map;
  const bool reflect_counts = r && r->enabled && r->automatic && r->reflect_coeff > 0.0f;
  const bool cube_counts = c && c->enabled && c->automatic && c->reflect_coeff > 0.0f;
  if (reflect_counts || cube_counts) {
    tds_file.Head(0xA220, 21);
    lx_3ds_write_percentage_chunk(reflect_counts ? r->reflect_coeff : c->reflect_coeff);
    tds_file.Head(0xA300, 7);
    tds_file.Byte(0);
    const LX_AutoEnvMap_Common_Params& o = cube_counts ? curr_scene->auto_cubenvmap : curr_scene->auto_reflectmap;
    tds_file.Head(0xA310, 18);
    tds_file.Byte(3);
    tds_file.Byte(anti_alias_byte(o.oversample_x, o.oversample_y));
    tds_file.Short(cube_counts ? 0x0001 : 0x0011);
    tds_file.Long(static_cast<std::uint32_t>(static_cast<std::int32_t>(o.resolution)));
    tds_file.Long(static_cast<std::uint32_t>(static_cast<std::int32_t>(o.frame_count)));
    return;
  }
  if (!tds_out.enable_bitmap_references) return;
  const LX_SphEnvMap_Params* sph = s->spherical_map;
  if (!sph || !sph->enabled) return;
  const char* image = LX_3DS_Spherical_Map_Image(s);
  if (!image) return;
  const std::uint64_t mark = tds_file.Open(0xA220);
  lx_3ds_write_map_name(image, 0xA300);
  lx_3ds_write_percentage_chunk(sph->reflect_coeff);
  tds_file.Close(mark);
}

void write_entry(const Surface_Type* s, const std::string& name) {
  const bool phong = s->specular_model == LX_CODE_PHONG;
  const float metal = s->phong_metal;
  const bool metal_switch = phong && metal > 0.9f;

  const std::uint64_t entry = tds_file.Open(0xAFFF);
  tds_file.Head(0xA000, static_cast<std::uint32_t>(name.size() + 7));
  tds_file.String(name.c_str());

  colour_pair(0xA010, (s->flags & LX_SURF_AMBIENT_COLOUR) ? s->ambient_colour : s->colour, s->ambient);

  float diffuse = s->diffuse * (metal_switch ? 2.0f : 1.0f);
  const float largest = std::max({s->colour.r, s->colour.g, s->colour.b});
  if (largest * diffuse > 1.0f) diffuse = 1.0f / largest;
  colour_pair(0xA020, s->colour, diffuse);

  const LX_RGBA specular = (s->flags & LX_SURF_SPECULAR_COLOUR) ? s->specular_colour
                           : (phong && metal < 0.2f)             ? white()
                                                                 : s->colour;
  colour_pair(0xA030, specular, 1.0f);

  float shininess = 0.0f;
  if (s->shininess != 0) {
    const double sh = s->shininess * (metal_switch ? 2.0 : 1.0);
    shininess = static_cast<float>(std::log(sh / 2.22) / 4.5);
  }
  percentage(0xA040, shininess);
  percentage(0xA041, std::min(s->specular * (metal_switch ? 0.5f : 1.0f), 1.0f));
  percentage(0xA050, 1.0f - s->face_opacity);

  std::uint16_t shading = 3;
  if (s->shading_override == LX_CODE_FLAT)
    shading = 1;
  else if (s->shading_override == LX_CODE_GOURAUD)
    shading = 2;
  else if (phong && metal > 0.8f)
    shading = 4;
  tds_file.Head(0xA100, 8);
  tds_file.Short(shading);

  if (tds_out.enable_bitmap_references) write_texture_maps(s);
  write_reflection(s);
  tds_file.Close(entry);
}

bool has_kept_extension(const std::string& extension) {
  for (const char* e : kKeptExtensions)
    if (extension == e) return true;
  return false;
}

void clean(std::string& base) {
  for (char& c : base) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '\\' || c == '/' || c == '.' || c == '-' || c == ':';
    if (!kept) c = '_';
  }
}

}  // namespace

int LX_3DS_Write_Surfaces(std::int32_t* written) {
  *written = 0;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SURFCNT", kSurfaces);
  int count = 0;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) ++count;
  int index = 0;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next, ++index) {
    if (LX_Check_For_User_Interrupt_With_Stats(index, count)) return 1;
    if (!listed(s)) continue;
    const std::string name = lx_3ds_make_unique_name(s->name, 16, TDS_KIND_SURFACE);
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_3DS_SURFEXP", kSurfaces, s->name, name.c_str());
    write_entry(s, name);
    ++*written;
  }
  return 0;
}

void lx_3ds_write_map_params(const LX_3DS_Map_Layer& l, float strength) {
  const std::uint64_t mark = tds_file.Open_Body();
  lx_3ds_write_percentage_chunk(strength);
  lx_3ds_write_map_name(l.image.c_str(), 0xA300);
  tds_file.Head(0xA351, 8);
  tds_file.Short((l.wrap_u || l.wrap_v) ? 0 : 0x11);
  tds_file.Head(0xA354, 10);
  tds_file.Float(l.u_scale);
  tds_file.Head(0xA358, 10);
  tds_file.Float(l.u_offset + 0.5f / l.u_scale - 0.5f);
  tds_file.Head(0xA356, 10);
  tds_file.Float(l.v_scale);
  tds_file.Head(0xA35A, 10);
  tds_file.Float(-(l.v_offset + 0.5f / l.v_scale - 0.5f));
  tds_file.Close(mark);
}

std::string lx_3ds_map_name(const char* image_path) {
  if (const LX_3DS_Texture_Entry* e = lx_3ds_find_texture_source(image_path)) return e->target;
  std::string file;
  Lx_ExtractBaseFileName(image_path ? image_path : "", file, 0);
  file = LX_Lower_Case(file);
  const std::size_t dot = file.find('.');
  const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
  std::string base = dot == std::string::npos ? file : file.substr(0, dot);
  if (base.size() > 8) base.resize(8);

  // The file names the image by a short name in the export's directory,
  // where the image is made: found and readable, it is converted there; an
  // image that cannot be read keeps its own extension and is copied.
  std::string directory;
  Lx_ExtractBaseFilePath(tds_out.filename.c_str(), directory);
  // The file the name was resolved to where it was read.
  const std::string found = LX_Image_Source_File(image_path);
  const bool exists = !found.empty();
  const bool readable = exists && LX_Texture_Image_Decodes(found);

  // The image needs converting when its extension or size or depth is not
  // the one asked for.
  const std::string& format = tds_out.autoconvert_bitmap_format_string;
  const std::string wanted_extension = format.empty() ? format : format.substr(1);
  const bool resized = tds_out.texture_x_res != 1 || tds_out.texture_y_res != 1 || tds_out.texture_bitmap_depth != 24;
  const bool needs_converting = extension != wanted_extension || resized;
  const bool automatic = tds_out.auto_convert_bitmaps && tds_out.has_autoconvert_format;
  std::string extension_text;
  if (tds_out.convert_bitmap_file_extensions && tds_out.has_convert_extension)
    extension_text = tds_out.convert_file_extension_string;
  else if (automatic && needs_converting)
    extension_text = tds_out.autoconvert_bitmap_format_string;
  else if (has_kept_extension(extension))
    extension_text = "." + extension;
  else
    extension_text = ".tif";
  // None for an extension the table does not know: never TIFF under it.
  const LdToken wanted_type = LX_Image_Extension_Token(extension_text);
  const std::string wanted_text = extension_text;
  const bool convertible = readable && wanted_type && LX_Image_Writer_Available(wanted_type);
  // An image that cannot be converted is copied under the extension of
  // what it holds (its own when its bytes say nothing).
  const LX_Image_File_Kind own_kind = exists ? LX_Image_File_Type(found) : LX_Image_File_Kind{};
  if (exists && !convertible) {
    const std::string held = LX_Image_Kind_Extension(own_kind);
    if (own_kind.by_bytes && !held.empty())
      extension_text = held;
    else if (!extension.empty())
      extension_text = "." + extension;
  }

  // The n-th retry of one base: its first 8 characters, then underscores,
  // cut so that the suffix (A ... Z, then 27, 28 ...) ends the 8.
  clean(base);
  auto name_of = [&](unsigned retry) {
    if (retry == 0) return base + extension_text;
    const std::string suffix = retry <= 26 ? std::string(1, static_cast<char>('A' + retry - 1)) : std::to_string(retry);
    std::string padded = base.substr(0, 8) + std::string(20, '_');
    padded.resize(suffix.size() < 8 ? 8 - suffix.size() : 0);
    return padded + suffix + extension_text;
  };
  // The first name no other image of this file has; an image made beside
  // the file also claims it there for its source, as every image of the
  // run is claimed, and retries while another image holds it.
  unsigned last_retry = 0;
  std::vector<std::string> names{name_of(0)};
  while (lx_3ds_texture_target_taken(names.back())) names.back() = name_of(++last_retry);
  auto nth = [&](unsigned n) {
    while (names.size() <= n) {
      do names.push_back(name_of(++last_retry));
      while (lx_3ds_texture_target_taken(names.back()));
    }
    return names[n];
  };
  const std::string folder = directory.empty() ? "." : directory;
  auto made = [&](const std::string& candidate) { return folder + "/" + lx_3ds_written_map_name(candidate); };
  std::string candidate = names.front();
  bool refused = false;
  if (exists && !LX_Same_File(found, made(candidate))) {
    std::string claimed;
    refused = !Export_IO_Claim_Image_Name(found, made(candidate), [&](unsigned n) { return made(nth(n)); }, kSurfaces,
                                          &claimed);
    for (const std::string& n : names)
      if (!refused && made(n) == claimed) candidate = n;
  }

  // The name's type against what the image holds: only an image that
  // already is of the name's type is copied under it.
  LdToken type = nullptr;
  if (Lx_Determine_Image_File_Type(candidate.c_str(), &type) != 0) type = nullptr;
  const LdToken own_type = exists ? LX_Image_File_Token(found) : nullptr;
  const std::string written = lx_3ds_written_map_name(candidate);
  const bool in_place = exists && LX_Same_File(found, made(candidate));
  LX_3DS_Image_Action action = LX_3DS_Image_Action::None;
  if (!exists) {
    LX_Report_Texture_Missing(kSurfaces, image_path, tds_out.filename, written);
  } else if (in_place || refused) {
    action = LX_3DS_Image_Action::None;  // refused: reported, and the export fails
  } else if (convertible && type && (type != own_type || (automatic && resized))) {
    action = LX_3DS_Image_Action::Convert;
  } else {
    if (!convertible && extension_text != wanted_text)
      Export_IO_Say_Unconverted(kSurfaces, Export_IO_Image_Given_Name(found), found,
                                (folder.back() == '/' ? folder : folder + "/") +
                                    lx_3ds_written_map_name(base + wanted_text),
                                tds_out.filename, written);
    // Its own bytes under the short name (an image of no extension and
    // of no type the readers know keeps the extension given it).
    action = LX_3DS_Image_Action::Copy;
  }
  lx_3ds_add_texture_conversion(image_path, candidate, type, found, action);
  return candidate;
}

std::string lx_3ds_written_map_name(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

void lx_3ds_write_map_name(const char* image_path, std::uint16_t id) {
  const std::string name = lx_3ds_written_map_name(lx_3ds_map_name(image_path));
  tds_file.Head(id, static_cast<std::uint32_t>(name.size() + 7));
  tds_file.String(name.c_str());
}
