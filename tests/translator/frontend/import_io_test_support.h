// Helpers of the Import I/O tests: a started toolkit whose error handler
// keeps every report (a fatal one leaves by exception, as an importer's
// does), Import I/O callbacks that keep what they are handed, the order in
// which scene items are deleted, and a fake importer's mesh filler.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/frontend/import_io.h"

namespace import_io_test {

using Kept_Report = vx_reports::Report;
inline std::vector<Kept_Report>& toolkit_reports() { return vx_reports::reports(); }
inline std::vector<std::string>& messages() {  // Import_IO_printf and importer reports
  static std::vector<std::string> m;
  return m;
}
inline std::vector<std::string>& deleted() {  // "kind name", oldest first
  static std::vector<std::string> d;
  return d;
}

inline void keep_toolkit_report(LdErrorReport* r) { vx_reports::capture(r); }
inline void keep_message(const char* text) { messages().emplace_back(text); }
inline void note_deleted(int, int key, const void* a, const void* b) {
  if (key == LX_NOTIFY_NODE_DELETED) deleted().push_back(std::string(static_cast<const char*>(a)) + " " +
                                                         static_cast<const char*>(b));
}

inline bool messages_contain(const std::string& part) {
  for (const auto& m : messages())
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// True when the text of a kept toolkit report holds `part`.
inline bool reports_contain(const std::string& part) {
  for (const auto& r : toolkit_reports())
    if (r.text.find(part) != std::string::npos) return true;
  return false;
}

// A message of the importer or a report of the toolkit (where the readers'
// shared reports go, a cut file's among them) holds `part`.
inline bool said(const std::string& part) { return reports_contain(part) || messages_contain(part); }

class Import_IO_Test : public vx_reports::Toolkit_Test {
 protected:
  Import_IO_Test() : Toolkit_Test(keep_toolkit_report) {}
  void SetUp() override {
    Toolkit_Test::SetUp();
    messages().clear();
    deleted().clear();
    Import_IO_Callbacks callbacks{24, nullptr, nullptr, nullptr, nullptr, keep_message};
    Import_IO_Set_Callbacks(&callbacks);
    Lx_Add_Client_Notification_Handler(note_deleted, 0, LX_NOTIFY_NODE_DELETED);
  }
  void TearDown() override {
    Import_IO_Free_Indexedpolygons();
    Import_IO_Cleanup();
    Import_IO_Set_Callbacks(nullptr);
    Lx_Remove_Client_Notification_Handler(note_deleted, 0, LX_NOTIFY_NODE_DELETED);
    Toolkit_Test::TearDown();
  }
};

// Fills IPI with n quads side by side (4 * n corners, 2n + 2 vertices,
// 1-based indices), each with the given surface name (null for none).
inline void fill_quads(const std::vector<const char*>& surfaces) {
  const auto n = static_cast<std::int32_t>(surfaces.size());
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(n, 4 * n, 2 * n + 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1), nullptr);
  for (std::int32_t i = 0; i <= n; ++i) {
    IPI->vertices[2 * i] = {static_cast<float>(i), 0, 0};
    IPI->vertices[2 * i + 1] = {static_cast<float>(i), 1, 0};
  }
  for (std::int32_t p = 0; p < n; ++p) {
    IPI->vertices_per_polygon[p] = 4;
    std::int32_t* c = IPI->vertex_indices + 4 * p;
    c[0] = 2 * p + 1, c[1] = 2 * p + 3, c[2] = 2 * p + 4, c[3] = 2 * p + 2;
    if (surfaces[static_cast<std::size_t>(p)]) Import_IO_Copy_String(&IPI->surface_names[p], surfaces[static_cast<std::size_t>(p)]);
  }
  Import_IO_Compute_BoundingBox(IPI->num_vertices, IPI->vertices);
}

inline Comm_Type* object(const char* name) { return lookup_name(&curr_scene->objects, name); }
inline Comm_Type* instance(const char* name) { return lookup_name(&curr_scene->instances, name); }

// The first mesh of an object, or null.
inline LX_IndexedPolygons_Struct* mesh_of(const char* name) {
  Comm_Type* o = object(name);
  if (!o) return nullptr;
  for (LX_Prim_Node* p = LX_Object_Of(o)->primitives; p; p = p->next)
    if (p->kind == LX_PRIM_INDEXEDPOLYGONS) return static_cast<LX_IndexedPolygons_Struct*>(p->data);
  return nullptr;
}

inline std::string parent_of(const char* name) {
  Comm_Type* i = instance(name);
  Comm_Type* p = i ? search_for_parent(i) : nullptr;
  return p ? p->name : "";
}

}  // namespace import_io_test
