// The VistaPro DEM importer: the two codes of an elevation line, the probe,
// the patches of the grid (quadrilaterals or triangles, one object or
// many, normals and texture coordinates), the far edges, the options it
// corrects, broken files that leave nothing behind and the option file;
// and through vx, the format found by its probe. The fuzz corpus is
// replayed by fuzz_corpus_vpro.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/common/terrain.h"
#include "translator/importers/vistapro/vpro_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;
using Bytes = std::vector<unsigned char>;

Bytes run_length(const Bytes& code, std::size_t most = 100000) {
  Bytes out;
  VPro_Run_Length_Decode(code, most, out);
  return out;
}

TEST(VproDecode, RunLengthRepeatsAndCopies) {
  // -128 repeats the next byte 129 times; 127 copies the next 128 bytes.
  EXPECT_EQ(run_length({0x80, 7}), Bytes(129, 7));
  Bytes copy{0x7f};
  for (int i = 0; i < 128; ++i) copy.push_back(static_cast<unsigned char>(i));
  EXPECT_EQ(run_length(copy), Bytes(copy.begin() + 1, copy.end()));
  EXPECT_EQ(run_length({0x01, 5, 6, 0xfe, 9}), (Bytes{5, 6, 9, 9, 9}));
  // Never past the line's bytes, never past the most asked for.
  EXPECT_EQ(run_length({0x05, 1, 2}), (Bytes{1, 2}));
  EXPECT_EQ(run_length({0x03, 1, 2, 3, 4, 0x80}), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(run_length({0x80, 7}, 10), Bytes(10, 7));
}

TEST(VproDecode, DeltasAndKeptSamples) {
  std::vector<std::int16_t> out(4);
  // 0x80 0x01 0xFF sets the sample to 511.
  EXPECT_EQ(VPro_Delta_Decode(Bytes{0x00, 0x05, 0x80, 0x01, 0xff, 0xff}, 1, out), 3u);
  EXPECT_EQ(out, (std::vector<std::int16_t>{5, 511, 510, 0}));
  // A negative first sample: the high byte is signed, the low byte not.
  EXPECT_EQ(VPro_Delta_Decode(Bytes{0xff, 0xfe, 0x02}, 1, out), 2u);
  EXPECT_EQ(out[0], -2);
  EXPECT_EQ(out[1], 0);
  // Width 258 at skip 2 keeps 129 samples: 0, 2, ..., 256.
  Bytes line{0x00, 0x00};
  line.insert(line.end(), 257, 0x01);
  std::vector<std::int16_t> kept(200, -1);
  EXPECT_EQ(VPro_Delta_Decode(line, 2, {kept.data(), 129}), 129u);
  EXPECT_EQ(kept[1], 2);
  EXPECT_EQ(kept[128], 256);
  EXPECT_EQ(kept[129], -1);  // nothing beyond the row
  // A cut-off 0x80 ends the line.
  EXPECT_EQ(VPro_Delta_Decode(Bytes{0x00, 0x01, 0x80, 0x01}, 1, out), 1u);
}

class VproImport : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    vpro_init_import_variables();
  }
  int import(const std::string& name, std::vector<Option> options = {}) {
    return import_path(fixture("vistapro", name), std::move(options));
  }
  int import_path(const std::string& path, std::vector<Option> options = {}) {
    // The front end passes every option; these are the ones a test leaves.
    const std::vector<Option> base = {
        {"print_statistics", 0},   {"add_default_camera", 0},          {"skip_factor", 1},
        {"sub_grid_size", 30},     {"height_scaling_factor", 0, "1"},  {"add_2d_txtr_coords", 1},
        {"add_default_3d_texture", 0}, {"create_one_object", 0},       {"add_default_2d_texture", 0},
        {"texture_2d_u_repeat", 0, "5"}, {"texture_2d_v_repeat", 0, "5"}, {"triangulate_data", 0}};
    std::vector<Option> all = base;
    for (const Option& o : options)
      for (Option& b : all)
        if (std::string(b.name) == o.name) b = o;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int status = run_entry(ImportConverter_VistaPro_DEM, path, all);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  bool said(const std::string& part) const { return import_io_test::said(part, {out, err}); }
  std::string out, err;
};

TEST_F(VproImport, OneObjectOfAFourByFourGridIsSixteenQuadsOrThirtyTwoTriangles) {
  ASSERT_EQ(import("grid4.dem", {{"create_one_object", 1}}), 0);
  EXPECT_EQ(objects(), 1);
  ASSERT_NE(mesh_of("patch[0][0]"), nullptr);
  EXPECT_EQ(mesh_of("patch[0][0]")->polygons, 16);
  EXPECT_EQ(mesh_of("patch[0][0]")->vertices.count, 25);
  EXPECT_EQ(parent_of("patch[0][0]"), "grid4");
  // Column by column: the first quadrilateral runs a, b, c, d.
  EXPECT_EQ(indices_of("patch[0][0]")[0], (std::vector<std::int32_t>{0, 5, 6, 1}));
  ASSERT_EQ(import("grid4.dem", {{"create_one_object", 1}, {"triangulate_data", 1}}), 0);
  EXPECT_EQ(mesh_of("patch[0][0] #2")->polygons, 32);
}

TEST_F(VproImport, PositionsTexturesAndTheRepeatedFarEdge) {
  ASSERT_EQ(import("grid4.dem", {{"create_one_object", 1}, {"height_scaling_factor", 0, "2"}}), 0);
  const LX_IndexedPolygons_Struct* m = mesh_of("patch[0][0]");
  ASSERT_NE(m, nullptr);
  // Spacing 30 at skip 1, centred: x from -60, z from +60 towards -z.
  const LdVector* v = m->vertices.values;
  EXPECT_FLOAT_EQ(v[0].x, -60.0f);
  EXPECT_FLOAT_EQ(v[0].z, 60.0f);
  EXPECT_FLOAT_EQ(v[1].z, 30.0f);
  // Column 3 has height 30, doubled; column 4 (past the stored samples)
  // repeats it.
  EXPECT_FLOAT_EQ(v[3 * 5].y, 60.0f);
  EXPECT_FLOAT_EQ(v[4 * 5].y, 60.0f);
  EXPECT_FLOAT_EQ(v[4 * 5 + 4].y, 60.0f);
  ASSERT_EQ(m->textures.count, 25);
  EXPECT_FLOAT_EQ(m->textures.values[2 * 5 + 1].x, 0.5f);
  EXPECT_FLOAT_EQ(m->textures.values[2 * 5 + 1].y, 0.25f);
  EXPECT_FLOAT_EQ(m->textures.values[4 * 5 + 4].y, 0.0f);  // 4 / 4, its fraction
}

TEST(TerrainNormal, FourFacesInsideOneAtACorner) {
  const LdVector west{-30, 0, 0}, north{0, 0, -30}, east{30, 0, 0}, south{0, 0, 30};
  const LdVector inside = Terrain_Vertex_Normal(&west, &north, &east, &south);
  EXPECT_FLOAT_EQ(inside.y, 1.0f);
  EXPECT_FLOAT_EQ(inside.x, 0.0f);
  // A grid corner has one face: the normal stays short.
  const LdVector corner = Terrain_Vertex_Normal(nullptr, &north, &east, nullptr);
  EXPECT_FLOAT_EQ(corner.y, 0.25f);
  // A slope up to the east tilts the normal west.
  const LdVector up_east{30, 30, 0};
  EXPECT_LT(Terrain_Vertex_Normal(&west, &north, &up_east, &south).x, 0.0f);
}

TEST_F(VproImport, FlatGroundNormalsPointUpEverywhere) {
  ASSERT_EQ(import("flat.dem", {{"create_one_object", 1}}), 0);
  const LX_IndexedPolygons_Struct* m = mesh_of("patch[0][0]");
  ASSERT_NE(m, nullptr);
  // The toolkit keeps normals at unit length, the borders' too.
  const LdVector* n = m->normals.values;
  for (int i = 0; i < m->normals.count; ++i) {
    EXPECT_FLOAT_EQ(n[i].y, 1.0f) << i;
    EXPECT_FLOAT_EQ(n[i].x, 0.0f) << i;
  }
}

TEST_F(VproImport, PatchesOfTheSubGrid) {
  ASSERT_EQ(import("wide65.dem"), 0);
  // 65 x 31 kept samples in patches of 30: columns 0, 30, 60, lines 0, 30.
  EXPECT_EQ(objects(), 6);
  ASSERT_NE(mesh_of("patch[2][0]"), nullptr);
  EXPECT_EQ(mesh_of("patch[2][0]")->polygons, 5 * 30);
  EXPECT_EQ(mesh_of("patch[0][1]")->polygons, 30 * 1);
}

TEST_F(VproImport, SkipFactorAndTheFixedSizeHeader) {
  ASSERT_EQ(import("plain258.dem", {{"skip_factor", 2}, {"create_one_object", 1}}), 0);
  // The flag at 132 is 0: 258 x 258 samples, 129 x 129 kept.
  EXPECT_EQ(mesh_of("patch[0][0]")->polygons, 129 * 129);
  const LdVector* v = mesh_of("patch[0][0]")->vertices.values;
  EXPECT_FLOAT_EQ(v[0].x, -258 * 15.0f);
  EXPECT_FLOAT_EQ(v[130].x, -258 * 15.0f + 60.0f);
  EXPECT_FLOAT_EQ(v[130].y, 2.0f);  // sample 2 of line 0
}

TEST_F(VproImport, OptionsOutOfRangeAreCorrected) {
  ASSERT_EQ(import("grid4.dem", {{"sub_grid_size", 3}}), 0);
  EXPECT_TRUE(said("The sub-grid size parameter is out of range (3)")) << out << err;
  // Then the sub-grid is the smaller of width and height.
  EXPECT_EQ(vpro_grid_size, 4);
  ASSERT_EQ(import("grid4.dem", {{"skip_factor", 0}}), 0);
  EXPECT_TRUE(said("The skip factor must be at least 1 (0)")) << out << err;
  EXPECT_EQ(vpro_skip_factor, 2);
}

TEST_F(VproImport, StatisticsSurfaceAndCamera) {
  ASSERT_EQ(import("hill8.dem", {{"print_statistics", 1}, {"add_default_2d_texture", 1}, {"add_default_camera", 1}}),
            0);
  EXPECT_TRUE(said("\tNumber of sub-objects created = 1\n")) << out << err;
  EXPECT_TRUE(said("\tNumber of polygons created = 64\n")) << out << err;
  EXPECT_TRUE(said("\tMinimum elevation = 0\n")) << out << err;
  // The camera, active, looks at the first sample's height from the
  // south-west, rising 0.65 of the way it stands back.
  float from[3] = {}, at[3] = {}, up[3] = {}, window[2] = {}, clipping[2] = {}, focal = 0;
  std::int32_t active = 0;
  ASSERT_EQ(Lx_Inquire_Camera("Vistapro DEM camera", Lt_LOOKFROM, from, Lt_CMDSEP, Lt_LOOKAT, at, Lt_CMDSEP, Lt_LOOKUP,
                              up, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_CLIPPING, clipping, Lt_CMDSEP,
                              Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_ACTIVE, &active, Lt_CMDEND),
            0);
  EXPECT_EQ(active, 1);
  EXPECT_GT(from[2], 0.0f);
  EXPECT_FLOAT_EQ(from[0], -from[2]);
  EXPECT_FLOAT_EQ(at[0] + at[2], 0.0f);
  EXPECT_NEAR(from[1] - at[1], 0.65f * from[2], 1e-3f * from[2]);
  EXPECT_FLOAT_EQ(up[1], 1.0f);
  EXPECT_FLOAT_EQ(window[0] + window[1], 20.0f);
  EXPECT_FLOAT_EQ(clipping[0], 0.01f);
  EXPECT_FLOAT_EQ(focal, 20.0f);
  // The surface is made and linked, with its texture layer.
  EXPECT_EQ(instance_surface("hill8"), "default dem surface");
  EXPECT_FALSE(said("is not available in this build")) << out << err;
  const char* link = nullptr;
  EXPECT_EQ(Lx_Inquire_Surface("default dem surface", Lt_TEXTURE, "texture_ref_id1", Lt_TEXTURELINK, &link,
                               Lt_CMDEND),
            0);
  EXPECT_NE(link, nullptr);
  // Both textures asked for: no surface.
  ASSERT_EQ(import("hill8.dem", {{"add_default_2d_texture", 1}, {"add_default_3d_texture", 1}}), 0);
  EXPECT_EQ(instance_surface("hill8 #2"), "");
}

TEST_F(VproImport, BrokenFilesFailAndLeaveNothing) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"no_zero.dem", "It is not a valid Vistapro-DEM file."},
      {"cut_line.dem", "it ends at byte 2063, inside elevation line 4 of 4 at byte"},
      {"zero_width.dem", "the header gives a width of 0 and a height of 4 samples"},
      {"huge.dem", "its header gives 2000000000 lines of 2000000000 samples, more than the 16 bytes after it can hold"},
      {"short_header.dem", "it ends at byte 100, inside its 2048-byte header; nothing before it is whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    messages().clear();
    EXPECT_EQ(import(c.file), 1);
    EXPECT_TRUE(said(c.message)) << out << err;
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(instances(), 0);
  }
}

// Every cut of a terrain's elevation lines (a cut header is one case
// above): said with the byte it ends at, and nothing of it is left.
TEST_F(VproImport, EveryCutOfTheLinesFailsAndSaysWhere) {
  const std::string whole = Read_File(fixture("vistapro", "grid4.dem"));
  vx_test_support::Scratch_Dir dir;
  import_io_test::every_cut(dir / "cut.dem", whole, 2048, [&](std::size_t length) {
    import_io_test::expect_cut_refused(import_path((dir / "cut.dem").string()), length, whole.size());
    if (length < whole.size()) EXPECT_EQ(objects(), 0) << length;
  });
}

TEST_F(VproImport, LinesThatOverrunStayWithinTheirBytesAndRow) {
  ASSERT_EQ(import("overrun.dem", {{"create_one_object", 1}}), 0);
  const LdVector* v = mesh_of("patch[0][0]")->vertices.values;
  EXPECT_FLOAT_EQ(v[3].y, 1.0f);  // line 3 starts with sample 1; its row ends at 4 samples
  EXPECT_FLOAT_EQ(v[3 * 5 + 3].y, 4.0f);
}

TEST_F(VproImport, ProbeAndOptionFile) {
  EXPECT_EQ(probe(ImportConverter_VistaPro_DEM, fixture("vistapro", "grid4.dem")), 1);
  // The probe looks at 14 bytes only; the reader wants the zero after them.
  EXPECT_EQ(probe(ImportConverter_VistaPro_DEM, fixture("vistapro", "no_zero.dem")), 1);
  EXPECT_EQ(probe(ImportConverter_VistaPro_DEM, fixture("nff", "mesh.nff")), -2);
  EXPECT_EQ(probe(ImportConverter_VistaPro_DEM, fixture("vistapro", "none.dem")), -1);
  vx_test_support::Scratch_Dir dir;
  std::string path = (dir / "vpro.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_VistaPro_DEM(path, nullptr), 0);
  const std::string text = Read_File(dir / "vpro.ini");
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "# Default options for the VistaPro .DEM geometry import converter.\n");
  EXPECT_NE(text.find("[Preferences]\nprint_statistics = "), std::string::npos) << text;
  EXPECT_NE(text.find("\ntexture_2d_v_repeat = "), std::string::npos) << text;
  EXPECT_EQ(RestoreImportConvertOptions_VistaPro_DEM(path, nullptr), 0);
}

class VproProgram : public Vx_Run {};

// vx finds the format by the probe: no "-i" and an extension two
// importers share.
TEST_F(VproProgram, FoundByItsProbeAndTranslated) {
  copy_fixture("vistapro", "hill8.dem");
  const auto r = vx({"-o=wave", "-od=out", "hill8.dem"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("Vistapro"), std::string::npos) << r.out << r.err;
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  const auto info = run("/usr/bin/assimp", {"info", "out/hill8.obj"});
  ASSERT_EQ(info.status, 0) << info.err;
  // vx's defaults: skip 2 keeps 4 x 4 samples, 16 quadrilaterals that
  // assimp reads as 32 triangles.
  EXPECT_EQ(listed_number(info.out, "Faces:"), 32) << info.out;
}

}  // namespace
