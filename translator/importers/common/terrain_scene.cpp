// The terrain importers' default surface and default camera.
#include "translator/frontend/import_io.h"
#include "translator/importers/common/terrain.h"

namespace {

// Creates the terrain's default surface and camera through toolkit calls. For a surface, the
// texture is made first, then the surface with its shading and its link to the root instance, and
// last the layer that joins the two by the texture's name. The names here are only bases: the
// surface, texture and camera each get a unique name before they are created.
const char kTextureBase[] = "default dem texture";
const char kSurfaceBase[] = "default dem surface";
const char kTextureLayer[] = "texture_ref_id1";

// The 3D texture colours by height: its first parameter spans the
// elevations (with room above), the second is where they start.
// The surface with its shading, linked to the root instance; then its
// texture layer, which this build's surfaces may not take yet: the surface
// stays without it, and that is reported once.
void make_surface(const std::string& surface, float ambient, float diffuse, float specular, const char* root) {
  Lx_Surface(surface.c_str(), Lt_SHADINGCOEFFS, Lt_AMBIENT, &ambient, Lt_DIFFUSE, &diffuse, Lt_SPECULAR, &specular,
             Lt_CMDEND);
  Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_INSTANCE, root, Lt_CMDEND);
}

// Any nonzero result counts as a refusal. The caller's `missing` remembers it, so later terrains
// of the same import add no second message.
void layer_refused(int refused, Import_Missing_Calls& missing, const char* caller) {
  if (refused) missing.Report(Import_Missing_Call::Texture_Layer, caller);
}

std::string add_3d_surface(const Terrain_Surface_Request& request, const char* root, Import_Missing_Calls& missing,
                           const char* caller) {
  const std::string texture = Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, kTextureBase);
  // Elevations 100 to 300 give a span of 330 from a start of 100, so the highest ground lies about
  // 0.61 of the way up.
  float span = (request.maximum - request.minimum) * 1.65f;
  float start = request.minimum;
  float p3 = 0.5f, p4 = 0.2f;
  Lx_Texture(texture.c_str(), Lt_PROCEDURAL, Lt_NAME, "mountain", Lt_CMDSEP, Lt_PARAM1, &span, Lt_CMDSEP, Lt_PARAM2,
             &start, Lt_CMDSEP, Lt_PARAM3, &p3, Lt_CMDSEP, Lt_PARAM4, &p4, Lt_CMDSEP, Lt_COLORMAP, Lt_FILENAME,
             "mountain.cmp", Lt_CMDEND);
  const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, kSurfaceBase);
  make_surface(surface, 0.3f, 0.5f, 0.5f, root);
  // The layer goes in a second call on the surface already made, so a refusal leaves its shading
  // and its link to the root untouched.
  layer_refused(Lx_Surface(surface.c_str(), Lt_TEXTURE, kTextureLayer, Lt_TEXTURELINK, texture.c_str(), Lt_CMDEND),
                missing, caller);
  // The texture keeps its identity matrix: scaling it by (1, 1, 1) would
  // change nothing.
  return surface;
}

std::string add_2d_surface(const Terrain_Surface_Request& request, const char* root, Import_Missing_Calls& missing,
                           const char* caller) {
  const std::string texture = Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, kTextureBase);
  Lx_Texture(texture.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "default.tif", Lt_CMDSEP, Lt_FROM, Import_IO_Input_Folder().c_str(), Lt_CMDEND);
  // Held in variables because the toolkit call takes addresses; a repeat of 5 becomes a scale of
  // 0.2.
  float u = Terrain_U_Scale(request.u_repeat);
  float v = Terrain_V_Scale(request.v_repeat);
  const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, kSurfaceBase);
  make_surface(surface, 0.3f, 0.5f, 0.7f, root);
  layer_refused(Lx_Surface(surface.c_str(), Lt_TEXTURE, kTextureLayer, Lt_TEXTURELINK, texture.c_str(), Lt_USCALE,
                           &u, Lt_VSCALE, &v, Lt_CMDEND),
                missing, caller);
  return surface;
}

}  // namespace

std::string Terrain_Add_Default_Surface(const Terrain_Surface_Request& request, const char* root_instance,
                                        Import_Missing_Calls& missing, const char* caller) {
  // Equal flags mean both or neither was asked for. Leaving here, also for a null root, comes
  // before any name is made or recorded, so there is nothing to clean up.
  if (request.add_3d == request.add_2d || !root_instance) return {};
  return request.add_3d ? add_3d_surface(request, root_instance, missing, caller)
                        : add_2d_surface(request, root_instance, missing, caller);
}

void Terrain_Add_Camera(const Terrain_Camera& camera) {
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_CAMERA, camera.name.c_str());
  // The near and far distances are separate fields of the camera but are passed as one array, near
  // first.
  float clipping[2] = {camera.hither, camera.yon};
  float focal_length = camera.focal_length;
  float window[2] = {camera.window[0], camera.window[1]};
  LdVector look_at = camera.look_at, look_from = camera.look_from, look_up = camera.look_up;
  Lx_Camera(name.c_str(), Lt_ACTIVE, Lt_CMDSEP, Lt_CLIPPING, clipping, Lt_CMDSEP, Lt_FOCALLENGTH, &focal_length,
            Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4, Lt_CMDSEP, Lt_LOOKAT, &look_at, Lt_CMDSEP, Lt_LOOKFROM, &look_from,
            Lt_CMDSEP, Lt_LOOKUP, &look_up, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND);
}
