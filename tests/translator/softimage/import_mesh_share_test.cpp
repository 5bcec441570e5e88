// The normals and texture coordinates of a mesh's nodes: nodes of a vertex
// that carry the same ones share an entry, any that differ keep their own,
// and every corner of the imported mesh holds its node's values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/translator/softimage/soft_test_support.h"

namespace {

using namespace importer_test;
using namespace soft_test;

class SoftMeshShare : public Soft_Walk_Test {
 protected:
  // The strip's nodes with a normal leaning by vertex and coordinates by
  // position, so that every vertex's nodes agree.
  static DK_Model* smooth_strip(const char* name, int quads) {
    DK_Model* m = make_mesh(name, quads);
    auto* mesh = static_cast<DK_Mesh*>(m->definition);
    for (int p = 0; p < mesh->nbPolygons; ++p)
      for (int n = 0; n < mesh->polygons[p].nbNodes; ++n) {
        DK_PolyNode& node = mesh->polygons[p].nodes[n];
        const float* at = mesh->vertices[node.vertex].position;
        node.normal[0] = 0.6f * (at[1] - 0.5f), node.normal[1] = 0.0f, node.normal[2] = 0.8f;
        node.uTxt = at[0] / static_cast<float>(quads), node.vTxt = at[1];
      }
    return m;
  }

  // Each corner of the imported mesh against the node of the same polygon
  // and vertex in the record as it was before the import took it.
  static void expect_node_values(const LX_IndexedPolygons_Struct* out, const DK_Mesh* in) {
    std::int32_t* normal_indices = nullptr;
    std::int32_t* texture_indices = nullptr;
    LX_GetIndexedPolyIndicePtrs(out, &normal_indices, nullptr, &texture_indices, nullptr, nullptr, nullptr);
    ASSERT_NE(normal_indices, nullptr);
    ASSERT_NE(texture_indices, nullptr);
    std::int32_t c = 0;
    for (std::int32_t p = 0; p < out->polygons; ++p)
      for (std::int32_t k = 0; k < out->vertices_per_polygon[p]; ++k, ++c) {
        const std::int32_t vertex = out->vertices.indices[c] - 1;
        const DK_Polygon& poly = in->polygons[p];
        const DK_PolyNode* node = nullptr;
        for (int n = 0; n < poly.nbNodes; ++n)
          if (poly.nodes[n].vertex == vertex) node = &poly.nodes[n];
        ASSERT_NE(node, nullptr) << p << "/" << k;
        const float length = std::sqrt(node->normal[0] * node->normal[0] + node->normal[1] * node->normal[1] +
                                       node->normal[2] * node->normal[2]);
        const LdVector normal = out->normals.values[normal_indices[c] - 1];
        EXPECT_NEAR(normal.x, node->normal[0] / length, 1e-6) << p << "/" << k;
        EXPECT_NEAR(normal.y, node->normal[1] / length, 1e-6) << p << "/" << k;
        EXPECT_NEAR(normal.z, node->normal[2] / length, 1e-6) << p << "/" << k;
        const LdVector uv = out->textures.values[texture_indices[c] - 1];
        EXPECT_EQ(uv.x, node->uTxt) << p << "/" << k;
        EXPECT_EQ(uv.y, node->vTxt) << p << "/" << k;
      }
  }
};

TEST_F(SoftMeshShare, NodesOfAVertexShareWhatTheyAgreeOn) {
  struct Case {
    const char* what;
    int polygon, node;  // the node changed, -1 for none
    float normal_y, u;
    std::int32_t entries;
  };
  // Three quads over eight vertices; polygon 1's node 0 is vertex 2, whose
  // first node is polygon 0's node 1.
  const Case cases[] = {
      {"every vertex's nodes agree", -1, 0, 0.0f, 0.0f, 8},
      {"a normal of its own", 1, 0, 0.5f, 0.0f, 9},
      {"coordinates of their own", 1, 0, 0.0f, 0.125f, 9},
      {"the first node differs from the later ones", 0, 1, 0.5f, 0.0f, 9},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "strip" + std::to_string(run++);
    tree = make_node("root", DK_MODEL_NULL);
    DK_Model* m = smooth_strip(name.c_str(), 3);
    auto* mesh = static_cast<DK_Mesh*>(m->definition);
    if (c.polygon >= 0) {
      DK_PolyNode& node = mesh->polygons[c.polygon].nodes[c.node];
      node.normal[1] += c.normal_y;
      node.uTxt += c.u;
    }
    // What the nodes held: the import disposes of the record.
    DK_Mesh* before = DK_meshAllocate();
    before->nbPolygons = mesh->nbPolygons;
    before->polygons = DK_polygonAllocate(mesh->nbPolygons);
    for (int p = 0; p < mesh->nbPolygons; ++p) {
      const DK_Polygon& from = mesh->polygons[p];
      DK_Polygon& to = before->polygons[p];
      to.nbNodes = from.nbNodes;
      to.nodes = static_cast<DK_PolyNode*>(std::calloc(static_cast<std::size_t>(from.nbNodes), sizeof(DK_PolyNode)));
      std::memcpy(to.nodes, from.nodes, sizeof(DK_PolyNode) * static_cast<std::size_t>(from.nbNodes));
    }
    ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
    ASSERT_EQ(walk(), 0) << all_messages();
    const LX_IndexedPolygons_Struct* out = mesh_of(name.c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->normals.count, c.entries);
    EXPECT_EQ(out->textures.count, c.entries);
    expect_node_values(out, before);
    EXPECT_EQ(soft_stats.mesh_normals, 12);  // still one a node
    DK_meshDispose(&before);
    DK_modelDispose(&tree);
  }
}

}  // namespace
