// Meshes read from a binary ".hrc" (so their nodes come in the kit's node
// block) against a golden listing of the toolkit's meshes made of them:
// every corner's position, normal, texture coordinates and tangents and
// every polygon's surface, for a large grid with materials, nodes of their
// own and shared ones, a polygon with a hole, a projected surface beside a
// plain one, and a mesh whose normals are computed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dbdk/dk_model_file.h"
#include "tests/translator/softimage/soft_test_support.h"

namespace {

using namespace importer_test;
using namespace soft_test;

// A grid of w x h quads over (w + 1) x (h + 1) vertices on a gentle
// surface. Nodes carry the vertex's normal and coordinates, but every
// seventh polygon has a faceted normal of its own and every thirteenth
// coordinates of its own; the material runs 0..3 in bands of five, 3 being
// the count (the inherited surface).
DK_Model* grid(const char* name, int w, int h) {
  DK_Model* m = make_node(name, DK_MODEL_MESH);
  auto* mesh = DK_meshAllocate();
  m->definition = mesh;
  const auto height = [](float x, float y) { return 0.25f * std::sin(0.3f * x) * std::cos(0.2f * y); };
  mesh->nbVertices = (w + 1) * (h + 1);
  mesh->vertices = DK_vertexAllocate(mesh->nbVertices);
  for (int j = 0; j <= h; ++j)
    for (int i = 0; i <= w; ++i) {
      float* at = mesh->vertices[j * (w + 1) + i].position;
      at[0] = static_cast<float>(i), at[1] = static_cast<float>(j), at[2] = height(at[0], at[1]);
    }
  mesh->nbPolygons = w * h;
  mesh->polygons = DK_polygonAllocate(mesh->nbPolygons);
  DK_PolyNode* nodes = DK_meshAllocateNodes(mesh, 4LL * w * h);
  for (int q = 0; q < w * h; ++q) {
    const int i = q % w, j = q / w, v = j * (w + 1) + i;
    DK_Polygon& p = mesh->polygons[q];
    p.nbNodes = 4;
    p.nodes = nodes + 4 * q;
    p.material = static_cast<short>((q / 5) % 4);
    const int corners[4] = {v, v + w + 1, v + w + 2, v + 1};  // clockwise seen from +z
    for (int k = 0; k < 4; ++k) {
      DK_PolyNode& n = p.nodes[k];
      n.vertex = corners[k];
      const float* at = mesh->vertices[n.vertex].position;
      n.normal[0] = -0.075f * std::cos(0.3f * at[0]) * std::cos(0.2f * at[1]);
      n.normal[1] = 0.05f * std::sin(0.3f * at[0]) * std::sin(0.2f * at[1]);
      n.normal[2] = 1.0f;
      if (q % 7 == 3) n.normal[0] = 0.5f, n.normal[1] = 0.25f;
      n.uTxt = at[0] / static_cast<float>(w), n.vTxt = at[1] / static_cast<float>(h);
      if (q % 13 == 5) n.uTxt += 0.5f;
    }
  }
  for (const char* mat : {"red", "green", "blue"}) add_material(m, material(mat));
  m->materials->diffuse[0] = 1.0f;
  return m;
}

// A square with a triangular hole (the kit's marker between the contours)
// beside a plain quad.
DK_Model* holed(const char* name) {
  DK_Model* m = make_node(name, DK_MODEL_MESH);
  auto* mesh = DK_meshAllocate();
  m->definition = mesh;
  const float points[][2] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {1, 1}, {2, 3}, {3, 1}, {5, 0}, {5, 4}};
  mesh->nbVertices = 9;
  mesh->vertices = DK_vertexAllocate(9);
  for (int i = 0; i < 9; ++i) mesh->vertices[i].position[0] = points[i][0], mesh->vertices[i].position[1] = points[i][1];
  mesh->nbPolygons = 2;
  mesh->polygons = DK_polygonAllocate(2);
  DK_PolyNode* nodes = DK_meshAllocateNodes(mesh, 12);
  const int order[] = {0, 1, 2, 3, -1, 4, 5, 6, 3, 2, 8, 7};
  for (int k = 0; k < 12; ++k) {
    nodes[k].vertex = order[k];
    nodes[k].normal[2] = 1.0f;
    if (order[k] >= 0) nodes[k].uTxt = points[order[k]][0] / 5.0f, nodes[k].vTxt = points[order[k]][1] / 4.0f;
  }
  mesh->polygons[0].nbNodes = 8, mesh->polygons[0].nodes = nodes;
  mesh->polygons[1].nbNodes = 4, mesh->polygons[1].nodes = nodes + 8;
  return m;
}

// Two quads: the first placed by a planar projection, the second plain.
DK_Model* projected(const char* name) {
  DK_Model* m = make_mesh(name, 2);
  auto* mesh = static_cast<DK_Mesh*>(m->definition);
  for (int i = 0; i < mesh->nbVertices; ++i) mesh->vertices[i].position[1] *= 3.0f;
  DK_Material* mat = material("wood");
  mat->textures = texture("wood.pic", name);
  mat->textures->method = 1;
  add_material(m, mat);
  add_material(m, material("plain"));
  mesh->polygons[1].material = 1;
  return m;
}

// A strip whose nodes carry no normals: the toolkit computes them.
DK_Model* unlit(const char* name) {
  DK_Model* m = make_mesh(name, 3);
  auto* mesh = static_cast<DK_Mesh*>(m->definition);
  mesh->vertices[3].position[2] = 0.5f;
  for (int p = 0; p < mesh->nbPolygons; ++p)
    for (int k = 0; k < 4; ++k) mesh->polygons[p].nodes[k].normal[2] = 0.0f;
  return m;
}

void put(std::string& out, const char* label, const LdVector& v) {
  char text[96];
  std::snprintf(text, sizeof text, " %s(%.7g %.7g %.7g)", label, v.x, v.y, v.z);
  out += text;
}

// Every corner of an object's mesh, polygon by polygon, with the surface
// each polygon shows.
std::string corners_of(const char* object_name) {
  const LX_IndexedPolygons_Struct* mesh = mesh_of(object_name);
  if (!mesh) return std::string("no mesh ") + object_name + "\n";
  char head[160];
  std::snprintf(head, sizeof head, "%s: %d polygons, %d vertices, %d normals, %d textures, %d/%d tangents\n",
                object_name, mesh->polygons, mesh->vertices.count, mesh->normals.count, mesh->textures.count,
                mesh->utangents.count, mesh->vtangents.count);
  std::string out = head;
  const std::vector<std::string> surfaces = polygon_surfaces(object_name);
  const LX_IP_Attribute* slots[] = {&mesh->vertices, &mesh->normals, &mesh->textures, &mesh->utangents,
                                    &mesh->vtangents};
  const int slot_numbers[] = {LX_IP_VERTICES, LX_IP_NORMALS, LX_IP_TEXTURES, LX_IP_UTANGENTS, LX_IP_VTANGENTS};
  const char* labels[] = {"v", "n", "t", "tu", "tv"};
  std::int32_t at = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    out += "  " + surfaces[static_cast<std::size_t>(p)] + ":";
    for (std::int32_t k = 0; k < mesh->vertices_per_polygon[p]; ++k, ++at) {
      out += " [";
      for (int s = 0; s < 5; ++s) {
        if (slots[s]->count <= 0) continue;
        const std::int32_t* indices = LX_IP_Effective_Indices(mesh, slot_numbers[s]);
        const std::int32_t index = indices[at];
        if (index == LX_IP_HOLE) {
          out += s == 0 ? " hole" : "";
          continue;
        }
        if (index <= 0) {
          out += std::string(" ") + labels[s] + "(-)";
          continue;
        }
        put(out, labels[s], slots[s]->values[index - 1]);
      }
      out += " ]";
    }
    out += "\n";
  }
  return out;
}

// 64-bit FNV-1a of a text: the large grid is listed by its digest.
std::uint64_t digest(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

class SoftMeshGolden : public Soft_Walk_Test {};

TEST_F(SoftMeshGolden, MeshesReadFromABinaryFileMatchTheGoldenListing) {
  DK_Model* root = make_node("root", DK_MODEL_NULL);
  // 12 MB of nodes, so that the import hands the kit's pages back on the way.
  for (DK_Model* child : {grid("grid", 400, 330), holed("holed"), projected("proj"), unlit("unlit")})
    ASSERT_EQ(DK_modelCreateParentship(root, child), 1);
  const std::string path = (dir / "meshes.hrc").string();
  ASSERT_EQ(DK_modelWriteFile(path.c_str(), root, 1), 1);
  DK_modelDispose(&root);
  tree = DK_modelReadFile(path.c_str());
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(walk(), 0) << all_messages();

  std::string text;
  const std::string grid_text = corners_of("grid");
  text += grid_text.substr(0, grid_text.find('\n') + 1);
  // The first rows of polygons as they are, all of them by digest.
  std::size_t end = 0;
  for (int line = 0; line < 41 && end != std::string::npos; ++line) end = grid_text.find('\n', end + 1);
  text += grid_text.substr(grid_text.find('\n') + 1, end - grid_text.find('\n'));
  char sum[64];
  std::snprintf(sum, sizeof sum, "grid digest %016llx\n", static_cast<unsigned long long>(digest(grid_text)));
  text += sum;
  for (const char* name : {"holed", "proj", "unlit"}) text += corners_of(name);

  const std::filesystem::path golden = std::filesystem::path(VX_FIXTURES_DIR) / "softimage/import_meshes.golden";
  if (std::getenv("VX_WRITE_GOLDEN")) vx_test_support::Write_File(golden, text);
  EXPECT_EQ(text, vx_test_support::Read_File(golden));
}

}  // namespace
