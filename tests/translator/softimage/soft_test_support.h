// Model trees built in memory for the importer's tests, and a fixture that
// walks one as an import of "x.hrc" does.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "tests/translator/importers/importer_test_support.h"
#include "translator/softimage/import_material.h"
#include "translator/softimage/soft_import.h"

namespace soft_test {

// Builds small DK model trees by hand and runs the importer over them, so that a test can compare
// the messages, reports and debug listing with what it expects. The free functions each return a
// newly allocated node, mesh, material, texture or curve, which the test links together.
// Soft_Walk_Test takes the finished tree in its tree member, which must be set before walk() is
// called, and disposes of it in TearDown. A test that wants the listing calls open_listing()
// before walk() and listing() after it.
inline DK_Model* make_node(const char* name, int type) {
  DK_Model* m = DK_modelAllocate();
  m->name = strdup(name);
  m->type = type;
  return m;
}

// A mesh of `quads` unit quads side by side along x in z = 0, normals +z.
inline DK_Mesh* strip_mesh(int quads) {
  DK_Mesh* mesh = DK_meshAllocate();
  // Neighbouring quads share an edge, so n quads need n + 1 columns of two vertices: 2 quads give
  // 6. Even indices lie at y = 0 and odd ones at y = 1.
  mesh->nbVertices = 2 * (quads + 1);
  mesh->vertices = DK_vertexAllocate(mesh->nbVertices);
  for (int i = 0; i <= quads; ++i) {
    mesh->vertices[2 * i].position[0] = static_cast<float>(i);
    mesh->vertices[2 * i + 1].position[0] = static_cast<float>(i);
    mesh->vertices[2 * i + 1].position[1] = 1.0f;
  }
  mesh->nbPolygons = quads;
  mesh->polygons = DK_polygonAllocate(quads);
  for (int q = 0; q < quads; ++q) {
    // Corners run counter-clockwise seen from +z, which agrees with the normals set below. Quad 1
    // uses vertices 2, 4, 5, 3, at (1,0), (2,0), (2,1), (1,1).
    DK_polygonInitializeVertex(&mesh->polygons[q], 4, 2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1);
    for (int i = 0; i < 4; ++i) mesh->polygons[q].nodes[i].normal[2] = 1.0f;
  }
  mesh->discontinuity = 60.0f;
  return mesh;
}

inline DK_Model* make_mesh(const char* name, int quads = 1) {
  DK_Model* m = make_node(name, DK_MODEL_MESH);
  m->definition = strip_mesh(quads);
  return m;
}

inline DK_Material* material(const char* name, int type = 3) {
  DK_Material* m = DK_materialAllocate();
  m->name = strdup(name);
  m->type = type;
  for (int i = 0; i < 3; ++i) m->diffuse[i] = 0.5f;
  return m;
}

// Materials appended to a node's list.
inline void add_material(DK_Model* model, DK_Material* m) {
  // Walking the address of each link lets an empty list and a filled one be handled alike, with no
  // special case for the head.
  DK_Material** at = &model->materials;
  while (*at) at = &(*at)->next;
  *at = m;
  ++model->nbMaterials;
}

inline DK_Texture* texture(const char* picture, const char* glbname) {
  DK_Texture* t = DK_textureAllocate();
  t->name = strdup(picture);
  t->glbname = strdup(glbname);
  t->diffuse = 1.0f;
  return t;
}

// A curve of keys (time, value), all of one interpolation.
inline DK_Fcurve* curve(std::initializer_list<std::pair<float, float>> keys, short interpolation = DK_FCV_LINEAR) {
  DK_Fcurve* c = DK_fcurveAllocate();
  c->keys = DK_fcvkeyAllocate(static_cast<int>(keys.size()));
  c->nbKeys = static_cast<short>(keys.size());
  c->interpolation = interpolation;
  int i = 0;
  for (const auto& [time, value] : keys) {
    c->keys[i].time = time;
    c->keys[i].value = value;
    c->keys[i].interpolation = interpolation;
    c->keys[i].keyType = DK_KEY_KEYFRAME;
    ++i;
  }
  return c;
}

inline std::string all_messages() {
  std::string text;
  for (const auto& m : import_io_test::messages()) text += m + "\n";
  for (const auto& r : vx_reports::reports()) text += r.key + ": " + r.text + "\n";
  return text;
}

inline std::string read_stream(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  // Bytes are appended by count, so a zero byte in the stream does not cut the text short.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  return text;
}

class Soft_Walk_Test : public import_io_test::Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    soft_reset_import_variables_for_tests();
    soft_init_import_variables();
  }
  void TearDown() override {
    // The stream from tmpfile() is closed here, and the global is cleared so that the next test
    // does not write to a closed file.
    if (soft_debug_fp) std::fclose(soft_debug_fp);
    soft_debug_fp = nullptr;
    DK_modelDispose(&tree);
    soft_free_handle_cache();
    Import_IO_Test::TearDown();
  }
  int walk() {
    // Counters are global, so they restart here to let one test walk several times.
    soft_curr_node_num = 0;
    soft_stats = {};
    const std::string path = (dir / "x.hrc").string();
    return Import_IO_Run_Import(path.c_str(), Import_IO_Standard_Message_Callback,
                                [&] { return soft_import_model(tree, path.c_str()); });
  }
  // The listing of what the next walk writes.
  void open_listing() { soft_debug_fp = std::tmpfile(); }
  std::string listing() { return soft_debug_fp ? read_stream(soft_debug_fp) : ""; }

  DK_Model* tree = nullptr;
  vx_test_support::Scratch_Dir dir;
};

}  // namespace soft_test
