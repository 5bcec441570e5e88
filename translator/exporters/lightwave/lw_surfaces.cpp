// LightWave surfaces: the current object's surface list, the SURF chunks
// (flags, colour, levels, refraction, glossiness, smoothing, the spherical
// reflection image and the image texture channels), the names under which
// texture images are referred to, and their conversion after the export.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/lightwave/lw_export.h"
#include "translator/frontend/export_texture_references.h"

namespace {

constexpr char kSurfaceWriter[] = "LX_LW_Write_Surfaces()";
constexpr double kPi = 3.141592653589793;

// One image still to be converted. LX_LW_Output_Image_Name queues it while the files are being
// written, and LX_LW_Convert_Bitmaps does the work later.
struct LW_Bitmap_Conversion {
  std::string source;  // where the source image is
  std::string target;  // the path of the converted image, claimed for the source
  LdToken type;
};
// This list and image_names last from one call to the next and belong together. LX_LW_Free_Bitmaps
// empties both; names left over from an earlier export would otherwise be returned again.
std::vector<LW_Bitmap_Conversion> conversions;
// What the files name for each image, by its file.
std::map<Export_Image_Key, std::string> image_names;

// Cuts after the last slash of either kind. A path without one comes back whole, and a path ending
// in a slash gives an empty string.
std::string lw_file_part(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint8_t colour_byte(float component) {
  const float v = component * lw_out.diffuse_color_mult * 255.0f;
  // Written as a negated test so that NaN gives 0 too. Both limits are checked before the cast
  // because converting a value outside the byte range is undefined.
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

// Levels run from 0 to 256 inclusive, so full strength is 256 and not 255; 0.5 gives 128.
std::uint16_t fraction_level(float value) {
  const float v = value * 256.0f;
  if (!(v > 0.0f)) return 0;
  if (v > 256.0f) return 256;
  return static_cast<std::uint16_t>(v);
}

// Returns the layer's image only if layer and texture are both enabled and the image has a file
// name. Null tells the callers to pass over the layer.
const LX_Image_Node* layer_image(const LdSurfTxtr* layer) {
  if (!layer || !layer->enabled) return nullptr;
  const LdTexture* t = layer->texture;
  if (!t || !t->enabled || t->kind != LX_TEXTURE_IMAGE) return nullptr;
  const LX_Image_Node* image = t->image_info.image;
  return image && image->file_name ? image : nullptr;
}

struct Channel {
  const char* id;
  std::uint16_t modulate;
};
// The position in this table is the channel number used by the switch in channel_value and by the
// bump test in write_channel. Reordering or inserting entries means changing both.
constexpr Channel kChannels[] = {
    {"CTEX", LX_MOD_COLOUR},   {"DTEX", LX_MOD_DIFFUSE},      {"STEX", LX_MOD_SPECULAR_COLOUR},
    {"LTEX", LX_MOD_LUMINOUS}, {"BTEX", LX_MOD_BUMP},         {"TTEX", LX_MOD_FACE_OPACITY},
    {"RTEX", LX_MOD_REFLECT_OPACITY},
};

// Colour and specular colour take their strength from the blend values, the others from the
// multipliers. The default case is channel 6, RTEX.
float channel_value(const LdSurfTxtr* l, int channel) {
  switch (channel) {
    case 0: return l->blend[0];
    case 1: return l->multiplier[LX_LS_DIFFUSE];
    case 2: return l->blend[2];
    case 3: return l->multiplier[LX_LS_LUMINOUS];
    case 4: return LX_Bump_To_File(l->multiplier[LX_LS_BUMPU]);
    case 5: return l->multiplier[LX_LS_FACE_OPACITY];
    default: return l->multiplier[LX_LS_REFLECT_OPACITY];
  }
}

// Expects a layer for which layer_image gives an image, as write_surface makes sure. The channel's
// own sub-chunk has to come first, because the sub-chunks after it describe the texture it opens.
void write_channel(LW_Bytes& out, const LdSurfTxtr* layer, int channel) {
  const LX_Image_Node* image = layer_image(layer);
  std::size_t mark = out.Open_Sub(kChannels[channel].id);
  out.S0("Spherical Image Map");
  out.Close_Sub(mark);
  mark = out.Open_Sub("TIMG");
  out.S0(LX_LW_Output_Image_Name(LX_Image_Source(image)));
  out.Close_Sub(mark);
  const float value = channel_value(layer, channel);
  // Bump strength is a float amplitude capped at 1, while the other channels store a level from 0
  // to 256.
  if (channel == 4) {
    mark = out.Open_Sub("TAMP");
    out.F4(std::min(1.0f, value));
  } else {
    mark = out.Open_Sub("TVAL");
    out.U2(fraction_level(value));
  }
  out.Close_Sub(mark);
  const LdTexture* t = layer->texture;
  mark = out.Open_Sub("TWRP");
  out.U2(t->image_info.wrap_u ? 2 : 0);
  out.U2(t->image_info.wrap_v ? 2 : 0);
  out.Close_Sub(mark);
  mark = out.Open_Sub("TFLG");
  out.U2(98);
  out.Close_Sub(mark);
  mark = out.Open_Sub("TSIZ");
  for (int i = 0; i < 3; ++i) out.F4(1.0f);
  out.Close_Sub(mark);
  mark = out.Open_Sub("TCLR");
  for (std::uint8_t b : {255, 255, 255, 0}) out.U1(b);
  out.Close_Sub(mark);
}

// Writes a sub-chunk holding one 16-bit number. The flags and the glossiness use it as well, so
// the value isn't always a level from 0 to 256.
void level_sub(LW_Bytes& out, const char* id, std::uint16_t level) {
  const std::size_t mark = out.Open_Sub(id);
  out.U2(level);
  out.Close_Sub(mark);
}

void write_surface(LW_Bytes& out, const Surface_Type* s) {
  const std::size_t chunk = out.Open_Chunk("SURF");
  out.S0(LX_LW_Surface_Name(s));
  // The flags start from a fixed 12 and gain further bits. A double-sided surface with edges gets
  // 12 + 256 + 32 = 300.
  std::uint16_t flags = 12;
  if (lw_out.double_sided_surfaces) flags |= 256;
  if (s->edge_enabled) flags |= 32;
  level_sub(out, "FLAG", flags);
  std::size_t mark = out.Open_Sub("COLR");
  out.U1(colour_byte(s->colour.r));
  out.U1(colour_byte(s->colour.g));
  out.U1(colour_byte(s->colour.b));
  out.U1(0);
  out.Close_Sub(mark);
  level_sub(out, "LUMI", LX_LW_Surface_Level(lw_out.luminous_override_enable, lw_out.luminous_coeff_override_val,
                                             s->luminous, lw_out.luminous_coeff_mult));
  level_sub(out, "DIFF", LX_LW_Surface_Level(lw_out.diffuse_override_enable, lw_out.diffuse_coeff_override_val,
                                             s->diffuse, lw_out.diffuse_coeff_mult));
  level_sub(out, "SPEC", LX_LW_Surface_Level(lw_out.specular_override_enable, lw_out.specular_coeff_override_val,
                                             s->specular, lw_out.specular_coeff_mult));
  level_sub(out, "REFL", LX_LW_Surface_Level(lw_out.reflection_override_enable, lw_out.reflection_coeff_override_val,
                                             s->reflect, lw_out.reflection_coeff_mult));
  // Transparency is the complement of opacity: an opacity of 0.25 gives 0.75 * 256 = 192. No
  // override or multiplier applies here.
  level_sub(out, "TRAN", fraction_level(1.0f - s->face_opacity));
  // EDGE is written under the same condition as flag bit 32 above, so the flag and the sub-chunk
  // stay in step.
  if (s->edge_enabled) {
    mark = out.Open_Sub("EDGE");
    out.F4(s->edge_opacity);
    out.Close_Sub(mark);
  }
  mark = out.Open_Sub("RIND");
  out.F4(s->ior);
  out.Close_Sub(mark);
  const double gloss = 2.0 * s->shininess * lw_out.glossiness_mult;
  // Held at 65535 because the value must fit 16 bits, and anything not above zero becomes 0. A
  // shininess of 32 with a multiplier of 1 gives 64.
  level_sub(out, "GLOS", gloss > 0 ? static_cast<std::uint16_t>(std::min(gloss, 65535.0)) : 0);
  mark = out.Open_Sub("SMAN");
  // The option is in degrees and the file wants radians: 90 is written as about 1.5708.
  out.F4(static_cast<float>(lw_out.smoothing_angle * kPi / 180.0));
  out.Close_Sub(mark);
  // Without bitmap references the surface ends here. The chunk has to be closed on this path too.
  if (!lw_out.enable_bitmap_references) {
    out.Close_Chunk(chunk);
    return;
  }
  const LX_SphEnvMap_Params* sph = s->spherical_map;
  const LX_Image_Node* sph_image = sph && sph->enabled && sph->texture ? sph->texture->image_info.image : nullptr;
  if (sph_image && sph_image->file_name) {
    mark = out.Open_Sub("RIMG");
    // Named as every map of the object is: the file found, converted or as it stands.
    out.S0(LX_LW_Output_Image_Name(LX_Image_Source(sph_image)));
    out.Close_Sub(mark);
    // A second REFL follows the one above when the reflection map has the larger coefficient. The
    // plain coefficients are compared, before any override or multiplier.
    if (s->reflect < sph->reflect_coeff)
      level_sub(out, "REFL", LX_LW_Surface_Level(lw_out.reflection_override_enable,
                                                 lw_out.reflection_coeff_override_val, sph->reflect_coeff,
                                                 lw_out.reflection_coeff_mult));
  }
  // The first layer that drives a channel gets it. If layer one drives colour and bump and layer
  // two colour and specular, CTEX and BTEX come from layer one and layer two adds just STEX.
  bool written[std::size(kChannels)] = {};
  for (const LdSurfTxtr* l = s->layers; l; l = l->next) {
    if (!layer_image(l)) continue;
    for (std::size_t c = 0; c < std::size(kChannels); ++c) {
      if (written[c] || !(l->modulate & kChannels[c].modulate)) continue;
      written[c] = true;
      write_channel(out, l, static_cast<int>(c));
    }
  }
  out.Close_Chunk(chunk);
}

// The directory converted images go to, or "" for the output directory's
// own (the working directory).
std::string conversion_directory(const std::string& source) {
  // Type 1 without a directory string falls through to the output directory at the end.
  if (lw_out.save_to_directory_type == 1 && lw_out.save_to_directory_specific_string &&
      *lw_out.save_to_directory_specific_string)
    return lw_out.save_to_directory_specific_string;
  if (lw_out.save_to_directory_type > 1) {
    // Beside the source only for a source the scene names relatively,
    // staying inside the folder it is found from.
    const std::string given = Export_IO_Image_Given_Name(source);
    const std::size_t slash = given.find_last_of("/\\");
    const std::string found = LX_Image_Source_File(source.c_str());
    // The source's folder is used only if the given name has a folder part, is confined and the
    // file was found. A file found as "maps/a.tga" gives "maps"; one found without a folder gives
    // ".".
    if (slash != std::string::npos && LX_Is_Confined_Name(given) && !found.empty())
      return found.find('/') == std::string::npos ? std::string(".") : found.substr(0, found.find_last_of('/'));
  }
  return lw_export_state.output_directory;
}

}  // namespace

// With polygon materials switched off the surfaces all share the name "default". Otherwise the
// pointer returned is the surface's own name and lives no longer than it.
const char* LX_LW_Surface_Name(const Surface_Type* s) {
  if (!lw_out.enable_polygon_materials || !s || !s->name) return "default";
  return s->name;
}

// The multiplier applies to the override as well as to the coefficient. A coefficient of 0.5 with
// a multiplier of 1.5 gives 0.75, level 192; products above 1 end at 256.
std::uint16_t LX_LW_Surface_Level(bool override_enabled, float override_value, float coefficient, float multiplier) {
  float v = (override_enabled ? override_value : coefficient) * multiplier;
  if (v > 1.0f) v = 1.0f;
  return fraction_level(v);
}

// Returns 1 when the user interrupts and 0 at the end. *written then holds the number of SURF
// chunks already in out, which stay there after an interrupt.
int LX_LW_Write_Surfaces(LW_Bytes& out, std::int32_t* written) {
  *written = 0;
  const auto count = static_cast<int>(lw_export_state.surfaces.size());
  for (int i = 0; i < count; ++i) {
    if (LX_Check_For_User_Interrupt_With_Stats(i, count)) return 1;
    const Surface_Type* s = lw_export_state.surfaces[static_cast<std::size_t>(i)];
    if (!s) continue;
    const char* name = LX_LW_Surface_Name(s);
    if (std::strncmp(name, "LUMORA___", 9) == 0) continue;
    // A surface nobody uses is left out unless its name is "default". With polygon materials off
    // the names are all "default", so unused surfaces are written as well.
    if (s->user_count == 0 && std::strcmp(name, "default") != 0) continue;
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_SURFEXP", kSurfaceWriter, name, "Lightwave", name);
    write_surface(out, s);
    ++*written;
  }
  return 0;
}

// Finds the first image layer that drives colour, the same one write_surface takes for CTEX, so
// the mapping matches the texture written. On false, *out is untouched.
bool LX_LW_UView_Layer(const Surface_Type* surface, LW_UView_Layer* out) {
  for (const LdSurfTxtr* l = surface ? surface->layers : nullptr; l; l = l->next) {
    const LX_Image_Node* image = layer_image(l);
    if (!image || !(l->modulate & LX_MOD_COLOUR)) continue;
    out->image = LX_LW_Output_Image_Name(LX_Image_Source(image));
    out->u_offset = l->u_offset;
    out->v_offset = l->v_offset;
    out->u_scale = l->u_scale;
    out->v_scale = l->v_scale;
    return true;
  }
  return false;
}

std::string LX_LW_Output_Image_Name(const char* image_file) {
  // The object and scene files all lie in the output directory.
  const std::string& out_dir = lw_export_state.output_directory;
  const std::string written = !lw_export_state.current_file.empty()
                                  ? lw_export_state.current_file
                                  : (out_dir.empty() ? std::string(".") : out_dir) + "/" + lw_export_state.base_name + ".lws";
  const std::string given = image_file ? image_file : "";
  const Export_Image_Key key = Export_IO_Image_Key(given);
  // The key stands for the image's file, so a second spelling of the same file gets the name made
  // first and queues nothing more.
  if (const auto known = image_names.find(key); known != image_names.end()) return known->second;
  // The extension is what follows the file part's last '.'.
  const std::size_t dot = given.rfind('.');
  const std::size_t separator = given.find_last_of("/\\");
  // A dot counts only if it comes after the last slash: "maps.v2/wood" has no extension and keeps
  // its whole name as base.
  const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  const std::string base = has_extension ? given.substr(0, dot) : given;
  // A written extension of another type than the image holds, by automatic
  // conversion or as a specific extension, names an image converted into
  // that type.
  const bool automatic = lw_out.auto_convert_bitmaps != 0;
  // Automatic conversion takes precedence over a specific extension. With neither switched on,
  // format is null and the image is referred to without conversion.
  const char* format = automatic ? lw_out.autoconvert_bitmap_format_string
                                 : lw_out.convert_bitmap_file_xtns ? lw_out.convert_file_extension_string : nullptr;
  std::string target;
  LdToken type = nullptr;
  if (format && *format) {
    // Other than the neutral settings of 1, 1 and 24, the size or depth must change, so the image
    // is converted even if it already has the right type.
    const bool resized = automatic && (lw_out.texture_x_res != 1 || lw_out.texture_y_yres != 1 ||
                                       lw_out.texture_bitmap_depth != 24);
    type = LX_Image_Extension_Token(format);
    // An image that already is of that type is named as it stands.
    if (type && (!LX_Image_File_Is(LX_Image_Source_File(given.c_str()), type) || resized)) {
      const std::string directory = automatic ? conversion_directory(given) : lw_export_state.output_directory;
      if (!directory.empty()) {
        std::error_code ec;
        // The form with an error code doesn't throw if the directory can't be made, so naming goes
        // on.
        std::filesystem::create_directories(directory, ec);
      }
      // The format has to bring its own dot, since nothing is put between. "maps/wood.tga" with
      // ".iff" and directory "out" gives "out/wood.iff".
      target = (directory.empty() ? std::string() : directory + "/") + lw_file_part(base) + format;
      Lx_Convert_Pathname(target);
    }
  }
  const Export_Texture_Reference r = Export_IO_Texture_Reference(
      given.c_str(), written, target, type,
      lw_out.use_absolute_file_paths ? Texture_Path_Form::Absolute : Texture_Path_Form::Relative, kSurfaceWriter);
  // One image named twice (two spellings of one file) is made once: its
  // name is claimed for it, so no other image has it, in any case.
  if (r.convert && std::none_of(conversions.begin(), conversions.end(), [&](const LW_Bitmap_Conversion& c) {
        return LX_Lower_Case(c.target) == LX_Lower_Case(r.target);
      }))
    conversions.push_back({r.source, r.target, type});
  std::string result = r.reference;
  if (lw_out.strip_filepaths) result = lw_file_part(result);
  // The prefix is joined to the bare file name, so folders are dropped here even when
  // strip_filepaths is off.
  if (const char* prefix = lw_out.prepend_filenames_with_specific_path_string; prefix && *prefix) {
    std::string joined;
    Lx_ConcatenatePathAndFilename(1, prefix, lw_file_part(result).c_str(), joined);
    result = joined;
  }
  // Done last so that the slashes of the prefix are converted too.
  if (lw_out.convert_to_unix_paths) Lx_Convert_To_UNIX_Pathname(result);
  // The finished name is stored after the options have been applied, so changing them has no
  // effect on known images until LX_LW_Free_Bitmaps is called.
  return image_names[key] = result;
}

std::size_t LX_LW_Bitmap_Count() { return conversions.size(); }

void LX_LW_Free_Bitmaps() {
  // Swapping with an empty vector gives the memory back, which clear need not do. Call this after
  // LX_LW_Convert_Bitmaps, or the queued conversions are lost.
  std::vector<LW_Bitmap_Conversion>().swap(conversions);
  image_names.clear();
}

// Carries out the queued conversions. One failure makes the result false but doesn't stop the
// rest.
bool LX_LW_Convert_Bitmaps() {
  const std::int16_t confirm = curr_scene->confirm_overwrites;
  // The scene's own overwrite setting is replaced for the conversions and put back after the loop.
  // A return added in between would have to restore it as well.
  curr_scene->confirm_overwrites = lw_out.confirm_bitmap_overwrites;
  // A specific extension converts at the image's own size and depth.
  const bool automatic = lw_out.auto_convert_bitmaps != 0;
  const int depth = automatic ? lw_out.texture_bitmap_depth : 24;
  // Depths of 1 to 8 bits need a palette; 24 doesn't.
  const bool mapped = depth >= 1 && depth <= 8;
  bool written_all = true;
  for (const LW_Bitmap_Conversion& c : conversions) {
    const std::string options = LX_Texture_Palette_Option(depth, c.type, true);
    const std::size_t slash = c.target.find_last_of("/\\");
    const std::string directory = slash == std::string::npos ? std::string() : c.target.substr(0, slash);
    const std::size_t dot = c.target.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : c.target.substr(dot);
    // A result of 0 means failure. The sizes are passed as 1 when a specific extension is used,
    // the same neutral value that LX_LW_Output_Image_Name tests for.
    if (LX_Convert_Image_File_Format(c.source.c_str(), c.target.c_str(), directory.c_str(), c.type, extension.c_str(),
                                     options.c_str(), 1, automatic ? lw_out.texture_x_res : 1,
                                     automatic ? lw_out.texture_y_yres : 1, mapped ? 1 : 0) == 0)
      written_all = false;
  }
  curr_scene->confirm_overwrites = confirm;
  return written_all;
}
