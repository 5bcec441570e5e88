// Texture names of a RenderWare file: each image gets a name a viewer
// accepts (lower case, safe characters, ".bmp" or ".ras" or the converted
// format, numbered when two images would share one), and the images are
// converted after the walk into the output file's folder only.
#include <cctype>
#include <cstdio>
#include <string>

#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/renderware/rw_export.h"

namespace {

std::string rw_lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool rw_kept_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-' || c == ':' ||
         c == '/';
}

// Every '\' as '/', doubled '/' as one.
std::string rw_normalise(const std::string& name) {
  std::string result;
  for (char c : name) {
    if (c == '\\') c = '/';
    if (c == '/' && !result.empty() && result.back() == '/') continue;
    result.push_back(c);
  }
  return result;
}

std::string rw_last_component(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

LdToken rw_type_of(const std::string& name) {
  LdToken token = nullptr;
  if (Lx_Determine_Image_File_Type(name.c_str(), &token) != 0) return nullptr;
  return token;
}

}  // namespace

std::string LX_RW_Make_Txtr_File_Name(const std::string& source_given, int number) {
  const RW_Options& o = rw.options;
  std::string source = rw_lower(source_given);
  for (char& c : source) {
    if (c == '\\') c = '/';
    if (!rw_kept_character(c)) c = '_';
  }
  const std::size_t dot = source.rfind('.');
  const std::string extension = dot != std::string::npos && dot > 0 ? source.substr(dot + 1) : std::string();
  const std::size_t slash = source.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : source.substr(0, slash);
  std::string base = slash == std::string::npos ? source : source.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  std::string digits = number > 1 ? std::to_string(number) : std::string();
  if (o.use_dos_filenames) {
    const std::size_t room = digits.size() < 8 ? 8 - digits.size() : 0;
    if (base.size() > room) base.resize(room);
  }
  std::string name;
  if (!directory.empty() && !o.strip_filepaths) name = directory + "\\";
  name += base + digits;
  if (o.convert_bitmap_file_xtns && !o.convert_file_extension_string.empty()) {
    name += o.convert_file_extension_string;
  } else if (o.auto_convert_bitmaps && !o.autoconvert_bitmap_format_string.empty()) {
    if ("." + extension != o.autoconvert_bitmap_format_string) name = base + digits;
    name += o.autoconvert_bitmap_format_string;
  } else if (extension == "bmp" || extension == "ras") {
    name += "." + extension;
  } else {
    name += ".bmp";
  }
  return rw_normalise(name);
}

const RW_Txtr_File_Name_Node& RW_AddNewTxtrFileNameNode(const char* image_name) {
  const std::string given = image_name ? image_name : "";
  const std::string source = rw_lower(given);
  for (const RW_Txtr_File_Name_Node& n : rw.textures)
    if (n.source == source) return n;
  RW_Txtr_File_Name_Node node;
  node.source = source;
  node.given = given;
  for (int number = 1;; ++number) {
    node.target = LX_RW_Make_Txtr_File_Name(given, number);
    bool taken = false;
    for (const RW_Txtr_File_Name_Node& n : rw.textures)
      if (n.target == node.target) taken = true;
    if (!taken) break;
  }
  node.type = rw.options.auto_convert_bitmaps && !rw.options.autoconvert_bitmap_format_string.empty()
                  ? rw_type_of("x" + rw.options.autoconvert_bitmap_format_string)
                  : rw_type_of(given);
  rw.textures.push_back(node);
  return rw.textures.back();
}

void LX_RW_Convert_Bitmaps() {
  const RW_Options& o = rw.options;
  const std::size_t slash = rw.full_path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? std::string(".") : rw.full_path.substr(0, slash);
  const int depth = o.texture_bitmap_depth;
  const bool mapped = depth >= 1 && depth <= 8;
  const std::string& extension = o.convert_bitmap_file_xtns ? o.convert_file_extension_string
                                                            : o.autoconvert_bitmap_format_string;
  for (const RW_Txtr_File_Name_Node& n : rw.textures) {
    if (n.target == n.source || !n.type) continue;
    const std::string options = LX_Texture_Palette_Option(depth, n.type, false);
    // Only the file-name part: a name such as ../../x.tga or an absolute
    // path must not place a file outside the output folder.
    std::string base = rw_last_component(n.target);
    base = base.substr(0, base.find('.'));
    if (base.empty() || base == "..") continue;
    LX_Convert_Image_File_Format(n.given.c_str(), base.c_str(), directory.c_str(), n.type,
                                 extension.empty() ? nullptr : extension.c_str(), options.c_str(), 1,
                                 o.texture_x_res, o.texture_y_res, mapped ? 1 : 0);
  }
}

void LX_RW_Free_Txtr_List() { std::vector<RW_Txtr_File_Name_Node>().swap(rw.textures); }
