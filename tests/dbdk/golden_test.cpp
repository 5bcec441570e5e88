// Element files written by dk_tool.py from a listing (from the record
// tables, with python's struct) against ours: what the tool writes, we read
// and write again byte for byte; its tagged form reads as the untagged one.
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_prototype.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Listings in JSON go to the Python tool, which turns them into files; our readers parse these,
// and our writers must reproduce the same bytes. One test goes the other way and lets the tool
// dump a file of ours. Mesh files pass through a reader and a writer that handle header, optional
// prototype, tag and body in that order. Version and normal settings are globals, so they are set
// before reading and writing.
class Golden : public dk_test::Dk_Test {};

// The fractions here are multiples of 1/8, which a float holds exactly, so no rounding can make
// the two writers differ. The polygons share vertices 0 and 2 but give them other normals and
// coordinates, so mixed-up corners would show.
const char* kMesh = R"({"flag": 10, "discontinuity": 33.25,
  "vertices": [{"position": [0, 0, 0], "flag": 1}, {"position": [1.5, 0, -2], "flag": 0},
               {"position": [1.5, 1, 0.125], "flag": 0}, {"position": [0, 1, 7], "flag": 1}],
  "polygons": [{"nodes": [{"vertex": 0, "normal": [0, 0, 1], "uv": [0, 0]}, {"vertex": 1, "normal": [0, 0.5, 1], "uv": [1, 0]},
                          {"vertex": 2, "normal": [0, 0, -1], "uv": [1, 1]}], "material": 2, "flag": 1},
               {"nodes": [{"vertex": 0, "normal": [1, 0, 0], "uv": [0.25, 0.75]}, {"vertex": 3, "normal": [0, 1, 0], "uv": [0, 1]},
                          {"vertex": 2, "normal": [0, 0, 1], "uv": [0.5, 0.5]}], "material": 0, "flag": 0}],
  "edges": [{"vertices": [0, 1], "flag": 3}, {"vertices": [1, 2], "flag": 0}, {"vertices": [2, 3], "flag": 8}]})";

// Header, prototype, "HRCH" and a mesh body, as a file-level reader and
// writer of the kit go through them.
struct Read {
  // Mesh and prototype belong to the caller. The prototype stays null when the file has none.
  DK_Mesh* mesh = nullptr;
  DK_Prototype* prototype = nullptr;
  std::int32_t tag = 0;
  bool ok = false;
};

// The header reader returns the tag that follows the header. If that is a prototype, the next tag
// is read after it; if not, the tag already stands for the body. A null prototype makes the mesh
// reader expect an id before the values. ok also requires that no bytes are left over.
Read read_file(const std::vector<unsigned char>& bytes) {
  Read r;
  DK_Stream s(bytes.data(), bytes.size());
  float version = 0;
  r.tag = DK_headerReadBinary(&s, &version, nullptr);
  if (r.tag == DK_tag("PROT")) {
    r.prototype = DK_prototypeRead(&s);
    dk_readI32(&s, &r.tag);
  }
  if (r.tag == DK_tag("HRCH")) r.mesh = DK_meshReadBinary(&s, r.prototype);
  r.ok = r.mesh && !s.failed && dk_left(&s) == 0;
  return r;
}

// Takes no version or normal argument: the caller sets DK_VERSION and DK_NORMAL first. The
// prototype is written ahead of the mesh and then guides how the mesh is written, so both must use
// the same one.
std::vector<unsigned char> write_file(const DK_Mesh* mesh) {
  DK_Stream s;
  DK_headerWriteBinary(&s, nullptr);
  DK_Prototype* prototype = nullptr;
  DK_prototypeInitModel(&prototype, 1);
  DK_prototypeWrite(&s, prototype);
  dk_writeTag(&s, "HRCH");
  DK_meshWriteBinary(&s, mesh, prototype);
  DK_prototypeDispose(&prototype);
  return s.bytes;
}

std::string golden_ascii(const DK_Mesh* m) {
  DK_Stream s;
  DK_meshWriteAscii(&s, m, "");
  return dk_text(s);
}

TEST_F(Golden, MeshFilesOfEveryVersionEqualOursByteForByte) {
  for (int version : {0, 2, 4, 5, 7}) {
    for (int normal : {0, 1}) {
      DK_VERSION = version;
      DK_NORMAL = normal;
      const std::string v = std::to_string(version);
      const std::string header = R"({"header": {"magic": 1400960564, "version_index": )" + v + R"(, "comment": null}})";
      const std::vector<unsigned char> tools = tool_write(
          R"({"pieces": [)" + header + R"(, {"prototype": {"version_index": )" + v + R"(, "normal": )" +
          std::to_string(normal) + R"(}}, {"tag": "HRCH"}, {"mesh": )" + kMesh + "}]}");
      // Guards against an empty or stunted file, which would make the later comparisons say
      // little.
      ASSERT_GT(tools.size(), 200u);
      Read ours = read_file(tools);
      ASSERT_TRUE(ours.ok) << "version " << version;
      EXPECT_EQ(ours.mesh->nbPolygons, 2);
      EXPECT_EQ(ours.mesh->vertices[3].position[2], 7.0f);
      EXPECT_EQ(write_file(ours.mesh), tools) << "version " << version << " normal " << normal;

      // The same mesh with an id before every value and no prototype.
      const std::vector<unsigned char> tagged_bytes =
          tool_write(R"({"pieces": [)" + header + R"(, {"tag": "HRCH"}, {"mesh": )" + kMesh + R"(, "tagged": true}]})");
      Read tagged = read_file(tagged_bytes);
      ASSERT_TRUE(tagged.ok);
      // Both meshes are turned into text under the same setting, whatever this round used for the
      // file. The next round sets it again.
      DK_NORMAL = 1;
      DK_Mesh* full = tagged.mesh;
      DK_Mesh* from_default = ours.mesh;
      // Comparing text covers the nested polygons and nodes at once. It is done for versions 4, 5
      // and 7 with normals on; in the other rounds the two readings aren't expected to match.
      if (version >= 4 && normal == 1) {
        EXPECT_EQ(golden_ascii(full), golden_ascii(from_default));
      }
      for (Read* r : {&ours, &tagged}) {
        DK_meshDispose(&r->mesh);
        DK_prototypeDispose(&r->prototype);
      }
    }
  }
}

TEST_F(Golden, CurveChunksEqualOursByteForByte) {
  const std::string curve = R"({"type": 175, "pre": 2, "post": 1, "flags": 3, "interpolation": 2,
    "keys": [{"time": 0, "value": 1, "left": 0.5, "right": 0.25, "interpolation": 2, "flag": 1},
             {"time": 10, "value": 4, "left": -1, "right": 2, "interpolation": 1, "key_type": 2, "spline": 3},
             {"time": 20, "value": -2, "interpolation": 0, "key_type": 1}]})";
  // The version stays text because it is pasted into the listing as a JSON number, and is turned
  // into a float for our writer further down.
  for (const char* output : {"2.62", "2.65", "3.7"}) {
    const std::vector<unsigned char> tools =
        tool_write(std::string(R"({"pieces": [{"fcurve": )") + curve + R"(, "output_version": )" + output + "}]}");
    DK_Stream in(tools.data(), tools.size());
    DK_Fcurve* c = nullptr;
    DK_fcurveBinaryRead(&in, &c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dk_left(&in), 0u);
    EXPECT_EQ(c->nbKeys, 3);
    EXPECT_EQ(c->keys[1].splineIndex, 3);
    EXPECT_EQ(DK_fcurveValue(c, 5), 1.0f);  // a hidden curve: 1 for a positive value
    // The writer picks the form of the key count by this global, so it must match the version the
    // tool was given.
    SI_versionOutput = std::stof(output);
    DK_Stream out;
    DK_fcurveBinaryWrite(&out, c);
    EXPECT_EQ(out.bytes, tools) << output;
    DK_fcurveDispose(&c);
  }
}

TEST_F(Golden, ToolDumpsWhatWeWrite) {
  DK_Mesh* m = DK_meshAllocate();
  const std::vector<unsigned char> bytes = write_file(m);
  DK_meshDispose(&m);
  const std::string file = path("empty.hrc");
  DK_Stream s(bytes.data(), bytes.size());
  ASSERT_TRUE(DK_streamSave(s, file.c_str()));
  const std::string listing = tool({"dump", file, "--body", "mesh"});
  EXPECT_NE(listing.find("\"discontinuity\": 60.0"), std::string::npos) << listing;
  // The tool lists trailing bytes when it finds data behind the body, so their absence shows that
  // it agrees with us on where the mesh ends.
  EXPECT_EQ(listing.find("trailing_bytes"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\"tag\": \"HRCH\""), std::string::npos) << listing;
}

}  // namespace
