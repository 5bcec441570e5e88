// Every reader that names texture images hands the resolver the folder of
// the file that names them: each reader's file stands in a folder of its
// own, read from another folder (the importers are called as they stand,
// without the program's change of folder around them) in which a decoy
// of every image name stands. Each image must be found beside the file
// naming it, never the decoy; the names are Windows paths, names in
// capitals and whole paths of another tree, which a reader resolving from
// the current folder would take there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/translator/importers/3ds/tds_test_files.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "translator/frontend/format_keywords.h"
#include "translator/frontend/import_dispatch.h"
#include "translator/frontend/import_option_slots.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Write_File;

struct Reader_Case {
  const char* name;
  const char* keyword;                // the "-i" format
  const char* file;                   // in the reader's own folder
  std::vector<std::string> images;    // the images it names, as they stand beside it
};

void PrintTo(const Reader_Case& c, std::ostream* out) { *out << c.name; }

std::string fixture(const std::string& name) { return std::string(VX_FIXTURES_DIR) + "/" + name; }

// A 3D Studio file whose material maps "WOOD.TGA".
std::string tds_with_map() {
  using namespace tds_test_files;
  return scene(material("m", map(0xA200, 100, "WOOD.TGA")) +
               named_object("quad", mesh(vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                                         uvs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                                         faces({{0, 1, 2}, {0, 2, 3}}, face_material("m", {0, 1})))));
}

class TextureReaders : public vx_test_support::Toolkit_Test, public ::testing::WithParamInterface<Reader_Case> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vx_test_support::Scratch_Dir;
    const fs::path root = dir_->path;
    fs::create_directories(root / "own");
    // A material library beside its OBJ naming a Windows path.
    Write_File(root / "own/s.obj", "mtllib s.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                                   "usemtl m\nf 1/1 2/2 3/3\n");
    Write_File(root / "own/s.mtl", "newmtl m\nKd 1 1 1\nmap_Kd C:\\maps\\wood.tga\n");
    Write_File(root / "own/s.3ds", tds_with_map());
    fs::copy_file(fixture("lightwave/surfaces.lwo"), root / "own/surfaces.lwo");
    fs::copy_file(fixture("lightwave/backdrop_image.lws"), root / "own/backdrop_image.lws");
    const auto made = vx_test_support::Run_Program(
        "/usr/bin/python3", {fixture("openflight/make_flt_records.py"), (root / "flt").string()}, root);
    ASSERT_EQ(made.status, 0) << made.err;
    fs::copy_file(root / "flt/surfaces.flt", root / "own/surfaces.flt");
    // A binary scene file written by the program from the OBJ beside it.
    vx_test_support::Write_Empty_Option_Files(*dir_);
    for (const char* image : {"own/wood.tga", "wood.tga"}) Write_File(root / image, "x");
    const auto bdf = vx_test_support::Run_Vx({"-o=lm_bdf", "-od=own", "own/s.obj"}, root);
    ASSERT_EQ(bdf.status, 0) << bdf.out << bdf.err;
    // Every image beside the files, and a decoy of each where they are read
    // from.
    for (const char* image : {"wood.tga", "wood.iff", "sky.tga", "wood.rgb", "grey.INT", "dim.int"}) {
      Write_File(root / "own" / image, "x");
      Write_File(root / image, "x");
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static vx_test_support::Scratch_Dir* dir_;
};

vx_test_support::Scratch_Dir* TextureReaders::dir_ = nullptr;

TEST_P(TextureReaders, FindEveryImageBesideTheFileNamingIt) {
  const Reader_Case& c = GetParam();
  const fs::path root = dir_->path;
  const vx_test_support::Current_Directory here(root);
  const std::string file = (fs::path("own") / c.file).string();
  const Format_Code code = Find_Format_Keyword(kImportFormatKeywords, c.keyword);
  // Each importer with the settings a run starts with.
  Reset_GeomImportConverter_Variables();
  int status = 1;
  if (code == FORMAT_LM_BDF)
    Lx_BDF_Read(file.c_str(), &status, Lt_CMDEND);
  else
    status = SetupAndCallImportConverter(code, file.c_str());
  ASSERT_EQ(status, 0);
  std::vector<std::string> found;
  for (const LX_Image_Node* n = curr_scene->image_nodes; n; n = n->next)
    if (n->found_path) found.push_back(fs::path(n->found_path).lexically_relative(fs::canonical(root)).string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> wanted;
  for (const std::string& image : c.images) wanted.push_back("own/" + image);
  EXPECT_EQ(found, wanted);
}

const Reader_Case kReaders[] = {
    {"wavefront", "wave", "s.obj", {"wood.tga"}},
    {"tds", "3ds", "s.3ds", {"wood.tga"}},
    {"lightwave_object", "lw", "surfaces.lwo", {"wood.iff"}},
    {"lightwave_scene", "lw", "backdrop_image.lws", {"sky.tga"}},
    {"openflight", "flt", "surfaces.flt", {"dim.int", "grey.INT", "wood.rgb"}},
    {"binary_scene", "lm_bdf", "s.bdf", {"wood.tga"}},
};

INSTANTIATE_TEST_SUITE_P(EveryReader, TextureReaders, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader_Case>& info) { return info.param.name; });

}  // namespace
