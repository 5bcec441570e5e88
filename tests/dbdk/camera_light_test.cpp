// Camera and light chunks: tag sequences by type and output version, the
// bytes dk_tool.py writes for the same records, reading back, skipped and
// dropped tags, the sun extension, and chunks cut anywhere.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_udf.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

class CameraLight : public dk_test::Dk_Test {};

// The payload of a camera tag, in bytes after the tag.
int camera_payload(DK_Stream* s, int tag) {
  std::int16_t kind = 0;
  if (tag == 3 || tag == 4 || tag == 6) return dk_readI16(s, &kind), kind == 1 ? 12 : 0;
  if (tag == 13 || tag == 18 || tag == 1 || tag == 2) return 2;
  if (tag >= 5 && tag <= 19) return dk_readI16(s, &kind), kind == 1 ? 4 : 0;
  return 0;
}

// The payload of a light tag, by the tag table; the area type is followed.
int light_payload(DK_Stream* s, int tag, int* areaType) {
  std::int16_t kind = 0;
  // A value's kind is read and its floats passed over here.
  auto value = [&](int n) {
    if (dk_readI16(s, &kind) && kind == 1) dk_skip(s, static_cast<std::size_t>(4 * n));
    return 0;
  };
  switch (tag) {
    case 1:
    case 24: {
      char* text = SI_stringBinaryRead(s);
      std::free(text);
      return 0;
    }
    case 3:
    case 7:
    case 8:
    case 36:
    case 37: return value(3);
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 15:
    case 20:
    case 21: return value(1);
    case 2:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 27: return 2;
    case 22:
    case 23: return 4;
    case 31: {
      std::int32_t v = 0;
      dk_readI32(s, &v);
      *areaType = v;
      return 0;
    }
    case 25:
    case 26:
    case 28:
    case 30:
    case 32:
    case 33:
    case 35:
    case 39: return 4;
    case 29: {
      const bool old = DK_udfOldForm(static_cast<double>(SI_versionOutput));
      for (int i = 0; i < (old ? 3 : 1); ++i) std::free(SI_stringBinaryRead(s));
      return old ? 6 : 12;
    }
    case 34:
      if (*areaType == 0) return value(3) + value(3) + value(3) + value(3);
      if (*areaType == 1) return value(1);
      if (*areaType == 2) return value(3) + value(1);
      return 0;
    case 38:
      for (int i = 0; i < 16; ++i) value(1);
      return 0;
    default: return 0;
  }
}

std::vector<int> tags_of(const DK_Stream& written, bool light) {
  DK_Stream s = written;
  dk_seek(&s, 0);
  std::vector<int> tags;
  int areaType = 3;
  for (std::int16_t tag = 0; dk_readI16(&s, &tag);) {
    tags.push_back(tag);
    if (tag == 0) break;
    dk_skip(&s, static_cast<std::size_t>(light ? light_payload(&s, tag, &areaType) : camera_payload(&s, tag)));
  }
  return tags;
}

std::vector<int> range(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

TEST_F(CameraLight, NewCameraChunkHoldsTags3To18AndReadsBack) {
  DK_Camera c;
  DK_cameraInitialize(&c);
  DK_Stream s;
  ASSERT_EQ(DK_cameraBinaryWrite(&s, &c), 1);
  std::vector<int> want = range(3, 18);
  want.push_back(0);
  EXPECT_EQ(tags_of(s, false), want);
  // The same bytes as dk_tool.py writes for a camera of the defaults.
  EXPECT_EQ(s.bytes, tool_write(R"({"pieces": [{"camera": {}}]})"));
  DK_Camera r{};
  dk_seek(&s, 0);
  ASSERT_EQ(DK_cameraBinaryRead(&s, &r), 1);
  EXPECT_EQ(r.position[0], 0.0f);
  EXPECT_EQ(r.position[1], 2.0f);
  EXPECT_EQ(r.position[2], 20.0f);
  EXPECT_EQ(r.nearDistance, 0.1f);
  EXPECT_EQ(r.farDistance, 32768.0f);
  EXPECT_EQ(r.focalLength, 50.0f);
  EXPECT_EQ(r.fov, 0.725f);
  EXPECT_EQ(r.outOfFocus, 133.95f);
  EXPECT_EQ(r.maxCircleOfConfusion, 0.00289f);
  EXPECT_EQ(DK_cameraBinaryWrite(&s, nullptr), 0);
}

// A chunk by the tool with other values, tags the writer never writes
// (1, 2, 19: read and dropped; 40: no payload) and a position of kind 3.
TEST_F(CameraLight, CameraChunkOfTheToolWithForeignTags) {
  const auto bytes = tool_write(R"({"pieces": [
      {"chunk": [[1, "i16", 7], [40, "none", 0], [19, "value", 9.5], [2, "i16", 3],
                 [3, "raw", [0, 3, 0, 2, 65, 66, 0]]], "open": true},
      {"camera": {"position": [1, 2, 3], "orientation": [0.1, 0.2, 0.3], "fov": 0.5, "dof": 2, "enlarge": 1,
                  "near_focus": 7}}]})");
  DK_Stream s(bytes.data(), bytes.size());
  DK_Camera c;
  DK_cameraInitialize(&c);
  c.position[0] = 42.0f;
  // The kind-3 position of the leading tag 3 is read and leaves the point;
  // the camera's own tag 3 then sets it.
  ASSERT_EQ(DK_cameraBinaryRead(&s, &c), 1);
  EXPECT_EQ(dk_left(&s), 0u);
  EXPECT_EQ(c.position[0], 1.0f);
  EXPECT_EQ(c.position[2], 3.0f);
  EXPECT_EQ(c.orientation[2], 0.3f);
  EXPECT_EQ(c.orientation[0], 0.1f);
  EXPECT_EQ(c.fov, 0.5f);
  EXPECT_EQ(c.depthOfField, 2);
  EXPECT_EQ(c.enlarge, 1);
  EXPECT_EQ(c.nearFocus, 7.0f);
  DK_Stream again;
  DK_cameraBinaryWrite(&again, &c);
  EXPECT_EQ(std::vector<unsigned char>(bytes.end() - static_cast<long>(again.bytes.size()), bytes.end()), again.bytes);
  // The kind-3 position alone: the point stays.
  const auto kind3 = tool_write(R"({"pieces": [{"chunk": [[3, "raw", [0, 3, 0, 2, 65, 0]]]}]})");
  DK_Stream k(kind3.data(), kind3.size());
  c.position[0] = 42.0f;
  EXPECT_EQ(DK_cameraBinaryRead(&k, &c), 1);
  EXPECT_EQ(c.position[0], 42.0f);
  EXPECT_EQ(dk_left(&k), 0u);
  DK_cameraDisposeContents(&c);
}

TEST_F(CameraLight, NullCameraSkipsToTheZeroWord) {
  std::fflush(stdout);
  DK_Stream s;
  for (std::int16_t w : {3, 1, 5, 0, 9}) dk_writeI16(&s, w);
  dk_seek(&s, 0);
  EXPECT_EQ(DK_cameraBinaryRead(&s, nullptr), 0);
  EXPECT_EQ(dk_left(&s), 2u);
  // Without a zero word the end of the stream ends the skip.
  DK_Stream open;
  for (std::int16_t w : {3, 1}) dk_writeI16(&open, w);
  dk_seek(&open, 0);
  EXPECT_EQ(DK_cameraBinaryRead(&open, nullptr), 0);
}

struct LightCase {
  int type;
  float version;
  std::vector<int> tags;
};

TEST_F(CameraLight, LightTagsByTypeAndOutputVersion) {
  std::vector<int> base = range(1, 8), spot = range(1, 10), tail = {16, 17, 18, 19, 20, 21, 23};
  base.insert(base.end(), tail.begin(), tail.end());
  spot.insert(spot.end(), tail.begin(), tail.end());
  std::vector<int> area = {29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 38};
  auto with = [](std::vector<int> v, const std::vector<int>& more) {
    v.insert(v.end(), more.begin(), more.end());
    v.push_back(0);
    return v;
  };
  const LightCase cases[] = {{1, 2.62f, with(base, {})},  {3, 2.62f, with(base, {})},   {2, 2.62f, with(spot, {})},
                             {1, 2.6f, with(base, {})},   {1, 2.65f, with(base, area)}, {2, 3.7f, with(spot, area)},
                             {3, 2.66f, with(base, area)}};
  for (const LightCase& c : cases) {
    DK_Light* l = DK_lightAllocate();
    l->type = c.type;
    l->name = dk_strdup("lamp");
    SI_versionOutput = c.version;
    DK_Stream s;
    ASSERT_EQ(DK_lightBinaryWrite(&s, l), 1);
    EXPECT_EQ(tags_of(s, true), c.tags) << c.type << " at " << c.version;
    // The tool writes the same bytes for the same light and version.
    char listing[200];
    std::snprintf(listing, sizeof listing,
                  R"({"pieces": [{"light": {"name": "lamp", "type": %d}, "output_version": %g}]})", c.type,
                  static_cast<double>(c.version));
    EXPECT_EQ(s.bytes, tool_write(listing)) << c.type << " at " << c.version;
    DK_lightDispose(&l);
  }
  EXPECT_EQ(DK_lightBinaryWrite(nullptr, nullptr), 0);
}

// Every field written at 3.7 reads back: area geometry by area type, the
// shader, the matrix; an area of type 3 writes tag 34 with no payload.
TEST_F(CameraLight, LightRoundTripByAreaType) {
  for (int areaType : {0, 1, 2, 3, 7}) {
    DK_Light* l = DK_lightAllocate();
    l->name = dk_strdup("area");
    l->type = DK_LIGHT_SPOT;
    l->colour[1] = 0.5f;
    l->interest[2] = -4.0f;
    l->cone = 0.7f;
    l->shadowMapResolution = 1024;
    l->flags[0] = 3;
    l->areaLight = 1;
    l->areaType = areaType;
    for (int i = 0; i < 12; ++i) l->areaGeometry[i] = static_cast<float>(i + 1);
    l->areaMatrix[3][0] = 5.0f;
    l->areaSelected = 1;
    l->shader = DK_udfAllocate();
    l->shader->name = dk_strdup("soft");
    l->shader->order = 2;
    DK_Stream s;
    ASSERT_EQ(DK_lightBinaryWrite(&s, l), 1);
    dk_seek(&s, 0);
    DK_Light* r = nullptr;
    ASSERT_EQ(DK_lightBinaryRead(&s, &r), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(dk_left(&s), 0u) << areaType;
    EXPECT_STREQ(r->name, "area");
    EXPECT_EQ(r->colour[1], 0.5f);
    EXPECT_EQ(r->interest[2], -4.0f);
    EXPECT_EQ(r->cone, 0.7f);
    EXPECT_EQ(r->shadowMapResolution, 1024);
    EXPECT_EQ(r->flags[0], 3);
    EXPECT_EQ(r->flags[1], 1);
    EXPECT_EQ(r->areaMatrix[3][0], 5.0f);
    EXPECT_EQ(r->areaMatrix[2][2], 1.0f);
    ASSERT_NE(r->shader, nullptr);
    EXPECT_STREQ(r->shader->name, "soft");
    EXPECT_EQ(r->shader->order, 2);
    const int carried = areaType == 0 ? 12 : areaType == 1 ? 1 : areaType == 2 ? 4 : 0;
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(r->areaGeometry[i], i < carried ? static_cast<float>(i + 1) : 0.0f) << areaType << " " << i;
    DK_lightDispose(&r);
    DK_lightDispose(&l);
  }
}

TEST_F(CameraLight, SunLightFillsItsExtensionAndASecondTypeFourReplacesIt) {
  const auto bytes = tool_write(R"({"pieces": [{"chunk": [
      [24, "string", "before"], [25, "i32", 99],
      [2, "i16", 4], [24, "string", "sky"], [25, "i32", 11], [26, "i32", -2], [27, "i16", 7], [28, "i32", 65536],
      [11, "value", 1.0], [12, "i16", 1], [22, "raw", [0, 1, 0, 2]], [45, "none", 0]]}]})");
  DK_Stream s(bytes.data(), bytes.size());
  DK_Light* l = nullptr;
  ASSERT_EQ(DK_lightBinaryRead(&s, &l), 1);
  ASSERT_TRUE(l && l->sunData);
  EXPECT_EQ(dk_left(&s), 0u);
  EXPECT_EQ(l->type, 4);
  EXPECT_STREQ(l->sunData->text, "sky");
  EXPECT_EQ(l->sunData->word1, 11);
  EXPECT_EQ(l->sunData->word2, -2);
  EXPECT_EQ(l->sunData->word3, 7);
  EXPECT_EQ(l->sunData->word4, 65536);
  DK_lightDispose(&l);
  // A second type 4 starts a new extension; the first is freed (the leak
  // checker watches).
  const auto twice = tool_write(R"({"pieces": [{"chunk": [
      [2, "i16", 4], [24, "string", "one"], [2, "i16", 4], [25, "i32", 5]]}]})");
  DK_Stream t(twice.data(), twice.size());
  ASSERT_EQ(DK_lightBinaryRead(&t, &l), 1);
  ASSERT_TRUE(l && l->sunData);
  EXPECT_EQ(l->sunData->text, nullptr);
  EXPECT_EQ(l->sunData->word1, 5);
  DK_lightDispose(&l);
}

// Chunks cut at every byte end without a hang or a fault; what was read
// before the cut is kept.
// Files of 2.65 and 2.66 carry the older shader body, which their readers
// pass over: the area tags after it still read back.
TEST_F(CameraLight, LightOfAnOlderVersionKeepsItsAreaTags) {
  const struct {
    int index;
    bool shader;
  } cases[] = {{2, false}, {3, false}, {4, true}, {7, true}};
  for (const auto& c : cases) {
    DK_VERSION = c.index;
    SI_versionOutput = DK_versionTable[c.index];
    DK_Light* l = DK_lightAllocate();
    l->shader = DK_udfAllocate();
    l->shader->name = dk_strdup("glow");
    l->areaType = 1;
    l->areaGeometry[0] = 2.5f;
    l->areaSelected = 1;
    DK_Stream s;
    SI_dbfileWriteBinHeader(&s, 0.0f, DK_MAGIC_LIGHT);
    DK_lightBinaryWrite(&s, l);
    dk_seek(&s, 0);
    DK_Light* r = nullptr;
    ASSERT_EQ(SI_dbfileReadBinHeader(&s, nullptr, nullptr), static_cast<std::int32_t>(DK_MAGIC_LIGHT));
    ASSERT_EQ(DK_lightBinaryRead(&s, &r), 1);
    EXPECT_EQ(dk_left(&s), 0u) << c.index;
    EXPECT_EQ(r->shader != nullptr, c.shader) << c.index;
    EXPECT_EQ(r->areaType, 1) << c.index;
    EXPECT_EQ(r->areaGeometry[0], 2.5f) << c.index;
    EXPECT_EQ(r->areaSelected, 1) << c.index;
    DK_lightDispose(&r);
    DK_lightDispose(&l);
  }
}

TEST_F(CameraLight, ChunksCutAnywhereEndAtTheEnd) {
  DK_Light* l = DK_lightAllocate();
  l->name = dk_strdup("cut");
  l->type = 2;
  l->areaType = 0;
  l->shader = DK_udfAllocate();
  l->shader->name = dk_strdup("s");
  DK_Stream full;
  DK_lightBinaryWrite(&full, l);
  DK_Camera c;
  DK_cameraInitialize(&c);
  DK_Stream camera;
  DK_cameraBinaryWrite(&camera, &c);
  for (std::size_t n = 0; n < full.bytes.size(); ++n) {
    DK_Stream s(full.bytes.data(), n);
    DK_Light* r = nullptr;
    EXPECT_EQ(DK_lightBinaryRead(&s, &r), 1);
    ASSERT_NE(r, nullptr);
    if (n > 8) {
      EXPECT_STREQ(r->name, "cut");
    }
    DK_lightDispose(&r);
  }
  for (std::size_t n = 0; n < camera.bytes.size(); ++n) {
    DK_Stream s(camera.bytes.data(), n);
    DK_Camera r;
    DK_cameraInitialize(&r);
    EXPECT_EQ(DK_cameraBinaryRead(&s, &r), 1);
  }
  DK_lightDispose(&l);
}

// A light element file as the database holds it: header, then the chunk.
TEST_F(CameraLight, LightFileOfTheToolAtVersion262) {
  const auto bytes = tool_write(R"({"pieces": [
      {"header": {"magic": 1400960569, "version_index": 1, "comment": null}},
      {"light": {"name": "old", "type": 2, "cone": 0.25}, "output_version": 2.62}]})");
  DK_Stream s(bytes.data(), bytes.size());
  float version = 0.0f;
  EXPECT_EQ(SI_dbfileReadBinHeader(&s, &version, nullptr), static_cast<std::int32_t>(DK_MAGIC_LIGHT));
  EXPECT_EQ(version, 2.62f);
  DK_Light* l = nullptr;
  ASSERT_EQ(DK_lightBinaryRead(&s, &l), 1);
  EXPECT_STREQ(l->name, "old");
  EXPECT_EQ(l->cone, 0.25f);
  EXPECT_EQ(l->shader, nullptr);
  EXPECT_EQ(l->areaType, 3);
  SI_versionOutput = 2.62f;
  DK_VERSION = 1;
  DK_Stream header;
  SI_dbfileWriteBinHeader(&header, 9.0f, DK_MAGIC_LIGHT);
  DK_lightBinaryWrite(&header, l);
  EXPECT_EQ(header.bytes, bytes);
  DK_lightDispose(&l);
}

}  // namespace
