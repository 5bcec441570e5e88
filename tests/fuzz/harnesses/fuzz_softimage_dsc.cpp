// Fuzz harness of the Softimage scene import: the input is a scene
// description (".dsc") put into a fixture database that the kit saved once
// per process (a mesh model with a material and a translation curve, a
// second root, a camera and a spot light; the relation file of dbdk/data),
// imported as vx imports it (`-i soft` with the resource directory), with
// the default options and again with object and camera animation and the
// debug listing.
// Seeds: make_softimage_dsc_seeds.py (descriptions naming those elements).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbi.h"
#include "dbdk/database/si_dbi_save.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_scene.h"
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/runtime/lumora.h"
#include "translator/softimage/soft_import.h"

namespace fs = std::filesystem;

namespace {

DK_Model* quads(const char* name, int count) {
  DK_Mesh* mesh = DK_meshAllocate();
  mesh->nbVertices = 2 * (count + 1);
  mesh->vertices = DK_vertexAllocate(mesh->nbVertices);
  for (int i = 0; i <= count; ++i) {
    mesh->vertices[2 * i].position[0] = mesh->vertices[2 * i + 1].position[0] = static_cast<float>(i);
    mesh->vertices[2 * i + 1].position[1] = 1.0f;
  }
  mesh->nbPolygons = count;
  mesh->polygons = DK_polygonAllocate(count);
  for (int q = 0; q < count; ++q)
    DK_polygonInitializeVertex(&mesh->polygons[q], 4, 2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1);
  mesh->discontinuity = 60.0f;
  DK_Model* m = DK_modelAllocate();
  m->name = dk_strdup(name);
  m->type = DK_MODEL_MESH;
  m->definition = mesh;
  return m;
}

DK_Scene* fixture_scene() {
  DK_Scene* scene = DK_sceneAllocate();
  scene->name = dk_strdup("x");
  DK_Model* box = quads("box", 2);
  box->materials = DK_materialAllocate();
  box->materials->name = dk_strdup("red");
  box->materials->diffuse[0] = 1.0f;
  box->nbMaterials = 1;
  DK_Fcurve* c = DK_fcurveAllocate();
  c->type = 1;
  c->keys = DK_fcvkeyAllocate(2);
  c->nbKeys = 2;
  c->keys[1].time = 1.0f;
  c->keys[1].value = 2.0f;
  box->fcurves[0] = c;
  DK_Model* leg = quads("leg", 1);
  DK_modelCreateParentship(box, leg);
  scene->models = box;
  box->nextRoot = quads("tri", 1);
  scene->camera.position[2] = 20.0f;
  DK_Light* spot = DK_lightAllocate();
  spot->name = dk_strdup("spot");
  spot->type = DK_LIGHT_SPOT;
  spot->colour[0] = 2.0f;
  spot->position[1] = 5.0f;
  scene->lights = spot;
  return scene;
}

// Removed at exit by this name: the function-local path below is already
// destroyed when the handler runs (its destructor was registered later).
std::string databaseRoot;

void removeDatabase() {
  std::error_code ec;
  if (!databaseRoot.empty()) fs::remove_all(databaseRoot, ec);
}

const fs::path& database() {
  static const fs::path root = [] {
    const fs::path r = fs::temp_directory_path() / ("vx_fuzz_softimage_dsc_" + std::to_string(::getpid()));
    fs::remove_all(r);
    databaseRoot = r.string();
    fs::create_directories(r / "rsrc");
    fs::copy_file(fs::path(VX_SOURCE_DIR) / "dbdk" / "data" / "Relations.rsrc", r / "rsrc" / "Relations.rsrc");
    for (const SI_ChapInfo& c : SI_chapInfo) {
      if (!c.name || !*c.name) continue;
      fs::create_directories(r / "db" / c.name);
      std::ofstream(r / "db" / c.name / "Chapter.rsrc") << "SUFFIX " << (c.suffix ? c.suffix : "") << " \nVERSIONS 4 ";
    }
    DK_dbInit((r / "rsrc").c_str(), 0);
    DK_dbNoOldVersionsFlag(1);
    DK_Scene* scene = fixture_scene();
    if (SI_DbInfo* db = DK_dbOpen((r / "db").c_str())) DK_dbSceneSave(scene, db, 0);
    DK_sceneDispose(&scene);
    DK_dbShutdown();
    std::atexit(removeDatabase);
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = database();
  const fs::path scene = root / "db" / "SCENES" / "fuzz.1-0.dsc";
  {
    std::ofstream f(scene, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  vx_fuzz::Reset_Scene();
  const std::string resources = (root / "rsrc").string();
  vx_fuzz::Set_Options({"-in-soft-resource-dir-path", "=", resources.c_str()});
  vx_fuzz::Import_File("soft", scene.string());
  vx_fuzz::Reset_Scene();
  Lx_Set_Environment("LM_WORKING_DIR", vx_fuzz::Scratch_Folder().c_str());
  soft_load_object_animation = 1;
  soft_load_camera_animation = 1;
  soft_output_debug_info = 1;
  vx_fuzz::Import_File("soft", scene.string());
  soft_load_object_animation = 0;
  soft_load_camera_animation = 0;
  soft_output_debug_info = 0;
  return 0;
}
