// Texture maps of a Detailer file: the map table (one entry per image,
// role, scale and offset), the names the file gives the images (kept,
// given another extension, or cut to 8.3), and the conversion of the
// images into the output file's folder after the export.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/texture_files.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/detailer/detailer_export.h"
#include "translator/frontend/export_texture_references.h"

namespace {

constexpr char kMapCaller[] = "LX_Detailer_Create_TxtrMapFilename()";

std::string last_component(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool ends_with_nocase(const std::string& name, const char* extension) {
  const std::string e = extension;
  return name.size() >= e.size() && LX_Lower_Case(name.substr(name.size() - e.size())) == LX_Lower_Case(e);
}

std::string replace_extension(const std::string& name, const std::string& extension) {
  std::string out;
  Lx_Check_File_Extension(name.c_str(), out, extension.c_str());
  return out;
}

LdToken type_of(const std::string& name) {
  LdToken token = nullptr;
  if (Lx_Determine_Image_File_Type(name.c_str(), &token) != 0) return nullptr;
  return token;
}

bool target_taken(const std::string& name) {
  for (const Detailer_Bitmap_Node& n : detailer.bitmaps)
    if (n.target == name) return true;
  return false;
}

// The n-th short name of a base (n from 1): the base cut further and a
// letter (then a number) appended, so it stays within 8 characters.
std::string numbered_short_name(const std::string& base, const std::string& tail, int counter) {
  char suffix[16];
  if (counter <= 26)
    std::snprintf(suffix, sizeof suffix, "%c", 'A' + counter - 1);
  else
    std::snprintf(suffix, sizeof suffix, "%d", counter);
  const std::string s = LX_Lower_Case(suffix);
  std::string stem = base.substr(0, base.size() + s.size() > 8 ? 8 - s.size() : base.size());
  return stem + s + tail;
}

// A short name another source already has: the first numbered one free.
std::string distinct_short_name(const std::string& base, const std::string& tail) {
  for (int counter = 1;; ++counter) {
    const std::string name = numbered_short_name(base, tail, counter);
    if (!target_taken(name)) return name;
  }
}

// The image made from `source` in the output file's folder (its name's
// stem, the converted extension) is claimed for its source, as every image
// the run makes: while another image holds it, the stem is numbered ("_1",
// "_2" ...) in `*name` too.
void claim_converted_name(const std::string& source, std::string* name) {
  const Detailer_Options& o = detailer.options;
  std::string folder;
  Lx_ExtractBaseFilePath(o.filename.c_str(), folder);
  if (folder.empty()) folder = ".";
  const std::string found = LX_Image_Source_File(source.c_str());
  const std::string file = last_component(*name);
  const std::string stem = file.substr(0, file.rfind('.'));
  if (stem.empty() || found.empty()) return;
  const std::string& extension = o.autoconvert_bitmap_format_string;
  const std::string wanted = folder + "/" + stem + extension;
  // 8.3 names stay 8.3: numbered as two sources of one export are.
  auto numbered = [&](unsigned n) {
    if (!o.truncate_to_83) return LX_Numbered_Name(wanted, n);
    return folder + "/" + numbered_short_name(stem, extension, static_cast<int>(n));
  };
  std::string claimed;
  if (!Export_IO_Claim_Image_Name(found, wanted, numbered, kMapCaller, &claimed) || claimed == wanted) return;
  const std::string made = last_component(claimed);
  *name = name->substr(0, name->size() - file.size()) + made.substr(0, made.size() - extension.size()) +
          file.substr(stem.size());
}

// A converted image is made in the output file's folder, so the map names
// it there: by its whole path where the scene named the source by one,
// else by its file name, beside the model.
std::string converted_name(const std::string& name) {
  const std::string file = last_component(name);
  if (name.empty() || name[0] != '/') return file;
  std::string folder;
  Lx_ExtractBaseFilePath(detailer.options.filename.c_str(), folder);
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(folder.empty() ? "." : folder, ec);
  if (ec) return file;
  return (whole.lexically_normal() / file).string();
}

// Whether the name fits its name record as it is written there.
bool fits(const std::string& name) {
  std::string whole = name;
  if (detailer.options.add_macbin_header && whole.size() >= 2 && whole[1] == ':') whole.erase(0, 2);
  return whole.size() <= kDetailerMapNameMax;
}

// A name too long for its record is never cut (a cut name names no file):
// the image gets a short name of its own in the output file's folder
// (Export_IO_Short_Texture_File), made there by the conversion or copied
// as it stands, and the map names it there. False when that cannot be,
// said and counted so that the export fails.
bool short_file_of_its_own(const LX_Image_Node* image, bool converting, std::string* name) {
  std::string folder;
  Lx_ExtractBaseFilePath(detailer.options.filename.c_str(), folder);
  folder = (folder.empty() ? std::string(".") : folder) + "/";
  const std::string file = last_component(*name);
  const std::size_t dot = file.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
  const std::string found = image ? LX_Image_Source_File(LX_Image_Source(image)) : std::string();
  if (found.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FN_TOO_LONG", kMapCaller, static_cast<int>(kDetailerMapNameMax));
    LX_Count_Refused_Output();
    return false;
  }
  std::string made;
  if (!Export_IO_Short_Texture_File(found, folder, LX_Image_Stem(file), extension, kDetailerMapNameMax, !converting,
                                    kMapCaller, &made))
    return false;
  *name = last_component(made);
  return true;
}

}  // namespace

std::string LX_Detailer_Short_Name(const std::string& source, std::string* extension) {
  std::string base = LX_Lower_Case(last_component(source));
  extension->clear();
  const std::size_t dot = base.find('.');
  if (dot != std::string::npos) {
    *extension = base.substr(dot + 1);
    base.resize(dot);
  }
  if (base.size() > 8) base.resize(8);
  for (char& c : base) {
    const bool kept = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '/' ||
                      c == ':' || c == '\\' || c == '_';
    if (!kept) c = '_';
  }
  return base;
}

int LX_Detailer_Create_TxtrMapFilename(const LdSurfTxtr* layer, float value, std::int16_t kind) {
  Detailer_Export_State& d = detailer;
  const Detailer_Options& o = d.options;
  if (d.maps.size() >= static_cast<std::size_t>(kDetailerMaps)) {
    if (!d.warned_maps) {
      d.warned_maps = true;
      Lx_Report_Error(LX_WARNING, "INFO_EXPORT_DETAILER_MAX_OBJ", kMapCaller, kDetailerMaps, kDetailerMaps);
    }
    return -1;
  }
  const LX_Image_Node* image = layer->texture ? layer->texture->image_info.image : nullptr;
  const std::string source = image && image->file_name ? LX_Image_Source(image) : "";
  // The map names the image by the name the scene gave it; it is found,
  // claimed and converted by its file.
  const std::string given = image && image->file_name ? image->file_name : "";

  std::string name;
  bool listed = false;
  // One image however the scene spells it: by its file.
  const Export_Image_Key key = Export_IO_Image_Key(source);
  for (const Detailer_Bitmap_Node& n : d.bitmaps)
    if (n.key == key) name = n.target, listed = true;
  // An image whose name could not be written was said once; it has no map.
  if (listed && name.empty()) return -1;
  if (!listed) {
    std::string extension;
    std::string base = given;
    if (o.truncate_to_83) base = LX_Detailer_Short_Name(given, &extension);
    // The file the name was resolved to where it was read: only that is
    // converted, never a name looked for again.
    const std::string found = LX_Image_Source_File(source.c_str());
    const bool asked = o.auto_convert_bitmaps && !o.autoconvert_bitmap_format_string.empty();
    // Already of the type asked for, by what it holds.
    const LdToken wanted = LX_Image_Extension_Token(o.autoconvert_bitmap_format_string);
    const bool already = LX_Image_File_Is(found, wanted) &&
                         o.texture_x_res == 1 && o.texture_y_res == 1 && o.texture_bitmap_depth == 24;
    // Of a type Detailer reads: by what the file holds, or for a name that
    // found none by its extension.
    const LdToken held = found.empty() ? nullptr : LX_Image_File_Token(found);
    const bool read_here = found.empty() ? ends_with_nocase(given, ".tga") || ends_with_nocase(given, ".gif") ||
                                               ends_with_nocase(given, ".tif") || ends_with_nocase(given, ".bmp") ||
                                               ends_with_nocase(given, ".jpg")
                                         : held == Lt_TARGA || held == Lt_GIF || held == Lt_TIFF || held == Lt_BMP ||
                                               held == Lt_JPEG;
    // Only what is read and can be written is converted; anything else is
    // named as below, said as not converted.
    const bool converting = asked && !already && !found.empty() && wanted && LX_Image_Writer_Available(wanted) &&
                            LX_Texture_Image_Decodes(found);
    // The image made for the map, when one is: its source, file and type.
    Detailer_Bitmap_Node made{source, std::string(), nullptr, key};
    std::string tail;  // with truncation: what follows the 8-character base
    if (o.convert_bitmap_file_extensions && !o.convert_file_extension_string.empty()) {
      name = replace_extension(base, o.convert_file_extension_string);
      tail = o.convert_file_extension_string;
    } else if (converting) {
      name = converted_name(replace_extension(base, o.autoconvert_bitmap_format_string));
      tail = o.autoconvert_bitmap_format_string;
    } else if (o.truncate_to_83) {
      // Short names asked for: the base cut to 8, its extension kept, a
      // type Detailer does not read named as TIFF.
      tail = read_here ? (extension.empty() ? "" : "." + extension) : ".tif";
      name = base + tail;
    } else {
      // The image where it stands, from the written file (an image of a
      // type Detailer does not read converted to TIFF beside it when it
      // can be); a name that found no image as given, with a warning.
      const std::string folder = [&] {
        std::string f;
        Lx_ExtractBaseFilePath(o.filename.c_str(), f);
        return (f.empty() ? std::string(".") : f) + "/";
      }();
      // A conversion asked for that cannot be made is said as such.
      const bool unconverted = asked && !already && !found.empty();
      const Export_Texture_Reference r = Export_IO_Texture_Reference(
          source.c_str(), o.filename,
          !read_here    ? folder + LX_Image_Stem(given) + ".tif"
          : unconverted ? folder + LX_Image_Stem(given) + o.autoconvert_bitmap_format_string
                        : std::string(),
          !read_here ? Lt_TIFF : unconverted ? wanted : nullptr, Texture_Path_Form::Relative, kMapCaller);
      name = r.reference;
      if (r.convert) made = {r.source, r.target, Lt_TIFF, key};
    }
    if (o.truncate_to_83 && target_taken(name)) name = distinct_short_name(base, tail);
    if (fits(name)) {
      if (converting) claim_converted_name(source, &name);
    } else if (!short_file_of_its_own(image, converting || made.type, &name)) {
      d.bitmaps.push_back({source, std::string(), nullptr, key});
      return -1;
    }
    if (converting) made = {found, name, type_of(name), key};
    if (made.type) made.target = name;
    d.bitmaps.push_back(made.type ? made : Detailer_Bitmap_Node{source, name, nullptr, key});
  }

  for (std::size_t i = 0; i < d.maps.size(); ++i) {
    const Detailer_Map_Entry& m = d.maps[i];
    if (m.kind == kind && m.name == name && m.u_scale == layer->u_scale && m.v_scale == layer->v_scale &&
        m.u_offset == layer->u_offset && m.v_offset == layer->v_offset && (kind != kMapBump || m.value == value))
      return static_cast<int>(i);
  }
  d.maps.push_back({name, kind, value, layer->u_scale, layer->v_scale, layer->u_offset, layer->v_offset});
  return static_cast<int>(d.maps.size() - 1);
}

bool LX_Detailer_Convert_Bitmaps(const std::string& output_file) {
  const Detailer_Options& o = detailer.options;
  std::string directory;
  Lx_ExtractBaseFilePath(output_file.c_str(), directory);
  if (directory.empty()) directory = ".";
  const int depth = o.texture_bitmap_depth;
  const bool mapped = depth >= 1 && depth <= 8;
  bool written_all = true;
  for (const Detailer_Bitmap_Node& n : detailer.bitmaps) {
    if (n.source.empty() || !n.type) continue;
    const std::string options = LX_Texture_Palette_Option(depth, n.type, false);
    // Only the file-name part: a name such as ../../x.tga or an absolute
    // path must not place a file outside the output folder.
    // (The converter cuts the extension at the last dot, as the name was made.)
    const std::string base = last_component(n.target);
    if (base.empty() || base.front() == '.') continue;
    const std::string extension = base.substr(base.rfind('.') == std::string::npos ? base.size() : base.rfind('.'));
    if (LX_Convert_Image_File_Format(n.source.c_str(), base.c_str(), directory.c_str(), n.type, extension.c_str(),
                                     options.c_str(), 1, o.texture_x_res, o.texture_y_res, mapped ? 1 : 0) == 0)
      written_all = false;
  }
  return written_all;
}
