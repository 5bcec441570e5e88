// Materials and textures: surfaces with their colours and coefficients,
// image texture layers, procedural layers and reflection maps, each
// combination defined once per import and shared through the handle cache.
#include "translator/softimage/import_material.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "dbdk/dk_material.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "toolkit/images/image_file_type.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "translator/softimage/soft_import.h"

namespace {

// The entries by key (see handle_key): one per key, as a search of the
// entries would find at most one that matches. A record stays where it is
// while the map grows.
std::unordered_map<std::string, std::unique_ptr<Soft_Handle_Record>>& cache() {
  // Created at the first call and kept until the program ends. soft_free_handle_cache has to empty
  // it between imports, or a new scene would be given handles defined for the last one.
  static std::unordered_map<std::string, std::unique_ptr<Soft_Handle_Record>> entries;
  return entries;
}
// The surface record whose definition is under way, null outside of one. define_image_texture has
// no surface argument and reaches the record through this pointer. The cache owns the record.
Soft_Handle_Record* defining = nullptr;

// Two materials, 2D textures (by global name) or 3D textures are the same
// when they are one record or their names are equal and valid; an image
// texture also needs a valid name of its own. A record's part of a key is
// therefore its valid name, else its address: two records give the same
// part exactly when they are the same.
void key_part(std::string& key, const void* record, const char* name) {
  // The letters N and P keep a name from being taken for an address. The closing zero byte marks
  // where a name ends, so "ab" followed by "c" can't equal "a" followed by "bc".
  if (record && soft_valid_name(name)) {
    key += 'N';
    key += name;
    key += '\0';
  } else {
    key += 'P';
    // The raw bytes of the pointer, a null one included, so missing records match each other. A
    // record known by address has to stay in place while the cache is in use: another one at the
    // same address would find its entry.
    key.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
}

// The first letter separates the three kinds, so a material and a texture of the same name get
// different entries. A surface key has three parts in fixed order; a material "red" without
// textures gives S, N, "red", a zero byte, then two null address parts. Any kind other than
// surface or image is keyed as a 3D texture.
std::string handle_key(LdToken kind, const void* key1, const DK_Texture* key2, const DK_Texture3D* key3) {
  std::string key;
  if (kind == Lt_SURFACE) {
    const auto* m = static_cast<const DK_Material*>(key1);
    key += 'S';
    key_part(key, m, m ? m->name : nullptr);
    key_part(key, key2, key2 ? key2->glbname : nullptr);
    key_part(key, key3, key3 ? key3->name : nullptr);
  } else if (kind == Lt_IMAGE) {
    const auto* t = static_cast<const DK_Texture*>(key1);
    key += 'I';
    key_part(key, t, t && soft_valid_name(t->name) ? t->glbname : nullptr);
  } else {
    const auto* t = static_cast<const DK_Texture3D*>(key1);
    key += 'P';
    key_part(key, t, t ? t->name : nullptr);
  }
  return key;
}

// Negative components to 0; a colour brighter than 1 is scaled down and
// its coefficient up by the same factor.
void fold_colour(const float in[3], LdColor* out, float* coefficient) {
  // Input (3, 1.5, -1) becomes (3, 1.5, 0) with m = 3, so the colour is (1, 0.5, 0) and a
  // coefficient of 0.3 grows to 0.9. The product of colour and coefficient is kept.
  float c[3];
  for (int i = 0; i < 3; ++i) c[i] = std::max(in[i], 0.0f);
  const float m = std::max({c[0], c[1], c[2]});
  if (m > 1.0f && m > 0.001f) {
    for (float& v : c) v /= m;
    *coefficient *= m;
  }
  *out = {c[0], c[1], c[2]};
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Counts on after use. define_surface starts the counter at 1 and passes it to each layer in turn,
// which keeps layer names unique within one surface.
std::string layer_name(int* counter) { return "layer " + std::to_string((*counter)++); }

// Gets the shared texture handle first, defining it if needed, then links it into the surface as a
// new layer.
void add_procedural_layer(int* counter, DK_Texture3D* texture, const char* surface, DK_Model* model) {
  const char* base = soft_valid_name(texture->name) ? texture->name : "proc";
  Soft_Handle_Record* h = soft_find_handle(Lt_PROCEDURAL, texture, nullptr, nullptr, base, model);
  const std::string layer = layer_name(counter);
  Lx_Surface(surface, Lt_TEXTURE, layer.c_str(), Lt_TEXTURELINK, h->name.c_str(), Lt_CMDSEP, Lt_CMDEND);
}

// Puts one image texture on a surface in up to two ways: as a layer, when some factor is not 0,
// and as a spherical environment map, when it is a reflection map on a reflective material. The
// texture handle is looked up in either case, so the texture gets defined even if neither applies.
void add_image_layer(int* counter, DK_Texture* t, const char* surface, DK_Model* model, DK_Material* material) {
  const char* base = soft_valid_name(t->glbname) ? t->glbname : "image";
  const std::string texture = soft_find_handle(Lt_IMAGE, t, nullptr, nullptr, base, model)->name;
  // The scale covers one repetition: scaling 2 with repeat 4 gives 0.5. A repeat of 0 leaves the
  // scaling undivided.
  float u_scale = t->repeat[0] ? t->scaling[0] / t->repeat[0] : t->scaling[0];
  float v_scale = t->repeat[1] ? t->scaling[1] / t->repeat[1] : t->scaling[1];
  float u_offset = t->offset[0];
  // V is negated and shifted by the scaling beyond 1: offset 0.25 with scaling 2 gives -0.25 - 1 =
  // -1.25.
  float v_offset = -t->offset[1] - (t->scaling[1] - 1.0f);
  // With all six factors 0 no layer is made and no layer number is used up.
  const bool any = t->ambient != 0.0f || t->diffuse != 0.0f || t->specular != 0.0f || t->reflect != 0.0f ||
                   t->transp != 0.0f || t->roughness != 0.0f;
  if (any) {
    const std::string layer = layer_name(counter);
    const char* l = layer.c_str();
    Lx_Surface(surface, Lt_TEXTURE, l, Lt_TEXTURELINK, texture.c_str(), Lt_CMDSEP, Lt_CMDEND);
    Lx_Surface(surface, Lt_TEXTURE, l, Lt_UOFFSET, &u_offset, Lt_VOFFSET, &v_offset, Lt_USCALE, &u_scale, Lt_VSCALE,
               &v_scale, Lt_CMDEND);
    // Colour modulation starts switched off; the diffuse entry in the loop below turns it on again
    // when its factor is not 0.
    Lx_Surface(surface, Lt_TEXTURE, l, Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
    // Effect 1 takes the values from the image's alpha channel, anything else from its colours.
    // The mask is chosen separately: 1 alpha, 2 colours, otherwise none.
    const LdToken source = t->effect == 1 ? Lt_ALPHACHAN : Lt_RGB;
    const LdToken mask = t->mask == 2 ? Lt_RGB : t->mask == 1 ? Lt_ALPHACHAN : Lt_OFF;
    float blend = clamp01(t->blending);
    const struct {
      float factor;
      LdToken target, attribute;
    } colours[] = {{t->ambient, Lt_AMBIENT, Lt_AMBIENTCOLOR},
                   {t->diffuse, Lt_DIFFUSE, Lt_COLOR},
                   {t->specular, Lt_SPECULAR, Lt_SPECULARCOLOR}};
    for (const auto& c : colours) {
      if (c.factor == 0.0f) continue;
      // The factor goes in with its sign, unlike reflection and transparency below, which pass the
      // magnitude.
      LdVector multiplier{c.factor, c.factor, c.factor};
      Lx_Surface(surface, Lt_TEXTURE, l, Lt_COLORBLEND, c.target, &blend, Lt_MODULATE, c.attribute, Lt_ENABLED, Lt_ON,
                 Lt_MODULATESRC, c.attribute, source, Lt_COLORBLENDMASK, c.target, mask, Lt_MULTIPLIER, c.attribute,
                 &multiplier, Lt_CMDSEP, Lt_CMDEND);
    }
    float one = 1.0f;
    if (t->reflect != 0.0f) {
      // The sign is dropped here but still matters for the environment map, where a negative
      // reflect negates the coefficient.
      float r = std::fabs(t->reflect);
      Lx_Surface(surface, Lt_TEXTURE, l, Lt_MODULATE, Lt_REFLECT, Lt_ENABLED, Lt_ON, Lt_MODULATESRC, Lt_REFLECT, source,
                 Lt_MIX, Lt_REFLECT, &one, Lt_MULTIPLIER, Lt_REFLECT, &r, Lt_CMDSEP, Lt_CMDEND);
    }
    if (t->transp != 0.0f) {
      float a = std::fabs(t->transp);
      // The sign selects the inversion: a positive factor turns it on, a negative one off, and the
      // multiplier is the magnitude in both cases.
      Lx_Surface(surface, Lt_TEXTURE, l, Lt_MODULATE, Lt_FACEOPACITY, Lt_ENABLED, Lt_ON, Lt_MODULATE, Lt_FACEOPACITY,
                 Lt_INVERT, Lt_ENABLED, t->transp > 0 ? Lt_ON : Lt_OFF, Lt_MODULATESRC, Lt_FACEOPACITY, source, Lt_MIX,
                 Lt_FACEOPACITY, &one, Lt_MULTIPLIER, Lt_FACEOPACITY, &a, Lt_CMDSEP, Lt_CMDEND);
    }
    if (t->roughness != 0.0f) {
      const float d = soft_bump_mapping_divisor;
      // Roughness 2 with divisor 4 gives -0.5. A divisor within 1e-4 of zero is left out, giving
      // -2, so the division can't blow up.
      float b = std::fabs(d) > 1e-4f ? -t->roughness / d : -t->roughness;
      Lx_Surface(surface, Lt_TEXTURE, l, Lt_MODULATE, Lt_BUMP, Lt_ENABLED, Lt_ON, Lt_MODULATESRC, Lt_BUMPU, source,
                 Lt_MODULATESRC, Lt_BUMPV, source, Lt_MULTIPLIER, Lt_BUMPU, &b, Lt_MULTIPLIER, Lt_BUMPV, &b, Lt_CMDSEP,
                 Lt_CMDEND);
    }
  }
  // Independent of the layer above, so a texture with all factors 0 can still be a reflection map.
  // Methods 7 and 8 are the reflection map ones.
  if (t->reflMap != 0.0f && material && material->reflectivity != 0.0f && (t->method == 7 || t->method == 8)) {
    // Radians to degrees, measured from half a turn: a rotation of pi gives 0 degrees, 1.5 pi
    // gives 90.
    float angle = static_cast<float>((t->rotation - 3.141592653589793) * 57.29577951308232);
    float coefficient = material->reflectivity * t->reflMap;
    if (t->reflect < 0) coefficient = -coefficient;
    Lx_Surface(surface, Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, Lt_REFLECTCOEFF, &coefficient, Lt_TEXTURELINK,
               texture.c_str(), Lt_UOFFSET, &u_offset, Lt_VOFFSET, &v_offset, Lt_USCALE, &u_scale, Lt_VSCALE, &v_scale,
               Lt_RESETMATRIX, Lt_ROTATE, Lt_YAXIS, &angle, Lt_CMDSEP, Lt_CMDEND);
  }
}

// Defines the surface in a fixed order: colours and coefficients, then the shading type, which may
// override some of them, then opacity, then the texture layers.
void define_surface(DK_Material* m, DK_Texture* texture, DK_Texture3D* texture3d, DK_Model* model,
                    const char* name) {
  Lx_Surface(name, Lt_CMDEND);
  // Without a material the bare surface stays as just created; it gets no layers and is not
  // counted in the statistics.
  if (!m) return;
  ++soft_stats.materials;
  float ambient = 0.3f, diffuse = 1.0f, specular = 1.0f, luminous = 0.0f;
  float reflect = m->reflectivity, ior = m->refracIndex;
  LdColor ambient_colour{}, specular_colour{};
  // Ambient starts at 0.3 and specular at 1, and folding multiplies them by any brightness above
  // 1. The clamp below has to come afterwards: an ambient peak of 4 gives 1.2, which is held at 1.
  fold_colour(m->ambient, &ambient_colour, &ambient);
  fold_colour(m->specular, &specular_colour, &specular);
  LdColor diffuse_colour{clamp01(m->diffuse[0]), clamp01(m->diffuse[1]), clamp01(m->diffuse[2])};
  ambient = clamp01(ambient), diffuse = clamp01(diffuse), luminous = clamp01(luminous), reflect = clamp01(reflect);
  Lx_Surface(name, Lt_COLOR, Lt_RGB, &diffuse_colour, Lt_CMDSEP, Lt_AMBIENTCOLOR, Lt_COLOR, Lt_RGB, &ambient_colour,
             Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_ENABLED, Lt_ON, Lt_COLOR, Lt_RGB, &specular_colour,
             Lt_CMDSEP, Lt_SHADINGCOEFFS, Lt_AMBIENT, &ambient, Lt_DIFFUSE, &diffuse, Lt_SPECULAR, &specular,
             Lt_LUMINOUS, &luminous, Lt_REFLECT, &reflect, Lt_IOR, &ior, Lt_CMDSEP, Lt_CMDEND);
  switch (m->type) {
    case 1: Lx_Surface(name, Lt_SHADINGOVERRIDE, Lt_OFF, Lt_CMDEND); break;
    case 2: Lx_Surface(name, Lt_SHADINGOVERRIDE, Lt_FLAT, Lt_CMDEND); break;
    // Type 3 has no highlight: the specular coefficient set above is replaced by 0, so this has to
    // follow that call.
    case 3: {
      float zero = 0.0f;
      Lx_Surface(name, Lt_SHADINGCOEFFS, Lt_SPECULAR, &zero, Lt_CMDEND);
      break;
    }
    case 4:
    case 5: {
      // Truncated as the original does; a NaN or huge exponent gives 0.
      const float e = m->exponent;
      // The bound lies below the largest 32-bit integer, 2147483647, since converting a float
      // outside the range is undefined in C++. An exponent of 27.9 gives 27.
      std::int32_t shininess = std::isfinite(e) && std::fabs(e) < 2e9f ? static_cast<std::int32_t>(e) : 0;
      float metal = 1.0f;
      Lx_Surface(name, Lt_MODEL, Lt_PHONG, Lt_SHININESS, &shininess, Lt_METAL, &metal, Lt_CMDEND);
      break;
    }
    default: break;
  }
  // Transparency 0.25 becomes opacity 0.75.
  float opacity = 1.0f - m->transparency;
  Lx_Surface(name, Lt_OPACITY, Lt_FACECOEFF, &opacity, Lt_CMDEND);
  // This switch covers the procedural layers as well, since they are added after it.
  if (!soft_load_2d_textures) return;
  int counter = 1;
  // The material's own textures come first and the ones passed in last, all on one counter, so the
  // layer numbers follow this order.
  for (DK_Texture* t = m->textures; t; t = t->next) add_image_layer(&counter, t, name, model, m);
  if (m->nbTextures3D != 0)
    for (DK_Texture3D* t = m->textures3D; t; t = t->next) add_procedural_layer(&counter, t, name, model);
  if (texture) add_image_layer(&counter, texture, name, model, m);
  if (texture3d) add_procedural_layer(&counter, texture3d, name, model);
}

void define_image_texture(DK_Texture* t, const char* name) {
  // Gives the name a complete definition at once, so a call with a null record still leaves a
  // texture that layers can link to. For a real record the call further down sets the actual file.
  Lx_Texture(name, Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "image.tif", Lt_CMDSEP, Lt_FROM, Import_IO_Input_Folder().c_str(), Lt_CMDEND);
  ++soft_stats.textures_2d;
  if (!t) return;
  std::string file = t->name ? t->name : "";
  // A name of no image type names a picture without its ".pic"; a file
  // that stands at the name as written (a PNG named as it stands) is that.
  LdToken type = nullptr;
  // Looked at from the folder of the file naming it.
  const LX_Image_File_Kind kind = LX_Image_File_Type(LX_Join_To_Folder(Import_IO_Input_Folder(), file));
  // "wood" with no known type and no file recognised by its content becomes "wood.pic". Otherwise
  // a type found by looking at the file replaces the one derived from the name; if none was found,
  // the type stays as the first call left it.
  if (Lx_Determine_Image_File_Type(file.c_str(), &type) != 0 && !kind.by_bytes) {
    file += ".pic";
    type = Lt_SOFTPIC;
  } else if (kind.type) {
    type = Convert_ImageFileType_To_LdToken(kind.type);
  }
  // Done after the type is settled, because the look at the file needs the full path.
  if (soft_strip_path_from_bitmaps) {
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < file.size(); ++i) {
      const char c = file[i];
      // Remembers the last separator of either style: "C:\maps\wood.pic" leaves "wood.pic". A
      // colon counts as one unless it is the first character or directly follows a slash.
      if (c == '/' || c == '\\' || (c == ':' && i > 0 && file[i - 1] != '/' && file[i - 1] != '\\')) cut = i;
    }
    if (cut != std::string::npos) file.erase(0, cut + 1);
  }
  Lx_Texture(name, Lt_IMAGE, Lt_TEXTUREIMAGE, type, file.c_str(), Lt_CMDSEP, Lt_FILTER, Lt_MIPMAP, Lt_CMDSEP, Lt_WRAPU,
             Lt_ENABLED, t->repeat[0] >= 2 ? Lt_ON : Lt_OFF, Lt_CMDSEP, Lt_WRAPV, Lt_ENABLED,
             t->repeat[1] >= 2 ? Lt_ON : Lt_OFF, Lt_CMDSEP, Lt_FROM, Import_IO_Input_Folder().c_str(), Lt_CMDEND);
  // The first image texture defined during a surface's definition supplies the projection; the
  // flag stops later ones from overwriting it.
  if (defining && !defining->projection) {
    Soft_Handle_Record& e = *defining;
    e.projection = true;
    e.method = t->method;
    for (int i = 0; i < 3; ++i) {
      e.support_size[i] = t->supportSize[i];
      e.support_centre[i] = t->supportCentre[i];
      e.rotation[i] = t->txtsup_rot[i];
      e.scale[i] = t->txtsup_scal[i];
      e.translation[i] = t->txtsup_trans[i];
    }
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) e.matrix.m[r][c] = t->matrix[r][c];
  }
}

}  // namespace

// Picks material and textures as a set: a model with its own material doesn't mix in inherited
// textures, even when it has none itself.
Soft_Handle_Record* soft_get_surface(DK_Material* inherited_material, DK_Texture* inherited_texture,
                                     DK_Texture3D* inherited_texture3d, DK_Material* material, DK_Model* model) {
  DK_Material* m = inherited_material;
  DK_Texture* t = inherited_texture;
  DK_Texture3D* t3 = inherited_texture3d;
  if (material) {
    m = material;
    t = model ? model->textures : nullptr;
    t3 = model ? model->textures3D : nullptr;
  }
  const char* base = "default";
  // With no material the textures are dropped from the key, so all such models share one "default"
  // entry instead of one per texture.
  if (!m)
    t = nullptr, t3 = nullptr;
  else
    base = soft_valid_name(m->name) ? m->name : "mat";
  return soft_find_handle(Lt_SURFACE, m, t, t3, base, model);
}

// The key alone decides whether an entry matches. base and model are used when a new one is
// defined, so a later call with another base gets the existing name back. The cache keeps
// ownership of the returned record, and the pointer holds until soft_free_handle_cache.
Soft_Handle_Record* soft_find_handle(LdToken kind, const void* key1, const DK_Texture* key2,
                                     const DK_Texture3D* key3, const char* base, DK_Model* model) {
  auto [at, fresh] = cache().try_emplace(handle_key(kind, key1, key2, key3));
  if (!fresh) return at->second.get();
  // In the cache before the definition, which may look up other entries.
  at->second = std::make_unique<Soft_Handle_Record>();
  // Taken before the definition: defining a surface may add entries, and a growing map invalidates
  // the iterator at, but not the record behind the pointer.
  Soft_Handle_Record* e = at->second.get();
  if (kind == Lt_SURFACE) {
    Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, base, &e->name);
    // Saved and put back around the definition, so that an image texture defined outside a surface
    // finds null and records no projection.
    Soft_Handle_Record* outer = defining;
    defining = e;
    define_surface(static_cast<DK_Material*>(const_cast<void*>(key1)), const_cast<DK_Texture*>(key2),
                   const_cast<DK_Texture3D*>(key3), model, e->name.c_str());
    defining = outer;
    // Has to wait for the definition, which is what fills in the projection fields.
    if (soft_debug_fp && e->projection) soft_dump_projection(*e);
  } else if (kind == Lt_IMAGE) {
    Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, base, &e->name);
    define_image_texture(static_cast<DK_Texture*>(const_cast<void*>(key1)), e->name.c_str());
  } else {
    Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, base, &e->name);
    Lx_Texture(e->name.c_str(), Lt_PROCEDURAL, Lt_NAME, "swirl", Lt_CMDEND);
  }
  return e;
}

// Frees the records, so every pointer handed out by soft_find_handle or soft_get_surface ends
// here; names still needed must be copied before.
void soft_free_handle_cache() {
  cache().clear();
  // If an import is left in the middle of a definition, the pointer is still set and would refer
  // to a record just freed.
  defining = nullptr;
}

int soft_handle_cache_size() { return static_cast<int>(cache().size()); }

// Writes to the listing without testing that it is open; the caller checks that, as
// soft_find_handle does.
void soft_dump_projection(const Soft_Handle_Record& e) {
  static const char* const kinds[] = {"XY projection",          "XZ projection",        "YZ projection",
                                      "UV projection",          "Cylindrical projection", "Spherical projection",
                                      "After reflection map", "Without reflection map"};
  std::FILE* f = soft_debug_fp;
  std::fprintf(f, "\nTexture projection info for surface %s:\n", e.name.c_str());
  // Methods count from 1, so 5 picks kinds[4], the cylindrical one. A value outside 1 to 8 leaves
  // the type blank and the array unread.
  std::fprintf(f, "Texture projection type = %s\n", e.method >= 1 && e.method <= 8 ? kinds[e.method - 1] : "");
  const auto triple = [f](const char* label, const float* v) {
    std::fprintf(f, "\t%s = %g %g %g\n", label, v[0], v[1], v[2]);
  };
  triple("Geometric support", e.support_size);
  triple("Center of support", e.support_centre);
  triple("Scale of support", e.scale);
  triple("Rotation of support", e.rotation);
  triple("Translation of support", e.translation);
  std::fputs("\tTexture projection matrix:\n", f);
  for (const auto& row : e.matrix.m)
    std::fprintf(f, "   %10.5f %10.5f %10.5f %10.5f\n", row[0], row[1], row[2], row[3]);
  std::fputs("\n", f);
}
