// Texture names of a RenderWare file: each image gets a name a viewer
// accepts (lower case, safe characters, ".bmp" or ".ras" or the converted
// format, numbered when two images would share one); the image is made
// under that name in the output file's folder after the walk (converted,
// or copied when only its name changes), and the file names it there. An
// image that cannot be made so is named where it is.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "toolkit/images/lx_image.h"
#include "toolkit/images/image_file_type.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/scene_record.h"
#include "translator/exporters/renderware/rw_export.h"
#include "translator/frontend/export_texture_references.h"

namespace {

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
  std::string source = LX_Lower_Case(source_given);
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
  // One image per file, however the scene spells it.
  const std::string given = image_name ? image_name : "";
  const Export_Image_Key key = Export_IO_Image_Key(given);
  for (const RW_Txtr_File_Name_Node& n : rw.textures)
    if (n.key == key) return n;
  RW_Txtr_File_Name_Node node;
  node.key = key;
  node.source = LX_Lower_Case(given);
  node.given = given;
  // The name a viewer accepts, numbered until its file part is free in this
  // file and, for an image made in the output folder, claimed for its source
  // there (another image of the run may hold it).
  auto free_here = [&](int number) {
    const std::string file = rw_last_component(LX_RW_Make_Txtr_File_Name(given, number));
    return std::none_of(rw.textures.begin(), rw.textures.end(),
                        [&](const RW_Txtr_File_Name_Node& n) { return n.file == file; });
  };
  int first = 1;
  while (!free_here(first)) ++first;
  node.file = rw_last_component(LX_RW_Make_Txtr_File_Name(given, first));
  node.type = rw_type_of(node.file);
  const std::size_t slash = rw.full_path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? std::string(".") : rw.full_path.substr(0, slash);
  auto numbered = [&](unsigned n) {
    int number = first;
    for (unsigned k = 0; k < n; ++k)
      do ++number;
      while (!free_here(number));
    return directory + "/" + rw_last_component(LX_RW_Make_Txtr_File_Name(given, number));
  };
  // An image whose own file name is the one made needs nothing made.
  const std::string own = rw_last_component(rw_normalise(given));
  const std::string target = own == node.file ? std::string() : directory + "/" + node.file;
  const Export_Texture_Reference r =
      Export_IO_Texture_Reference(given.c_str(), rw.full_path, target, node.type, Texture_Path_Form::Relative,
                                  "LX_RW_Write_Material()", numbered);
  if (r.convert) node.file = rw_last_component(r.target);
  node.found = r.source;
  node.convert = r.convert;
  node.target = rw.options.strip_filepaths ? rw_last_component(r.reference) : r.reference;
  rw.textures.push_back(node);
  return rw.textures.back();
}

bool LX_RW_Convert_Bitmaps() {
  const RW_Options& o = rw.options;
  const std::size_t slash = rw.full_path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? std::string(".") : rw.full_path.substr(0, slash);
  // The size and depth options belong to automatic conversion; a changed
  // name or extension alone keeps the image's own.
  const bool automatic = o.auto_convert_bitmaps && !o.autoconvert_bitmap_format_string.empty();
  const bool resized = automatic && (o.texture_x_res != 1 || o.texture_y_res != 1 || o.texture_bitmap_depth != 24);
  const int depth = automatic ? o.texture_bitmap_depth : 24;
  const bool mapped = depth >= 1 && depth <= 8;
  bool written_all = true;
  for (const RW_Txtr_File_Name_Node& n : rw.textures) {
    if (!n.convert) continue;
    if (!resized && LX_Image_File_Is(n.found, n.type)) {
      if (!Export_IO_Copy_Texture_Image(n.found, directory + "/" + n.file, "LX_RW_Convert_Bitmaps()"))
        written_all = false;
      continue;
    }
    const std::string options = LX_Texture_Palette_Option(depth, n.type, false);
    const std::size_t dot = n.file.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : n.file.substr(dot);
    if (LX_Convert_Image_File_Format(n.found.c_str(), n.file.c_str(), directory.c_str(), n.type, extension.c_str(),
                                     options.c_str(), 1, automatic ? o.texture_x_res : 1,
                                     automatic ? o.texture_y_res : 1, mapped ? 1 : 0) == 0)
      written_all = false;
  }
  return written_all;
}

void LX_RW_Free_Txtr_List() {
  std::vector<RW_Txtr_File_Name_Node>().swap(rw.textures);
}
