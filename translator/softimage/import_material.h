// The importer's surfaces and textures: a cache of the handles defined for
// each combination of material and textures (one import long), and the
// projection each surface took from its first image texture.
#pragma once
#include <string>

#include "toolkit/runtime/lumora.h"

struct DK_Model;
struct DK_Material;
struct DK_Texture;
struct DK_Texture3D;

struct Soft_Handle_Record {
  std::string name;
  bool projection = false;
  int method = 0;  // 1 XY, 2 XZ, 3 YZ, 4 UV, 5 cylindrical, 6 spherical, 7, 8 reflection maps
  float support_size[3] = {};
  float support_centre[3] = {};
  float rotation[3] = {};
  float translation[3] = {};
  float scale[3] = {};
  LdMatrix matrix{};
};

// The surface of a material choice: the model's own material with the
// model's own texture lists, or (material null) the inherited ones.
Soft_Handle_Record* soft_get_surface(DK_Material* inherited_material, DK_Texture* inherited_texture,
                                     DK_Texture3D* inherited_texture3d, DK_Material* material, DK_Model* model);
// The matching handle, defined when none matches yet.
Soft_Handle_Record* soft_find_handle(LdToken kind, const void* key1, const DK_Texture* key2,
                                     const DK_Texture3D* key3, const char* base, DK_Model* model);
void soft_free_handle_cache();
// Entries of the cache (tests).
int soft_handle_cache_size();

// The listing block of a surface's projection (debug listing open).
void soft_dump_projection(const Soft_Handle_Record& entry);
