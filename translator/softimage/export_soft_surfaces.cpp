// Materials and 2D textures of the exported models: toolkit surfaces and
// their bitmap layers mapped onto the kit's material and texture factors,
// the texture image names, and the images to convert into pictures.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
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
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/softimage/export_soft.h"
#include "translator/frontend/export_texture_references.h"

namespace {

constexpr char kSurfaces[] = "LX_SI_Write_Surfaces()";
constexpr double kPi = 3.141592653589793;

// Multiplying by an intensity multiplier: one of 1e-4 or less counts as absent.
inline float times(float value, float multiplier) {
  return std::fabs(multiplier) > 1e-4f ? value * multiplier : value;
}
inline float clamped(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float mean3(const float c[3]) { return (c[0] + c[1] + c[2]) / 3.0f; }

// Marks of one material, carried from one bitmap layer to the next.
struct Marks {
  bool ambient = false;
  bool diffuse = false;
  bool specular = false;
};

const char* image_path_of(const LdTexture* t) {
  const LX_Image_Node* image = t ? t->image_info.image : nullptr;
  return image && image->file_name ? LX_Image_Source(image) : "";
}

const char* texture_name_of(const LdTexture* t) { return t && t->node && t->node->name ? t->node->name : ""; }

void append_texture(DK_Material* material, DK_Texture* texture) {
  DK_Texture** tail = &material->textures;
  while (*tail) tail = &(*tail)->next;
  *tail = texture;
}

// Repetition, scaling and offsets of a texture from the layer's scales
// (reciprocals of the repetition counts) and the wraps of its texture.
void place_texture(DK_Texture* t, float u_scale, float v_scale, float u_offset, float v_offset, bool wrap_u,
                   bool wrap_v) {
  const float ru = u_scale != 0.0f ? 1.0f / u_scale : 1.0f;
  const float rv = v_scale != 0.0f ? 1.0f / v_scale : 1.0f;
  t->repeat[0] = static_cast<short>(wrap_u ? std::trunc(ru) : 1);
  t->repeat[1] = static_cast<short>(wrap_v ? std::trunc(rv) : 1);
  if (!wrap_u) t->scaling[0] = 1.0f / ru;
  if (!wrap_v) t->scaling[1] = 1.0f / rv;
  t->offset[0] = u_offset;
  t->offset[1] = wrap_v ? -v_offset : -v_offset - (t->scaling[1] - 1.0f);
}

void write_layer_texture(std::uint16_t switches, float forced_blending, DK_Material* m, const LdSurfTxtr* layer,
                         Marks& marks) {
  const SI_Export_Options& o = si.options;
  // Counted once it exists: the count is the length of the list.
  DK_Texture* t = DK_textureAllocate();
  if (!t) return;
  ++m->nbTextures;
  append_texture(m, t);
  const LdTexture* texture = layer->texture;
  std::free(t->name);
  t->name = dk_strdup(lx_si_texture_image_name(image_path_of(texture)).c_str());
  std::free(t->glbname);
  t->glbname = dk_strdup(lx_si_unique_name(Lt_TEXTURE, texture_name_of(texture)).c_str());
  t->anim = 0;
  t->method = 4;
  place_texture(t, layer->u_scale, layer->v_scale, layer->u_offset, layer->v_offset,
                texture && texture->image_info.wrap_u, texture && texture->image_info.wrap_v);
  t->pixelInterp = t->uvswap = t->uAlternate = t->vAlternate = t->cropping = 0;
  for (short& c : t->crop) c = 0;
  t->ambient = t->diffuse = t->specular = t->reflect = t->transp = t->roughness = 0.0f;
  t->reflMap = 1.0f;

  short effect = 2, mask = 3;
  float blend = 0.0f;
  bool blend_set = false, ambient_here = false, diffuse_here = false, specular_set = false;
  auto offer_blend = [&](float c) {
    if (c > blend) {
      blend = c;
      blend_set = true;
    }
  };
  auto mask_of = [&](std::int16_t blend_mask) {
    if (blend_mask == LX_LAYER_ALPHACHAN) {
      mask = 1;
    } else if (blend_mask == LX_LAYER_RGB && mask != 1) {
      mask = 2;
    }
  };
  if (switches & LX_MOD_AMBIENT_COLOUR) {
    t->ambient = clamped(times(mean3(layer->colour_multiplier[LX_LC_AMBIENT]), o.ambient_texture_intensity_multiplier));
    offer_blend(marks.ambient ? 0.5f : layer->blend[1]);
    marks.ambient = ambient_here = true;
    if (layer->blend_mask[1] == LX_LAYER_ALPHACHAN) mask = 1;
    else if (layer->blend_mask[1] == LX_LAYER_RGB) mask = 2;
    if (layer->source[LX_LC_AMBIENT] == LX_LAYER_ALPHACHAN) effect = 1;
  }
  if (switches & LX_MOD_COLOUR) {
    t->diffuse = clamped(times(mean3(layer->colour_multiplier[LX_LC_COLOUR]), o.diffuse_texture_intensity_multiplier));
    const float c = marks.diffuse ? 0.5f : layer->blend[0];
    offer_blend(c);
    marks.diffuse = true;
    if (o.lock_ambient2diffuse_texture && !ambient_here) {
      t->ambient = c;
      marks.ambient = ambient_here = true;
    }
    mask_of(layer->blend_mask[0]);
    if (layer->source[LX_LC_COLOUR] == LX_LAYER_ALPHACHAN) effect = 1;
    diffuse_here = true;
  }
  if (switches & LX_MOD_DIFFUSE) {
    if (diffuse_here || marks.diffuse) {
      write_layer_texture(LX_MOD_COLOUR, 0.5f, m, layer, marks);
    } else {
      t->diffuse = clamped(times(layer->multiplier[LX_LS_DIFFUSE], o.diffuse_texture_intensity_multiplier));
    }
  }
  if (switches & LX_MOD_SPECULAR_COLOUR) {
    t->specular = std::max(0.0f, times(mean3(layer->colour_multiplier[LX_LC_SPECULAR]),
                                       o.specular_texture_intensity_multiplier));
    specular_set = true;
    offer_blend(marks.specular ? 0.5f : layer->blend[2]);
    marks.specular = true;
    mask_of(layer->blend_mask[2]);
    if (layer->source[LX_LC_SPECULAR] == LX_LAYER_ALPHACHAN) effect = 1;
  }
  if ((switches & LX_MOD_AMBIENT) && !ambient_here)
    t->ambient = clamped(times(layer->multiplier[LX_LS_AMBIENT], o.ambient_texture_intensity_multiplier));
  if ((switches & LX_MOD_SPECULAR) && !specular_set) {
    specular_set = true;
    t->specular = std::max(0.0f, times(layer->multiplier[LX_LS_SPECULAR], o.specular_texture_intensity_multiplier));
    marks.specular = true;
  }
  if (switches & LX_MOD_BUMP)
    t->roughness = std::clamp(-times(layer->multiplier[LX_LS_BUMPU], o.bump_map_intensity_multiplier), -20.0f, 20.0f);
  if (switches & LX_MOD_FACE_OPACITY) {
    const float v =
        clamped(times(layer->multiplier[LX_LS_FACE_OPACITY], o.transparency_texture_intensity_multiplier));
    t->transp = (switches & LX_MOD_FACE_OPACITY_INVERT) ? v : -v;
  }
  if (switches & LX_MOD_REFLECT)
    t->reflect = clamped(times(layer->multiplier[LX_LS_REFLECT], o.reflect_texture_intensity_multiplier));
  if ((switches & LX_MOD_REFLECT_OPACITY) && !specular_set)
    t->specular =
        clamped(times(layer->multiplier[LX_LS_REFLECT_OPACITY], o.specular_texture_intensity_multiplier));
  t->effect = o.enable_alphachannel_effect_sources ? effect : 2;
  t->mask = o.enable_alphachannel_blending_masks ? mask : 3;
  t->blending = forced_blending >= 0.0f ? forced_blending : (blend_set ? blend : 1.0f);
}

void write_reflection_texture(DK_Material* m, const LX_SphEnvMap_Params* e) {
  const SI_Export_Options& o = si.options;
  DK_Texture* t = DK_textureAllocate();
  if (!t) return;
  ++m->nbTextures;
  append_texture(m, t);
  if (m->reflectivity < e->reflect_coeff) {
    m->reflectivity = std::min(1.0f, times(e->reflect_coeff, o.reflectmap_texture_intensity_multiplier));
    t->reflMap = 1.0f;
  } else {
    t->reflMap = std::min(1.0f, times(clamped(e->reflect_coeff), o.reflectmap_texture_intensity_multiplier));
  }
  std::free(t->name);
  t->name = dk_strdup(lx_si_texture_image_name(image_path_of(e->texture)).c_str());
  std::free(t->glbname);
  t->glbname = dk_strdup(lx_si_unique_name(Lt_TEXTURE, texture_name_of(e->texture)).c_str());
  t->anim = 0;
  t->method = 8;
  place_texture(t, e->u_scale, e->v_scale, e->u_offset, e->v_offset, e->texture && e->texture->image_info.wrap_u,
                e->texture && e->texture->image_info.wrap_v);
  const float r02 = e->rotation ? e->rotation->m[0][2] : 0.0f;
  t->rotation = e->rotation && e->rotated ? static_cast<float>(std::asin(std::clamp(r02, -1.0f, 1.0f)) + kPi) : 0.0f;
  t->mask = 3;
  t->effect = 2;
}

// The material's name: one-surface models reuse the name their surface
// was given before; every other material gets a name of its own.
std::string material_name(Surface_Type* s, std::size_t surfaces) {
  const std::string clean = lx_si_clean_name(s->name ? s->name : "");
  const auto it = si.surface_names.find(clean);
  if (surfaces == 1 && it != si.surface_names.end() && it->second == s) return clean;
  const std::string unique = lx_si_unique_name(Lt_SURFACE, s->name ? s->name : "");
  si.surface_names.try_emplace(unique, s);
  return unique;
}

void fill_material(DK_Material* m, const Surface_Type* s) {
  const SI_Export_Options& o = si.options;
  const float k = s->ambient < o.assumed_scene_ambient_intensity && o.assumed_scene_ambient_intensity != 0.0f
                      ? s->ambient / o.assumed_scene_ambient_intensity
                      : 1.0f;
  const LX_RGBA& ambient = (s->flags & LX_SURF_AMBIENT_COLOUR) ? s->ambient_colour : s->colour;
  m->ambient[0] = ambient.r * k, m->ambient[1] = ambient.g * k, m->ambient[2] = ambient.b * k;
  float d = s->diffuse;
  if (s->colour.r * d > 1.0f || s->colour.g * d > 1.0f || s->colour.b * d > 1.0f)
    d = 1.0f / std::max({s->colour.r, s->colour.g, s->colour.b});
  m->diffuse[0] = s->colour.r * d, m->diffuse[1] = s->colour.g * d, m->diffuse[2] = s->colour.b * d;
  const LX_RGBA& specular = (s->flags & LX_SURF_SPECULAR_COLOUR) ? s->specular_colour : s->colour;
  m->specular[0] = specular.r * s->specular, m->specular[1] = specular.g * s->specular,
  m->specular[2] = specular.b * s->specular;
  m->reflectivity = s->reflect;
  m->transparency = 1.0f - s->face_opacity;
  m->refracIndex = s->ior;
  if (s->shading_override == LX_CODE_FLAT) {
    m->type = DK_MATERIAL_FLAT;
  } else if (s->shading_override == LX_CODE_GOURAUD) {
    m->type = DK_MATERIAL_LAMBERT;
  } else if (s->specular_model == LX_CODE_PHONG || s->specular_model == LX_CODE_BLINN) {
    m->type = s->specular_model == LX_CODE_PHONG ? DK_MATERIAL_PHONG : DK_MATERIAL_BLINN;
    m->exponent = times(static_cast<float>(s->shininess), o.phong_multiplier);
  }
}

void write_textures(DK_Material* m, const Surface_Type* s) {
  if (!si.options.enable_bitmap_references) return;
  Marks marks;
  for (const LdSurfTxtr* layer = s->layers; layer; layer = layer->next) {
    const LdTexture* t = layer->texture;
    if (!layer->enabled || !t || !t->enabled || t->kind != LX_TEXTURE_IMAGE) continue;
    write_layer_texture(layer->modulate, -1.0f, m, layer, marks);
  }
}

void write_reflection(DK_Material* m, const Surface_Type* s) {
  const LX_SphEnvMap_Params* e = s->spherical_map;
  if (si.options.enable_bitmap_references && e && e->enabled && e->reflect_coeff > 0.0f) {
    write_reflection_texture(m, e);
    return;
  }
  float r = 0.0f;
  if (s->reflection_map && s->reflection_map->enabled && s->reflection_map->automatic &&
      s->reflection_map->reflect_coeff > 0.0f) {
    r = s->reflection_map->reflect_coeff;
  } else if (s->cubical_map && s->cubical_map->enabled && s->cubical_map->automatic &&
             s->cubical_map->reflect_coeff > 0.0f) {
    r = s->cubical_map->reflect_coeff;
  }
  if (r > m->reflectivity) m->reflectivity = r;
}

bool yields_material(const Surface_Type* s) {
  if (!s) return false;
  const char* name = s->name ? s->name : "";
  if (std::strncmp(name, "LUMORA___", 9) == 0) return false;
  return s->user_count != 0 || std::strcmp(name, "default") == 0;
}

}  // namespace

int LX_SI_Write_Surfaces(const std::vector<Surface_Type*>& surfaces, DK_Model* model, std::int32_t* written,
                         std::vector<std::int16_t>* material_of) {
  *written = 0;
  model->currentMaterial = 0;
  if (material_of) material_of->assign(surfaces.size(), -1);
  DK_Material** tail = &model->materials;
  while (*tail) tail = &(*tail)->next;
  const int n = static_cast<int>(surfaces.size());
  for (int j = 0; j < n; ++j) {
    if (lx_si_interrupted(j, n)) return 1;
    Surface_Type* s = surfaces[static_cast<std::size_t>(j)];
    if (!yields_material(s)) continue;
    const char* surface_name = s->name ? s->name : "";
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_SURFEXP", kSurfaces, surface_name, "SoftImage", surface_name);
    const std::string name = material_name(s, surfaces.size());
    DK_Material* m = DK_materialAllocate();
    if (!m) return 1;
    std::free(m->name);
    m->name = dk_strdup(name.c_str());
    *tail = m;
    tail = &m->next;
    fill_material(m, s);
    write_textures(m, s);
    write_reflection(m, s);
    if (material_of) (*material_of)[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(*written);
    ++*written;
    ++model->nbMaterials;
  }
  return 0;
}

namespace {

bool on_scene_road() { return si.options.output_scene_file && lx_si_scene(); }

// Where converted pictures go: the database's pictures folder on the
// scene road, the export directory on the model road.
std::string picture_directory() {
  if (on_scene_road()) return lx_si_scene_picture_directory();
  return si.export_directory.empty() ? "." : si.export_directory;
}

// The model file the names are written into (for the relative form and
// the messages).
std::string model_file() {
  return (si.export_directory.empty() ? std::string(".") : si.export_directory) + "/" + si.base_name + ".hrc";
}

// How an image that is not converted is named: whole on the scene road (a
// database is read from anywhere) and with absolute paths asked for.
Texture_Path_Form kept_form() {
  return si.options.use_absolute_file_paths || on_scene_road() ? Texture_Path_Form::Absolute
                                                                : Texture_Path_Form::Relative;
}

// The stem of a picture made from an image. The texture names a picture
// without its ".pic", which a reader adds only to a name whose extension is
// no image type of its own: such a stem ("a.tga" of "a.tga.tga", "x.j" of
// "x.j.tga") has its last dot as '_'.
std::string made_picture_base(std::string base) {
  LdToken type = nullptr;
  if (const std::size_t dot = base.rfind('.');
      dot != std::string::npos && Lx_Determine_Image_File_Type(base.c_str(), &type) == 0)
    base[dot] = '_';
  return base;
}

// Queues the image for conversion into a picture, once; *kept receives what
// the texture names: the picture, or when it is not converted (not found,
// or not readable; false then) the source image where it is, or the name
// the scene gave a missing one (with a warning). *base receives the base
// name of the picture, as claimed for the image.
bool queue_conversion(const std::string& image, std::string* base, std::string* kept) {
  SI_Export_State::Image_Name& known = si.image_names[Export_IO_Image_Key(image)];
  if (known.queued) {
    *kept = known.kept;
    *base = known.picture;
    return known.converted;
  }
  const Export_Texture_Reference r =
      Export_IO_Texture_Reference(image.c_str(), model_file(), picture_directory() + "/" + made_picture_base(*base) + ".pic", Lt_SOFTPIC,
                                  kept_form(), "LX_SI_Write_Surfaces()");
  if (r.convert) {
    *base = LX_Image_Stem(r.target);
    // One picture named twice (two spellings of one file) is made once.
    if (std::none_of(si.images.begin(), si.images.end(), [&](const auto& i) { return i.second == r.target; }))
      si.images.emplace_back(r.source, r.target);
  }
  known.queued = true;
  known.converted = r.convert;
  known.picture = *base;
  known.kept = r.reference;
  *kept = r.reference;
  return r.convert;
}

// The image path lower-cased, its backslashes (Windows folder separators)
// turned into slashes.
std::string picture_name(const std::string& path) {
  std::string w = LX_Lower_Case(path);
  Lx_Convert_Pathname(w);
  return w;
}

// The base name of the picture an image names, said on one line as the
// texture names it: its stem, as every writer names what it makes.
std::string picture_base(const std::string& picture) { return LX_One_Line_Name(LX_Image_Stem(picture)); }


}  // namespace

std::string lx_si_texture_image_name(const char* path) {
  const SI_Export_Options& o = si.options;
  const std::string original = path ? path : "";
  std::string w = picture_name(original);
  std::string base = picture_base(w);
  const bool is_picture = w.size() >= 4 && w.compare(w.size() - 4, 4, ".pic") == 0;
  // A texture name without extension names a Softimage picture: an image
  // that is not converted into one is named by its own whole name (a
  // picture without ".pic").
  std::string kept;
  bool converted = false;
  // Any image with an extension, of whatever length, that is no picture.
  const std::size_t dot = w.rfind('.');
  const bool has_extension = dot != std::string::npos && dot + 1 < w.size() &&
                             (w.find_last_of('/') == std::string::npos || dot > w.find_last_of('/'));
  if (o.convert_texture_images && has_extension && !is_picture && !LX_Image_File_Is(LX_Image_Source_File(original.c_str()), Lt_SOFTPIC)) {
    // The image is read under its own name; only the picture's is lower case.
    converted = queue_conversion(original, &base, &kept);
  } else {
    SI_Export_State::Image_Name& known = si.image_names[Export_IO_Image_Key(original)];
    if (!known.queued) {
      known.kept = Export_IO_Texture_Reference(original.c_str(), model_file(), std::string(), nullptr, kept_form(),
                                               "LX_SI_Write_Surfaces()")
                       .reference;
      known.queued = true;
    }
    kept = known.kept;
  }
  const std::string& prefix = o.optional_bitmap_pathname_prefix;
  // With its ".pic", which the cut below takes off again.
  const std::string picture = base + ".pic";
  if (converted) {
    if (on_scene_road() && !o.database_directory.empty()) {
      // The database's pictures folder, named whole so that the scene finds
      // its pictures from wherever it is read.
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::absolute(lx_si_scene_picture_directory(), error);
      w = (error ? lx_si_scene_picture_directory() : folder.lexically_normal().string()) + "/" + picture;
    } else if (on_scene_road()) {
      w = !prefix.empty() ? prefix + "/" + picture : picture;
    } else {
      w = kept;
    }
  } else if (!prefix.empty()) {
    // The images are where the prefix says.
    w = prefix + "/" + (is_picture ? picture : kept.substr(kept.find_last_of("/\\") + 1));
  } else {
    w = kept;
  }
  Lx_Convert_Pathname(w);
  if (converted || is_picture) {
    const std::size_t slash = w.find_last_of("/\\");
    const std::size_t dot = w.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) w.resize(dot);
  }
  if (o.convert_to_unix_paths) Lx_Convert_To_UNIX_Pathname(w);
  return w;
}

bool lx_si_convert_texture_images() {
  const std::string directory = picture_directory();
  bool written_all = true;
  for (const auto& [image, picture] : si.images) {
    if (LX_Convert_Image_File_Format(image.c_str(), picture.c_str(), directory.c_str(), Lt_SOFTPIC, ".pic",
                                     "compression = on", 1, si.options.texture_x_res, si.options.texture_y_yres,
                                     0) == 0)
      written_all = false;
  }
  return written_all;
}
