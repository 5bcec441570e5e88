// The LightWave exporter called as the export framework calls it: the
// bytes of an object file and its surface, the split of a large mesh into
// parts, the scene text (header, lights, camera), motion envelopes from
// keys set through the API, names taken from instance names, image names,
// and exports that fail leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/support/scene_images.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_surface.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/lightwave/lw_export.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using vx_test_support::As_Read;

// Joins four bytes, most significant first, as the file stores its numbers. The cast to
// std::uint8_t comes before the widening so that a byte such as 0xFF does not sign-extend and fill
// the higher bits. There is no bounds check: the caller must know that at + 3 lies inside the
// string.
std::uint32_t u4(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
std::uint16_t u2(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}
// The bytes are put in order as an integer first and the bit pattern is then copied into a float
// with memcpy, which gives the right value on a host of either byte order and breaks no aliasing
// rule.
float f4(const std::string& b, std::size_t at) {
  const std::uint32_t bits = u4(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The chunks of an LWOB file: id -> data (the last of an id wins; SURF
// chunks are kept in order apart).
struct Lwob {
  std::map<std::string, std::string> chunks;
  std::vector<std::string> surfs;
  // The length the FORM header claims, kept beside the real size of the file so that a test can
  // hold one against the other: the claim leaves out the 8 bytes of "FORM" and of the length
  // itself.
  std::uint32_t form_length = 0;
  std::size_t size = 0;
};

// Walks the chunks one after another from byte 12, behind "FORM", the length and "LWOB". Wrong
// structure is reported through EXPECT, so a test goes on with whatever could be read.
Lwob parse_lwob(const std::string& b) {
  Lwob out;
  out.size = b.size();
  EXPECT_GE(b.size(), 12u);
  // EXPECT_GE records a failure but does not stop, and substr throws when its start lies beyond
  // the end, so a file too short for its header has to leave here.
  if (b.size() < 12) return out;
  EXPECT_EQ(b.substr(0, 4), "FORM");
  EXPECT_EQ(b.substr(8, 4), "LWOB");
  out.form_length = u4(b, 4);
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t length = u4(b, at + 4);
    // substr cuts a length that runs past the end down to what is there; the wrong length still
    // shows, because the step below then carries the position beyond the end of the file.
    const std::string data = b.substr(at + 8, length);
    if (id == "SURF")
      out.surfs.push_back(data);
    else
      out.chunks[id] = data;
    // A chunk of odd length is followed by one pad byte that its length does not count. With
    // length 5 the step is 8 + 5 + 1 = 14, which brings the next id to an even offset.
    at += 8 + length + (length & 1);
  }
  // Holds only if the last chunk ends exactly at the end of the file: stray bytes leave the
  // position short of it, an overlong chunk carries it past.
  EXPECT_EQ(at, b.size());
  return out;
}

// The sub-chunks of a SURF chunk's data (after its name).
std::multimap<std::string, std::string> surf_subchunks(const std::string& data) {
  std::multimap<std::string, std::string> out;
  // The name ends at its zero byte and is filled up to an even length. "default" takes 7 + 1 = 8
  // bytes and needs no fill, while a name of four letters takes 5 and gets one more.
  std::size_t at = std::strlen(data.c_str()) + 1;
  at += at & 1;
  // A sub-chunk header is 6 bytes, an id of four and a length of two, against the 8 of a whole
  // chunk. The step is the length as it stands, with no pad byte for odd lengths as in parse_lwob,
  // so the sub-chunks read here must follow each other directly.
  while (at + 6 <= data.size()) {
    const std::uint16_t length = u2(data, at + 4);
    out.emplace(data.substr(at, 4), data.substr(at + 6, length));
    at += 6 + length;
  }
  return out;
}

// Fixture that runs the exporter into a directory of its own and reads the results back. The
// helpers export_lw, scene and first_motion all work on the name "scene", so a second export in
// one test replaces the scene text of the first.
class LwExport : public exporter_test::Exporter_Test {
 protected:
  void TearDown() override {
    // This switch is a global that one test turns off. A failed ASSERT there returns before the
    // test turns it on again, so it is restored here, where it is reached in either case.
    lx_anim_resample_steady_tracks = true;
    Exporter_Test::TearDown();
  }
  // Runs the exporter and gives back its result, 0 for success and 1 for failure in the tests
  // below. The options are taken by value because one more is added to them.
  int export_lw(std::vector<Option> options = {}, const std::string& name = "scene.c") {
    // With this off the object files land directly beside the scene file, where the tests look for
    // them by plain name such as "t.lwo".
    options.push_back({"create_export_directory", 0});
    return exporter_test::run_exporter(LX_Export_Lightwave_File, file(name), options, &stats);
  }
  std::string scene() { return read("scene.lws"); }

  static void key(const char* instance, LdToken channel, LdInt time, float value) {
    exporter_test::add_key(instance, channel, time, value);
  }

  // Adds one key to a channel of the active camera: it makes sure the camera has its channels,
  // asks for the channel's id, gets the controller on that id and adds the key to it. A failed
  // ASSERT leaves only this helper, not the test that called it.
  static void camera_key(LdToken channel, LdInt time, float value) {
    const char* camera = curr_scene->active_camera->name;
    ASSERT_EQ(Lx_AddDefaultAnimationChannels(Lt_CAMERA, camera, Lt_ALL, Lt_CMDEND), 0);
    void* id = nullptr;
    // The result of this call is not looked at; the id was set to null before, so an id that is
    // still null shows the failure.
    Lx_Inquire_Camera(camera, Lt_ANIMCHAN, Lt_GETCHANNELID, channel, &id, Lt_CMDEND);
    ASSERT_NE(id, nullptr);
    LdInt found = 0;
    void* c = nullptr;
    // Lt_AUTOCREATE asks for a controller, of type Lt_KFTCB, to be made where the channel has
    // none, so the first key of a channel needs no preparation by the test.
    Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, id, Lt_GETCTRLRID, &c, Lt_AUTOCREATE, Lt_KFTCB, Lt_CMDEND);
    ASSERT_NE(c, nullptr);
    void* made = nullptr;
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, c, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD, Lt_VALUE, &value,
                                Lt_CMDEND),
              0);
  }

  // The largest x of an object file's points.
  float largest_x(const std::string& name) {
    // A point is three floats, 12 bytes, with x first, hence the step of 12 in the loop below.
    // at() throws when the file has no PNTS chunk, which fails the test instead of comparing with
    // an empty mesh.
    const std::string pnts = parse_lwob(read(name)).chunks.at("PNTS");
    float most = -1e30f;
    for (std::size_t at = 0; at < pnts.size(); at += 12) most = std::max(most, f4(pnts, at));
    return most;
  }

  // The text of the first ObjectMotion envelope in the scene.
  std::string first_motion() {
    // The result starts at the word "ObjectMotion" and stops before "EndBehavior", so comparisons
    // can be made from its first character. A scene without such a motion gives an empty string.
    const std::string text = scene();
    const std::size_t at = text.find("ObjectMotion");
    const std::size_t end = text.find("EndBehavior", at);
    return at == std::string::npos ? std::string() : text.substr(at, end - at);
  }

  Export_Stats stats{};
};

// Pins down the smallest export, one triangle on the default surface, byte by byte. The later
// tests rely on the layout shown here, such as the reversed corners and the 10-byte polygon
// record.
TEST_F(LwExport, TriangleOnDefaultGivesTheFormatsChunkBytes) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  Surface_Type* s = LX_Default_Surface();
  s->diffuse = 0.4f;
  s->face_opacity = 1.0f;
  s->shininess = 32;
  ASSERT_EQ(export_lw(), 0);
  const Lwob o = parse_lwob(read("t.lwo"));
  EXPECT_EQ(o.form_length, o.size - 8);
  EXPECT_EQ(o.chunks.at("SRFS"), std::string("default\0", 8));
  ASSERT_EQ(o.chunks.at("PNTS").size(), 36u);
  EXPECT_EQ(f4(o.chunks.at("PNTS"), 12), 1.0f);  // the second point, x
  const std::string pols = o.chunks.at("POLS");
  // Five 16-bit numbers: the corner count, three point indices counted from 0, and the surface's
  // number, which is counted from 1.
  ASSERT_EQ(pols.size(), 10u);
  EXPECT_EQ(u2(pols, 0), 3);
  EXPECT_EQ(u2(pols, 2), 2);  // last corner first
  EXPECT_EQ(u2(pols, 4), 1);
  EXPECT_EQ(u2(pols, 6), 0);
  EXPECT_EQ(u2(pols, 8), 1);
  ASSERT_EQ(o.surfs.size(), 1u);
  // The sum of the parts: 4 for "LWOB", 8 + 8 for SRFS, 8 + 36 for PNTS, 8 + 10 for POLS, and 8
  // for the SURF header before its data, with a pad byte if that is odd. A chunk added to the
  // output breaks this sum.
  EXPECT_EQ(o.form_length, 4u + 16 + 44 + 18 + 8 + o.surfs[0].size() + (o.surfs[0].size() & 1));
  const auto sub = surf_subchunks(o.surfs[0]);
  // 0.4 of a full level of 256 is 102.4, and the fraction is dropped. An opacity of 1 gives a
  // transparency of 0 in the next line.
  EXPECT_EQ(u2(sub.find("DIFF")->second, 0), 102);
  EXPECT_EQ(u2(sub.find("TRAN")->second, 0), 0);
  EXPECT_EQ(u2(sub.find("GLOS")->second, 0), 64);
  // 3.139847 is 179.9 degrees in radians, the upper bound that the smoothing angle test also
  // meets.
  EXPECT_FLOAT_EQ(f4(sub.find("SMAN")->second, 0), 3.139847f);
  EXPECT_EQ(u2(sub.find("FLAG")->second, 0), 12 + 256);
  EXPECT_EQ(stats.objects, 1);
  EXPECT_EQ(stats.polygons, 1);
  EXPECT_EQ(stats.surfaces, 1);
}

// Calls the surface writer directly on a hand-filled export state, without a scene or a file, so
// that out-of-range values reach it unchanged. The first case passes the upper bounds and the
// second the lower: 2.0 is held to 256 and -1.0 to 0. In the third, 0.5 of 255 is 127.5 and is cut
// to 127.
TEST_F(LwExport, LevelsColoursAndTransparencyStayWithinTheirRange) {
  struct Case {
    float diffuse, opacity, red;
    std::uint16_t diff, tran;
    std::uint8_t colour;
  };
  const Case cases[] = {
      {2.0f, 0.0f, 1.0f, 256, 256, 255},
      {-1.0f, 2.0f, -0.5f, 0, 0, 0},
      {0.4f, 1.0f, 0.5f, 102, 0, 127},
  };
  for (const Case& c : cases) {
    Surface_Type* s = LX_Default_Surface();
    s->diffuse = c.diffuse;
    s->face_opacity = c.opacity;
    s->colour.r = c.red;
    LW_Bytes out;
    // The writer reads its options and surfaces from globals, so the options are set to their
    // defaults before each case and the surface list is filled by hand.
    lw_out = {};
    lw_export_state.surfaces = {s};
    std::int32_t written = 0;
    ASSERT_EQ(LX_LW_Write_Surfaces(out, &written), 0);
    lw_export_state.surfaces.clear();
    ASSERT_EQ(written, 1);
    const std::string bytes(out.Data().begin(), out.Data().end());
    // Skips the id and length of the SURF chunk, 8 bytes, because surf_subchunks expects data that
    // starts with the surface's name.
    const auto sub = surf_subchunks(bytes.substr(8));
    EXPECT_EQ(u2(sub.find("DIFF")->second, 0), c.diff) << c.diffuse;
    EXPECT_EQ(u2(sub.find("TRAN")->second, 0), c.tran) << c.opacity;
    EXPECT_EQ(std::uint8_t(sub.find("COLR")->second[0]), c.colour) << c.red;
  }
}

// An angle of 0 comes out as 1 degree and one of 200 as 179.9, both written in radians. The
// option's value is passed as text, through the third field of Option.
TEST_F(LwExport, SmoothingAngleIsKeptWithinOneAnd179Point9) {
  for (auto [text, radians] : {std::pair{"0", 1.0 * M_PI / 180}, std::pair{"200", 179.9 * M_PI / 180}}) {
    define_object("tri", exporter_test::triangle());
    add_instance("t", "tri");
    ASSERT_EQ(export_lw({{"smoothing_angle", 0, text}}), 0);
    const Lwob o = parse_lwob(read("t.lwo"));
    EXPECT_FLOAT_EQ(f4(surf_subchunks(o.surfs[0]).find("SMAN")->second, 0), static_cast<float>(radians));
    // The next round defines the same two names again, so both are removed first.
    Lx_Remove(Lt_INSTANCE, "t", Lt_CMDEND);
    Lx_Remove(Lt_OBJECT, "tri", Lt_CMDEND);
  }
}

// 23334 triangles with points of their own make 70002 points, more than the 65536 that a 16-bit
// index can tell apart. The test adds up both parts to show that no point or polygon is lost or
// written twice.
TEST_F(LwExport, MeshOfSeventyThousandPointsIsSplitIntoNumberedParts) {
  exporter_test::Mesh m;
  for (int t = 0; t < 23334; ++t) {
    const float x = static_cast<float>(t);
    m.vertices.push_back({x, 0, 0});
    m.vertices.push_back({x + 1, 0, 0});
    m.vertices.push_back({x, 1, 0});
    // The indices given to define_object count from 1, while those read back from the file count
    // from 0.
    m.polygons.push_back({3 * t + 1, 3 * t + 2, 3 * t + 3});
  }
  define_object("big", m);
  add_instance("big", "big");
  ASSERT_EQ(export_lw(), 0);
  std::size_t points = 0, polygons = 0;
  for (const char* name : {"big.lwo", "big 1.lwo"}) {
    const Lwob o = parse_lwob(read(name));
    const std::size_t count = o.chunks.at("PNTS").size() / 12;
    EXPECT_LE(count, 64999u) << name;
    points += count;
    const std::string pols = o.chunks.at("POLS");
    // Skips the corner count at the start of each 10-byte record and checks the three indices
    // after it. They must lie below the point count of their own part, so each part has to number
    // its points afresh.
    for (std::size_t at = 0; at < pols.size(); at += 10, ++polygons)
      for (int k = 1; k <= 3; ++k) EXPECT_LT(u2(pols, at + 2 * k), count);
  }
  EXPECT_EQ(points, 70002u);
  EXPECT_EQ(polygons, 23334u);
  EXPECT_FALSE(std::filesystem::exists(dir / "big 2.lwo"));
  const std::string text = scene();
  EXPECT_NE(text.find("\nLoadObject big.lwo\n"), std::string::npos);
  EXPECT_NE(text.find("\nLoadObject big 1.lwo\n"), std::string::npos);
  EXPECT_EQ(stats.objects, 2);
}

// Items are numbered in the order they appear in the scene text, nulls included, and a child
// refers to its parent by that number. Leaving an item out or changing the order would attach
// children to the wrong parent.
TEST_F(LwExport, ChildrenNameTheNumbersTheirParentsTook) {
  define_object("tri", exporter_test::triangle());
  ASSERT_NE(create_null_object("empty"), nullptr);
  ASSERT_NE(create_null_instance("group"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("hollow", "empty", "group");  // no polygons: still an item
  add_instance("leaf", "tri", "group");
  ASSERT_EQ(export_lw(), 0);
  const std::string text = scene();
  // group is item 1, hollow item 2 (a null), leaf item 3 below group.
  EXPECT_NE(text.find("\nAddNullObject group\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nAddNullObject hollow\n"), std::string::npos) << text;
  const std::size_t leaf = text.find("\nLoadObject leaf.lwo\n");
  ASSERT_NE(leaf, std::string::npos);
  // The search begins at the leaf's own entry, so a parent line of an earlier item, such as that
  // of hollow, cannot satisfy it.
  EXPECT_NE(text.find("ParentObject 1\n", leaf), std::string::npos);
  EXPECT_LT(text.find("\nAddNullObject group\n"), text.find("\nAddNullObject hollow\n"));
}

TEST_F(LwExport, HeaderLightAndCameraText) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  ASSERT_EQ(Lx_Light("lamp", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Light("spot", Lt_CMDEND), 0);
  Comm_Type* light = lookup_name(&curr_scene->lights, "lamp");
  ASSERT_NE(light, nullptr);
  LX_Light_Of(light)->type = Lt_POINT;
  LX_Light_Of(light)->location = {1, 2, 3, 1};
  Comm_Type* spot = lookup_name(&curr_scene->lights, "spot");
  LX_Light_Of(spot)->type = Lt_SPOT;
  LX_Light_Of(spot)->location = {4, 4, 4, 1};
  // The spot shines at the very point where it stands and so has no direction. The expected text
  // has zero angles, not the result of a division by a zero length.
  LX_Light_Of(spot)->shine_at = {4, 4, 4, 1};
  Camera_Type* c = LX_Camera_Of(curr_scene->active_camera);
  c->window_width = c->window_height = 10;
  c->window_distance = 10;
  ASSERT_EQ(export_lw(), 0);
  const std::string text = scene();
  // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
  // text starts with this string. Several tests below use the same form.
  EXPECT_EQ(text.rfind("LWSC\n1\n\nFirstFrame 1\nLastFrame 101\nFrameStep 1\nFramesPerSecond 30\n", 0), 0u);
  // The z coordinate changes sign on the way out: (1, 2, 3) is written as 1 2 -3.
  EXPECT_NE(text.find("LightName lamp\nShowLight 0\nLightMotion (unnamed)\n  9\n  1\n  1 2 -3  0 0 0  0 0 0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("LightName spot\nShowLight 0\nLightMotion (unnamed)\n  9\n  1\n  4 4 -4  0 0 0  0 0 0\n"),
            std::string::npos);
  // Twice the window distance over the window height: 2 * 10 / 10 = 2.
  EXPECT_NE(text.find("\nZoomFactor 2\n"), std::string::npos);
  // Here too z is negated. 35.2644 degrees is atan(1 / sqrt 2), the slope of the line from (10,
  // 10, 10) to the origin, and 45 degrees is that line's heading.
  EXPECT_NE(text.find("  10 10 -10  -45 35.2644 0  1 1 1\n"), std::string::npos);
  EXPECT_NE(text.find("\nViewMode 5\n"), std::string::npos);
  EXPECT_EQ(stats.lights, 2);
  EXPECT_EQ(stats.cameras, 1);
}

TEST_F(LwExport, CrLfLineEndsReachEveryLineOfTheScene) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  ASSERT_EQ(export_lw({{"line_ending_type", 0, "crlf"}}), 0);
  const std::string text = scene();
  EXPECT_EQ(text.rfind("LWSC\r\n1\r\n\r\nFirstFrame 1\r\n", 0), 0u);
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    ASSERT_EQ(text[at - 1], '\r') << at;
}

// At 30 frames a second time 4800 is frame 30, so one frame lasts 160. In the second case time 100
// is only 0.625 of a frame and shares frame 0 with the first key, which leaves one key. In the
// third the value does not change, and the two later keys are dropped.
TEST_F(LwExport, EnvelopesPlaceKeysOnFramesAndDropRepeats) {
  struct Case {
    std::vector<std::pair<LdInt, float>> keys;
    std::string count_line;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {{{0, 0.0f}, {4800, 5.0f}}, "  2          \n", {"  0 0 0 0 0\n", "  30 0 0 0 0\n"}},
      {{{0, 0.0f}, {100, 5.0f}}, "  1          \n", {"  0 0 0 0 0\n"}},
      {{{0, 2.0f}, {4800, 2.0f}, {9600, 2.0f}}, "  1          \n", {"  0 0 0 0 0\n"}},
  };
  for (const Case& c : cases) {
    define_object("tri", exporter_test::triangle());
    add_instance("moving", "tri");
    for (const auto& [time, value] : c.keys) key("moving", Lt_XTRANSLATE, time, value);
    // With resampling off the expected envelopes hold frames of the set keys alone, without
    // samples from the frames between them.
    curr_scene->export_resample = 0;
    ASSERT_EQ(export_lw({{"enable_animation", 1}}), 0);
    const std::string motion = first_motion();
    // The spaces behind the count belong to the expected text. They tell an envelope from the
    // motion written without animation, whose count line ends directly after the number.
    ASSERT_EQ(motion.rfind("ObjectMotion (unnamed)\n  9\n" + c.count_line, 0), 0u) << motion;
    std::size_t at = 0;
    for (const std::string& frame : c.frames) {
      // Each search goes on from the previous match, so the frames must also stand in this order.
      at = motion.find(frame, at);
      EXPECT_NE(at, std::string::npos) << frame << motion;
    }
    if (c.frames.size() == 1) {
      // Looks for a second key line. The offset 5 skips "  0 0" of the only expected line; the " 0
      // 0 0" left of it has one zero too few, so the line cannot match itself.
      EXPECT_EQ(motion.find(" 0 0 0 0\n", motion.find(c.frames[0]) + 5), std::string::npos);
    }
    Lx_Remove(Lt_INSTANCE, "moving", Lt_CMDEND);
    Lx_Remove(Lt_OBJECT, "tri", Lt_CMDEND);
  }
}

// Tracks of one key (and of keys of one value under linear interpolation)
// on many items: their envelopes are those every frame's resampling gives.
TEST_F(LwExport, TracksThatCannotChangeGiveTheEnvelopesEveryFrameGives) {
  // Exports one scene twice, with the switch off and on, and asks for the same text. The keys lie
  // at different times, 0, 160 and 320 for x, so a shortcut for steady tracks must give the right
  // value before and after its only key as well.
  define_object("tri", exporter_test::triangle());
  for (int i = 0; i < 3; ++i) {
    const std::string name = "item" + std::to_string(i);
    add_instance(name.c_str(), "tri");
    key(name.c_str(), Lt_XTRANSLATE, 160 * i, 0.5f * i);
    void* turn = exporter_test::key_controller(name.c_str(), Lt_QUATROTATE);
    ASSERT_NE(turn, nullptr);
    LdInt found = 0, time = 0;
    void* made = nullptr;
    // A rotation key holds an axis and an angle, not one float, so it cannot go through key() and
    // is added to the controller here.
    LdAngleAxis aa = {{0, 1, 0}, 0.25 * i};
    ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, turn, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD,
                                Lt_ANGLEAXISVALUE, &aa, Lt_CMDEND),
              0);
    key(name.c_str(), Lt_ZSCALE, 320, 1.0f + i);
  }
  // item2 already has the value 0.5 * 2 = 1.0 at time 320. This second key repeats it, and with
  // the linear type set below the track stays flat between the two.
  key("item2", Lt_XTRANSLATE, 4800, 1.0f);
  LX_Controller_Of(static_cast<Comm_Type*>(exporter_test::key_controller("item2", Lt_XTRANSLATE)))->type = Lt_KFLINEAR;
  lx_anim_resample_steady_tracks = false;
  ASSERT_EQ(export_lw({{"enable_animation", 1}}), 0);
  const std::string every = scene();
  lx_anim_resample_steady_tracks = true;
  ASSERT_EQ(export_lw({{"enable_animation", 1}}), 0);
  EXPECT_EQ(scene(), every);
  // The space after the 1 matches the padded count of an envelope. Three matches mean that all
  // three items end up with a single key, so the equality above does not compare something else.
  EXPECT_EQ(exporter_test::occurrences(every, "ObjectMotion (unnamed)\n  9\n  1 "), 3) << every;
}

// Neither rate gives usable frame numbers: 0 gives none, and at 100000 a frame would be shorter
// than one unit of time, as a second has 4800. The second key landing on frame 30 shows that 30 a
// second was used in their place.
TEST_F(LwExport, FrameRatesThatCannotNumberFramesFallBackToThirty) {
  for (std::int32_t rate : {0, 100000}) {
    define_object("tri", exporter_test::triangle());
    add_instance("moving", "tri");
    key("moving", Lt_XTRANSLATE, 0, 0.0f);
    key("moving", Lt_XTRANSLATE, 4800, 1.0f);
    curr_scene->export_resample = 0;
    curr_scene->anim_frame_rate = rate;
    // Empties the reports so that the warning found below comes from this round and not from the
    // one before.
    vx_reports::reports().clear();
    ASSERT_EQ(export_lw({{"enable_animation", 1}}), 0);
    EXPECT_TRUE(vx_reports::reported("WARN_EXPORT_LW_FRAME_RATE"));
    EXPECT_NE(first_motion().find("  30 0 0 0 0\n"), std::string::npos) << first_motion();
    curr_scene->anim_frame_rate = 30;
    Lx_Remove(Lt_INSTANCE, "moving", Lt_CMDEND);
    Lx_Remove(Lt_OBJECT, "tri", Lt_CMDEND);
  }
}

// A slash becomes an underscore, as do a leading dot or tilde and a control character, and a colon
// becomes a space. "../../evil" thus turns into "_._.._evil": the first dot and both slashes are
// replaced, and the other dots stay.
TEST_F(LwExport, InstanceNamesBecomeOneFileNameInsideTheOutputDirectory) {
  define_object("tri", exporter_test::triangle());
  const char* names[] = {"../../evil", "/abs/x", "a:b\x01", ".hidden", "~home"};
  for (const char* n : names) add_instance(n, "tri");
  ASSERT_EQ(export_lw(), 0);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) files.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(files.begin(), files.end());
  const std::vector<std::string> expected = {"_._.._evil.lwo", "_abs_x.lwo", "_hidden.lwo", "_home.lwo", "a b_.lwo",
                                             "scene.lws"};
  EXPECT_EQ(files, expected);
  const std::string text = scene();
  for (const std::string& f : expected)
    if (f != "scene.lws") {
      // The scene must load the files under their changed names, or it would point at files that
      // do not exist.
      EXPECT_NE(text.find("\nLoadObject " + f + "\n"), std::string::npos) << f;
    }
  EXPECT_FALSE(std::filesystem::exists(dir.path.parent_path() / "evil.lwo"));
}

// The failure comes at the third object, when two have already been handled, so the exporter must
// also take back output that was complete in itself. Only the directory put in its way may remain.
TEST_F(LwExport, AnExportThatCannotWriteLeavesNothing) {
  define_object("tri", exporter_test::triangle());
  add_instance("a", "tri");
  add_instance("b", "tri");
  add_instance("c", "tri");
  // The third object's name is taken by a directory.
  std::filesystem::create_directory(dir / "c.lwo");
  EXPECT_EQ(export_lw(), 1);
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename(), "c.lwo") << e.path();
  // An output directory that is a device.
  EXPECT_EQ(exporter_test::run_exporter(LX_Export_Lightwave_File, "/dev/full/scene.c", {}, nullptr), 1);
  EXPECT_FALSE(std::filesystem::exists("/dev/full.lws"));
}

// Object files finished and held back until the scene is done, however
// many, are removed by a signal as the unfinished ones are.
TEST_F(LwExport, ASignalRemovesHeldBackFiles) {
  // The signal has to end a process, so a child raises it and the test runner lives on. The child
  // leaves through _exit, which runs no exit handlers or buffered output of the parent a second
  // time.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LX_Output_Interrupt_Guard guard;
    // More than the guard once had room for.
    for (int i = 0; i < 300; ++i) {
      const std::string name = "o" + std::to_string(i) + ".lwo";
      Export_IO_File held;
      // The exit codes 3, 4 and 5 name the step that went wrong: opening, closing, or a signal
      // that did not end the process. The message at the check on the wait status prints them.
      if (!LX_LW_Open_Held(held, file(name), "test()")) ::_exit(3);
      held.Put("FORM");
      if (!LX_LW_Close_Held(held, file(name))) ::_exit(4);
    }
    ::raise(SIGTERM);
    ::_exit(5);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must be seen to die of the signal. Cleaning up and then exiting normally would hide
  // from a caller that the run was interrupted.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) ADD_FAILURE() << "left behind: " << e.path();
}

// An object file named like one of the run's inputs is refused, and the
// input stays as it was.
TEST_F(LwExport, AnInputIsNeverWrittenOver) {
  define_object("tri", exporter_test::triangle());
  add_instance("a", "tri");
  vx_test_support::Write_File(dir / "a.lwo", "the input");
  LX_Note_Run_Input(file("a.lwo"));
  EXPECT_EQ(export_lw(), 1);
  // The list of inputs outlives the export, so it is emptied here; otherwise a later test writing
  // the same path would be refused.
  LX_Forget_Run_Inputs();
  EXPECT_EQ(read("a.lwo"), "the input");
  EXPECT_TRUE(exporter_test::reported("OUTERR_FILE_IS_INPUT"));
  for (const auto& e : std::filesystem::directory_iterator(dir.path))
    EXPECT_EQ(e.path().filename(), "a.lwo") << e.path();
}

// Surfaces name their images as the files in the output directory reach
// them: the source where it is (its case kept, its name split at the file
// part's last dot), the image converted into the output directory when
// another extension is asked for (automatically or as a specific
// extension), and a missing one as the scene names it, with a warning.
TEST_F(LwExport, ImageNamesNameImagesThatExist) {
  // The dot in the directory name is deliberate input for the split: "maps.v2/noext" must count as
  // a name without an extension and not be cut at ".v2".
  std::filesystem::create_directories(dir / "maps.v2");
  std::filesystem::create_directories(dir / "up");
  std::filesystem::create_directories(dir / "out");
  // The "tga:" and "sgi:" prefixes tell the converter the format to write, whatever the extension,
  // which is how a Targa image without one is made.
  for (const char* made : {"tga:maps.v2/Wood.TGA", "tga:maps.v2/noext", "sgi:up/wood.rgb"}) {
    const auto r = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x2", "xc:peru", made}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  vx_test_support::Current_Directory here(dir.path);
  // Each start a scene of its own, whose names the writer is handed as the
  // toolkit hands them: its image nodes', resolved where they were read.
  auto start = [&] {
    LX_LW_Reset_State(true);
    remove_image_nodes();
    // Set after the reset, which starts the state afresh. Because the output directory is "out", a
    // source beside it is reached through "../".
    lw_export_state.output_directory = "out";
  };
  lw_out = {};
  start();
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("maps.v2/Wood.TGA").c_str()), "../maps.v2/Wood.TGA");
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("maps.v2/noext").c_str()), "../maps.v2/noext");
  // Has to stand before the missing image is asked for, since the report stays once it is made.
  EXPECT_FALSE(exporter_test::reported("WARN_EXPORT_TEXTURE_MISSING"));
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("gone/Lost.TGA").c_str()), "gone/Lost.TGA");
  EXPECT_TRUE(exporter_test::reported("WARN_EXPORT_TEXTURE_MISSING"));

  lw_out.convert_bitmap_file_xtns = 1;
  lw_out.convert_file_extension_string = ".tga";
  start();
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("up/wood.rgb").c_str()), "wood.tga");
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("maps.v2/Wood.TGA").c_str()), "../maps.v2/Wood.TGA") << "already a Targa image";
  // Only wood.rgb is listed for conversion; Wood.TGA already has the wanted format and is named
  // where it is.
  EXPECT_EQ(LX_LW_Bitmap_Count(), 1u);
  // Asking for a name only lists the conversion. The image is made by this call, and the line
  // below reads the result back as a Targa of the original 4x2 size.
  LX_LW_Convert_Bitmaps();
  EXPECT_EQ(exporter_test::run_tool("/usr/bin/identify", {"-format", "%m %wx%h", "out/wood.tga"}, dir.path).out,
            "TGA 4x2");

  lw_out = {};
  lw_out.auto_convert_bitmaps = 1;
  lw_out.autoconvert_bitmap_format_string = ".tga";
  start();
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("up/wood.rgb").c_str()), "wood.tga");
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("UP/WOOD.RGB").c_str()), "wood.tga") << "one image, named without case";
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("maps.v2/Wood.TGA").c_str()), "../maps.v2/Wood.TGA");
  EXPECT_EQ(LX_LW_Bitmap_Count(), 1u);
  // Beside the source only for a relative source that stays below; the
  // output directory for any other.
  lw_out.save_to_directory_type = 2;
  start();
  // An absolute source goes to the output directory. The relative spelling in the next line finds
  // the same entry and keeps its name, though on its own it would be placed beside the source, as
  // the fresh start after it shows.
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read((dir / "up/wood.rgb").c_str()).c_str()), "wood.tga");
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("up/wood.rgb").c_str()), "wood.tga") << "one file, however it is spelt, is one image";
  start();
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("up/wood.rgb").c_str()), "../up/wood.tga");
  // With absolute paths asked for, the whole path of the converted image.
  lw_out.save_to_directory_type = 0;
  lw_out.use_absolute_file_paths = 1;
  start();
  EXPECT_EQ(LX_LW_Output_Image_Name(As_Read("up/wood.rgb").c_str()),
            std::filesystem::weakly_canonical(dir / "out" / "wood.tga").generic_string());
  // The state and its list of images are global, so they are cleared for the tests that follow.
  LX_LW_Reset_State(true);
}

// A repeated name gets "_1". Short names hold eight characters: "longname2" is cut to "longname",
// which is taken, so its last letter gives way to the number, "longnam1". A short one is filled up
// first: "ab" with five underscores and the 1 makes eight.
TEST_F(LwExport, ShortNamesAndRepeatedNamesAreIssuedUnique) {
  lw_out = {};
  LX_LW_Reset_State(true);
  EXPECT_EQ(LX_LW_Make_Unique_Name("name", true), "name");
  EXPECT_EQ(LX_LW_Make_Unique_Name("name", true), "name_1");
  lw_out.use_short_filenames = 1;
  EXPECT_EQ(LX_LW_Make_Unique_Name("longname1", true), "longname");
  EXPECT_EQ(LX_LW_Make_Unique_Name("longname2", true), "longnam1");
  EXPECT_EQ(LX_LW_Make_Unique_Name("ab", true), "ab");
  EXPECT_EQ(LX_LW_Make_Unique_Name("ab", true), "ab_____1");
  LX_LW_Reset_State(true);
}

TEST_F(LwExport, UnknownOptionIsReportedAndTheExportGoesOn) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  vx_reports::reports().clear();
  ASSERT_EQ(export_lw({{"no_such_option", 1}}), 0);
  EXPECT_TRUE(vx_reports::reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
  EXPECT_TRUE(std::filesystem::exists(dir / "t.lwo"));
}

// With one file for the whole scene there are no items to carry placements, so they go into the
// points: the triangle reaches x = 1 and b is moved by 10, which gives 11. No parents or nulls are
// left in the scene text.
TEST_F(LwExport, SingleObjectFileHoldsEveryMeshInWorldSpace) {
  define_object("tri", exporter_test::triangle());
  add_instance("a", "tri");
  add_instance("b", "tri");
  const LdVector offset{10, 0, 0};
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "b", Lt_POSTMULTIPLY, Lt_TRANSLATE, &offset, Lt_CMDEND), 0);
  ASSERT_EQ(export_lw({{"output_single_object_file", 1}}), 0);
  const Lwob o = parse_lwob(read("scene.lwo"));
  const std::string pnts = o.chunks.at("PNTS");
  float most = 0;
  for (std::size_t at = 0; at < pnts.size(); at += 12) most = std::max(most, f4(pnts, at));
  EXPECT_FLOAT_EQ(most, 11.0f);
  const std::string text = scene();
  EXPECT_EQ(text.find("ParentObject"), std::string::npos);
  EXPECT_EQ(text.find("AddNullObject"), std::string::npos);
}

// The corners follow the reversed order of the polygon, and the second coordinate is turned over
// as 1 - v, in both the embedded chunks and the text file.
TEST_F(LwExport, UViewCoordinatesEmbeddedAndBeside) {
  exporter_test::Mesh m = exporter_test::triangle();
  m.textures = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  define_object("tri", m);
  add_instance("t", "tri");
  ASSERT_EQ(export_lw({{"enable_uview_embedded_uv_coords", 1}, {"enable_uview_external_uv_coords", 1}}), 0);
  const Lwob o = parse_lwob(read("t.lwo"));
  const std::string uvcv = o.chunks.at("UVCV");
  // 8 bytes stand before the corners, with the corner count in the second four, and each corner
  // then takes 12.
  ASSERT_EQ(uvcv.size(), 8u + 3 * 12);
  EXPECT_EQ(u4(uvcv, 4), 3u);
  EXPECT_FLOAT_EQ(f4(uvcv, 8), 0.0f);   // last corner: (0, 1) -> 0, 1 - 1
  EXPECT_FLOAT_EQ(f4(uvcv, 12), 0.0f);
  EXPECT_FLOAT_EQ(f4(uvcv, 20), 1.0f);  // (1, 0) -> 1, 1
  // A mesh without an image is given the name "NULL"; with its zero byte that makes 5, so one more
  // byte brings it to an even 6.
  EXPECT_EQ(o.chunks.at("UVIM"), std::string("NULL\0\0", 6));
  const std::string uv = read("t.uv");
  EXPECT_EQ(uv.rfind("1\n1\nNULL\n1\n0 3\n0.000000 0.000000 0\n1.000000 1.000000 0\n", 0), 0u) << uv;
}

}  // namespace

namespace {

// Both meshes lie below a move of 10, but by different ways. outer carries it in its points, 1 +
// 10 = 11. For leaf the null's motion carries it, so the points hold only the leaf's own move, 1 +
// 5 = 6; writing 16 would apply the null's move twice.
TEST_F(LwExport, PointsArePlacedRelativeToTheItemThatCarriesTheirPlacement) {
  define_object("tri", exporter_test::triangle());
  add_instance("outer", "tri");
  ASSERT_NE(create_null_instance("group"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("leaf", "tri", "group");
  const LdVector ten{10, 0, 0}, five{5, 0, 0};
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "outer", Lt_POSTMULTIPLY, Lt_TRANSLATE, &ten, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "group", Lt_POSTMULTIPLY, Lt_TRANSLATE, &ten, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "leaf", Lt_POSTMULTIPLY, Lt_TRANSLATE, &five, Lt_CMDEND), 0);
  ASSERT_EQ(export_lw(), 0);
  // A mesh directly below the world keeps its world place; a mesh below
  // a null is placed relative to the null, whose motion moves it.
  EXPECT_FLOAT_EQ(largest_x("outer.lwo"), 11.0f);
  EXPECT_FLOAT_EQ(largest_x("leaf.lwo"), 6.0f);
  const std::string text = scene();
  const std::size_t group = text.find("\nAddNullObject group\n");
  ASSERT_NE(group, std::string::npos);
  // The heading "ObjectMotion (unnamed)" with its line end is 23 characters, and the lines for 9
  // channels and 1 key take 4 each, 31 in all. The values must therefore follow directly, in the
  // null's own motion and not in a later item's.
  EXPECT_EQ(text.find("  10 0 0    0 0 0    1 1 1\n", group), text.find("ObjectMotion", group) + 31) << text;
}

// Nulls inside each other, each holding a mesh: each mesh's points are
// placed relative to its own null, and each null relative to the one above.
TEST_F(LwExport, EachMeshIsPlacedRelativeToTheNullAboveIt) {
  define_object("tri", exporter_test::triangle());
  const LdVector one{1, 0, 0}, ten{10, 0, 0};
  constexpr int kLevels = 5;
  for (int i = 0; i < kLevels; ++i) {
    const std::string n = "n" + std::to_string(i), m = "m" + std::to_string(i);
    ASSERT_NE(create_null_instance(n.c_str()), nullptr);
    // The first null hangs below the world and the others below the one before, so n4 lies at x =
    // 50 in the world while its own motion still says 10. Placements added up along the chain
    // would show at once in the deeper levels.
    ASSERT_EQ(Lx_Attach(Lt_INSTANCE, n.c_str(), Lt_INSTANCE, i ? ("n" + std::to_string(i - 1)).c_str() : "world",
                        Lt_CMDEND),
              0);
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, n.c_str(), Lt_POSTMULTIPLY, Lt_TRANSLATE, &ten, Lt_CMDEND), 0);
    add_instance(m.c_str(), "tri", n.c_str());
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, m.c_str(), Lt_POSTMULTIPLY, Lt_TRANSLATE, &one, Lt_CMDEND), 0);
  }
  ASSERT_EQ(export_lw(), 0);
  const std::string text = scene();
  int checked = 0;
  for (int i = 0; i < kLevels; ++i) {
    SCOPED_TRACE(i);
    // The triangle reaches x = 1, moved on by 1 within its null.
    EXPECT_FLOAT_EQ(largest_x("m" + std::to_string(i) + ".lwo"), 2.0f);
    const std::size_t null = text.find("\nAddNullObject n" + std::to_string(i) + "\n");
    ASSERT_NE(null, std::string::npos) << text;
    EXPECT_EQ(text.find("  10 0 0    0 0 0    1 1 1\n", null), text.find("ObjectMotion", null) + 31) << text;
    ++checked;
  }
  EXPECT_EQ(checked, kLevels);
}

// Keys on the field of view turn the single zoom number into an envelope of one channel. The
// second key, at 1200000, falls on frame 1200000 / 160 = 7500 and must be written there, not cut
// off.
TEST_F(LwExport, ZoomKeysBecomeAnEnvelopeWithFramesBeyondTheOldCap) {
  define_object("tri", exporter_test::triangle());
  add_instance("t", "tri");
  camera_key(Lt_XTRANSLATE, 0, 10.0f);
  camera_key(Lt_XTRANSLATE, 4800, 20.0f);
  camera_key(Lt_FOV, 0, 40.0f);
  camera_key(Lt_FOV, 1200000, 60.0f);
  curr_scene->export_resample = 0;
  ASSERT_EQ(export_lw({{"enable_animation", 1}}), 0);
  const std::string text = scene();
  const std::size_t zoom = text.find("ZoomFactor (envelope)\n  1\n  2          \n");
  ASSERT_NE(zoom, std::string::npos) << text;
  EXPECT_NE(text.find("  7500 0 0 0 0\n", zoom), std::string::npos) << text.substr(zoom);
  EXPECT_NE(text.find("CameraMotion (unnamed)\n  9\n"), std::string::npos);
  // The single-number form must be gone, or the scene would state the zoom twice.
  EXPECT_EQ(text.find("\nZoomFactor 2"), std::string::npos);
}

// The keys are set but enable_animation is not passed. The item then gets a single line of nine
// values, for place, rotation and scale, under a plain count of 1.
TEST_F(LwExport, AnimationOffWritesNoEnvelope) {
  define_object("tri", exporter_test::triangle());
  add_instance("moving", "tri");
  key("moving", Lt_XTRANSLATE, 0, 0.0f);
  key("moving", Lt_XTRANSLATE, 4800, 5.0f);
  ASSERT_EQ(export_lw(), 0);
  EXPECT_EQ(first_motion().rfind("ObjectMotion (unnamed)\n  9\n  1\n  0 0 0 0 0 0 1 1 1\n", 0), 0u);
}

}  // namespace

namespace {

// Both layers drive colour and bump, so they compete for the same channels. Each channel is
// written once, from wood, which was attached first; bark appears nowhere, and the diffuse
// channel, which neither layer drives, gets no texture.
TEST_F(LwExport, ImageLayersGiveEachChannelOnceFromTheFirstLayer) {
  ASSERT_EQ(Lx_Texture("wood", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "Maps/Wood.TIF", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Texture("bark", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "bark.tif", Lt_CMDEND), 0);
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface("oak", Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  for (const char* texture : {"wood", "bark"}) {
    LdSurfTxtr layer{};
    init_surftxtr_to_default(&layer);
    // Replaces the channels that the default layer drives; the other fields keep the values the
    // line above gave them.
    layer.modulate = LX_MOD_COLOUR | LX_MOD_BUMP;
    ASSERT_EQ(alloc_surftxtr(texture, texture, lookup_surface("oak"), &layer, 0), 1);
  }
  exporter_test::Mesh m = exporter_test::triangle();
  m.textures = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.surfaces = {"oak"};
  define_object("tri", m);
  add_instance("t", "tri");
  ASSERT_EQ(export_lw({{"enable_uview_embedded_uv_coords", 1}}), 0);
  const Lwob o = parse_lwob(read("t.lwo"));
  ASSERT_EQ(o.surfs.size(), 1u);
  const auto sub = surf_subchunks(o.surfs[0]);
  EXPECT_EQ(sub.count("CTEX"), 1u);
  EXPECT_EQ(sub.count("BTEX"), 1u);
  EXPECT_EQ(sub.count("DTEX"), 0u);
  EXPECT_EQ(sub.find("CTEX")->second, std::string("Spherical Image Map\0", 20));
  EXPECT_EQ(sub.find("TIMG")->second, std::string("Maps/Wood.TIF\0", 14));
  EXPECT_EQ(sub.count("TAMP"), 1u);
  EXPECT_EQ(sub.count("TVAL"), 1u);
  // The surface's image takes the place of "NULL" here. "Maps/Wood.TIF" is 13 characters, 14 with
  // its zero byte, and needs no fill.
  EXPECT_EQ(o.chunks.at("UVIM"), std::string("Maps/Wood.TIF\0", 14));
}

// The pivot is written as an item of its own between the group and its children: group is 1, the
// pivot node 2 below it, and the leaf names 2 as its parent. The extra item takes a number, so it
// shifts those of the items after it.
TEST_F(LwExport, NullWithAPivotOffsetGetsAPivotNodeItsChildrenHangBelow) {
  define_object("tri", exporter_test::triangle());
  ASSERT_NE(create_null_instance("group"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("leaf", "tri", "group");
  LdAxes* axes = LX_Instance_Of(lookup_name(&curr_scene->instances, "group"))->axes;
  ASSERT_NE(axes, nullptr);
  // Marks the origin as set, together with the offset of 1 along x in the matrix row below. The
  // pivot node is expected at -1, the opposite of that offset.
  axes->origin_valid = 1;
  axes->axes.m[3][0] = 1.0f;
  ASSERT_EQ(export_lw({{"enable_animation", 1}}), 0);
  const std::string text = scene();
  const std::size_t pivot = text.find("AddNullObject group - pivot node\n");
  ASSERT_NE(pivot, std::string::npos) << text;
  EXPECT_NE(text.find("  -1.000000 0.000000 0.000000 0.000000 0.000000 0.000000 1 1 1\n", pivot), std::string::npos);
  EXPECT_NE(text.find("ParentObject 1\n", pivot), std::string::npos);
  const std::size_t leaf = text.find("\nLoadObject leaf.lwo\n");
  ASSERT_NE(leaf, std::string::npos);
  EXPECT_NE(text.find("ParentObject 2\n", leaf), std::string::npos);
}

}  // namespace
