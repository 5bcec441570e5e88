// The Alias triangle importer: the hierarchy from nested records (an empty
// group removed again), surfaces from texture files and average colours,
// the listing, broken files that leave nothing behind, the probe and the
// option file; and through vx, assimp reading our translation. The fuzz
// corpus is replayed by fuzz_corpus_alias.
#include <gtest/gtest.h>

#include <map>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/alias/alias_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;

class AliasImport : public Import_IO_Test {
 protected:
  void TearDown() override {
    alias_verbose = alias_list_objects = 0;
    Import_IO_Test::TearDown();
  }
  int import(const std::string& name, std::vector<Option> options = {}) {
    return import_path(fixture("alias", name), std::move(options));
  }
  int import_path(const std::string& path, std::vector<Option> options = {}) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_Alias, path, options);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  bool said(const std::string& part) const { return import_io_test::said(part, {out, err}); }
  std::string out, err;
};

TEST_F(AliasImport, NestingGivesTheHierarchyAndAnEmptyGroupGoes) {
  ASSERT_EQ(import("hierarchy.tri"), 0) << out << err;
  EXPECT_EQ(parent_of("car"), "hierarchy");
  // Children hang only below instances without an object: "body", which
  // has triangles and a nested object, becomes a group of its own
  // instance and the nested one.
  EXPECT_EQ(parent_of("body #2"), "car");
  EXPECT_EQ(parent_of("body"), "body #2");
  EXPECT_EQ(parent_of("wheel"), "body #2");
  EXPECT_EQ(instance("spare"), nullptr);
  EXPECT_EQ(instances(), 5);  // the root, car, the group, body, wheel
  ASSERT_NE(mesh_of("body"), nullptr);
  EXPECT_EQ(mesh_of("body")->polygons, 2);
  EXPECT_EQ(mesh_of("body")->vertices.count, 6);
  EXPECT_EQ(mesh_of("body")->textures.count, 6);
  EXPECT_FLOAT_EQ(mesh_of("wheel")->vertices.values[1].x, 3.0f);
  EXPECT_FLOAT_EQ(mesh_of("wheel")->textures.values[1].x, 1.0f);
  EXPECT_FLOAT_EQ(mesh_of("wheel")->textures.values[1].z, 1.0f);
  EXPECT_FLOAT_EQ(mesh_of("wheel")->normals.values[0].z, 1.0f);
}

TEST_F(AliasImport, ColoursWithinAHundredthShareASurface) {
  ASSERT_EQ(import("colours.tri"), 0) << out << err;
  // 0.5 and 0.502 share; green is new; (300, -5, 0) clamps to (1, 0, 0).
  EXPECT_EQ(polygon_surfaces("a"), (std::vector<std::string>{"a", "a", "a #2", "a #3"}));
  EXPECT_FLOAT_EQ(colour_of("a").r, 0.5f);
  EXPECT_FLOAT_EQ(colour_of("a #2").g, 1.0f);
  EXPECT_FLOAT_EQ(colour_of("a #3").r, 1.0f);
  EXPECT_FLOAT_EQ(colour_of("a #3").g, 0.0f);
}

TEST_F(AliasImport, OneTextureFileInARowSharesASurface) {
  ASSERT_EQ(import("textures.tri"), 0) << out << err;
  EXPECT_EQ(object_surface("t1"), "t1");
  EXPECT_EQ(object_surface("t2"), "t1");
  // A colour surface came between: the same file gets a new surface.
  EXPECT_EQ(object_surface("t3"), "t3");
  EXPECT_TRUE(has_surface("c"));
  // The surfaces of texture files take their layer.
  EXPECT_EQ(vx_reports::count("ERR_CONVERTER_NOT_AVAILABLE"), 0);
  const char* link = nullptr;
  EXPECT_EQ(Lx_Inquire_Surface("t1", Lt_TEXTURE, "layer 1", Lt_TEXTURELINK, &link, Lt_CMDEND), 0);
  EXPECT_NE(link, nullptr);
}

TEST_F(AliasImport, ListingPrintsObjectsAndMakesNothing) {
  ASSERT_EQ(import("hierarchy.tri", {{"list_objects", 1}, {"verbose", 1}}), 0) << out << err;
  EXPECT_TRUE(said("Object name = body. Hierarchy level = 2.\n")) << out << err;
  EXPECT_TRUE(said("Object name = wheel. Hierarchy level = 3.\n")) << out << err;
  EXPECT_TRUE(said("\tNumber of triangles = 2\n")) << out << err;
  EXPECT_FALSE(said("Object name = car.")) << out << err;
  EXPECT_EQ(objects(), 0);
  EXPECT_EQ(instances(), 1);
}

TEST_F(AliasImport, OnlyTheMagicNumberImportsNothing) {
  ASSERT_EQ(import("empty.tri"), 0);
  EXPECT_EQ(instances(), 1);
  EXPECT_EQ(objects(), 0);
}

TEST_F(AliasImport, NestingOf255LevelsIsRead) {
  ASSERT_EQ(import("deepest.tri"), 0) << out << err;
  EXPECT_EQ(objects(), 1);
  EXPECT_EQ(parent_of("g0"), "g1");
}

TEST_F(AliasImport, BrokenFilesFailAndLeaveNothing) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"bad_magic.tri", "File must be in Alias Triangle format (with separators). Aborting."},
      {"end_at_zero.tri", "an end word at byte 4 closes no object"},
      {"long_name.tri", "is longer than 255 characters"},
      {"negative.tri", "object 'neg' has a negative triangle count (-3)"},
      {"too_deep.tri", "object 'g0' is nested deeper than 255 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    messages().clear();
    EXPECT_EQ(import(c.file), 1);
    EXPECT_TRUE(said(c.message)) << out << err;
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(instances(), 0);
    EXPECT_EQ(surfaces(), 0);
  }
}

// Cut short: the objects read whole before the cut are kept with the cut
// said, or with none the file fails and leaves nothing.
TEST_F(AliasImport, CutFilesKeepTheObjectsReadWhole) {
  const struct {
    const char* file;
    const char* message;
    int objects;
  } cases[] = {
      {"cut_name.tri", "it ends at byte 160, inside the object name at byte 157; the 1 object read whole before it is kept",
       1},
      {"oversized.tri", "inside object 'big', which announces 1000000 triangles; nothing before it is whole", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    import_io_test::fresh_scene();
    EXPECT_EQ(import(c.file), c.objects ? 0 : 1);
    EXPECT_TRUE(said(c.message)) << out << err;
    EXPECT_EQ(objects(), c.objects);
    if (!c.objects) EXPECT_EQ(instances(), 0);
  }
}

// Every cut of a file of nested objects: each said with the byte it ends
// at, but between whole words outside any record (words there are passed
// over, so nothing tells such a cut); what is kept is objects of the whole file, as many or fewer the
// shorter the cut, each with all its triangles.
TEST_F(AliasImport, EveryCutKeepsWholeObjectsOrNothing) {
  const std::string whole = Read_File(fixture("alias", "hierarchy.tri"));
  ASSERT_EQ(import("hierarchy.tri"), 0);
  std::map<std::string, int> polygons;
  for (const Comm_Type* n = curr_scene->objects.head; n; n = n->next) polygons[n->name] = mesh_of(n->name)->polygons;
  vx_test_support::Scratch_Dir dir;
  int most = objects();
  import_io_test::every_cut(dir / "cut.tri", whole, 4, [&](std::size_t length) {
    const int status = import_path((dir / "cut.tri").string());
    const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
    // Records run from byte 8 to 4 bytes before the end.
    if (length % 4 == 0 && (length <= 8 || length >= whole.size() - 4)) {
      EXPECT_EQ(cut, nullptr) << length;
      return;
    }
    ASSERT_NE(cut, nullptr) << length;
    EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", "), std::string::npos) << cut->text;
    EXPECT_EQ(status, objects() ? 0 : 1) << cut->text;
    if (status) EXPECT_EQ(instances(), 0) << length;
    EXPECT_LE(objects(), most) << length;
    most = objects();
    for (const Comm_Type* n = curr_scene->objects.head; n; n = n->next)
      EXPECT_EQ(mesh_of(n->name)->polygons, polygons[n->name]) << length << " " << n->name;
  });
}

TEST_F(AliasImport, ProbeAndOptionFile) {
  EXPECT_EQ(probe(ImportConverter_Alias, fixture("alias", "hierarchy.tri")), 1);
  EXPECT_EQ(probe(ImportConverter_Alias, fixture("alias", "bad_magic.tri")), -2);
  EXPECT_EQ(probe(ImportConverter_Alias, fixture("alias", "none.tri")), -1);
  vx_test_support::Scratch_Dir dir;
  std::string path = (dir / "alias.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_Alias(path, nullptr), 0);
  EXPECT_EQ(Read_File(dir / "alias.ini"),
            "# Default options for the Alias geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n"
            "verbose = 0\n"
            "list_objects = 0\n");
  EXPECT_EQ(RestoreImportConvertOptions_Alias(path, nullptr), 0);
}

class AliasProgram : public Vx_Run {};

TEST_F(AliasProgram, TranslatedToObjAndReadBackByAssimp) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("alias", "hierarchy.tri");
  const auto r = vx({"-o=wave", "-od=out", "hierarchy.tri"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto info = run("/usr/bin/assimp", {"info", "out/hierarchy.obj"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(listed_number(info.out, "Faces:"), 3) << info.out;
}

}  // namespace
