// The terrain's default camera "DEM camera" and its default surface with a
// 2D image texture ("default.tif" repeated across the terrain) or a 3D
// "mountain" texture, linked to the import's root instance: the terrain
// importers' common helpers with the DEM options.
#include "translator/importers/common/terrain.h"
#include "translator/importers/dem/dem_import.h"

void DEM_Add_Default_Surface(const std::string& root, double minimum, double maximum) {
  Terrain_Surface_Request request;
  request.add_2d = dem_add_default_2d_texture != 0;
  request.add_3d = dem_add_default_3d_texture != 0;
  request.u_repeat = dem_2d_texture_u_repeat;
  request.v_repeat = dem_2d_texture_v_repeat;
  request.minimum = static_cast<float>(minimum);
  request.maximum = static_cast<float>(maximum);
  Import_Missing_Calls missing;
  Terrain_Add_Default_Surface(request, root.c_str(), missing, kDemEntryName);
}

void DEM_Add_Default_Camera(const DEM_Camera_Request& request) {
  if (!dem_default_camera) return;
  Terrain_Camera camera;
  camera.name = "DEM camera";
  camera.look_from = request.look_from;
  camera.look_at = request.look_at;
  Terrain_Add_Camera(camera);
}
