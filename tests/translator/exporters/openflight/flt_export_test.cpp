// The OpenFlight exporter in-process, read back record by record: the
// order of the records with default options, the revisions, faces and
// vertex lists, names and long identifiers, transformation records, light
// sources, the frame loop, the export directory, long polygons and output
// that cannot be written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using exporter_test::reported;

// One OpenFlight record: a two-byte opcode, a two-byte length that counts the four header bytes
// too, and the offset of the header in the file. The payload starts at `at + 4`.
struct Record {
  int opcode;
  int length;
  std::size_t at;
};

// Reads a big-endian signed value. The bytes pass through unsigned char so that one above 0x7F
// does not spill its sign into the other half; 0xFF 0xFF gives -1, the value for "no texture".
int get16(const std::string& b, std::size_t at) {
  return static_cast<std::int16_t>((static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]));
}

// Big-endian like get16, but unsigned. None of these readers checks the range, so `at` must come
// from a record that records_of accepted.
std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0f.
float get_float(const std::string& b, std::size_t at) {
  const std::uint32_t bits = get32(b, at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Every record in file order; an empty list when a length runs out of the file.
std::vector<Record> records_of(const std::string& b) {
  std::vector<Record> out;
  std::size_t at = 0;
  while (at + 4 <= b.size()) {
    const int opcode = get16(b, at);
    // Lengths are unsigned in the file, so the sign get16 gives to values above 32767 is taken off
    // again.
    const int length = static_cast<std::uint16_t>(get16(b, at + 2));
    // A length below 4 could not even cover its own header, and a length of 0 would keep the loop
    // at the same offset for ever.
    if (length < 4 || at + length > b.size()) return {};
    out.push_back({opcode, length, at});
    at += length;
  }
  // One to three bytes left at the end are too few for a header and also make the whole file count
  // as unreadable. That is why tests first assert that the list is not empty.
  return at == b.size() ? out : std::vector<Record>{};
}

// Leaves out the vertex records, opcodes 68 to 71, unless asked for them, so that an expected
// sequence need not spell out one number per corner.
std::vector<int> opcodes(const std::vector<Record>& records, bool vertices = false) {
  std::vector<int> out;
  for (const Record& r : records)
    if (vertices || r.opcode < 68 || r.opcode > 71) out.push_back(r.opcode);
  return out;
}

std::size_t count(const std::vector<Record>& records, int opcode) {
  std::size_t n = 0;
  for (const Record& r : records) n += r.opcode == opcode;
  return n;
}

// The pointer leads into the caller's vector, so it goes stale when that vector is assigned again.
const Record* first(const std::vector<Record>& records, int opcode) {
  for (const Record& r : records)
    if (r.opcode == opcode) return &r;
  return nullptr;
}

// Runs the exporter and keeps the last file's bytes next to the records parsed from it, as the
// tests need both: the records give offsets and `bytes` gives the content.
class FltExport : public exporter_test::Exporter_Test {
 protected:
  int export_flt(const std::string& name, const std::vector<Option>& options = {}, Export_Stats* stats = nullptr) {
    return exporter_test::run_exporter(LX_Export_MultiGen_FLT_File, file(name), options, stats);
  }
  // Three used surfaces, each on one triangle of one instance; with
  // "default" four are written.
  void four_surfaces() {
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const char* names[3] = {"red", "green", "blue"};
    exporter_test::Mesh m{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {}, {}, {}, {}};
    for (int i = 0; i < 3; ++i) {
      // A failed ASSERT in this helper returns from the helper only; the calling test carries on
      // and fails at its own checks.
      ASSERT_EQ(Lx_Surface(names[i], Lt_COLOR, Lt_RGB, colours[i], Lt_CMDEND), 0);
      // Corner numbers start at 1. The three polygons use the same three corners and differ only
      // in their surface, and the fourth vertex is used by none.
      m.polygons.push_back({1, 2, 3});
      m.surfaces.push_back(names[i]);
    }
    define_object("tris", m);
    add_instance("tris", "tris");
  }
  // Replaces `bytes` on each call, so offsets from an earlier export must not be used with it
  // afterwards.
  std::vector<Record> exported(const std::string& name, const std::vector<Option>& options = {}) {
    EXPECT_EQ(export_flt(name, options), 0);
    bytes = read(name);
    return records_of(bytes);
  }
  std::string bytes;
};

TEST_F(FltExport, DefaultLayoutAndPatchedCounters) {
  four_surfaces();
  const auto records = exported("d.flt");
  ASSERT_FALSE(records.empty());
  // header, colours, materials, light, eyepoints, vertex palette, push,
  // g1, push, g2, push, the instance's object with its faces, three pops
  std::vector<int> expected = {1, 32, 66, 102, 83, 67, 10, 2, 10, 2, 10, 4, 10};
  // Each face is followed by its own level holding one vertex list: face, push, list, pop.
  for (int f = 0; f < 3; ++f) expected.insert(expected.end(), {5, 10, 72, 11});
  // Four levels are still open when the last face ends (opened after the palette, g1, g2 and the
  // object), so four pops close them.
  expected.insert(expected.end(), {11, 11, 11, 11});
  // The expected list has 13 + 12 + 4 = 29 numbers, below the 32 at which gtest's printer cuts a
  // container short, so the two strings compare it in full.
  EXPECT_EQ(::testing::PrintToString(opcodes(records)), ::testing::PrintToString(expected));
  EXPECT_EQ(records[0].length, 260);
  // The revision follows the 4 header bytes and an 8-byte identifier. Version 14.2 is stored as
  // 1420.
  EXPECT_EQ(get32(bytes, 12), 1420u);
  {
    // The date of the header: month from 1, the full year of today.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int month = 0, day = 0, year = 0;
    ASSERT_EQ(std::sscanf(bytes.c_str() + 20, "%d/%d/%d", &month, &day, &year), 3);
    EXPECT_EQ(year, 1900 + local.tm_year);
    EXPECT_EQ(month, local.tm_mon + 1);
  }
  EXPECT_EQ(records[1].length, 2180);
  // The palette has a fixed size: 4 header bytes and 64 entries of 184 bytes, 4 + 11776 = 11780.
  EXPECT_EQ(records[2].length, 11780);
  // Four entries written ("default" first), 60 left zero.
  const std::size_t materials = records[2].at + 4;
  const Surface_Type* red = lookup_surface("red");
  ASSERT_NE(red, nullptr);
  // Diffuse is the second colour of an entry, floats 3 to 5. The surface colour is 1, 0, 0, so its
  // red part equals the diffuse level alone and its green part is 0.
  EXPECT_EQ(get_float(bytes, materials + 184 + 3 * 4), red->diffuse) << "red's diffuse red";
  EXPECT_EQ(get_float(bytes, materials + 184 + 4 * 4), 0.0f) << "red's diffuse green";
  // The explicit length keeps the terminating zero in the expected string, so a longer name that
  // merely starts with "blue" would fail.
  EXPECT_EQ(bytes.substr(materials + 3 * 184 + 60, 5), std::string("blue\0", 5));
  // Compared inside EXPECT_TRUE so that a failure does not print 11040 bytes twice.
  EXPECT_TRUE(bytes.substr(materials + 4 * 184, 60 * 184) == std::string(60 * 184, '\0'));
  EXPECT_EQ(records[4].length, 4088);
  EXPECT_EQ(get16(bytes, first(records, 2)->at + 4), 'g' << 8 | '1');
  // Counters: two groups, three faces, no light source.
  EXPECT_EQ(get16(bytes, 52), 2);
  EXPECT_EQ(get16(bytes, 58), 3);
  EXPECT_EQ(get16(bytes, 252), 0);
  // The vertex palette's total covers its own 8 bytes and every vertex record.
  std::uint32_t vertices = 8;
  for (const Record& r : records)
    if (r.opcode >= 68 && r.opcode <= 71) vertices += r.length;
  EXPECT_EQ(get32(bytes, records[5].at + 4), vertices);
  // Three faces of three corners make nine records although all of them use the same three points.
  EXPECT_EQ(count(records, 69) + count(records, 68) + count(records, 70) + count(records, 71), 9u);
  // Faces name their materials.
  const Record* face = first(records, 5);
  EXPECT_EQ(face->length, 64);
  EXPECT_EQ(bytes.substr(face->at + 4, 3), std::string("f0\0", 3));
  EXPECT_EQ(get16(bytes, face->at + 30), 1) << "red is material 1";
  // The field holds 0xFFFF, which get16 returns as -1.
  EXPECT_EQ(get16(bytes, face->at + 28), -1) << "no texture";
}

TEST_F(FltExport, RevisionsSetHeaderFaceAndVertexLengths) {
  exporter_test::Mesh m = exporter_test::triangle();
  // With normals on the mesh the vertices come out as opcode 69, which the checks below look for;
  // tests that turn normals off get 68 instead.
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  define_object("tri", m);
  add_instance("tri", "tri");
  // One row per version asked for: the revision expected in the header, then record lengths in
  // bytes, then the header's flag word.
  struct Case {
    const char* version;
    std::uint32_t revision;
    int header, palette, face, vertex;
    std::uint32_t flags;
  };
  // The last row asks for 16.0 and expects the same numbers as 14.2: a version the exporter does
  // not write falls back to the 14.2 layout.
  const Case cases[] = {
      {"14.2", 1420, 260, 2180, 64, 48, 0x80000000u}, {"15.2", 1520, 276, 4232, 78, 52, 0x80000000u},
      {"15.4", 1540, 276, 4232, 78, 52, 0x80000000u}, {"15.5", 1550, 276, 4232, 80, 52, 0xC0000000u},
      {"16.0", 1420, 260, 2180, 64, 48, 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The version is a text option, so it goes in the third field and the number stays 0. Each
    // round overwrites v.flt.
    const auto records = exported("v.flt", {{"file_format_version", 0, c.version}});
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(get32(bytes, 12), c.revision);
    EXPECT_EQ(records[0].length, c.header);
    EXPECT_EQ(get32(bytes, 64), c.flags);
    EXPECT_EQ(records[1].length, c.palette);
    ASSERT_NE(first(records, 5), nullptr);
    EXPECT_EQ(first(records, 5)->length, c.face);
    ASSERT_NE(first(records, 69), nullptr);
    EXPECT_EQ(first(records, 69)->length, c.vertex);
    // 15.x writes one material record per surface instead of the palette.
    EXPECT_EQ(count(records, 66), c.revision == 1420 ? 1u : 0u);
    EXPECT_EQ(count(records, 113), c.revision == 1420 ? 0u : 1u);
  }
}

TEST_F(FltExport, SharedCornersStillGetARecordEach) {
  // Two quads sharing the edge 2-3.
  exporter_test::Mesh m{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {{1, 2, 3, 4}, {2, 5, 6, 3}},
                        {}, {}, {}};
  define_object("q", m);
  add_instance("q", "q");
  const auto records = exported("q.flt", {{"enable_normals", 0}});
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(count(records, 68), 8u);
  std::vector<std::uint32_t> offsets;
  for (const Record& r : records) {
    if (r.opcode != 72) continue;
    // 4 header bytes and one 4-byte offset for each of the four corners.
    EXPECT_EQ(r.length, 20);
    for (int i = 0; i < 4; ++i) offsets.push_back(get32(bytes, r.at + 4 + 4 * i));
  }
  // The corners point at the eight records in order, from offset 8.
  ASSERT_EQ(offsets.size(), 8u);
  // Offsets count from the start of the palette record, whose own 8 bytes come first. A vertex
  // without normal takes 40 bytes, so they run 8, 48, 88 up to 288.
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(offsets[i], 8u + 40u * i);
}

TEST_F(FltExport, NamesOfSevenCharactersFitEightGetALongIdentifier) {
  define_object("tri", exporter_test::triangle());
  add_instance("sevenCh", "tri");
  add_instance("eightChr", "tri");
  const auto records = exported("n.flt");
  ASSERT_FALSE(records.empty());
  std::vector<const Record*> objects, ids;
  for (const Record& r : records) {
    if (r.opcode == 4) objects.push_back(&r);
    if (r.opcode == 33) ids.push_back(&r);
  }
  ASSERT_EQ(objects.size(), 2u);
  // The test does not depend on which instance is written first: the pair is put in order by the
  // first letter of the name.
  if (bytes[objects[0]->at + 4] == 'e') std::swap(objects[0], objects[1]);
  EXPECT_EQ(bytes.substr(objects[0]->at + 4, 8), std::string("sevenCh\0", 8));
  // The name field has 8 bytes, the last one kept for the zero, so the eighth character is cut off
  // here and survives only in the long identifier.
  EXPECT_EQ(bytes.substr(objects[1]->at + 4, 8), std::string("eightCh\0", 8));
  ASSERT_EQ(ids.size(), 1u);
  // 4 header bytes and the 8 characters, with no terminating zero.
  EXPECT_EQ(ids[0]->length, 12);
  EXPECT_EQ(bytes.substr(ids[0]->at + 4, 8), "eightChr");
  // An object record is 28 bytes long. The long identifier has no reference to its owner, so its
  // place directly behind the object is what ties them together.
  EXPECT_EQ(ids[0]->at, objects[1]->at + 28) << "right after its object";
}

TEST_F(FltExport, TranslationOnlyMatrixWritesMatrixAndTranslate) {
  define_object("tri", exporter_test::triangle());
  add_instance("moved", "tri");
  const float move[3] = {1, 2, 3};
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "moved", Lt_POSTMULTIPLY, Lt_TRANSLATE, move, Lt_CMDEND), 0);
  const auto records = exported("m.flt");
  ASSERT_FALSE(records.empty());
  const Record* matrix = first(records, 49);
  const Record* translate = first(records, 78);
  ASSERT_NE(matrix, nullptr);
  ASSERT_NE(translate, nullptr);
  // A pure translation must not bring rotate or scale records with it.
  EXPECT_EQ(count(records, 80) + count(records, 79), 0u);
  // z up: (1, 2, 3) becomes (1, -3, 2) in the last row.
  EXPECT_EQ(get_float(bytes, matrix->at + 4 + 48), 1.0f);
  EXPECT_EQ(get_float(bytes, matrix->at + 4 + 52), -3.0f);
  EXPECT_EQ(get_float(bytes, matrix->at + 4 + 56), 2.0f);
  EXPECT_EQ(translate->length, 56);
  // The matrix record takes 4 + 16 * 4 = 68 bytes, so the translate record follows it without a
  // gap.
  EXPECT_EQ(translate->at, matrix->at + 68);
}

TEST_F(FltExport, LightsAmbientOnlyAndAVerticalSpot) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  // The default scene holds only its ambient light: the default entry.
  auto records = exported("a.flt");
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(count(records, 102), 1u);
  EXPECT_EQ(get32(bytes, first(records, 102)->at + 4), 1u) << "the default entry's index";
  EXPECT_EQ(count(records, 101), 0u);

  // The light stands ten units above the point it shines at, so its direction has no horizontal
  // part from which a heading could be worked out.
  const LdVector from{0, 10, 0}, below{0, 0, 0};
  ASSERT_EQ(Lx_Light("spotlight", Lt_MODEL, Lt_SPOT, Lt_CMDSEP, Lt_SHINEFROM, &from, Lt_CMDSEP, Lt_SHINEAT, &below,
                     Lt_CMDEND),
            0);
  records = exported("s.flt");
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(count(records, 101), 1u);
  const Record* source = first(records, 101);
  EXPECT_EQ(get16(bytes, 252), 1) << "light counter in the header";
  const float yaw = get_float(bytes, source->at + 56), pitch = get_float(bytes, source->at + 60);
  // With no heading the yaw has to be plain 0; a NaN would fail this comparison.
  EXPECT_EQ(yaw, 0.0f);
  EXPECT_NEAR(pitch, -90.0f, 1e-3);
  // The name has nine characters. "tri" needs no long identifier, so the first one in the file
  // belongs to the light.
  EXPECT_EQ(first(records, 33)->at, source->at + 64) << "a long identifier for 'spotlight'";
  const Record* entry = first(records, 102);
  // A real light takes index 0, where the ambient-only scene above had the default entry with
  // index 1.
  EXPECT_EQ(get32(bytes, entry->at + 4), 0u);
  EXPECT_EQ(get32(bytes, entry->at + 88), 2u) << "spot";
}

TEST_F(FltExport, FrameLoop) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  curr_scene->anim_start = 0;
  // Both ends count: ticks 0 to 3 are four frames when the step is one tick.
  curr_scene->anim_end = 3;
  struct Case {
    const char* what;
    std::vector<Option> options;
    std::size_t objects, animation_groups;
  };
  // The zero-rate check below shows that 30 frames a second step by 160 ticks, which makes 4800
  // ticks a second. At 9600 frames the step would be half a tick, and these cases expect a whole
  // one.
  const Case cases[] = {
      {"no anim_instances: no loop", {{"enable_animation", 1}}, 1, 0},
      {"copies, rate 9600: 4 frames of one tick", {{"enable_animation", 1}, {"anim_instances", 0}, {"frame_rate", 9600}}, 4, 1},
      {"instances: one object, four references",
       {{"enable_animation", 1}, {"anim_instances", 1}, {"frame_rate", 9600}}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto records = exported("f.flt", c.options);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(count(records, 4), c.objects);
    std::size_t animation = 0;
    for (const Record& r : records)
      if (r.opcode == 2 && bytes.substr(r.at + 4, 8) == std::string("Animati\0", 8)) ++animation;
    EXPECT_EQ(animation, c.animation_groups);
    int depth = 0;
    for (const Record& r : records) depth += (r.opcode == 10) - (r.opcode == 11);
    EXPECT_EQ(depth, 0) << "pushes and pops pair up";
  }
  // One definition (62) holds the geometry, and each of the four frames refers to it with its own
  // record (61).
  const auto records = exported("i.flt", {{"enable_animation", 1}, {"anim_instances", 1}, {"frame_rate", 9600}});
  EXPECT_EQ(count(records, 62), 1u);
  EXPECT_EQ(count(records, 61), 4u);

  // A rate of 0 is reported and 30 frames a second are written.
  curr_scene->anim_end = 160;
  // Drops what earlier exports reported, so that the check below can only be met by this one.
  exporter_test::reports().clear();
  const auto zero = exported("z.flt", {{"enable_animation", 1}, {"anim_instances", 0}, {"frame_rate", 0}});
  EXPECT_EQ(count(zero, 4), 2u) << "ticks 0 and 160";
  EXPECT_TRUE(reported("ERR_EXPORT_FLT_FRAME_RATE"));
}

TEST_F(FltExport, ExportDirectoryHoldsTheDatabase) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  std::filesystem::create_directories(dir / "models");
  // Calls export_flt and not exported(), because the file ends up one folder deeper than the name
  // given here.
  ASSERT_EQ(export_flt("models/ship.flt", {{"create_export_directory", 1}}), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "models" / "ship" / "ship.flt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "models" / "ship.flt"));
  struct stat st {};
  ASSERT_EQ(::stat(file("models/ship").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is set to 0 and put straight back; it belongs
  // to the whole process.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask) << "the umask decides, as for any new directory";
}

TEST_F(FltExport, PolygonBeyondAVertexListIsAFanOfTriangles) {
  // As one vertex list this polygon would need 4 + 4 * 20000 = 80004 bytes, but a 16-bit length
  // ends at 65535, which leaves room for 16382 corners.
  constexpr int kCorners = 20000;
  exporter_test::Mesh m;
  for (int i = 0; i < kCorners; ++i) {
    const double a = 2 * M_PI * i / kCorners;
    m.vertices.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
  }
  m.polygons.emplace_back();
  for (int i = 1; i <= kCorners; ++i) m.polygons.back().push_back(i);
  define_object("disc", m);
  add_instance("disc", "disc");
  const auto records = exported("p.flt", {{"enable_normals", 0}});
  ASSERT_FALSE(records.empty()) << "every length fits its record";
  // The triangles of the fan share the polygon's corners, so the vertices are written once and not
  // three times per triangle.
  EXPECT_EQ(count(records, 68), static_cast<std::size_t>(kCorners));
  EXPECT_EQ(count(records, 5), static_cast<std::size_t>(kCorners - 2));
  // A triangle's list is 4 header bytes and three offsets.
  for (const Record& r : records)
    if (r.opcode == 72) ASSERT_EQ(r.length, 16);
  // Face names keep to seven characters.
  for (const Record& r : records)
    if (r.opcode == 5) ASSERT_EQ(bytes[r.at + 11], '\0');
  EXPECT_EQ(static_cast<std::uint16_t>(get16(bytes, 58)), (kCorners - 2) & 0xFFFF);
}

TEST_F(FltExport, OutputThatCannotBeWrittenFailsAndLeavesNoFile) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  // /dev/full opens normally but refuses every write for lack of space, which separates a write
  // error from the open error tested below. The path is absolute, so export_flt with its test
  // folder is not used.
  EXPECT_EQ(exporter_test::run_exporter(LX_Export_MultiGen_FLT_File, "/dev/full", {}), 1);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  // Cleaning up after a failed export must not remove the device or put a regular file in its
  // place.
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";
  EXPECT_TRUE(reported("OUTERR_FILE_WRITE"));
  exporter_test::reports().clear();
  EXPECT_EQ(export_flt("missing/x.flt"), 1);
  EXPECT_TRUE(reported("OUTERR_FILE_OPEN_WRITE"));
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) ADD_FAILURE() << "left behind: " << e.path();
}

// The identifiers of the group (2) and object (4) records and the levels,
// in file order after the two fixed groups: "(" for push, ")" for pop.
std::string tree_of(const std::string& bytes, const std::vector<Record>& records) {
  std::string out;
  int groups = 0;
  for (const Record& r : records) {
    // The counter goes up only for group records. The first two, g1 and g2, are skipped, and the
    // next line drops everything before the second of them.
    if (r.opcode == 2 && ++groups <= 2) continue;
    if (groups < 2) continue;
    if (r.opcode == 10) out += "(";
    if (r.opcode == 11) out += ")";
    if (r.opcode == 2 || r.opcode == 4) {
      std::string name = bytes.substr(r.at + 4, 8);
      // Cuts the 8-byte field at its first zero, so the padding does not get into the text.
      name.resize(std::strlen(name.c_str()));
      out += (r.opcode == 2 ? "G:" : "O:") + name + " ";
    }
  }
  return out;
}

TEST_F(FltExport, InstanceTreeBecomesGroupsAndObjects) {
  define_object("tri", exporter_test::triangle());
  ASSERT_NE(add_object("holder"), nullptr);
  // "holder" stays an empty object, and no object or primitive is left current when the instances
  // are made.
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  for (const char* name : {"group", "sub"}) ASSERT_NE(create_null_instance(name), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("leaf", "tri", "group");
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "sub", Lt_INSTANCE, "group", Lt_CMDEND), 0);
  add_instance("inner", "tri", "sub");
  exporter_test::hide("sub");
  // An instance attached below an object hangs from that object's instance.
  ASSERT_NE(::add_instance("holder", "parent"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "parent", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Add_Instance(Lt_INSTANCE, "kid", Lt_OBJECT, "tri", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "kid", Lt_OBJECT, "holder", Lt_CMDEND), 0);

  auto records = exported("t.flt", {{"enable_normals", 0}});
  ASSERT_FALSE(records.empty());
  std::string tree = tree_of(bytes, records);
  // The hidden "sub" writes nothing; "inner" comes at its level.
  for (const char* part : {"G:group (", "O:leaf (", "O:inner (", "G:parent (O:kid ("})
    EXPECT_NE(tree.find(part), std::string::npos) << part << " in " << tree;
  EXPECT_EQ(tree.find("sub"), std::string::npos) << tree;
  int depth = 0;
  for (const Record& r : records) depth += (r.opcode == 10) - (r.opcode == 11);
  EXPECT_EQ(depth, 0);

  // Without the hierarchy: objects only, one after the other.
  records = exported("f.flt", {{"enable_normals", 0}, {"enable_hierarchy", 0}});
  ASSERT_FALSE(records.empty());
  tree = tree_of(bytes, records);
  EXPECT_EQ(tree.find("G:"), std::string::npos) << tree;
  // leaf, inner and kid have geometry; the nulls and the empty "holder" give no object.
  EXPECT_EQ(count(records, 4), 3u) << tree;
  EXPECT_EQ(count(records, 49), 0u) << "world coordinates, no matrices";
}

TEST_F(FltExport, UnknownOptionIsReportedAndSkipped) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  EXPECT_EQ(export_flt("u.flt", {{"no_such_option", 1}}), 0);
  EXPECT_TRUE(reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
}

}  // namespace
