// Materials of a ".x" file: the material block after the Header, one
// Material (colours, power, texture file name), the names the meshes
// refer to, and the texture images listed for conversion.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/texture_files.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/directx/xof_export.h"
#include "translator/frontend/export_texture_references.h"

namespace {

float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Each number is followed by its own ';' and the colour as a whole by one more, so a line ends in
// ";;". The value a is ignored unless alpha is set.
void put_rgb(float r, float g, float b, bool alpha, float a) {
  Export_IO_File& out = *xof.out;
  out.Put('\t');
  out.Put_F(r);
  out.Put(';');
  out.Put_F(g);
  out.Put(';');
  out.Put_F(b);
  out.Put(';');
  if (alpha) {
    out.Put_F(a);
    out.Put(';');
  }
  out.Put(";\n");
}

// Two surfaces sharing a name keep the first exported name, since emplace leaves an existing entry
// alone. A null surface name is filed under "", the same key LX_XOF_Lookup_Material_Name uses for
// null.
void add_material_name(const std::string& exported, const char* surface_name) {
  if (std::find(xof.material_order.begin(), xof.material_order.end(), exported) != xof.material_order.end()) return;
  xof.material_order.push_back(exported);
  xof.material_names.emplace(surface_name ? surface_name : "", exported);
}

// Surfaces with this prefix stay out of the material block, so a mesh that uses one finds no name
// for it and gets the material written in full.
bool reserved(const char* name) { return name && std::strncmp(name, "LUMORA___", 9) == 0; }

}  // namespace

bool LX_XOF_Find_Texture_Layer(const Surface_Type* surface, XOF_Texture_Layer* out) {
  if (!surface) return false;
  // A layer counts when it and its texture, an image map, are enabled. A
  // diffuse layer (not also a colour one) wins unless a colour layer
  // follows it; else the first colour layer.
  auto counts = [](const LdSurfTxtr* l) {
    return l->enabled && l->texture && l->texture->kind == LX_TEXTURE_IMAGE && l->texture->enabled;
  };
  const LdSurfTxtr* candidate = nullptr;
  const LdSurfTxtr* first_colour = nullptr;
  for (const LdSurfTxtr* l = surface->layers; l; l = l->next) {
    if (!counts(l)) continue;
    // A layer with both flags counts as a colour one. In list order, diffuse A, colour B gives B;
    // colour B, diffuse A gives A; diffuse A, colour B, diffuse C gives C. Of two diffuse layers
    // alone the later wins, of two colour layers the first.
    if (l->modulate & LX_MOD_COLOUR) {
      candidate = nullptr;
      if (!first_colour) first_colour = l;
    } else if (l->modulate & LX_MOD_DIFFUSE) {
      candidate = l;
    }
  }
  const LdSurfTxtr* layer = candidate ? candidate : first_colour;
  if (!layer) return false;
  const LdTextureImageInfo& info = layer->texture->image_info;
  // A layer without an image file name still yields true, with an empty image, so callers have to
  // test the string as well. Nothing is stored in *out when the result is false.
  out->image = info.image && info.image->file_name ? LX_Image_Source(info.image) : "";
  out->u_scale = layer->u_scale;
  out->v_scale = layer->v_scale;
  out->u_offset = layer->u_offset;
  out->v_offset = layer->v_offset;
  out->image_map_enabled = true;
  out->crop_u = info.window_u;
  out->crop_u_extent = info.window_width;
  out->crop_v = info.window_v;
  out->crop_v_extent = info.window_height;
  return true;
}

const std::string* LX_XOF_Lookup_Material_Name(const char* surface_name) {
  const auto it = xof.material_names.find(surface_name ? surface_name : "");
  return it == xof.material_names.end() ? nullptr : &it->second;
}

void LX_XOF_Add_Texture_Conversion(const std::string& source, const std::string& target) {
  // Each target is claimed for its source, so that no other image has it
  // in any case: one image named twice is made once.
  auto lower = [](std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  };
  // The first source to bring a target keeps it. "Wood.bmp" and "wood.BMP" count as the same
  // target, and the later pair is dropped.
  for (const XOF_Texture_Conversion& c : xof.texture_conversions)
    if (lower(c.target) == lower(target)) return;
  xof.texture_conversions.push_back({source, target});
}

int LX_XOF_Write_All_Materials(std::int32_t* count) {
  *count = 0;
  std::int32_t total = 0;
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next) ++total;
  std::int32_t number = 0;
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next, ++number) {
    if (LX_Check_For_User_Interrupt_With_Stats(number, total)) return 1;
    if (reserved(s->name)) continue;
    // Surfaces with no users are passed over, except one named "default", which is written
    // whatever its count.
    if (s->user_count == 0 && !(s->name && std::strcmp(s->name, "default") == 0)) continue;
    LX_XOF_Write_Material(s, count, false);
  }
  return 0;
}

// Binary materials carry no name and are not registered, which is why write_material_reference
// writes them in full in each binary mesh. Text ones are named and registered unless anonymous.
// The count must not be null; it goes up by one per call.
void LX_XOF_Write_Material(Surface_Type* surface, std::int32_t* count, bool anonymous) {
  const XOF_Options& o = xof.options;
  Export_IO_File& out = *xof.out;
  const bool binary = xof_binary();
  if (binary) {
    LX_XOF_Bin_Open_Object("Material", nullptr);
  } else if (anonymous) {
    out.Put("\nMaterial {\n");
  } else {
    const std::string exported = LX_XOF_Unique_Name(Lt_SURFACE, surface->name ? surface->name : "");
    add_material_name(exported, surface->name);
    out.Put("\nMaterial ");
    out.Put(exported);
    out.Put(" {\n");
  }
  float alpha = 1.0f;
  if (!o.set_alphato1) {
    alpha = surface->face_opacity;
    // Opacities below alpha_color_max have alpha_color_delta added, and the result is held to
    // 0..1. With a maximum of 0.5 and a delta of 0.4, 0.3 becomes 0.7 and 0.6 stays; with a delta
    // of 0.9, 0.3 gives 1.2 and ends at 1.
    if (alpha < o.alpha_color_max) alpha += o.alpha_color_delta;
    alpha = clamp01(alpha);
  }
  XOF_Texture_Layer layer;
  // The order of the test matters: layer is filled only when the search succeeds.
  const bool textured = LX_XOF_Find_Texture_Layer(surface, &layer) && !layer.image.empty();
  const bool white = o.setdiffuse2white || (o.textured_faces_are_white && textured);
  const LX_RGBA& c = surface->colour;
  // Laid out in file order: 0 to 3 diffuse colour and alpha, 4 the power, 5 to 7 specular, 8 to 10
  // emissive. The binary form writes the eleven as one list.
  float values[11];
  if (white) {
    values[0] = values[1] = values[2] = 1.0f;
  } else {
    values[0] = c.r * surface->diffuse;
    values[1] = c.g * surface->diffuse;
    values[2] = c.b * surface->diffuse;
  }
  values[3] = alpha;
  values[4] = surface->shininess;
  const LX_RGBA& sc = (surface->flags & LX_SURF_SPECULAR_COLOUR) ? surface->specular_colour : c;
  const LX_RGBA& ec = (surface->flags & LX_SURF_LUMINOUS_COLOUR) ? surface->luminous_colour : c;
  for (int i = 0; i < 3; ++i) {
    const float sv[3] = {sc.r, sc.g, sc.b};
    const float ev[3] = {ec.r, ec.g, ec.b};
    values[5 + i] = o.setspecular2white ? 1.0f : sv[i] * surface->specular;
    values[8 + i] = o.setemissive2black ? 0.0f : ev[i] * surface->luminous;
  }
  if (binary) {
    LX_XOF_Bin_Float_List(11, values);
  } else {
    if (white) {
      out.Put("\t1.0;1.0;1.0;");
      out.Put_F(alpha);
      out.Put(";;\n");
    } else {
      put_rgb(values[0], values[1], values[2], true, alpha);
    }
    out.Put('\t');
    out.Put_F(values[4]);
    out.Put(";\n");
    if (o.setspecular2white) {
      out.Put("\t1.0;1.0;1.0;;\n");
    } else {
      put_rgb(values[5], values[6], values[7], false, 0);
    }
    if (o.setemissive2black) {
      out.Put("\t0.0;0.0;0.0;;\n");
    } else {
      put_rgb(values[8], values[9], values[10], false, 0);
    }
  }
  if (textured) LX_XOF_Write_TextureFilename(layer.image.c_str());
  if (binary) {
    LX_XOF_Bin_Close();
  } else {
    out.Put("}\n");
  }
  ++*count;
}

// Returns the name to stand in the file, and fills the conversion strings only when an image has
// to be made; a source left empty tells the caller there is nothing to convert. Either string may
// be null.
std::string LX_XOF_Texture_Reference(const char* image, std::string* conversion_source,
                                     std::string* conversion_target) {
  const XOF_Options& o = xof.options;
  const std::string name = image ? image : "";
  // Named on one line, as the reference names it (the converted image too).
  const std::string base = LX_One_Line_Name(LX_Image_Stem(name));
  const std::string lower =
      LX_Lower_Case(name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1));
  // The dot is looked for in the file part only, so a dot in a folder name makes no extension. For
  // "maps/Wood.TGA" lower is "wood.tga", and own is cut from position 13 - (8 - 4) = 9, giving
  // ".TGA" in its original case.
  const std::size_t dot = lower.rfind('.');
  const std::string own = dot == std::string::npos ? std::string() : name.substr(name.size() - (lower.size() - dot));
  // While conversion is on, a resolution other than 1 by 1 forces it even for an image already in
  // the output type.
  const bool one_by_one = o.texture_x_res == 1 && o.texture_y_yres == 1;
  // Other format values leave this null, and then nothing is converted.
  const char* format = o.texture_format_type == 0 ? ".bmp" : o.texture_format_type == 1 ? ".ppm" : nullptr;
  // An image that already is of the type written is named as it stands.
  const bool converting = o.convert_texture_images && dot != std::string::npos && format &&
                          (!LX_Image_File_Is(LX_Image_Source_File(name.c_str()), o.texture_format_type == 1 ? Lt_PPM : Lt_BMP) ||
                           !one_by_one);
  std::string directory;
  Lx_ExtractBaseFilePath(xof.full_path.c_str(), directory);
  const std::string target = converting ? base + format : std::string();
  std::string reference;
  if (o.output_abs_bitmap_filepaths && !o.prepend_filenames_with_specific_path_string.empty()) {
    // The images are where the path given says, under the names they are
    // made under here.
    std::string file = base + (converting ? std::string(format) : own);
    if (converting) {
      // The file the name was resolved to where it was read.
      const std::string found = LX_Image_Source_File(name.c_str());
      // The name claimed may differ from the one asked for, so the reference takes its last part.
      // If the image is not found or the claim fails, the expected name is still written but no
      // conversion is handed back.
      std::string claimed;
      if (found.empty()) LX_Report_Texture_Not_Found(LX_WARNING, name.c_str());
      if (!found.empty() &&
          Export_IO_Claim_Image_Name(found, directory + target, {}, "LX_XOF_Write_Material()", &claimed)) {
        file = claimed.substr(claimed.find_last_of('/') + 1);
        if (conversion_source) {
          *conversion_source = found;
          if (conversion_target) *conversion_target = file;
        }
      }
    }
    Lx_ConcatenatePathAndFilename(0, o.prepend_filenames_with_specific_path_string.c_str(), file.c_str(), reference);
  } else {
    const Export_Texture_Reference r = Export_IO_Texture_Reference(
        name.c_str(), xof.full_path, converting ? directory + target : std::string(), o.texture_format_type == 1 ? Lt_PPM : Lt_BMP,
        o.output_abs_bitmap_filepaths ? Texture_Path_Form::Absolute : Texture_Path_Form::Relative,
        "LX_XOF_Write_Material()", {}, xof_binary() ? "" : "\"");  // a quote would end the text file's string
    reference = r.reference;
    if (r.convert && conversion_source) {
      *conversion_source = r.source;
      // Just the file name is kept: LX_XOF_Convert_Texture_Images supplies the output folder.
      if (conversion_target) *conversion_target = r.target.substr(r.target.find_last_of('/') + 1);
    }
  }
  if (xof_binary()) {
    for (char& ch : reference)
      if (o.use_forward_slash_paths ? ch == '\\' : ch == '/') ch = o.use_forward_slash_paths ? '/' : '\\';
    return reference;
  }
  if (o.use_forward_slash_paths) {
    std::replace(reference.begin(), reference.end(), '\\', '/');
    return reference;
  }
  std::string escaped;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const char ch = reference[i];
    if (ch == '/') {
      escaped += "\\\\";
    } else if (ch == '\\') {
      // Each separator comes out as two backslashes. A '/' or a single backslash is doubled, while
      // a pair already doubled stays a pair, so three backslashes in a row give four.
      if (i + 1 < reference.size() && reference[i + 1] == '\\') {
        escaped += "\\\\";
        ++i;
      } else {
        escaped += "\\\\";
      }
    } else {
      escaped += ch;
    }
  }
  return escaped;
}

void LX_XOF_Write_TextureFilename(const char* image) {
  if (!xof.options.enable_texture_references) return;
  const Export_Image_Key key = Export_IO_Image_Key(image ? image : "");
  // The reference is worked out at the first use of an image and reused afterwards, so its name is
  // claimed and its conversion listed once. With references disabled this point is not reached and
  // no image gets listed.
  auto known = xof.texture_references.find(key);
  if (known == xof.texture_references.end()) {
    std::string source, target;
    known = xof.texture_references.emplace(key, LX_XOF_Texture_Reference(image, &source, &target)).first;
    if (!source.empty()) LX_XOF_Add_Texture_Conversion(source, target);
  }
  const std::string& reference = known->second;
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("TextureFilename", nullptr);
    LX_XOF_Bin_String(reference.c_str());
    LX_XOF_Bin_Close();
    return;
  }
  Export_IO_File& out = *xof.out;
  out.Put("\tTextureFilename {\n\t\t\"");
  out.Put(reference);
  out.Put("\";\n\t}\n");
}

// The entry calls this once the file is closed but before free_lists, which would empty the list
// read here. With no conversions listed the result is true.
bool LX_XOF_Convert_Texture_Images() {
  const XOF_Options& o = xof.options;
  std::string directory;
  Lx_ExtractBaseFilePath(xof.full_path.c_str(), directory);
  const bool ppm = o.texture_format_type == 1;
  // A colour map applies to BMP output with a depth of 1 to 8: a depth of 8 gives the option
  // "colormaplength = 8", while 24, or PPM output, leaves the options empty.
  const bool mapped = !ppm && o.txtr_bitmap_depth >= 1 && o.txtr_bitmap_depth <= 8;
  char options[40] = "";
  if (mapped) std::snprintf(options, sizeof options, "colormaplength = %d", o.txtr_bitmap_depth);
  // A failed image is reported by the conversion; the others are still
  // tried, and the export fails.
  bool written_all = true;
  for (const XOF_Texture_Conversion& c : xof.texture_conversions)
    if (LX_Convert_Image_File_Format(c.source.c_str(), c.target.c_str(), directory.c_str(), ppm ? Lt_PPM : Lt_BMP,
                                     ppm ? ".ppm" : ".bmp", options, 1, o.texture_x_res, o.texture_y_yres,
                                     mapped ? 1 : 0) == 0)
      written_all = false;
  return written_all;
}
