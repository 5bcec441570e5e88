// The surface block of binary scene files: the exact packets of the default
// surface, a full surface read back equal (in both byte orders), the older
// packet forms, name clashes and renamed textures, and cut or corrupted
// blocks that leave no half-read surface behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/surface_bdf.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"

namespace surface_bdf_test {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using surf_test::keys;
using surf_test::reports;

// Gives each test a scene plus its own temporary directory, and moves surface blocks through
// memory instead of real files. Since write() and read() work in the same scene, a surface read
// back clashes with its original and takes a numbered name: "s" comes back as "s#2", then as
// "s#3".
class SurfaceBdf : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    LX_BDF_TranslateNameInit();
    LX_BDF_MakeNameUniqueInit();
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal. The path is copied into dir_ before the array goes out of scope.
    char dir[] = "/tmp/vx_sbdf_XXXXXX";
    dir_ = ::mkdtemp(dir);
    Lx_Set_Environment("LM_SEARCHPATH_COLORMAPS", dir_.c_str());
    curr_scene->quiet = 1;
  }
  void TearDown() override {
    LX_BDF_MakeNameUniqueFree();
    // Called again so that a rename entered by one test, such as "sky" to "sky#2", is not looked
    // up by the next.
    LX_BDF_TranslateNameInit();
    // Only build_full_surface sets this path, but it is reset after every test because the
    // directory it may name is removed on the next line.
    Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", "");
    fs::remove_all(dir_);
    SceneTest::TearDown();
  }

  // Returns the block as bytes. An order of -1 is the default used for plain round trips, and
  // force goes into the context to write a surface whose save flag is off. A skipped surface still
  // counts as success: the result is 0 and the bytes are empty.
  Bytes write(const char* name, std::int16_t order = -1, bool force = false) {
    Bytes out;
    LX_BDF_Writer w(&out, order);
    LX_BDF_Write_Context context{"t.bdf", name, static_cast<std::int16_t>(force ? 1 : 0), 0};
    EXPECT_EQ(LX_Write_BDF_Surfaces(&w, &context), 0);
    // The bytes are taken only after the flush, since the writer may still hold some of them.
    w.Flush();
    return out;
  }
  // Reads one surface block (its opening header first).
  int read(const Bytes& bytes, std::int16_t order = -1, int minor = 22) {
    LX_BDF_Reader r;
    r.Open_Memory(bytes.data(), bytes.size());
    // A bare block has no file header to tell the reader its byte order or version, so both are
    // set by hand before the first packet is read. A negative order leaves the reader's own
    // setting.
    if (order >= 0) r.byte_order = order;
    r.version_minor = static_cast<std::int16_t>(minor);
    std::uint16_t op = 0;
    std::int32_t len = 0;
    // A header that cannot be read gives 2, which keeps it apart from the 1 the tests expect when
    // the surface reader itself fails.
    if (LX_Read_BDF_PacketHeader(&r, "t.bdf", &op, &len)) return 2;
    EXPECT_EQ(op, LX_BDF_SURFACE_BLOCK);
    LX_BDF_Read_Context context{"t.bdf", nullptr, 0};
    return LX_Read_BDF_Surface(&r, &context);
  }
  fs::path dir_;
};

// Packets written by hand, in the machine's order.
struct Block {
  Bytes bytes;
  // Holds the address of bytes, so bytes is declared first and is destroyed after the writer. The
  // chained calls return references for the same reason: they all work on this one object and its
  // one buffer.
  LX_BDF_Writer w{&bytes};
  Block& begin(std::uint16_t op) { LX_FileWrite_BlockBegin(&w, op); return *this; }
  Block& end(std::uint16_t op) { LX_FileWrite_BlockEnd(&w, op); return *this; }
  Block& text(std::uint16_t op, const char* s) { LX_FileWritePacket_String(&w, op, s); return *this; }
  // The count passed on is the number of values, not of bytes. Taking the vector by value gives
  // the writer data it may modify.
  Block& shorts(std::uint16_t op, std::vector<std::int16_t> v) {
    LX_FileWritePacket_Short(&w, static_cast<std::int32_t>(v.size()), op, v.data());
    return *this;
  }
  Block& floats(std::uint16_t op, std::vector<float> v) {
    LX_FileWritePacket_Float(&w, static_cast<std::int32_t>(v.size()), op, v.data());
    return *this;
  }
  // Returns a copy, because the Block is usually a temporary that is gone at the end of the
  // statement.
  Bytes done() {
    w.Flush();
    return bytes;
  }
};

TEST_F(SurfaceBdf, TheDefaultSurfaceWritesExactlyItsPackets) {
  const Bytes bytes = write("default");
  LX_BDF_Reader r;
  r.Open_Memory(bytes.data(), bytes.size());
  std::vector<int> opcodes;
  // Runs parallel to opcodes: every packet adds one entry, left empty for block marks, strings and
  // skipped data, so values[i] belongs to opcodes[i].
  std::vector<std::vector<float>> values;
  for (;;) {
    std::uint16_t op = 0;
    std::int32_t len = 0;
    if (LX_Read_BDF_PacketHeader(&r, "t.bdf", &op, &len)) break;
    opcodes.push_back(op);
    std::vector<float> v;
    if (len > 0 && (op == 2021 || op == 2373 || op == 2454 || op == 2318 || op == 2326 || op == 2030 || op == 13 ||
                    op == 25)) {
      // Packet lengths are in bytes. The five shorts of packet 2021 have length 10, and 10 / 2
      // gives the five values checked below.
      std::vector<std::int16_t> s(static_cast<std::size_t>(len / 2));
      LX_FileRead_Short(&r, static_cast<std::int32_t>(s.size()), s.data());
      v.assign(s.begin(), s.end());
    } else if (len > 0 && (op == 2025 || op == 2317 || op == 2327)) {
      // Four bytes to a float: packet 2025 has length 28 and yields seven coefficients.
      v.resize(static_cast<std::size_t>(len / 4));
      LX_FileRead_Float(&r, static_cast<std::int32_t>(v.size()), v.data());
    } else if (len > 0) {
      // The payload must be consumed even when it is not checked, or the next header would be read
      // from the middle of it.
      r.Skip(static_cast<std::uint64_t>(len));
    }
    values.push_back(v);
    // The closing opcode is the opening one plus one, here 1004 and 1005. If the data ended
    // sooner, the failed header read would leave the loop and the opcode list would not match.
    if (op == LX_BDF_SURFACE_BLOCK + 1) break;
  }
  EXPECT_EQ(opcodes, (std::vector<int>{1004, 7, 2021, 2373, 2022, 2023, 2397, 2024, 2025, 2454, 2317, 2318, 2326,
                                       2327, 2030, 1012, 13, 1013, 25, 1005}));
  // Fatal, because the checks below index up to values[18].
  ASSERT_EQ(values.size(), 20u);
  EXPECT_EQ(values[2], (std::vector<float>{0, 0, 0, 0, 0}));
  EXPECT_EQ(values[3], (std::vector<float>{1}));
  // Exact comparison works here because the floats are stored and read back bit for bit, with no
  // arithmetic between.
  EXPECT_EQ(values[8], (std::vector<float>{0.3f, 0.4f, 0.7f, 0, 1, 0, 0}));
  EXPECT_EQ(values[9], (std::vector<float>{1}));
  EXPECT_EQ(values[10], (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(values[11], (std::vector<float>{0}));
  EXPECT_EQ(values[12], (std::vector<float>{0}));
  EXPECT_EQ(values[13], (std::vector<float>{32, 0, 0.2f, 8, 0}));
  EXPECT_EQ(values[14], (std::vector<float>{0}));
  EXPECT_EQ(values[16], (std::vector<float>{489}));
  EXPECT_EQ(values[18], (std::vector<float>{0}));

  // A surface that is not to be saved writes nothing unless forced, and
  // reads back with its save flag on.
  ASSERT_EQ(Lx_Surface("quiet", Lt_BDFSAVE, Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  EXPECT_TRUE(write("quiet").empty());
  const Bytes forced = write("quiet", -1, true);
  ASSERT_FALSE(forced.empty());
  ASSERT_EQ(read(forced), 0);
  // The original "quiet" is still in the scene, so the copy is given the next free name.
  ASSERT_NE(lookup_surface("quiet#2"), nullptr);
  EXPECT_EQ(lookup_surface("quiet#2")->bdf_save, 1);
}

// A surface with two layers, a solarize colour map and every optional block.
void build_full_surface(const fs::path& dir) {
  // Written into the directory that SetUp made the colour map search path, which is how
  // init_colormap finds "heat" further down.
  std::ofstream(dir / "heat.cmp") << "cmaplength 2\nentry 0 0 0\nentry 255 0 0\n";
  // The maps' images, found along the texture search path.
  for (const char* image : {"img.tif", "top.tif", "mirror.jpg"}) std::ofstream(dir / image) << "x";
  Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", dir.c_str());
  // Both textures must exist before the surface command, whose layers and spherical map link to
  // them by name.
  ASSERT_EQ(Lx_Texture("img", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "img.tif", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Texture("proc", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
  // The command calls take numbers by address, so each value needs a variable of its own.
  const float rgb[3] = {0.2f, 0.4f, 0.6f}, four = 4.0f, angle = 30.0f, v[3] = {1, 2, 3}, gain[3] = {0.5f, 1, 2},
              width = 0.02f, half = 0.5f;
  // The texture "img" is linked twice, by the spherical map and by layer "one", so each copy of
  // this surface adds two users to it. Layer "two" is switched off, which checks that a disabled
  // layer is kept as well.
  ASSERT_EQ(Lx_Surface("s", Lt_COLOR, Lt_RGB, rgb, Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_COLOR, Lt_RGB, rgb, Lt_ENABLED,
                       Lt_ON, Lt_CMDSEP, Lt_MODEL, Lt_BLINN, Lt_C3, &half, Lt_CMDSEP, Lt_SHADINGOVERRIDE, Lt_FLAT,
                       Lt_CMDSEP, Lt_CHROME, Lt_ENABLED, Lt_ON, Lt_SKYCOLOR, Lt_RGB, rgb, Lt_ROTATE, Lt_YAXIS, &angle,
                       Lt_CMDSEP, Lt_CUBICALENVMAP, Lt_ENABLED, Lt_ON, Lt_FILTER, Lt_BILINEAR, Lt_TEXTUREIMAGE,
                       Lt_TOP, Lt_TIFF, "top.tif", Lt_CMDSEP, Lt_SPHENVMAP, Lt_TEXTURELINK, "img", Lt_ENABLED, Lt_ON,
                       Lt_USCALE, &four, Lt_ROTATE, Lt_XAXIS, &angle, Lt_CMDSEP, Lt_REFLECTMAP, Lt_ENABLED, Lt_ON,
                       Lt_TEXTUREIMAGE, Lt_JPEG, "mirror.jpg", Lt_CMDSEP, Lt_RENDERMODEL, Lt_POLYWIRE, Lt_ENABLED,
                       Lt_ON, Lt_LINEWIDTH, &width, Lt_MODE, Lt_INTERIOR, Lt_CMDSEP, Lt_TEXTURE, "one",
                       Lt_TEXTURELINK, "img", Lt_USCALE, &four, Lt_MULTIPLIER, Lt_SPECULARCOLOR, gain, Lt_MODULATE,
                       Lt_FACEOPACITY, Lt_INVERT, Lt_ENABLED, Lt_ON, Lt_MIX, Lt_REFLECT, &half, Lt_COLORBLENDMASK,
                       Lt_AMBIENT, Lt_ALPHACHAN, Lt_MODULATESRC, Lt_BUMPV, Lt_ALPHACHAN, Lt_CMDSEP, Lt_TEXTURE, "two",
                       Lt_TEXTURELINK, "proc", Lt_TRANSLATE, v, Lt_ENABLED, Lt_OFF, Lt_CMDEND),
            0);
  Surface_Type* s = lookup_surface("s");
  ASSERT_NE(s, nullptr);
  s->solarize_override = 271;
  s->solarize_colormap = init_colormap("heat", nullptr);
  ASSERT_NE(s->solarize_colormap, nullptr);
  // Unequal values in two channels, so that a lost or reordered channel shows in the comparison.
  s->layers->matte_colour[3] = 200;
  s->layers->matte_colour[1] = 10;
  // If an optional block were missing here, the round trip would compare nothing with nothing and
  // still pass.
  ASSERT_TRUE(s->chrome && s->cubical_map && s->spherical_map && s->reflection_map && s->render_model);
}

TEST_F(SurfaceBdf, AFullSurfaceReadsBackEqualInEitherByteOrder) {
  build_full_surface(dir_);
  LdTexture* img = lookup_texture("img");
  // Counted after the build, so it already includes the two links of "s" itself.
  const int users = img->user_count;
  // Picks the order this machine does not use, so the second pass has to swap bytes on any host.
  const std::int16_t other = Lv_Machine_EndianMode == 1 ? 0 : 1;
  for (std::int16_t order : {static_cast<std::int16_t>(-1), other}) {
    reports().clear();
    const Bytes bytes = write("s", order);
    ASSERT_EQ(read(bytes, order), 0) << keys();
    EXPECT_EQ(keys(), "");
  }
  ASSERT_NE(lookup_surface("s#2"), nullptr);
  ASSERT_NE(lookup_surface("s#3"), nullptr);
  EXPECT_EQ(LX_Compare_Surfaces("s", "s#2"), 1);
  EXPECT_EQ(LX_Compare_Surfaces("s", "s#3"), 1);
  // Each copy holds a user of the layer's texture and of the spherical map's.
  EXPECT_EQ(img->user_count, users + 4);
  // One colour map is shared by "s", "s#2" and "s#3", hence three references.
  EXPECT_EQ(lookup_surface("s#3")->solarize_colormap->references, 3);
  // Removing a copy must give back both of its users: four extra become two.
  ASSERT_EQ(Lx_Remove(Lt_SURFACE, "s#3", Lt_CMDEND), 0);
  EXPECT_EQ(img->user_count, users + 2);
}

TEST_F(SurfaceBdf, OlderFormsAndNames) {
  // A version-1.3 file has three shading coefficients.
  const Bytes old = Block().begin(1004).text(7, "old").floats(2025, {0.1f, 0.2f, 0.3f}).end(1004).done();
  // The minor version 3 selects the short form. The three values fill the first coefficients, with
  // 0.3 ending in specular, and the others take defaults such as reflect 0 and ior 1.
  ASSERT_EQ(read(old, -1, 3), 0);
  Surface_Type* s = lookup_surface("old");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->specular, 0.3f);
  EXPECT_EQ(s->reflect, 0.0f);
  EXPECT_EQ(s->ior, 1.0f);
  // "default" changes the scene's default surface and makes none.
  const int count = curr_scene->surface_count;
  const Bytes def = Block().begin(1004).text(7, "default").floats(2025, {0.5f, 0.5f, 0.5f, 0, 1, 0, 0}).end(1004).done();
  ASSERT_EQ(read(def), 0);
  EXPECT_EQ(curr_scene->surface_count, count);
  EXPECT_EQ(LX_Default_Surface()->ambient, 0.5f);
  // A spherical map follows a texture renamed earlier in the read; a
  // missing layer texture drops the layer only.
  ASSERT_EQ(Lx_Texture("sky#2", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "sky.tif", Lt_CMDEND), 0);
  // Stands in for a texture block read earlier that was renamed on a clash. No texture is called
  // plain "sky", so the link below can only be resolved through this table.
  LX_BDF_TranslateNameAlloc("Texture", 415, "sky", "sky#2", "t.bdf");
  // Packet 2373 comes after the layer that gets dropped, so its value of 0 arrives only if reading
  // resumes at the right place behind that layer.
  const Bytes renamed = Block()
                            .begin(1004)
                            .text(7, "old")
                            .begin(1008)
                            .shorts(13, {1})
                            .text(8, "sky")
                            .end(1008)
                            .begin(1018)
                            .text(11, "lost")
                            .text(8, "nosuch")
                            .end(1018)
                            .shorts(2373, {0})
                            .end(1004)
                            .done();
  reports().clear();
  // The missing texture is reported, yet the read as a whole succeeds.
  ASSERT_EQ(read(renamed), 0);
  EXPECT_EQ(keys(), "ERR_FIND_TXTRDEF");
  Surface_Type* r = lookup_surface("old#2");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->spherical_map, nullptr);
  EXPECT_EQ(r->spherical_map->texture, lookup_texture("sky#2"));
  EXPECT_EQ(lookup_texture("sky#2")->user_count, 1);
  EXPECT_EQ(r->layers, nullptr);
  EXPECT_EQ(r->pass_to_children, 0);
}

struct Bad_Case {
  const char* what;
  Bytes bytes;
  const char* key;
};

TEST_F(SurfaceBdf, CutAndCorruptedBlocksLeaveNoSurface) {
  // Starts with no users, so any count above zero after a failed case is a link that was not
  // released. The failing layer links to it before its short packet 12 breaks the read.
  ASSERT_EQ(Lx_Texture("img", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "img.tif", Lt_CMDEND), 0);
  const std::vector<Bad_Case> cases = {
      {"a value before the name", Block().begin(1004).shorts(2373, {1}).text(7, "bad").end(1004).done(),
       "ERR_BDF_BADOP"},
      {"a count that does not match", Block().begin(1004).text(7, "bad").shorts(2373, {1, 1}).end(1004).done(),
       "ERR_BDF_BADCNT"},
      {"an image type outside the table",
       Block().begin(1004).text(7, "bad").begin(1082).shorts(2347, {99}).text(2332, "f.tif").end(1082).end(1004).done(),
       "ERR_BDF_BADCODE"},
      {"a sampling code outside the table",
       Block().begin(1004).text(7, "bad").begin(1010).shorts(2348, {9}).end(1010).end(1004).done(), "ERR_BDF_BADCODE"},
      {"a failing layer",
       Block().begin(1004).text(7, "bad").begin(1018).text(11, "l").text(8, "img").floats(12, {1, 1}).end(1018)
           .end(1004).done(),
       "ERR_BDF_PASTEND"},
  };
  for (const Bad_Case& c : cases) {
    reports().clear();
    EXPECT_EQ(read(c.bytes), 1) << c.what;
    // Searched as a part of the reports, so further messages beside the expected one do no harm.
    EXPECT_NE(keys().find(c.key), std::string::npos) << c.what << ": " << keys();
    EXPECT_EQ(lookup_surface("bad"), nullptr) << c.what;
    EXPECT_EQ(lookup_texture("img")->user_count, 0) << c.what;
  }

  // Every cut of a full block fails without leaving the surface or a user.
  build_full_surface(dir_);
  Surface_Type* s = lookup_surface("s");
  // Drops the layers so that the surface can be given a single simple one. The count taken next
  // therefore excludes layer links, and the layer added after it makes the steady value users + 1.
  LX_Free_Surface_Layers(s);
  const int users = lookup_texture("img")->user_count;
  ASSERT_EQ(Lx_Surface("s", Lt_TEXTURE, "one", Lt_TEXTURELINK, "img", Lt_CMDEND), 0);
  const Bytes full = write("s");
  ASSERT_GT(full.size(), 100u);
  const int surfaces = curr_scene->surface_count;
  // Starts at 6, the two bytes of opcode and four of length, so the opening header is whole and
  // the failure comes from the surface reader as 1, not 2. The odd step (6, 13, 20 and so on)
  // makes cuts fall at varying places inside packets, and the full length is never reached.
  for (std::size_t cut = 6; cut < full.size(); cut += 7) {
    const Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(read(part), 1) << cut;
    EXPECT_EQ(curr_scene->surface_count, surfaces) << cut;
    EXPECT_EQ(lookup_texture("img")->user_count, users + 1) << cut;
  }

  // A repeated spherical link replaces the first without keeping its user.
  const Bytes twice =
      Block().begin(1004).text(7, "two").begin(1008).text(8, "img").text(8, "img").end(1008).end(1004).done();
  ASSERT_EQ(read(twice), 0);
  // One user is the layer of "s" and one the map of "two". Had the first link kept its user, the
  // count would be users + 3.
  EXPECT_EQ(lookup_texture("img")->user_count, users + 2);
}

}  // namespace surface_bdf_test
