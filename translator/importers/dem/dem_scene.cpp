// The terrain's default camera "DEM camera" and its default surface with a
// 2D image texture ("default.tif" repeated across the terrain) or a 3D
// "mountain" texture, linked to the import's root instance.
#include <cmath>
#include <limits>

#include "translator/importers/dem/dem_import.h"

namespace {

const char kCameraName[] = "DEM camera";
const char kTextureBase[] = "default dem texture";
const char kSurfaceBase[] = "default dem surface";
const char kTextureLayer[] = "texture_ref_id1";

void add_3d_surface(const std::string& root, double minimum, double maximum) {
  const std::string texture = Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, kTextureBase);
  float span = static_cast<float>((maximum - minimum) * 1.65);
  float start = static_cast<float>(minimum);
  float p3 = 0.5f, p4 = 0.2f;
  Lx_Texture(texture.c_str(), Lt_PROCEDURAL, Lt_NAME, "mountain", Lt_CMDSEP, Lt_PARAM1, &span, Lt_CMDSEP, Lt_PARAM2,
             &start, Lt_CMDSEP, Lt_PARAM3, &p3, Lt_CMDSEP, Lt_PARAM4, &p4, Lt_CMDSEP, Lt_COLORMAP, Lt_FILENAME,
             "mountain.cmp", Lt_CMDEND);
  const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, kSurfaceBase);
  float ambient = 0.3f, diffuse = 0.5f, specular = 0.5f;
  // The surface first, then its layer: a layer the toolkit cannot make
  // yet leaves the surface in place.
  Lx_Surface(surface.c_str(), Lt_SHADINGCOEFFS, Lt_AMBIENT, &ambient, Lt_DIFFUSE, &diffuse, Lt_SPECULAR, &specular,
             Lt_CMDEND);
  Lx_Surface(surface.c_str(), Lt_TEXTURE, kTextureLayer, Lt_TEXTURELINK, texture.c_str(), Lt_CMDEND);
  // The texture keeps its identity matrix: a scale of (1, 1, 1) would not
  // change it.
  Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_INSTANCE, root.c_str(), Lt_CMDEND);
}

void add_2d_surface(const std::string& root) {
  const std::string texture = Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, kTextureBase);
  Lx_Texture(texture.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "default.tif", Lt_CMDEND);
  float u = DEM_U_Scale(dem_2d_texture_u_repeat);
  float v = DEM_V_Scale(dem_2d_texture_v_repeat);
  const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, kSurfaceBase);
  float ambient = 0.3f, diffuse = 0.5f, specular = 0.7f;
  Lx_Surface(surface.c_str(), Lt_SHADINGCOEFFS, Lt_AMBIENT, &ambient, Lt_DIFFUSE, &diffuse, Lt_SPECULAR, &specular,
             Lt_CMDEND);
  Lx_Surface(surface.c_str(), Lt_TEXTURE, kTextureLayer, Lt_TEXTURELINK, texture.c_str(), Lt_USCALE, &u, Lt_VSCALE,
             &v, Lt_CMDEND);
  Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_INSTANCE, root.c_str(), Lt_CMDEND);
}

}  // namespace

float DEM_U_Scale(float repeat) { return std::fabs(repeat) > 1e-4f ? 1.0f / repeat : 1.0f; }
float DEM_V_Scale(float repeat) { return std::fabs(repeat) > 1e-5f ? 1.0f / repeat : 1.0f; }

void DEM_Add_Default_Surface(const std::string& root, double minimum, double maximum) {
  const bool add_3d = dem_add_default_3d_texture != 0, add_2d = dem_add_default_2d_texture != 0;
  if (add_3d == add_2d) return;
  if (add_3d)
    add_3d_surface(root, minimum, maximum);
  else
    add_2d_surface(root);
}

void DEM_Add_Default_Camera(const DEM_Camera_Request& request) {
  if (!dem_default_camera) return;
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_CAMERA, kCameraName);
  float clipping[2] = {0.01f, std::numeric_limits<float>::max()};
  float focal_length = 20.0f;
  float window[2] = {10.0f, 10.0f};
  LdVector look_at = request.look_at, look_from = request.look_from, look_up{0.0f, 1.0f, 0.0f};
  Lx_Camera(name.c_str(), Lt_ACTIVE, Lt_CMDSEP, Lt_CLIPPING, clipping, Lt_CMDSEP, Lt_FOCALLENGTH, &focal_length,
            Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4, Lt_CMDSEP, Lt_LOOKAT, &look_at, Lt_CMDSEP, Lt_LOOKFROM, &look_from,
            Lt_CMDSEP, Lt_LOOKUP, &look_up, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND);
}
