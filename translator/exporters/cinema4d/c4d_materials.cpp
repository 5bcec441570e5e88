// Everything of a Cinema 4D file that is not a walked object: materials
// with their channels and texture file names, the conversion of texture
// images, the background material and object, the environment made from
// the fog, the active camera and the lights.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/cinema4d/c4d_export.h"
#include "translator/frontend/export_texture_references.h"

namespace {

// Names that begin with these nine characters are kept out of the export; the material numbers,
// the material list and the lights all ask here. A null name does not count as reserved.
bool reserved(const char* name) { return name && std::strncmp(name, "LUMORA___", 9) == 0; }

// A layer can feed a channel only when it and its texture are enabled and the texture is an image
// with a file name. Null is accepted and gives false. image_of follows the same pointers without
// testing them, so a layer has to pass here first.
bool usable(const LdSurfTxtr* l) {
  const LdTexture* t = l ? l->texture : nullptr;
  return l && l->enabled && t && t->enabled && t->kind == LX_TEXTURE_IMAGE && t->image_info.image &&
         t->image_info.image->file_name;
}

const char* image_of(const LdSurfTxtr* l) { return LX_Image_Source(l->texture->image_info.image); }

// Walks the layers in list order and returns the first usable one whose modulate bits include the
// wanted one, or null. Layers that are disabled or have no image are passed over, so a later layer
// can take their place.
const LdSurfTxtr* first_layer(const Surface_Type* s, std::uint16_t bit) {
  for (const LdSurfTxtr* l = s ? s->layers : nullptr; l; l = l->next)
    if (usable(l) && (l->modulate & bit)) return l;
  return nullptr;
}

// Both kinds of slash separate, so "maps/wood.tga" gives "wood.tga"; a path that ends in a
// separator gives an empty name.
std::string last_component(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// A name without a separator gives an empty string, which lx_c4d_convert_texture_bitmaps replaces
// by the export's directory.
std::string directory_part(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The colour, luminance, ... channel tail: 6, a colour, -1, eight zeros.
void channel_tail(float r, float g, float b) {
  C4D_Writer& w = c4d.out;
  // The tail takes 4 + 12 + 4 + 32 = 52 bytes. The chunk sizes in write_material count them, so a
  // change here must be carried into the size of each channel that calls this.
  w.u32(6);
  w.f3(r, g, b);
  w.u32(0xFFFFFFFF);
  for (int i = 0; i < 8; ++i) w.u32(0);
}

// A channel's texture: its file name and strength, or "" and 0.
void channel_map(const LdSurfTxtr* layer, float strength) {
  // Takes 6 bytes plus the name: a two-byte length, the characters and a float. An empty name
  // still writes its length, so a channel without a map has a size of its own that is fixed.
  C4D_Writer& w = c4d.out;
  if (layer) {
    w.string(lx_c4d_texture_file_name(image_of(layer)));
    w.f32(strength);
  } else {
    w.string("");
    w.f32(0.0f);
  }
}

// Bytes the name adds to a chunk size, which is written before the name itself. It relies on
// lx_c4d_texture_file_name giving the same answer when channel_map asks again. The cap is the
// largest value the two-byte length can hold.
std::uint32_t name_length(const LdSurfTxtr* layer) {
  return layer ? static_cast<std::uint32_t>(std::min<std::size_t>(lx_c4d_texture_file_name(image_of(layer)).size(), 0xFFFF))
               : 0u;
}

// Writes one material chunk: the name and channel switches, then a sub-chunk per channel in use.
// Each sub-chunk states its size before its data, so the constant in the size and the writes after
// it have to change together. The size of the whole material is not known beforehand and is
// patched in at the end.
void write_material(Surface_Type* s) {
  const C4D_Options& o = c4d.options;
  C4D_Writer& w = c4d.out;
  // An enabled override replaces the surface's own coefficient. The results also decide which
  // channels exist: an override of 0 for luminous or reflection drops that channel altogether.
  const float luminous = o.luminous_override_enable ? o.luminous_coeff_override_val : s->luminous;
  const float diffuse = o.diffuse_override_enable ? o.diffuse_coeff_override_val : s->diffuse;
  const float specular = o.specular_override_enable ? o.specular_coeff_override_val : s->specular;
  const float reflection = o.reflection_override_enable ? o.reflection_coeff_override_val : s->reflect;
  const char* name = s->name ? s->name : "";
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_SURFEXP", "c4dWriteMaterials()", name, name, name);

  const LdSurfTxtr* colour = first_layer(s, LX_MOD_COLOUR);
  const LdSurfTxtr* diffuse_layer = first_layer(s, LX_MOD_DIFFUSE);
  const LdSurfTxtr* specular_colour = first_layer(s, LX_MOD_SPECULAR_COLOUR);
  const LdSurfTxtr* luminous_layer = first_layer(s, LX_MOD_LUMINOUS);
  const LdSurfTxtr* bump = first_layer(s, LX_MOD_BUMP);
  const LdSurfTxtr* opacity = first_layer(s, LX_MOD_FACE_OPACITY);
  const LdSurfTxtr* reflect_opacity = first_layer(s, LX_MOD_REFLECT_OPACITY);
  // Without a usable colour layer the first diffuse layer stands in as the colour map. Its
  // strength then comes from its diffuse multiplier rather than from a blend value.
  const LdSurfTxtr* colour_map = colour ? colour : diffuse_layer;
  const float colour_strength = colour ? colour->blend[0] : diffuse_layer ? diffuse_layer->multiplier[LX_LS_DIFFUSE] : 0;
  const LX_SphEnvMap_Params* env = s->spherical_map;
  const bool environment = env && env->enabled && env->texture && env->texture->image_info.image &&
                           LX_Image_Source(env->texture->image_info.image);

  w.u32(5703);
  // Remembers where the size word lies; the 0 written next is a placeholder until the last line of
  // this function.
  const std::uint32_t size_at = w.offset();
  w.u32(0);
  const bool v5220 = o.c4d_version == 5220;
  w.u32(5704);
  // The fixed part is a two-byte name length, twelve switches and the ending: one byte for version
  // 5220 (2 + 12 + 1 = 15), otherwise six bytes (2 + 12 + 6 = 20).
  w.u32(static_cast<std::uint32_t>(std::min<std::size_t>(std::strlen(name), 0xFFFF)) + (v5220 ? 15 : 20));
  w.string(name);
  // The switches go by position. Those for luminous, opacity, reflection, environment and bump
  // repeat the conditions under which their sub-chunks are written below, so a condition changed
  // in one place must be changed in the other.
  for (bool on : {true, luminous > 0, s->face_opacity < 1, reflection > 0, environment, false, bump != nullptr, false,
                  true, true, false, false})
    w.u8(on ? 255 : 0);
  if (v5220) {
    w.u8(0);
  } else {
    w.u8(1);
    w.u32(1);
    w.u8(0);
  }

  w.u32(5900);
  // 74 is the size without the name: colour 12, float 4, name length 2, map strength 4 and the
  // tail's 52. Other channels built the same way use the same number.
  w.u32(74 + name_length(colour_map));
  w.f3(s->colour.r, s->colour.g, s->colour.b);
  // With a map the float after the colour is 0 and the map's strength follows the name; without
  // one, that float carries the diffuse coefficient.
  if (colour_map) {
    w.f32(0.0f);
    channel_map(colour_map, colour_strength);
  } else {
    w.f32(diffuse);
    channel_map(nullptr, 0);
  }
  channel_tail(s->colour.r, s->colour.g, s->colour.b);

  if (luminous > 0) {
    w.u32(5901);
    w.u32(74 + name_length(luminous_layer));
    // Only a surface with flags set has its separate luminous colour used; otherwise the channel
    // glows in the surface colour.
    const LX_RGBA& c = s->flags ? s->luminous_colour : s->colour;
    w.f3(c.r, c.g, c.b);
    w.f32(luminous);
    channel_map(luminous_layer, luminous_layer ? luminous_layer->multiplier[LX_LS_LUMINOUS] : 0);
    channel_tail(1, 1, 1);
  }
  if (s->face_opacity < 1) {
    w.u32(5902);
    // Five bytes more than the usual 74, for the fresnel byte and the refraction float after the
    // tail.
    w.u32(79 + name_length(opacity));
    w.f3(1, 1, 1);
    // The file holds transparency, so the opacity is turned round: a face opacity of 0.25 is
    // written as 0.75.
    w.f32(1.0f - s->face_opacity);
    channel_map(opacity, opacity ? opacity->multiplier[LX_LS_FACE_OPACITY] : 0);
    channel_tail(1, 1, 1);
    w.u8(s->fresnel ? 255 : 0);
    w.f32(s->ior);
  }
  if (reflection > 0) {
    w.u32(5903);
    w.u32(74 + name_length(reflect_opacity));
    w.f3(1, 1, 1);
    w.f32(reflection);
    channel_map(reflect_opacity, reflect_opacity ? reflect_opacity->multiplier[LX_LS_REFLECT_OPACITY] : 0);
    channel_tail(1, 1, 1);
  }
  if (environment) {
    const std::string file = lx_c4d_texture_file_name(LX_Image_Source(env->texture->image_info.image));
    w.u32(5904);
    // This channel does not use channel_tail. Its 82 bytes are 12 + 4 + 2 + 4 for colour,
    // strength, name length and strength again, then 4 + 12 + 36 + 8 for the mode word, colour,
    // nine zeros and two scales.
    w.u32(82 + static_cast<std::uint32_t>(std::min<std::size_t>(file.size(), 0xFFFF)));
    w.f3(1, 1, 1);
    w.f32(env->reflect_coeff);
    w.string(file);
    w.f32(env->reflect_coeff);
    w.u32(2);
    w.f3(1, 1, 1);
    for (int i = 0; i < 9; ++i) w.u32(0);
    // Cuts the fraction off, so 2.7 becomes 2. Converting a NaN or an infinity to an integer is
    // undefined in C++, hence the test that turns them into 0.
    auto whole = [](float v) { return std::isfinite(v) ? static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) : 0u; };
    w.u32(whole(env->u_scale));
    w.u32(whole(env->v_scale));
  }
  // Written for every material, whatever its specular value, just as the colour and specular
  // colour chunks are.
  w.u32(16783124);
  w.u32(98);
  w.f3(1, 1, 1);
  w.f32(1.0f);
  w.u16(0);
  w.f32(0.0f);
  channel_tail(1, 1, 1);
  w.f3(1.0f, 5.0f, 1.0f);
  // A high shininess gives a small value: 50 becomes 1 - 50/200 = 0.75, and 200 becomes 0.
  w.f32(1.0f - static_cast<float>(s->shininess) / 200.0f);
  // Capped at 1 here, while the specular colour chunk below takes the coefficient uncapped.
  w.f32(std::min(specular, 1.0f));
  w.u32(0);

  w.u32(5909);
  w.u32(74 + name_length(specular_colour));
  if (s->flags) {
    // Blends from the specular colour at 0 to the surface colour at 1. With metal 0.25, a surface
    // red of 0.8 and a specular red of 0.4, the result is 0.2 + 0.3 = 0.5.
    const float metal = s->phong_metal;
    w.f3(metal * s->colour.r + (1 - metal) * s->specular_colour.r, metal * s->colour.g + (1 - metal) * s->specular_colour.g,
         metal * s->colour.b + (1 - metal) * s->specular_colour.b);
  } else {
    w.f3(s->colour.r, s->colour.g, s->colour.b);
  }
  w.f32(specular);
  channel_map(specular_colour, specular_colour ? specular_colour->blend[2] : 0);
  channel_tail(1, 1, 1);

  if (bump) {
    w.u32(16783122);
    // The 52 bytes of the usual tail are written out here because the first word depends on the
    // version; 16 bytes follow them, and the total without the name is 90.
    w.u32(90 + name_length(bump));
    w.f3(1, 1, 1);
    w.f32(1.0f);
    w.string(lx_c4d_texture_file_name(image_of(bump)));
    w.f32(1.0f);
    w.u32(o.c4d_version == 5100 ? 1 : 6);
    w.f3(1, 1, 1);
    w.u32(0xFFFFFFFF);
    for (int i = 0; i < 8; ++i) w.u32(0);
    w.f3(1.0f, 5.0f, 1.0f);
    // The multiplier is written as a percentage, so 0.5 becomes 50.
    w.f32(bump->multiplier[LX_LS_BUMPU] * 100.0f);
  }
  w.end_marker();
  // The size counts what follows the size word, hence the 4 taken off, and includes the end
  // marker.
  w.patch_u32(size_at, w.offset() - size_at - 4);
}

// The object head of an object written outside the walk.
void object_head(std::uint32_t type, std::uint32_t type_size) {
  C4D_Writer& w = c4d.out;
  w.u32(5020);
  w.u32(0);
  w.u32(type);
  w.u32(type_size);
}

}  // namespace

// An unturned, unscaled placement at the origin and at level 0. The 94 bytes are two words (8),
// seven vectors (84) and the name's length (2). The name must not be null, since strlen reads it,
// and its length is not capped here.
void lx_c4d_write_default_placement(const char* name, std::uint32_t flags) {
  C4D_Writer& w = c4d.out;
  w.u32(5021);
  w.u32(static_cast<std::uint32_t>(94 + std::strlen(name)));
  w.u32(0);
  w.u32(flags);
  w.f3(0, 0, 0);
  w.f3(1, 0, 0);
  w.f3(0, 1, 0);
  w.f3(0, 0, 1);
  w.f3(0, 0, 0);
  w.f3(1, 1, 1);
  w.f3(0, 0, 0);
  w.string(name);
}

// Gives a surface its material number, adding it to the list on first request. It answers 0 for a
// null or reserved surface and for one without users, unless that one is called "default". The
// walk calls this for its texture tags, so numbers follow the order in which surfaces are first
// met.
std::int32_t lx_c4d_material_index(Surface_Type* s) {
  if (!s || reserved(s->name)) return 0;
  if (s->user_count == 0 && !(s->name && std::strcmp(s->name, "default") == 0)) return 0;
  for (const C4D_Material_Entry& e : c4d.materials)
    if (e.surface == s) return e.number;
  // The first number comes from material_counter, which the background material raises by one.
  // That material must therefore be written while the list is still empty, or numbers already
  // handed out would not allow for it.
  const std::int16_t number =
      c4d.materials.empty() ? static_cast<std::int16_t>(c4d.material_counter)
                            : static_cast<std::int16_t>(c4d.materials.back().number + 1);
  c4d.materials.push_back({s, number});
  return number;
}

int c4dWriteMaterials(std::int32_t* count) {
  // Adds the surfaces the walk has not met. Those already listed keep their numbers, so tags
  // written earlier stay valid.
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next) lx_c4d_material_index(s);
  const auto entries = static_cast<int>(c4d.materials.size());
  *count = 0;
  // Materials go out in list order, which is also the order of their numbers.
  for (int i = 0; i < entries; ++i) {
    // Tags name these materials: a material list cut short fails the export.
    if (LX_Check_For_User_Interrupt_With_Stats(i, entries)) return 1;
    Surface_Type* s = c4d.materials[static_cast<std::size_t>(i)].surface;
    if (reserved(s->name) || (s->user_count == 0 && !(s->name && std::strcmp(s->name, "default") == 0))) continue;
    write_material(s);
    ++*count;
  }
  return 0;
}

// Turns an image name into the one written to the file. On first request it picks a target and
// stores it in c4d.textures; later requests reuse it. The path options at the end change only the
// returned text, so the stored target still tells the conversion pass where the image really goes.
std::string lx_c4d_texture_file_name(const char* image_file_name) {
  const C4D_Options& o = c4d.options;
  // By its file: one image however it is spelt.
  const std::string given = image_file_name ? image_file_name : "";
  const Export_Image_Key image = Export_IO_Image_Key(given);
  // The name written is the scene's own, made from the name it gave.
  const std::string key = LX_Lower_Case(Export_IO_Image_Given_Name(given));
  std::string result;
  bool listed = false;
  for (const C4D_Texture_Entry& e : c4d.textures)
    if (e.image == image) {
      result = e.target;
      listed = true;
    }
  if (!listed) {
    const std::string last = last_component(key);
    const std::size_t dot = last.rfind('.');
    // Cuts the extension from the whole name but looks for the dot in the last component only:
    // "maps/wood.tga" becomes "maps/wood", and a dot in a directory name is left alone. The dot
    // goes too, so the extension strings appended later have to bring their own.
    const std::string stem = key.substr(0, key.size() - (dot == std::string::npos ? 0 : last.size() - dot));
    const std::string& format = o.autoconvert_bitmap_format_string;
    // The file the name was resolved to where it was read.
    const std::string found = LX_Image_Source_File(given.c_str());
    // Unless it already holds the type asked for, by its bytes.
    const LdToken wanted = LX_Image_Extension_Token(format);
    // A file that already has the wanted type is still converted when a resolution factor other
    // than 1 or a depth other than 24 is set. Without a format or a found file nothing is asked
    // for.
    const bool asked = o.auto_convert_bitmaps && !format.empty() && !found.empty() &&
                       (!LX_Image_File_Is(found, wanted) || o.texture_x_res != 1 || o.texture_y_res != 1 ||
                        o.texture_bitmap_depth != 24);
    // Only what is read and can be written is converted; anything else is
    // named where it stands, said as not converted.
    const bool converting = asked && wanted && LX_Image_Writer_Available(wanted) && LX_Texture_Image_Decodes(found);
    C4D_Texture_Entry entry;
    entry.source = given;
    entry.image = image;
    entry.key = key;
    // Only the name changes here. No type is stored, and the conversion pass skips entries without
    // one.
    if (!o.auto_convert_bitmaps && o.convert_bitmap_file_xtns && !o.convert_file_extension_string.empty()) {
      // Asked for: the name given another extension.
      entry.target = stem + o.convert_file_extension_string;
    } else if (converting) {
      // Converted images go into one folder of the export, never beside
      // (or onto) the source, and are named there whole, wherever the
      // file is read from.
      std::string directory = c4d.directory;
      // The chosen directory counts only with type 1 and a text that is not empty; otherwise the
      // export's own directory stays.
      if (o.save_to_directory_type == 1 && !o.save_to_directory_specific_string.empty())
        directory = o.save_to_directory_specific_string;
      if (!directory.empty()) {
        int exists = 0;
        Lx_File_Exists(directory.c_str(), &exists);
        // mkdir creates just the last directory of the path, so the ones above it must exist.
        if (!exists) ::mkdir(directory.c_str(), 0777);
      }
      // Claimed for its source: while another image of the run holds the
      // name, "_1", "_2" ... go before the extension.
      const std::string folder = directory.empty() ? std::string(".") : directory;
      // Directories of the source are dropped: "maps/wood" with ".jpg" and the folder "out" asks
      // for "out/wood.jpg". Images of the same name from different directories therefore meet
      // here, and the claim keeps them apart.
      std::string claimed = folder + "/" + last_component(stem) + format;
      if (Export_IO_Claim_Image_Name(found, claimed, {}, "lx_c4d_texture_file_name()", &claimed)) {
        entry.target = Export_IO_Path_From(c4d.written, claimed, Texture_Path_Form::Absolute);
        // Read from the claimed target, so the type agrees with the name finally given. A type
        // marks the entry for lx_c4d_convert_texture_bitmaps.
        Lx_Determine_Image_File_Type(entry.target.c_str(), &entry.type);
      } else {
        // Refused (said, and the export fails): nothing is made.
        entry.target = Export_IO_Path_From(c4d.written, found, Texture_Path_Form::Relative);
      }
    } else {
      // The image where it stands, from the written file; a name that
      // found no image as given, or one asked to be converted that cannot
      // be, with a warning.
      const std::string unconverted =
          asked ? (c4d.directory.empty() ? std::string(".") : c4d.directory) + "/" + last_component(stem) + format
                : std::string();
      entry.target = Export_IO_Texture_Reference(given.c_str(), c4d.written, unconverted, asked ? wanted : nullptr,
                                                 Texture_Path_Form::Relative, "lx_c4d_texture_file_name()")
                         .reference;
    }
    // Each image once: its name is asked for again when it is written.
    c4d.textures.push_back(entry);
    result = entry.target;
  }
  if (o.strip_filepaths) result = last_component(result);
  // The prefix replaces any directory, even when stripping is off, because only the last component
  // is joined to it.
  if (!o.prepend_filenames_with_specific_path_string.empty()) {
    std::string joined;
    Lx_ConcatenatePathAndFilename(1, o.prepend_filenames_with_specific_path_string.c_str(),
                                  last_component(result).c_str(), joined);
    result = joined;
  }
  // Done last so that the prefix is converted along with the rest.
  if (o.convert_to_unix_paths) Lx_Convert_To_UNIX_Pathname(result);
  return result;
}

// Makes the image files for the targets chosen above. It has to run after the materials, because
// their names fill c4d.textures. A failed image does not stop the others; it only makes the result
// false.
bool lx_c4d_convert_texture_bitmaps() {
  const C4D_Options& o = c4d.options;
  bool written_all = true;
  const std::int16_t saved = curr_scene->confirm_overwrites;
  // The overwrite setting is borrowed from the scene for the length of the loop. The loop has no
  // early return, so the saved value is put back; keep it that way when adding an exit.
  curr_scene->confirm_overwrites = o.confirm_bitmap_overwrites ? 1 : 0;
  const int depth = o.texture_bitmap_depth;
  // Depths from 1 to 8 tell the converter to use a colour map; 24, for example, does not.
  const bool mapped = depth >= 1 && depth <= 8;
  for (const C4D_Texture_Entry& e : c4d.textures) {
    // Entries without a type were only named, not claimed for conversion, and a target equal to
    // its source would have the image written over itself.
    if (!e.type || e.target == e.source) continue;
    const std::string options = LX_Texture_Palette_Option(depth, e.type, false);
    // The target's whole file name: the converter cuts its extension at the
    // last dot, as the name was made.
    const std::string base = last_component(e.target);
    if (base.empty() || base == "." || base == "..") continue;
    std::string directory = directory_part(e.target);
    if (directory.empty()) directory = c4d.directory.empty() ? "." : c4d.directory;
    if (LX_Convert_Image_File_Format(e.source.c_str(), base.c_str(), directory.c_str(), e.type,
                                     o.autoconvert_bitmap_format_string.c_str(), options.c_str(), 1,
                                     o.texture_x_res, o.texture_y_res, mapped ? 1 : 0) == 0)
      written_all = false;
  }
  curr_scene->confirm_overwrites = saved;
  return written_all;
}

// Writes the background as a material of its own, with only the colour channel on, and returns 1,
// or 0 when the background is disabled. Raising material_counter makes room for it before the
// surfaces' numbers.
int lx_c4d_write_background_material() {
  const LX_Background_Settings& b = curr_scene->background;
  if (!b.enabled) return 0;
  C4D_Writer& w = c4d.out;
  w.u32(5703);
  const std::uint32_t size_at = w.offset();
  w.u32(0);
  w.u32(5704);
  // The ten letters of the name plus the 20 fixed bytes, laid out as in write_material.
  w.u32(30);
  w.string("Background");
  w.u8(255);
  for (int i = 0; i < 11; ++i) w.u8(0);
  w.u8(1);
  w.u32(1);
  w.u8(0);
  LdToken scheme = nullptr;
  Lx_Inquire_Background(Lt_COLORSCHEME, &scheme, Lt_CMDEND);
  // Only the first layer of a linked surface is looked at. If it is not usable, the plain colour
  // below is written instead.
  const LdSurfTxtr* layer = scheme == Lt_SURFACELINK && b.surface ? b.surface->layers : nullptr;
  w.u32(5900);
  if (layer && usable(layer)) {
    const std::string file = image_of(layer);
    w.u32(74 + static_cast<std::uint32_t>(std::min<std::size_t>(file.size(), 0xFFFF)));
    w.f3(0, 0, 0);
    w.f32(1.0f);
    w.string(file);
    w.f32(1.0f);
    w.u32(2);
    w.f3(0, 0, 0);
  } else {
    // A gradient is reduced to its first colour; other schemes use the constant one.
    const LX_RGBA& c = scheme == Lt_GRADIENT ? b.gradient_colour[0] : b.constant_colour;
    w.u32(74);
    w.f3(c.r, c.g, c.b);
    w.f32(1.0f);
    w.string("");
    w.f32(0.0f);
    w.u32(2);
    w.f3(c.r, c.g, c.b);
  }
  for (int i = 0; i < 9; ++i) w.u32(0);
  w.end_marker();
  w.patch_u32(size_at, w.offset() - size_at - 4);
  ++c4d.material_counter;
  return 1;
}

// An object with no type data whose texture tag points to the given material number. The null
// surface gives the tag zero offsets and one tile each way.
void lx_c4d_write_background_object(std::int32_t material) {
  const std::uint32_t start = c4d.out.offset();
  object_head(5124, 0);
  lx_c4d_write_default_placement("Background", 0);
  lx_c4d_write_texture_tag(material, nullptr);
  c4d.out.end_marker();
  c4d.out.patch_chunk_size(start);
}

void lx_c4d_write_environment() {
  C4D_Writer& w = c4d.out;
  const std::uint32_t start = w.offset();
  // The 59 bytes are two vectors (24), four floats (16), four words (16) and three bytes.
  object_head(5107, 59);
  w.f3(0, 0, 0);
  w.f3(curr_scene->fog_colour.r, curr_scene->fog_colour.g, curr_scene->fog_colour.b);
  w.f32(0.1f);
  w.f32(1.0f);
  w.f32(curr_scene->fog_far);
  w.f32(0.0f);
  for (std::uint32_t v : {0u, 1u, 1u, 0u}) w.u32(v);
  w.u8(255);
  w.u8(255);
  w.u8(0);
  lx_c4d_write_default_placement("Environment", 0);
  w.end_marker();
  w.patch_chunk_size(start);
}

// Writes the active camera, or nothing when there is none. The animation tracks go before the end
// marker, so the patched size covers them.
void lx_c4d_write_camera() {
  Comm_Type* node = curr_scene->active_camera;
  const Camera_Type* camera = node ? LX_Camera_Of(node) : nullptr;
  if (!camera) return;
  C4D_Writer& w = c4d.out;
  // Missing resolutions fall back to 640 by 480 and a missing pixel aspect to 1, which gives the
  // scale computation an aspect of 4/3 and no division by zero.
  const float rx = curr_scene->resolution_x > 0 ? curr_scene->resolution_x : 640.0f;
  const float ry = curr_scene->resolution_y > 0 ? curr_scene->resolution_y : 480.0f;
  const float pixel = camera->pixel_aspect > 0 ? camera->pixel_aspect : 1.0f;
  float sx = 1, sy = 1;
  LX_Compute_Window_Scale_Values(camera, rx / ry * pixel, &sx, &sy);
  const float half = camera->window_width * sx * 0.5f;
  // Scales the window distance to a half width of 25: a distance of 2 with a half width of 1 gives
  // 50. A window without width would divide by zero and gets 36.
  const float focal = half != 0.0f ? camera->window_distance / half * 25.0f : 36.0f;
  const std::uint32_t start = w.offset();
  object_head(5103, 40);
  w.f32(focal);
  w.f32(0.0f);
  w.f3(0, 0, 0);
  w.u32(0);
  w.f32(0.0f);
  w.f32(2000.0f);
  w.f32(1000.0f);
  w.f32(0.0f);
  LdMatrix e;
  LX_Matrix_Unconvert(&curr_scene->eye_to_world, &e);
  const char* name = "Default Camera";
  w.u32(5021);
  w.u32(static_cast<std::uint32_t>(94 + std::strlen(name)));
  w.u32(0);
  w.u32(32);
  // Z is negated, as it is for the mesh points, for the position and for the third component of
  // each axis.
  w.f3(e.m[3][0], e.m[3][1], -e.m[3][2]);
  for (int row = 0; row < 3; ++row) w.f3(e.m[row][0], e.m[row][1], -e.m[row][2]);
  w.f3(e.m[3][0], e.m[3][1], -e.m[3][2]);
  w.f3(1, 1, 1);
  // The angles are taken from a copy with the same mirrored z column and no translation, so that
  // they describe the axes just written.
  LdMatrix r = e;
  for (int row = 0; row < 4; ++row) r.m[row][2] = -r.m[row][2];
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
  LdEulerAngles euler;
  Lx_Matrix2Euler(&r, 12, &euler);
  w.f3(static_cast<float>(euler.a1), static_cast<float>(euler.a2), static_cast<float>(euler.a3));
  w.string(name);
  if (c4d.options.enable_animation) LX_C4D_Output_Camera_Animation_Data(node);
  w.end_marker();
  w.patch_chunk_size(start);
}

// Writes each enabled light that is neither ambient nor reserved. The count is only added to, so
// the caller must set its starting value.
void lx_c4d_write_lights(std::int32_t* count) {
  C4D_Writer& w = c4d.out;
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    if (!l || reserved(node->name) || l->type == Lt_AMBIENT || !l->enabled) continue;
    ++*count;
    // Where the scene places it: through the instance it is attached to.
    LdHVector location, shine_at;
    LX_Light_World_Placement(node, &location, &shine_at);
    float position[3] = {location.x, location.y, location.z};
    if (l->type == Lt_DIRECTION) {
      LdVector lo, hi;
      // A direction light is moved clear of the scene it shines on. Failed or unbounded extents,
      // recognised by the largest float values, leave it at its own location.
      if (Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND) == 0 && lo.x != -3.4028235e38f && hi.x != 3.4028235e38f) {
        const float m = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        float d[3] = {location.x, location.y, location.z};
        LX_Normalize(d);
        // The distance from the centre is 2.5 times half the largest side. For a box from 0 to 10
        // on each axis it is 12.5, so a light from straight above lands at (5, 17.5, 5).
        const float a = 2.5f * (m * 0.5f);
        position[0] = (lo.x + hi.x) * 0.5f + a * d[0];
        position[1] = (lo.y + hi.y) * 0.5f + a * d[1];
        position[2] = (lo.z + hi.z) * 0.5f + a * d[2];
      }
    }
    LdMatrix axes;
    make_identity(&axes);
    if (l->type == Lt_DIRECTION || l->type == Lt_SPOT) {
      const float origin[3] = {0, 0, 0};
      const float from[3] = {location.x, location.y, location.z};
      const float at[3] = {shine_at.x, shine_at.y, shine_at.z};
      LdMatrix line, inverse;
      const bool spot = l->type == Lt_SPOT;
      // A spot aims from its location to its target; a direction light aims from its location to
      // the origin, so there the location acts only as a direction.
      Create_Line2Yaxis_Matrix(from, spot ? at : origin, &line, &inverse, spot ? 1 : 0);
      axes = inverse;
      // The position is written separately, so the matrix keeps rotation alone. The quarter turn
      // about x then exchanges the y axis, against which the line was built, with z.
      axes.m[3][0] = axes.m[3][1] = axes.m[3][2] = 0;
      rot_matrix(&axes, LX_CODE_XAXIS, spot ? 90.0f : -90.0f, 1);
      for (int row = 0; row < 4; ++row) axes.m[row][2] = -axes.m[row][2];
    } else {
      // The identity with its z column negated, matching what the loop above does for the aimed
      // lights.
      axes.m[2][2] = -1;
    }
    const std::uint32_t start = w.offset();
    // The three loops below give 40 * 24 = 960, 5 * 47 = 235 and 5 * 24 = 120 bytes, and the rest
    // is 125, together 1440. A value added or dropped must change this number.
    object_head(5102, 1440);
    w.f3(l->colour.r, l->colour.g, l->colour.b);
    w.f3(100, 100, 100);
    w.f32(1000.0f);
    float cone = 1.5707964f;
    // The cutoff is half the cone, in degrees: 45 gives 2 * 45 * pi / 180 = 1.5708. From 180
    // upwards a fixed angle just under pi is used.
    if (l->type == Lt_SPOT) cone = l->cutoff >= 180.0f ? 3.1241393f : 2.0f * l->cutoff * 3.14159265f / 180.0f;
    w.f32(cone);
    w.f32(std::min(l->intensity, 1.0f));
    w.f32(100.0f);
    w.f3(1, 1, 1);
    w.f32(10.0f);
    w.f32(0.05f);
    w.f32(1.0f);
    w.f32(1.0f);
    w.u32(0);
    const LX_Shadowmap_Node* map = lookup_shadowmap_node("default", l);
    w.u32(map && map->enabled ? 1 : 0);
    for (std::uint32_t v : {1u, 14u, 0u, 0u}) w.u32(v);
    for (std::uint32_t b : {255u, 255u, 0u, 0u}) w.u8(b);
    w.u8(l->type == Lt_SPOT ? 255 : 0);
    w.u8(0);
    w.u8(l->type == Lt_DIRECTION ? 255 : 0);
    w.u8(255);
    w.u8(0);
    w.f32(0.1f);
    w.f32(1.0f);
    w.f3(1, 1, 1);
    w.u32(0);
    for (int i = 0; i < 40; ++i) {
      w.f32(-0.2f);
      w.f32(0.03f);
      w.f3(0.18f, 0.18f, 0.18f);
      w.u32(1);
    }
    for (int i = 0; i < 5; ++i) {
      w.u8(255);
      w.u8(255);
      w.u8(0);
      w.u32(32);
      w.u32(0);
      for (float v : {0.3f, 1.0f, 10.0f, 0.01f, 0.0f}) w.f32(v);
      w.f3(0.05f, 0.05f, 0.05f);
      w.u32(0);
    }
    for (int i = 0; i < 5; ++i) {
      w.f32(0.15f);
      w.f32(1.0f);
      w.f3(1, 1, 1);
      w.u32(0);
    }
    const std::string name = node->name ? node->name : "";
    w.u32(5021);
    w.u32(static_cast<std::uint32_t>(94 + std::min<std::size_t>(name.size(), 0xFFFF)));
    w.u32(0);
    w.u32(0);
    w.f3(position[0], position[1], -position[2]);
    // No sign change here: the z column of the axes was negated above, unlike the position, which
    // is still in scene coordinates.
    for (int row = 0; row < 3; ++row) w.f3(axes.m[row][0], axes.m[row][1], axes.m[row][2]);
    w.f3(0, 0, 0);
    w.f3(0, 0, 0);
    w.f3(0, 0, 0);
    w.string(name);
    w.end_marker();
    w.patch_chunk_size(start);
  }
}
