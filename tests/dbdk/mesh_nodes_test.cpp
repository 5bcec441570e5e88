// A mesh's polygon nodes in one block: what the binary reader and
// DK_meshAllocateNodes make, polygons whose nodes are their own beside
// them, repeated counts, and model files read in place from their mapping.
// AddressSanitizer reports any node freed twice or never.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

class MeshNodes : public dk_test::Dk_Test {
 protected:
  void TearDown() override {
    DK_prototypeDispose(&proto);
    dk_test::Dk_Test::TearDown();
  }
  const DK_Prototype* default_prototype() {
    if (!proto) DK_prototypeInitMesh(&proto, 1);
    return proto;
  }
  DK_Prototype* proto = nullptr;
};

// Polygons of 3, 4, 5, ... nodes (cycling to 8) over a row of vertices;
// every node's fields tell which polygon and node it is.
DK_Mesh* mixed_mesh(int polygons) {
  DK_Mesh* m = DK_meshAllocate();
  m->nbVertices = 16;
  m->vertices = DK_vertexAllocate(m->nbVertices);
  for (int i = 0; i < m->nbVertices; ++i) m->vertices[i].position[0] = static_cast<float>(i);
  m->nbPolygons = polygons;
  m->polygons = DK_polygonAllocate(polygons);
  for (int p = 0; p < polygons; ++p) {
    DK_Polygon& poly = m->polygons[p];
    poly.nbNodes = static_cast<short>(3 + p % 6);
    poly.material = static_cast<short>(p % 3);
    poly.nodes = static_cast<DK_PolyNode*>(std::calloc(static_cast<std::size_t>(poly.nbNodes), sizeof(DK_PolyNode)));
    for (int n = 0; n < poly.nbNodes; ++n) {
      poly.nodes[n].vertex = (p + n) % m->nbVertices;
      poly.nodes[n].normal[0] = static_cast<float>(p);
      poly.nodes[n].normal[2] = static_cast<float>(n);
      poly.nodes[n].uTxt = 0.5f * static_cast<float>(n);
      poly.nodes[n].vTxt = static_cast<float>(p) / 1000.0f;
    }
  }
  return m;
}

void expect_same_nodes(const DK_Mesh* a, const DK_Mesh* b) {
  ASSERT_EQ(a->nbPolygons, b->nbPolygons);
  for (int p = 0; p < a->nbPolygons; ++p) {
    const DK_Polygon &x = a->polygons[p], &y = b->polygons[p];
    ASSERT_EQ(x.nbNodes, y.nbNodes) << p;
    EXPECT_EQ(x.material, y.material) << p;
    for (int n = 0; n < x.nbNodes; ++n) {
      EXPECT_EQ(x.nodes[n].vertex, y.nodes[n].vertex) << p << "/" << n;
      EXPECT_EQ(std::memcmp(x.nodes[n].normal, y.nodes[n].normal, sizeof x.nodes[n].normal), 0) << p << "/" << n;
      EXPECT_EQ(x.nodes[n].uTxt, y.nodes[n].uTxt) << p << "/" << n;
      EXPECT_EQ(x.nodes[n].vTxt, y.nodes[n].vTxt) << p << "/" << n;
    }
  }
}

// Polygons of other than four nodes (the block's first guess) and many of
// them (the block grows while polygons point nowhere yet): read back equal,
// every polygon's nodes one after another in the mesh's block, then a
// polygon given nodes of its own and one left with none, all freed once.
TEST_F(MeshNodes, BinaryReadPutsEveryPolygonsNodesInOneBlock) {
  for (int polygons : {1, 7, 5000}) {
    SCOPED_TRACE(polygons);
    DK_Mesh* m = mixed_mesh(polygons);
    DK_Stream s;
    ASSERT_EQ(DK_meshWriteBinary(&s, m, default_prototype()), 1);
    dk_seek(&s, 0);
    DK_Mesh* back = DK_meshReadBinary(&s, default_prototype());
    ASSERT_NE(back, nullptr);
    expect_same_nodes(m, back);
    long long total = 0;
    for (int p = 0; p < polygons; ++p) {
      EXPECT_EQ(back->polygons[p].nodes, back->nodeBlock + total) << p;
      total += back->polygons[p].nbNodes;
    }
    EXPECT_EQ(back->nbBlockNodes, total);

    auto* own = static_cast<DK_PolyNode*>(std::calloc(2, sizeof(DK_PolyNode)));
    back->polygons[0].nodes = own;
    back->polygons[0].nbNodes = 2;
    if (polygons > 1) back->polygons[polygons - 1].nodes = nullptr, back->polygons[polygons - 1].nbNodes = 0;
    DK_meshDispose(&back);
    DK_meshDispose(&m);
  }
}

// A tagged body (no prototype): a polygon whose node count comes twice
// keeps the second nodes, and the polygon after it follows straight on; a
// second polygon list replaces the first with its block; a list cut short
// leaves the unread polygons without nodes.
TEST_F(MeshNodes, RepeatedAndCutCountsInTaggedBodies) {
  auto words = [](std::vector<std::int16_t> w) {
    DK_Stream s;
    for (std::int16_t v : w) dk_writeI16(&s, v);
    dk_seek(&s, 0);
    return s;
  };
  // Node: vertex id 1, end 0. Polygon: nodes id 2 then count, end 0.
  // Mesh: vertices id 3, polygons id 4, end 0.
  DK_Stream s = words({3, 2, 0, 0,                              // two vertices
                       4, 2,                                    // two polygons
                       2, 3, 1, 9, 0, 1, 9, 0, 1, 9, 0,         //   three nodes of vertex 9,
                       2, 2, 1, 1, 0, 1, 0, 0, 0,               //   replaced by nodes 1, 0
                       2, 1, 1, 7, 0, 0,                        //   one node of vertex 7
                       0});
  DK_Mesh* m = DK_meshReadBinary(&s, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->nbPolygons, 2);
  ASSERT_EQ(m->polygons[0].nbNodes, 2);
  EXPECT_EQ(m->polygons[0].nodes[0].vertex, 1);
  EXPECT_EQ(m->polygons[0].nodes[1].vertex, 0);
  ASSERT_EQ(m->polygons[1].nbNodes, 1);
  EXPECT_EQ(m->polygons[1].nodes[0].vertex, 7);
  EXPECT_EQ(m->polygons[1].nodes, m->polygons[0].nodes + 2);
  EXPECT_EQ(m->nbBlockNodes, 3);
  DK_meshDispose(&m);

  DK_Stream twice = words({4, 1, 2, 2, 1, 5, 0, 1, 6, 0, 0,  // one polygon of two nodes
                           4, 1, 2, 1, 1, 3, 0, 0,           // again: one polygon of one node
                           0});
  m = DK_meshReadBinary(&twice, nullptr);
  ASSERT_EQ(m->nbPolygons, 1);
  ASSERT_EQ(m->polygons[0].nbNodes, 1);
  EXPECT_EQ(m->polygons[0].nodes[0].vertex, 3);
  EXPECT_EQ(m->nbBlockNodes, 1);
  DK_meshDispose(&m);

  DK_Stream cut = words({4, 3, 2, 2, 1, 5, 0});  // ends after the first polygon's first node
  m = DK_meshReadBinary(&cut, nullptr);
  ASSERT_EQ(m->nbPolygons, 3);
  EXPECT_EQ(m->polygons[0].nbNodes, 2);
  EXPECT_EQ(m->polygons[0].nodes[0].vertex, 5);
  EXPECT_EQ(m->polygons[0].nodes[1].vertex, 0);  // unread: zero
  EXPECT_EQ(m->polygons[1].nodes, nullptr);
  EXPECT_EQ(m->polygons[2].nbNodes, 0);
  DK_meshDispose(&m);
}

TEST_F(MeshNodes, AllocatedBlockIsZeroedAndGivenOnce) {
  DK_Mesh* m = DK_meshAllocate();
  EXPECT_EQ(DK_meshAllocateNodes(m, 0), nullptr);
  EXPECT_EQ(DK_meshAllocateNodes(m, -4), nullptr);
  DK_PolyNode* block = DK_meshAllocateNodes(m, 1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(m->nbBlockNodes, 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(block[i].vertex, 0);
  EXPECT_EQ(DK_meshAllocateNodes(m, 10), nullptr);  // one block a mesh
  m->nbPolygons = 2;
  m->polygons = DK_polygonAllocate(2);
  m->polygons[0].nodes = block + 4, m->polygons[0].nbNodes = 4;
  DK_polygonInitializeVertex(&m->polygons[1], 3, 0, 1, 2);  // nodes of its own
  DK_meshDispose(&m);
}

// Released nodes go back in whole 2 MB pages: nodes on a page the range
// only partly covers, and nodes past it, keep their values; ranges are
// clipped to the block, and a mesh without one is left alone.
TEST_F(MeshNodes, ReleasedNodesReadAsZerosOnlyOnWholePagesOfTheRange) {
  constexpr long long kNodes = 1000000;  // 24 MB
  DK_Mesh* m = DK_meshAllocate();
  DK_meshReleaseNodes(m, 0, 10);  // no block
  DK_PolyNode* block = DK_meshAllocateNodes(m, kNodes);
  ASSERT_NE(block, nullptr);
  for (long long i = 0; i < kNodes; ++i) block[i].vertex = static_cast<int>(i) + 1;
  DK_meshReleaseNodes(m, 500000, 250000);  // empty
  DK_meshReleaseNodes(m, 10, 500000);
  DK_meshReleaseNodes(m, 750000, kNodes + 1000);  // clipped at the end
  std::vector<long long> released;
  for (long long i = 0; i < kNodes; ++i)
    if (block[i].vertex == 0) released.push_back(i);
  for (long long i : released) ASSERT_TRUE((i >= 10 && i < 500000) || i >= 750000) << i;
  for (long long i = 0; i < 10; ++i) EXPECT_EQ(block[i].vertex, i + 1);
  for (long long i = 500000; i < 750000; ++i) ASSERT_EQ(block[i].vertex, i + 1) << i;
  // All but the partly covered pages at each end of each range went.
  constexpr long long kPage = (2LL << 20) / static_cast<long long>(sizeof(DK_PolyNode)) + 1;
  EXPECT_GE(static_cast<long long>(released.size()), 490000 + 250000 - 4 * kPage);
  // Released twice is the same.
  DK_meshReleaseNodes(m, 0, 500000);
  for (long long i = 0; i < 10; ++i) EXPECT_EQ(block[i].vertex, i + 1);
  DK_meshDispose(&m);
}

// A model file read from its mapping is the one loaded into memory, in
// both forms; what can't be mapped (an empty file, a folder, a missing
// file) is left to the ordinary load, and a mapped stream takes no writes.
TEST_F(MeshNodes, ModelFilesReadInPlaceFromTheirMapping) {
  DK_Model* model = DK_modelAllocate();
  model->name = dk_strdup("grid");
  model->type = DK_MODEL_MESH;
  model->definition = mixed_mesh(300);
  for (int binary : {1, 0}) {
    SCOPED_TRACE(binary);
    const std::string file = path(binary ? "b.hrc" : "a.hrc");
    ASSERT_EQ(binary ? DK_modelWriteBinaryFile(file.c_str(), model) : DK_modelWriteAsciiFile(file.c_str(), model), 1);
    DK_StreamMap map(file.c_str());
    ASSERT_TRUE(map.mapped());
    DK_Stream loaded;
    ASSERT_TRUE(DK_streamLoad(file.c_str(), &loaded));
    EXPECT_EQ(dk_text(*map.stream()), dk_text(loaded));
    EXPECT_EQ(dk_write(map.stream(), "x", 1), 0u);
    DK_Model* back = DK_modelReadFile(file.c_str());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->type, DK_MODEL_MESH);
    expect_same_nodes(static_cast<const DK_Mesh*>(model->definition), static_cast<const DK_Mesh*>(back->definition));
    DK_modelDispose(&back);
  }
  DK_modelDispose(&model);

  std::ofstream(path("empty.hrc")).close();
  dk_test::fs::create_directories(path("folder.hrc"));
  for (const char* name : {"empty.hrc", "folder.hrc", "missing.hrc"}) {
    SCOPED_TRACE(name);
    DK_StreamMap map(path(name).c_str());
    EXPECT_FALSE(map.mapped());
    EXPECT_EQ(dk_left(map.stream()), 0u);
    EXPECT_EQ(DK_modelReadFile(path(name).c_str()), nullptr);
  }
}

// A mapped file read past the pages it hands back: every byte read is the
// file's, also after a seek back into what was handed back, and dk_take
// gives nothing past the end.
TEST_F(MeshNodes, MappedPagesLeftBehindReadBackFromTheFile) {
  const std::size_t size = (std::size_t{40} << 20) + 123;
  {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    std::ofstream(path("big.bin"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), size);
  }
  DK_StreamMap map(path("big.bin").c_str());
  ASSERT_TRUE(map.mapped());
  DK_Stream* s = map.stream();
  auto expect_from = [&](std::size_t at, std::size_t n) {
    for (std::size_t i = at; i < at + n; i += 4096 + 7) {
      dk_seek(s, i);
      const unsigned char* b = dk_take(s, 1);
      ASSERT_NE(b, nullptr) << i;
      ASSERT_EQ(*b, static_cast<unsigned char>((i * 2654435761u) >> 13)) << i;
    }
  };
  unsigned char chunk[4096];
  std::size_t read = 0, got;
  while ((got = dk_read(s, chunk, sizeof chunk)) > 0) read += got;
  EXPECT_EQ(read, size);
  EXPECT_GT(s->viewReleased, std::size_t{16} << 20);
  expect_from(0, size);
  dk_seek(s, size - 3);
  EXPECT_EQ(dk_take(s, 4), nullptr);
  EXPECT_NE(dk_take(s, 3), nullptr);
  EXPECT_EQ(dk_take(s, 1), nullptr);
}

// A file shortened under its mapping: the pages past its new end read as
// zeros instead of raising SIGBUS, and the map says the file changed; so
// does one written anew in place. One left alone has not changed.
TEST_F(MeshNodes, AMappedFileThatChangesIsReadWithoutAFault) {
  DK_Model* model = DK_modelAllocate();
  model->name = dk_strdup("grid");
  model->type = DK_MODEL_MESH;
  model->definition = mixed_mesh(3000);
  const std::string file = path("cut.hrc");
  ASSERT_EQ(DK_modelWriteAsciiFile(file.c_str(), model), 1);
  DK_modelDispose(&model);
  ASSERT_GT(dk_test::fs::file_size(file), std::uintmax_t{64} << 10);
  {
    DK_StreamMap kept(file.c_str());
    ASSERT_TRUE(kept.mapped());
    DK_Model* back = DK_modelReadStream(kept.stream());
    EXPECT_NE(back, nullptr);
    DK_modelDispose(&back);
    EXPECT_FALSE(kept.changed());
  }
  const std::string whole = dk_text([&] {
    DK_Stream s;
    EXPECT_TRUE(DK_streamLoad(file.c_str(), &s));
    return s;
  }());
  for (bool shorten : {true, false}) {
    SCOPED_TRACE(shorten ? "shortened" : "written anew");
    std::ofstream(file, std::ios::binary) << whole;
    DK_StreamMap map(file.c_str());
    ASSERT_TRUE(map.mapped());
    if (shorten) {
      dk_test::fs::resize_file(file, 100);
    } else {
      // Past the file clock's tick, so that the time it was written differs.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string other = whole;
      other[other.size() / 2] = '#';
      std::ofstream(file, std::ios::binary | std::ios::in) << other;
    }
    unsigned char block[4096];
    std::size_t read = 0, got;
    while ((got = dk_read(map.stream(), block, sizeof block)) > 0) read += got;
    EXPECT_EQ(read, whole.size());
    EXPECT_TRUE(map.changed());
    EXPECT_TRUE(DK_streamChangedWhileRead());
  }
}

}  // namespace
