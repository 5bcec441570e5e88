// Mesh records and both mesh body forms.
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_mesh.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Sends a small two-quad mesh through the binary and ASCII writers and back through the readers,
// often comparing the resulting text instead of separate fields. Other tests feed hand-built
// bodies and texts to the readers to pin down what bad counts, unknown ids and early ends lead to.
// The fixture owns one prototype, whose field lists steer the binary form. A test asks for the
// default one or fills its own, and gives the same one to writer and reader. TearDown releases it
// before the base fixture's own teardown.
class Mesh : public dk_test::Dk_Test {
 protected:
  void TearDown() override {
    DK_prototypeDispose(&proto);
    dk_test::Dk_Test::TearDown();
  }
  // Disposes the prototype already held before building the next, so calls in a loop don't leak. A
  // pointer from an earlier call is dead afterwards.
  const DK_Prototype* default_prototype() {
    DK_prototypeDispose(&proto);
    DK_prototypeInitMesh(&proto, 1);
    return proto;
  }
  DK_Prototype* proto = nullptr;
};

// Two quads over six vertices, with flags, normals, uvs and edges.
DK_Mesh* sample_mesh() {
  DK_Mesh* m = DK_meshAllocate();
  m->flag = DK_MESH_FACETED | DK_MESH_AVERAGED;
  m->discontinuity = 45.5f;
  m->nbVertices = 6;
  m->vertices = DK_vertexAllocate(6);
  // Vertex 5 lands at (2.5, 1, -1.25) and vertex 3 alone carries a flag; the test of lists without
  // a zero looks for both.
  for (int i = 0; i < 6; ++i) {
    m->vertices[i].position[0] = static_cast<float>(i) * 0.5f;
    m->vertices[i].position[1] = static_cast<float>(i % 2);
    m->vertices[i].position[2] = -1.25f;
    m->vertices[i].flag = static_cast<short>(i == 3);
  }
  m->nbPolygons = 2;
  m->polygons = DK_polygonAllocate(2);
  // The 4 is the node count and the vertex indices follow it. The two quads share vertices 2 and
  // 3.
  DK_polygonInitializeVertex(&m->polygons[0], 4, 0, 1, 3, 2);
  DK_polygonInitializeVertex(&m->polygons[1], 4, 2, 3, 5, 4);
  for (int p = 0; p < 2; ++p) {
    m->polygons[p].material = static_cast<short>(p + 1);
    m->polygons[p].flag = static_cast<short>(p);
    for (int n = 0; n < 4; ++n) {
      m->polygons[p].nodes[n].normal[2] = 1.0f;
      m->polygons[p].nodes[n].uTxt = static_cast<float>(n) * 0.25f;
      m->polygons[p].nodes[n].vTxt = 0.75f;
    }
  }
  m->nbEdges = 3;
  m->edges = DK_edgeAllocate(3);
  // Edges count from 1: the allocation for 3 has entries 0 to 3, and entry 0 holds no edge. Edge 2
  // joins vertices 1 and 2 and is the one with flags.
  for (int e = 1; e <= 3; ++e) {
    m->edges[e].vertices[0] = e - 1;
    m->edges[e].vertices[1] = e;
    m->edges[e].flag = static_cast<short>(e == 2 ? DK_EDGE_VISIBLE | DK_EDGE_HARD : 0);
  }
  return m;
}

std::string ascii_of(const DK_Mesh* m) {
  DK_Stream s;
  DK_meshWriteAscii(&s, m, "");
  return dk_text(s);
}

// Reads an ASCII block written by DK_meshWriteAscii (after its keyword).
DK_Mesh* read_ascii(const std::string& text) {
  // The reader starts behind the keyword, so the text is cut four characters after the point where
  // "mesh" begins.
  const std::size_t at = text.find("mesh");
  DK_Stream s{text.substr(at + 4)};
  return DK_meshReadAscii(&s);
}

TEST_F(Mesh, EmptyMeshInBothForms) {
  DK_Mesh* m = DK_meshAllocate();
  DK_Stream s;
  EXPECT_EQ(DK_meshWriteBinary(&s, m, default_prototype()), 1);
  // 0x42700000 is 60.0 as a big-endian float, the discontinuity a new mesh starts with. The other
  // bytes of the 18 are zero.
  Bytes expected = {0, 0, 0x42, 0x70, 0, 0};
  expected.resize(18, 0);
  EXPECT_EQ(s.bytes, expected);
  EXPECT_EQ(ascii_of(m), "\nmesh\n{\n  discontinuity  60.000\n}\n");
  // A flag of zero gave no flag line in the text above; a set bit brings the line and the bit's
  // name.
  m->flag = DK_MESH_FACETED;
  EXPECT_EQ(ascii_of(m), "\nmesh\n{\n  flag    ( FACETED )\n  discontinuity  60.000\n}\n");
  DK_meshDispose(&m);
  EXPECT_EQ(m, nullptr);
  // Edge entry 0 keeps the indices of the allocation.
  DK_Edge* edges = DK_edgeAllocate(2);
  EXPECT_EQ(edges[0].vertices[0], -1);
  // An allocation for 2 edges has three entries, so index 2 is still inside it.
  EXPECT_EQ(edges[2].spare[1], -1);
  free(edges);
}

// The text of the first mesh is compared with the text after two more conversions, so a field lost
// on the way through either form shows up as a difference.
TEST_F(Mesh, AsciiToBinaryToAsciiKeepsTheText) {
  for (int normal : {0, 1}) {
    DK_NORMAL = normal;
    DK_Mesh* original = sample_mesh();
    const std::string text = ascii_of(original);
    DK_Mesh* from_text = read_ascii(text);
    DK_Stream binary;
    // This call also replaces proto, and the read below uses that same prototype; with other lists
    // the reader would take the bytes for other fields.
    ASSERT_EQ(DK_meshWriteBinary(&binary, from_text, default_prototype()), 1);
    dk_seek(&binary, 0);
    DK_Mesh* from_binary = DK_meshReadBinary(&binary, proto);
    // Nothing left over means the reader took exactly the bytes the writer produced.
    EXPECT_EQ(dk_left(&binary), 0u);
    EXPECT_EQ(ascii_of(from_binary), text) << "normal " << normal;
    // With DK_NORMAL at 0 the text has no normals, so the mesh read from it, and the binary made
    // from that, hold 0 where the sample had 1.
    if (normal == 0) {
      EXPECT_EQ(text.find("normal"), std::string::npos);
      EXPECT_EQ(from_binary->polygons[0].nodes[0].normal[2], 0.0f);
    }
    EXPECT_NE(text.find("[1] vertices  0  1\n"), std::string::npos);
    EXPECT_NE(text.find("flag    ( VISIBLE HARD )"), std::string::npos);
    for (DK_Mesh* m : {original, from_text, from_binary}) DK_meshDispose(&m);
  }
}

TEST_F(Mesh, SixteenBitCountsAndIndices) {
  // Lists with the 16-bit forms: mesh 3, 4, 5; node 1; edge 1.
  proto = DK_prototypeAllocate();
  // List i belongs to slot i. These lists end in a zero, and the counts set below include it: the
  // mesh list has five ids and a count of 6.
  const std::vector<std::vector<std::int16_t>> lists = {{6, 3, 4, 5, 2, 0}, {1, 4, 0}, {2, 3, 4, 0}, {1, 2, 4, 0}, {1, 3, 0}};
  const int slots[] = {DK_PROTO_MESH, DK_PROTO_VERTEX, DK_PROTO_POLYGON, DK_PROTO_POLYNODE, DK_PROTO_EDGE};
  for (int i = 0; i < 5; ++i) {
    proto->count[slots[i]] = static_cast<std::int16_t>(lists[i].size());
    proto->list[slots[i]] = static_cast<std::int16_t*>(malloc(lists[i].size() * 2));
    std::memcpy(proto->list[slots[i]], lists[i].data(), lists[i].size() * 2);
  }
  DK_Mesh* m = sample_mesh();
  // The two ends of the 16-bit range: an index read back without its sign, or cut short, would
  // change the text. Neither names a real vertex, and the conversion doesn't need it to.
  m->polygons[1].nodes[3].vertex = -32768;
  m->edges[3].vertices[1] = 32767;
  DK_Stream s;
  ASSERT_EQ(DK_meshWriteBinary(&s, m, proto), 1);
  dk_seek(&s, 0);
  DK_Mesh* back = DK_meshReadBinary(&s, proto);
  EXPECT_EQ(ascii_of(back), ascii_of(m));
  DK_meshDispose(&back);

  // A count a 16-bit field can't say is cut, and its records with it, so
  // the fields behind it stay in step.
  m->nbVertices = 40000;
  // The array has to match the new count before the write, because the writer takes its records
  // from it.
  free(m->vertices);
  m->vertices = DK_vertexAllocate(40000);
  DK_Stream big;
  ASSERT_EQ(DK_meshWriteBinary(&big, m, proto), 1);
  dk_seek(&big, 0);
  back = DK_meshReadBinary(&big, proto);
  // 40000 is past the largest signed 16-bit value, so the count stops at 32767.
  EXPECT_EQ(back->nbVertices, 32767);
  // The discontinuity comes last in the mesh list, behind the counts and their records. It reads
  // as 45.5 only if 32767 vertices were written, not 40000.
  EXPECT_EQ(back->discontinuity, 45.5f);
  EXPECT_EQ(dk_left(&big), 0u);
  DK_meshDispose(&back);
  DK_meshDispose(&m);
}

TEST_F(Mesh, ListsWithoutTheirZeroEndAtTheirCount) {
  proto = DK_prototypeAllocate();
  // Both ids of each list are real and no zero follows, so code that looked only for a zero would
  // run past the 4 bytes allocated below.
  const std::vector<std::vector<std::int16_t>> lists = {{2, 7}, {4, 1}};
  const int slots[] = {DK_PROTO_MESH, DK_PROTO_VERTEX};
  for (int i = 0; i < 2; ++i) {
    proto->count[slots[i]] = 2;
    proto->list[slots[i]] = static_cast<std::int16_t*>(malloc(4));
    std::memcpy(proto->list[slots[i]], lists[i].data(), 4);
  }
  DK_Mesh* m = sample_mesh();
  DK_Stream s;
  ASSERT_EQ(DK_meshWriteBinary(&s, m, proto), 1);
  dk_writeI16(&s, 0x5555);  // what follows the body stays unread
  dk_seek(&s, 0);
  DK_Mesh* back = DK_meshReadBinary(&s, proto);
  // The two bytes left are the 0x5555 written behind the body.
  EXPECT_EQ(dk_left(&s), 2u);
  ASSERT_EQ(back->nbVertices, 6);
  EXPECT_EQ(back->vertices[3].flag, 1);
  EXPECT_EQ(back->vertices[5].position[0], 2.5f);
  EXPECT_EQ(back->discontinuity, 45.5f);
  DK_meshDispose(&back);
  DK_meshDispose(&m);
}

// A tagged body of the words given (16-bit each unless marked).
struct Word {
  long value;
  int bytes = 2;
};
// Writes each word at its width, where anything but 4 or 1 means 16 bits, and rewinds the stream
// so that it is ready to read.
DK_Stream tagged(const std::vector<Word>& words) {
  DK_Stream s;
  for (const Word& w : words) {
    if (w.bytes == 4) dk_writeI32(&s, static_cast<std::int32_t>(w.value));
    else if (w.bytes == 1) dk_write(&s, &w.value, 1);
    else dk_writeI16(&s, static_cast<std::int16_t>(w.value));
  }
  dk_seek(&s, 0);
  return s;
}

TEST_F(Mesh, DamagedTaggedBodies) {
  // The label of a body, its words, and what the reader must leave behind: the two counts, the
  // stream's failed state and the mesh flag.
  struct Case {
    const char* what;
    std::vector<Word> words;
    int vertices;
    int polygons;
    bool failed;
    short flag;
  };
  // In the first case id 7 gives a 32-bit count of 2, followed by two vertex records of id 4,
  // value 1 and end 0. Id 3 then gives a 16-bit count of 1 with one empty record, so one vertex
  // remains, and id 6 sets the flag to 8. In the last case the flag goes from 4 to 6 when field 1
  // holds 1, and the later 0 doesn't clear the bit.
  const std::vector<Case> cases = {
      {"a repeated count replaces the array", {{7}, {2, 4}, {4}, {1}, {0}, {4}, {1}, {0}, {3}, {1}, {0}, {6}, {8}, {0}}, 1, 0, false, 8},
      {"a count the bytes can't hold", {{7}, {0x7FFFFFFF, 4}, {0}, {0}, {0}}, 0, 0, false, 0},
      {"a negative count", {{8}, {-3, 4}, {6}, {2}, {0}}, 0, 0, false, 2},
      {"an id of unknown length stops the read", {{6}, {2}, {0x0011}, {6}, {4}, {0}}, 0, 0, true, 2},
      {"an id of known length is skipped", {{0x0211}, {0x7777}, {6}, {4}, {0}}, 0, 0, false, 4},
      {"a long field is skipped", {{-228}, {3, 4}, {1, 1}, {2, 1}, {3, 1}, {6}, {8}, {0}}, 0, 0, false, 8},
      {"the end ends the body", {{8}, {2, 4}, {2}, {1}, {3}}, 0, 2, false, 0},
      {"a polygon's node count the bytes can't hold", {{8}, {1, 4}, {2}, {30000}, {0}, {6}, {8}, {0}}, 0, 1, false, 0},
      {"field 1 sets the faceted bit", {{6}, {4}, {1}, {1}, {1}, {0}, {0}}, 0, 0, false, 6},
  };
  for (const Case& c : cases) {
    DK_Stream s = tagged(c.words);
    // Without a prototype the reader goes by the ids in the data itself, up to an id of 0 or the
    // end of the bytes.
    DK_Mesh* m = DK_meshReadBinary(&s, nullptr);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(m->nbVertices, c.vertices) << c.what;
    EXPECT_EQ(m->nbPolygons, c.polygons) << c.what;
    EXPECT_EQ(s.failed, c.failed) << c.what;
    EXPECT_EQ(m->flag, c.flag) << c.what;
    // A count that survives must have an array behind it, since users of the mesh index by the
    // count.
    if (m->nbVertices) {
      EXPECT_NE(m->vertices, nullptr);
    }
    DK_meshDispose(&m);
  }
}

TEST_F(Mesh, WritersStopAtTheFirstFailedWriteAndNameIllegalIds) {
  DK_Mesh* m = sample_mesh();
  DK_Stream full;
  // An empty mesh takes 18 bytes, so a limit of 30 is reached only after some of the records are
  // out.
  full.writeLimit = 30;
  EXPECT_EQ(DK_meshWriteBinary(&full, m, default_prototype()), 0);
  EXPECT_EQ(full.bytes.size(), 30u);

  // Relies on default_prototype() having filled proto in the failed write above. The reader
  // accepts field 1 in a tagged body, but the writer has nothing to write for it.
  proto->list[DK_PROTO_MESH][0] = 1;  // field 1 is read only
  DK_Stream s;
  // An illegal id is reported and passed over; it doesn't turn the result into a failure.
  EXPECT_EQ(DK_meshWriteBinary(&s, m, proto), 1);
  EXPECT_EQ(messages(), "Error: tinyMesh 360): illegal token: 1\n");
  DK_meshDispose(&m);
}

TEST_F(Mesh, AsciiEntriesStayWithinTheirCounts) {
  // With a count of 1, vertex [1] is out of range but edge [1] is the only edge, as edges count
  // from 1. The polygon declares 2 nodes, so node [2] is dropped.
  const std::string text =
      "{\n flag ( PROCESS )\n vertices 1\n { position 9 9 9 [0] position 1 2 3 [1] position 4 5 6 }\n"
      " polygons 1\n { [0] nodes 2 { [0] vertex 5 [1] vertex 6 [2] vertex 7 } material 4 }\n"
      " edges 1\n { [1] vertices 0 1 [2] vertices 2 3 }\n unknown words\n}\n";
  DK_Stream s{text};
  DK_Mesh* m = DK_meshReadAscii(&s);
  ASSERT_EQ(m->nbVertices, 1);
  EXPECT_EQ(m->vertices[0].position[2], 3.0f);
  ASSERT_EQ(m->polygons[0].nbNodes, 2);
  EXPECT_EQ(m->polygons[0].nodes[1].vertex, 6);
  // The material stands behind the dropped node, so reading it shows that the reader stayed in
  // step.
  EXPECT_EQ(m->polygons[0].material, 4);
  EXPECT_EQ(m->edges[1].vertices[1], 1);
  EXPECT_EQ(m->flag, DK_MESH_PROCESS);
  DK_meshDispose(&m);

  for (const char* damaged : {"{ vertices 2000000000 { [0] position 1 2 3 } }", "{ vertices -4 { } }",
                              "{ flag FACETED discontinuity 3 }", "{ vertices 1 { [0] flag SELECTED } }", "{ edges 3 {",
                              "no brace"}) {
    DK_Stream d{std::string(damaged)};
    m = DK_meshReadAscii(&d);
    ASSERT_NE(m, nullptr) << damaged;
    // The counts of 2000000000 and -4 must not survive; only the text with one real vertex may
    // keep its 1.
    EXPECT_LE(m->nbVertices, 1) << damaged;
    // 60 is the starting value. The text that does give a discontinuity of 3 has a flag list
    // without parentheses before it, and the 3 is not taken.
    EXPECT_EQ(m->discontinuity, 60.0f) << damaged;
    DK_meshDispose(&m);
  }
}

}  // namespace
