// Texture images of the MTL file: the names written for them (the
// converted image, or the source image, as the MTL file reaches it; then
// the path options), the list of images to convert, their conversion once
// the OBJ file is written, and the map statements of a material.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "toolkit/images/lx_image.h"
#include "toolkit/images/image_file_type.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/wavefront/wave_export.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_texture_references.h"

namespace {

struct Wavefront_Bitmap_Node {
  std::string source;  // where the source image is
  std::string target;  // the path of the converted image, claimed for the source
  LdToken type;
};

std::vector<Wavefront_Bitmap_Node> bitmap_list;
std::string obj_directory;
std::string mtl_path;
// What the MTL file names for each image, by its file.
std::map<Export_Image_Key, std::string> references;

std::string last_component(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The image type a converted image's extension names; null when none.
LdToken type_of_extension(const std::string& name) {
  const std::string n = LX_Lower_Case(name);
  if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".ppm") == 0) return Lt_PPM;
  LdToken token = nullptr;
  if (Lx_Determine_Image_File_Type(name.c_str(), &token) != 0) return nullptr;
  return token;
}

// The path options, in order.
std::string apply_path_options(std::string name) {
  if (wave_out.strip_filepaths) name = last_component(name);
  if (const char* prefix = wave_out.prepend_filenames_with_specific_path_string; prefix && *prefix) {
    std::string joined;
    Lx_ConcatenatePathAndFilename(1, prefix, name.c_str(), joined);
    name = joined;
  }
  if (wave_out.convert_to_unix_paths) Lx_Convert_To_UNIX_Pathname(name);
  return name;
}

}  // namespace

void LX_Wavefront_Set_OBJ_Directory(const std::string& obj_path) {
  const std::size_t slash = obj_path.find_last_of("/\\");
  obj_directory = slash == std::string::npos ? std::string() : obj_path.substr(0, slash);
  mtl_path = LX_Wavefront_MTL_Path(obj_path);
}

void LX_Wavefront_Add_Bitmap_Conversion(const std::string& source, const std::string& target, LdToken type) {
  // One image named twice (two spellings of one file) is made once: its
  // name is claimed for it, so no other image has it, in any case.
  for (const Wavefront_Bitmap_Node& n : bitmap_list)
    if (LX_Lower_Case(n.target) == LX_Lower_Case(target)) return;
  bitmap_list.push_back({source, target, type});
}

std::size_t LX_Wavefront_Bitmap_Count() { return bitmap_list.size(); }

void LX_Wavefront_Free_Bitmap_List() {
  std::vector<Wavefront_Bitmap_Node>().swap(bitmap_list);
  references.clear();
}

std::string LX_Wavefront_Texture_File_Name(const char* image_name) {
  const std::string given = image_name ? image_name : "";
  const Export_Image_Key key = Export_IO_Image_Key(given);
  if (const auto known = references.find(key); known != references.end()) return known->second;
  // Names without an extension keep the whole name as their base.
  const std::size_t dot = given.rfind('.');
  const std::size_t separator = given.find_last_of("/\\");
  const bool has_extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
  const std::string base_name = has_extension ? given.substr(0, dot) : given;

  // The extension asked for, by automatic conversion or as a specific
  // extension: either way the MTL file names an image of that type, so
  // the image is converted into it.
  const char* format = wave_out.autoconvert_bitmap_format_string;
  const bool automatic = wave_out.auto_convert_bitmaps != 0;
  if (!automatic) format = wave_out.convert_bitmap_file_xtns ? wave_out.convert_file_extension_string : nullptr;
  std::string target;
  LdToken type = nullptr;
  if (format && *format) {
    const bool resized = automatic && (wave_out.texture_x_res != 1 || wave_out.texture_y_yres != 1 ||
                                       wave_out.texture_bitmap_depth != 24);
    type = type_of_extension(std::string("x") + format);
    // An image that already is of that type is named as it stands.
    if (type && (!LX_Image_File_Is(LX_Image_Source_File(given.c_str()), type) || resized)) {
      // Into the OBJ file's folder, the folder asked for, or beside the
      // source image.
      std::string directory = obj_directory;
      if (automatic && wave_out.save_to_directory_type == 1) {
        const char* specific = wave_out.save_to_directory_specific_string;
        if (specific && *specific) directory = specific;
      } else if (automatic && wave_out.save_to_directory_type > 1) {
        // Beside the file the name was resolved to where it was read.
        const std::string found = LX_Image_Source_File(given.c_str());
        if (!found.empty())
          directory = found.find('/') == std::string::npos ? std::string(".") : found.substr(0, found.find_last_of('/'));
      }
      if (!directory.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(directory, ec);
      }
      target = (directory.empty() ? std::string() : directory + "/") + last_component(base_name) + format;
    }
  }
  // MTL readers take '#' (and vx's '!') for the start of a comment and a
  // blank for the end of a name: a name made for an image holds none.
  const Export_Texture_Reference r =
      Export_IO_Texture_Reference(given.c_str(), mtl_path, target, type, Texture_Path_Form::Relative,
                                  "LX_Wavefront_Write_Surfaces()", {}, "#! \t");
  if (r.convert) LX_Wavefront_Add_Bitmap_Conversion(r.source, r.target, type);
  return references[key] = apply_path_options(r.reference);
}

bool LX_Wavefront_Convert_Bitmaps() {
  const std::int16_t confirm = curr_scene->confirm_overwrites;
  curr_scene->confirm_overwrites = wave_out.confirm_bitmap_overwrites;
  // A specific extension converts at the image's own size and depth.
  const bool automatic = wave_out.auto_convert_bitmaps != 0;
  const int depth = automatic ? wave_out.texture_bitmap_depth : 24;
  const bool mapped = depth >= 1 && depth <= 8;
  bool written_all = true;
  for (const Wavefront_Bitmap_Node& n : bitmap_list) {
    const std::string options = LX_Texture_Palette_Option(depth, n.type, true);
    const std::size_t slash = n.target.find_last_of("/\\");
    const std::string directory = slash == std::string::npos ? std::string() : n.target.substr(0, slash);
    const std::size_t dot = n.target.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : n.target.substr(dot);
    if (LX_Convert_Image_File_Format(n.source.c_str(), n.target.c_str(), directory.c_str(), n.type, extension.c_str(),
                                     options.c_str(), 1, automatic ? wave_out.texture_x_res : 1,
                                     automatic ? wave_out.texture_y_yres : 1, mapped ? 1 : 0) == 0)
      written_all = false;
  }
  curr_scene->confirm_overwrites = confirm;
  return written_all;
}

void LX_Wavefront_Write_Texture_Map(Export_IO_File& mtl, const Wavefront_Map_Layer& layer) {
  if (layer.u_offset != 0 || layer.v_offset != 0) {
    mtl.Put("-o ");
    mtl.Put_G(layer.u_offset);
    mtl.Put(' ');
    mtl.Put_G(layer.v_offset);
    mtl.Put(' ');
  }
  if (layer.u_scale != 1 || layer.v_scale != 1) {
    mtl.Put("-s ");
    mtl.Put_G(layer.u_scale);
    mtl.Put(' ');
    mtl.Put_G(layer.v_scale);
    mtl.Put(" 1 ");
  }
  mtl.Put(LX_Wavefront_Texture_File_Name(layer.image_file));
  mtl.Newline();
}

void LX_Wavefront_Write_Map_Statements(Export_IO_File& mtl, const std::vector<Wavefront_Map_Layer>& layers) {
  enum { kColour, kSpecular, kAmbient, kBump, kOpacity, kStatements };
  bool written[kStatements] = {};
  for (const Wavefront_Map_Layer& layer : layers) {
    if (!layer.counts || !layer.image_file) continue;
    const bool switches[kStatements] = {layer.colour, layer.specular, layer.ambient, layer.bump, layer.opacity};
    for (int k = 0; k < kStatements; ++k) {
      if (!switches[k] || written[k]) continue;
      written[k] = true;
      switch (k) {
        case kColour: mtl.Put("\tmap_Kd "); break;
        case kSpecular: mtl.Put("\tmap_Ks "); break;
        case kAmbient: mtl.Put("\tmap_Ka "); break;
        case kBump:
          mtl.Put("\tmap_bump -bm ");
          mtl.Put_G(LX_Bump_To_File(layer.bump_multiplier));
          mtl.Put(' ');
          break;
        default: mtl.Put("\tmap_d "); break;
      }
      LX_Wavefront_Write_Texture_Map(mtl, layer);
    }
  }
}

std::vector<Wavefront_Map_Layer> LX_Wavefront_Map_Layers(const Surface_Type* surface) {
  std::vector<Wavefront_Map_Layer> layers;
  for (const LdSurfTxtr* l = surface ? surface->layers : nullptr; l; l = l->next) {
    Wavefront_Map_Layer m;
    const LdTexture* t = l->texture;
    const LX_Image_Node* image = t ? t->image_info.image : nullptr;
    m.counts = l->enabled && t && t->enabled && t->kind == LX_TEXTURE_IMAGE && image && image->file_name;
    m.colour = (l->modulate & LX_MOD_COLOUR) != 0;
    m.specular = (l->modulate & LX_MOD_SPECULAR_COLOUR) != 0;
    m.ambient = (l->modulate & LX_MOD_AMBIENT_COLOUR) != 0;
    m.bump = (l->modulate & LX_MOD_BUMP) != 0;
    m.opacity = (l->modulate & LX_MOD_FACE_OPACITY) != 0;
    m.bump_multiplier = l->multiplier[LX_LS_BUMPU];
    m.u_offset = l->u_offset;
    m.v_offset = l->v_offset;
    m.u_scale = l->u_scale;
    m.v_scale = l->v_scale;
    m.image_file = m.counts ? LX_Image_Source(image) : nullptr;
    layers.push_back(m);
  }
  return layers;
}
