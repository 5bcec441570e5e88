// The Lightscape polygons into the scene: the triangles, the quadrilaterals
// and all meshes together become up to three indexed-polygon objects with
// a colour per vertex, each with an instance under the root instance.
#include <cstring>

#include "translator/importers/lightscape/lsa_import.h"

namespace {

// One object to be sent. The vertices are borrowed from the LSA_Data, which must stay alive and
// unchanged until the block has been sent; the corner counts add up to the number of indices.
struct Block {
  const char* text;
  std::vector<std::uint32_t> corners;  // per polygon
  std::vector<std::int32_t> indices;   // 0-based
  const std::vector<LSA_Vertex>* vertices;
};

// These polygons share no vertices, so the indices simply count up: 6 vertices at 3 corners give
// corner counts {3, 3} and indices 0 to 5.
Block fixed_block(const char* text, const std::vector<LSA_Vertex>& vertices, std::uint32_t corners) {
  Block b{text, {}, {}, &vertices};
  const std::size_t polygons = vertices.size() / corners;
  b.corners.assign(polygons, corners);
  b.indices.resize(polygons * corners);
  for (std::size_t i = 0; i < b.indices.size(); ++i) b.indices[i] = static_cast<std::int32_t>(i);
  return b;
}

// Fills the shared record IPI in a fixed order: allocate, fill, bounding box, output, free. An
// empty block still polls for an abort and shows its text, but makes no object.
void send_block(const Block& b, int number, std::int64_t total) {
  auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  Import_Progress_Record record{20, number, 3, number + 1, clamp(total)};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
  Import_IO_Display_Info_Text(b.text);
  if (b.corners.empty()) return;
  // Has to stand before the casts below, which would cut larger sizes.
  if (b.vertices->size() > INT32_MAX || b.indices.size() > INT32_MAX) {
    Import_IO_Report_Error(LX_RECOVERABLE, std::string(kLsaConvertName) + ": too many vertices for one object.\n");
    Import_IO_Abort_Import("too large");
  }
  const auto polygons = static_cast<std::int32_t>(b.corners.size());
  const auto indices = static_cast<std::int32_t>(b.indices.size());
  const auto vertices = static_cast<std::int32_t>(b.vertices->size());
  if (!Import_IO_Alloc_Indexedpolygons(polygons, indices, vertices, 0, vertices, 0, 0, 0, 0, 1, 0,
                                       IMPORT_IO_SHARE_COLORS, 0))
    Import_IO_Abort_Import("no polygon record");
  for (std::int32_t i = 0; i < vertices; ++i) {
    const LSA_Vertex& v = (*b.vertices)[static_cast<std::size_t>(i)];
    IPI->vertices[i] = {v.x, v.y, v.z};
    // Takes red from the lowest byte, then green and blue, and scales 0..255 to 0..1: a byte of
    // 128 becomes about 0.502.
    IPI->colors[i] = {static_cast<float>(v.colour & 0xff) / 255.0f, static_cast<float>((v.colour >> 8) & 0xff) / 255.0f,
                      static_cast<float>((v.colour >> 16) & 0xff) / 255.0f};
  }
  // Copied as raw bytes, which relies on the record's arrays having 32-bit elements like the
  // vectors here.
  std::memcpy(IPI->vertices_per_polygon, b.corners.data(), b.corners.size() * sizeof(std::uint32_t));
  std::memcpy(IPI->vertex_indices, b.indices.data(), b.indices.size() * sizeof(std::int32_t));
  Import_IO_Compute_BoundingBox(vertices, IPI->vertices);
  Import_IO_Output_Indexedpolygons(1, nullptr, 0, 0.0f);
  // Lets go of the record so that the next block can allocate its own.
  Import_IO_Free_Indexedpolygons();
}

}  // namespace

void LSA_Mesh_Polygons(const LSA_Mesh& mesh, std::int32_t base, std::vector<std::uint32_t>& corners,
                       std::vector<std::int32_t>& indices) {
  const std::int32_t n = mesh.count;
  if (mesh.kind == LSA_Mesh_Kind::Triangles) {
    // With base 10 and 5 vertices this gives (10, 11, 12), (11, 12, 13) and (12, 13, 14). Fewer
    // than 3 vertices give nothing.
    for (std::int32_t k = 2; k < n; ++k) {
      corners.push_back(3);
      indices.insert(indices.end(), {base + k - 2, base + k - 1, base + k});
    }
    return;
  }
  if (n < 4) return;
  corners.push_back(4);
  indices.insert(indices.end(), {base, base + 1, base + 2, base + 3});
  // Each step shares two vertices with the quadrilateral before: 6 vertices from base 0 give (0,
  // 1, 2, 3) and (2, 3, 4, 5). With 7, the last vertex has no partner and is left out.
  for (std::int32_t k = 5; k < n; k += 2) {
    corners.push_back(4);
    indices.insert(indices.end(), {base + k - 3, base + k - 2, base + k - 1, base + k});
  }
}

void LSA_Send(const LSA_Data& data) {
  const std::int64_t total = data.counted[0] + data.counted[1] + data.counted[2] + data.counted[3];
  // All meshes go into one object. Their vertices already lie in one list, so each mesh's first
  // vertex serves as the base of its indices.
  Block meshes{"Processing Mesh Data", {}, {}, &data.mesh_vertices};
  for (const LSA_Mesh& m : data.meshes)
    LSA_Mesh_Polygons(m, static_cast<std::int32_t>(m.first), meshes.corners, meshes.indices);
  send_block(fixed_block("Processing Triangle Data", data.triangles, 3), 0, total);
  send_block(fixed_block("Processing Quadrilateral Data", data.quadrilaterals, 4), 1, total);
  send_block(meshes, 2, total);
}
