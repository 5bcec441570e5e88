// Meshes whose vertices and polygons come from a source as they are
// written: the same bytes and text as the mesh held in the record.
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_mesh.h"
#include "dbdk/dk_settings.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Three polygons (a quad, a triangle, one of no nodes) over five vertices,
// with flags, materials, normals and texture coordinates.
DK_Mesh* held_mesh(int vertices = 5) {
  DK_Mesh* m = DK_meshAllocate();
  m->flag = DK_MESH_AVERAGED;
  m->discontinuity = 30.25f;
  m->nbVertices = vertices;
  m->vertices = DK_vertexAllocate(vertices);
  for (int i = 0; i < vertices; ++i) {
    m->vertices[i].position[0] = static_cast<float>(i) * 1.5f;
    m->vertices[i].position[1] = -static_cast<float>(i % 3);
    m->vertices[i].position[2] = 0.125f;
    m->vertices[i].flag = static_cast<short>(i == 2);
  }
  m->nbPolygons = 3;
  m->polygons = DK_polygonAllocate(3);
  DK_polygonInitializeVertex(&m->polygons[0], 4, 0, 1, 2, 3);
  DK_polygonInitializeVertex(&m->polygons[1], 3, 2, -1, 4);
  for (int p = 0; p < 2; ++p) {
    m->polygons[p].material = static_cast<short>(2 - p);
    m->polygons[p].flag = static_cast<short>(p);
    for (int n = 0; n < m->polygons[p].nbNodes; ++n) {
      m->polygons[p].nodes[n].normal[0] = 0.6f, m->polygons[p].nodes[n].normal[2] = -0.8f;
      m->polygons[p].nodes[n].uTxt = static_cast<float>(n) * 0.125f;
      m->polygons[p].nodes[n].vTxt = 1.0f - static_cast<float>(p) * 0.5f;
    }
  }
  m->nbEdges = 2;
  m->edges = DK_edgeAllocate(2);
  for (int e = 1; e <= 2; ++e) m->edges[e].vertices[0] = e, m->edges[e].vertices[1] = e + 1;
  return m;
}

// Hands out the records of a held mesh one at a time, noting the order.
class Replay final : public DK_MeshSource {
 public:
  Replay(const DK_Mesh* from, bool* deleted) : from_(from), deleted_(deleted) {}
  ~Replay() override { *deleted_ = true; }
  DK_Vertex vertex(int i) override {
    vertices_asked.push_back(i);
    return from_->vertices[i];
  }
  DK_Polygon polygon(int i) override {
    polygons_asked.push_back(i);
    DK_Polygon p = from_->polygons[i];
    // Nodes valid until the next call only: a copy overwritten each time.
    nodes_.assign(p.nodes, p.nodes + (p.nodes ? p.nbNodes : 0));
    p.nodes = p.nodes ? nodes_.data() : nullptr;
    return p;
  }
  std::vector<int> vertices_asked, polygons_asked;

 private:
  const DK_Mesh* from_;
  bool* deleted_;
  std::vector<DK_PolyNode> nodes_;
};

// The held mesh's header fields and edges, its vertices and polygons from
// a replay of it.
DK_Mesh* sourced_from(const DK_Mesh* held, Replay** replay, bool* deleted) {
  DK_Mesh* m = DK_meshAllocate();
  m->flag = held->flag;
  m->discontinuity = held->discontinuity;
  m->nbVertices = held->nbVertices;
  m->nbPolygons = held->nbPolygons;
  m->nbEdges = held->nbEdges;
  m->edges = DK_edgeAllocate(held->nbEdges);
  std::memcpy(m->edges, held->edges, sizeof(DK_Edge) * static_cast<std::size_t>(held->nbEdges + 1));
  *replay = new Replay(held, deleted);
  m->source = *replay;
  return m;
}

std::vector<unsigned char> sourced_binary(const DK_Mesh* m, const DK_Prototype* proto) {
  DK_Stream s;
  EXPECT_EQ(DK_meshWriteBinary(&s, m, proto), 1);
  return s.bytes;
}

std::string sourced_ascii(const DK_Mesh* m) {
  DK_Stream s;
  DK_meshWriteAscii(&s, m, "  ");
  return dk_text(s);
}

// A prototype of the 16-bit counts and indices (mesh 3, 4, 5; node 1).
DK_Prototype* narrow_prototype() {
  DK_Prototype* proto = DK_prototypeAllocate();
  const std::vector<std::vector<std::int16_t>> lists = {{6, 3, 4, 5, 2, 0}, {1, 4, 0}, {2, 3, 4, 0}, {1, 2, 4, 0}, {1, 3, 0}};
  const int slots[] = {DK_PROTO_MESH, DK_PROTO_VERTEX, DK_PROTO_POLYGON, DK_PROTO_POLYNODE, DK_PROTO_EDGE};
  for (int i = 0; i < 5; ++i) {
    proto->count[slots[i]] = static_cast<std::int16_t>(lists[i].size());
    proto->list[slots[i]] = static_cast<std::int16_t*>(std::malloc(lists[i].size() * 2));
    std::memcpy(proto->list[slots[i]], lists[i].data(), lists[i].size() * 2);
  }
  return proto;
}

class MeshSource : public dk_test::Dk_Test {};

TEST_F(MeshSource, WritesTheBytesAndTextOfTheHeldMesh) {
  DK_Prototype* wide = nullptr;
  DK_prototypeInitMesh(&wide, 1);
  DK_Prototype* narrow = narrow_prototype();
  for (int vertices : {5, 40000}) {
    DK_Mesh* held = held_mesh(vertices);
    bool deleted = false;
    Replay* replay = nullptr;
    DK_Mesh* sourced = sourced_from(held, &replay, &deleted);
    for (const DK_Prototype* proto : {static_cast<const DK_Prototype*>(wide), static_cast<const DK_Prototype*>(narrow)})
      EXPECT_EQ(sourced_binary(sourced, proto), sourced_binary(held, proto)) << vertices;
    for (int normal : {0, 1}) {
      DK_NORMAL = normal;
      EXPECT_EQ(sourced_ascii(sourced), sourced_ascii(held)) << vertices << " normal " << normal;
    }
    // Each writer asks in order from 0; the 16-bit count of the narrow
    // prototype stops the vertices at 32767.
    const std::size_t shown = static_cast<std::size_t>(vertices);
    const std::size_t cut = vertices > 32767 ? 32767 : shown;
    ASSERT_EQ(replay->vertices_asked.size(), shown + cut + shown + shown);
    for (std::size_t i = 0; i < shown; ++i) ASSERT_EQ(replay->vertices_asked[i], static_cast<int>(i));
    EXPECT_EQ(replay->polygons_asked, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
    DK_meshDispose(&sourced);
    EXPECT_TRUE(deleted);
    DK_meshDispose(&held);
  }
  DK_prototypeDispose(&wide);
  DK_prototypeDispose(&narrow);
}

TEST_F(MeshSource, CountsWithoutASourceOrArraysWriteNothing) {
  DK_Mesh* m = DK_meshAllocate();
  m->nbVertices = 7;
  m->nbPolygons = 3;
  EXPECT_EQ(DK_meshVertexCount(*m), 0);
  EXPECT_EQ(DK_meshPolygonCount(*m), 0);
  DK_Mesh* empty = DK_meshAllocate();
  DK_Prototype* proto = nullptr;
  DK_prototypeInitMesh(&proto, 1);
  EXPECT_EQ(sourced_binary(m, proto), sourced_binary(empty, proto));
  EXPECT_EQ(sourced_ascii(m), sourced_ascii(empty));
  DK_prototypeDispose(&proto);
  DK_meshDispose(&m);
  DK_meshDispose(&empty);
}

}  // namespace
