// Fuzz harness of Softimage scene loading: the input is a scene description
// (".dsc") put into a fixture database (every chapter of the chapter table,
// a model file alpha.1-0.hrc with a child and two materials, a material file
// red.1-0.mtr, and a relation file) and loaded as the importer loads it; the
// scene is freed. Seeds by make_dsc_seeds.py.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_dbi.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRelationsFile =
    "RELATIONS\n"
    "110 child MODELS MODELS TRANSFO TRANSFO 1 1 0\n"
    "111 constraint MODELS MODELS TRANSFO TRANSFO 2 1 0\n"
    "220 fit MODELS MODELS GEOM GEOM 4 1 0\n"
    "246 deform MODELS MODELS GEOM GEOM 5 32767 0\n"
    "300 material MODELS MATERIALS RENDER PARAM 5 32767 0\n"
    "700 cluster MODELS CLUSTERS OTHER PARAM 7 32767 0\n"
    "1110 interest CAMERAS CAMERAS TRANSFO TRANSFO 1 1 0\n"
    "2110 interest LIGHTS LIGHTS TRANSFO TRANSFO 1 1 0\n"
    "15000 anim MODELS ANIMATION OTHER PARAM 8 1 0\n"
    "20010 expr MODELS * PARAM PARAM 1 32767 0\n"
    "EndOfRELATIONS\n";

DK_Model* named(const char* name) {
  DK_Model* m = DK_modelAllocate();
  m->name = dk_strdup(name);
  return m;
}

// Removed at exit by this name: the function-local path below is already
// destroyed when the handler runs (its destructor was registered later).
std::string databaseRoot;

void removeDatabase() {
  std::error_code ec;
  if (!databaseRoot.empty()) fs::remove_all(databaseRoot, ec);
}

// The fixture database, laid out once per process and removed at its end.
const fs::path& database() {
  static const fs::path root = [] {
    const fs::path r = fs::temp_directory_path() / ("vx_fuzz_si_dsc_" + std::to_string(::getpid()));
    fs::remove_all(r);
    databaseRoot = r.string();
    for (const SI_ChapInfo& c : SI_chapInfo) {
      if (!c.name || !*c.name) continue;
      fs::create_directories(r / "db" / c.name);
      std::ofstream(r / "db" / c.name / "Chapter.rsrc") << "SUFFIX " << (c.suffix ? c.suffix : "") << " \nVERSIONS 4 ";
    }
    fs::create_directories(r / "rsrc");
    std::ofstream(r / "rsrc" / "Relations.rsrc") << kRelationsFile;
    DK_Model* alpha = named("alpha");
    DK_modelCreateParentship(alpha, named("alpha_leg"));
    alpha->materials = DK_materialAllocate();
    alpha->materials->next = DK_materialAllocate();
    alpha->nbMaterials = 2;
    DK_modelWriteFile((r / "db" / "MODELS" / "alpha.1-0").c_str(), alpha, 1);
    DK_modelDispose(&alpha);
    DK_Material* red = DK_materialAllocate();
    DK_materialWriteFile((r / "db" / "MATERIALS" / "red.1-0").c_str(), red, 1);
    DK_materialDispose(&red);
    DK_dbInit((r / "rsrc").c_str(), 0);
    std::atexit(removeDatabase);
    return r;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = database();
  {
    std::ofstream f(root / "db" / "SCENES" / "fuzz.1-0.dsc", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  SI_DbInfo* db = DK_dbOpen((root / "db").c_str());
  char name[] = "fuzz.1-0.dsc";
  DK_Scene* scene = db ? DK_dbSceneLoad(name, db) : nullptr;
  DK_sceneDispose(&scene);
  return 0;
}
