// Helpers of the Import I/O tests: a started toolkit whose error handler
// keeps every report (a fatal one leaves by exception, as an importer's
// does), Import I/O callbacks that keep what they are handed, the order in
// which scene items are deleted, and a fake importer's mesh filler.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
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
// shared reports go, a cut file's among them) holds `part`, or is of that
// key; so does one of `printed` (what a run of vx wrote), when given.
inline bool said(const std::string& part, std::initializer_list<std::string_view> printed = {}) {
  for (const auto& r : vx_reports::reports())
    if (r.text.find(part) != std::string::npos || r.key == part) return true;
  for (std::string_view text : printed)
    if (text.find(part) != std::string_view::npos) return true;
  return messages_contain(part);
}

// An empty scene whose reports and messages are kept from now on, as at a
// test's start.
inline void fresh_scene() {
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  vx_reports::start_capture(keep_toolkit_report);
  messages().clear();
}

// Nothing of an import stays: no object, no instance but "world".
inline bool nothing_imported() {
  int instances = 0;
  for (const Comm_Type* n = curr_scene->instances.head; n; n = n->next) ++instances;
  return curr_scene->objects.head == nullptr && instances == 1;
}

// `bytes` written to `path` once and cut shorter in place, a byte at a
// time: for every length from the whole file's down to `shortest`, a
// fresh scene and then check(length). A check that imports the file and
// sees its status 1 should also see nothing_imported().
template <typename Check>
void every_cut(const std::filesystem::path& path, const std::string& bytes, std::size_t shortest, Check&& check) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
  }
  for (std::size_t length = bytes.size() + 1; length-- > shortest;) {
    fresh_scene();
    std::filesystem::resize_file(path, length);
    check(length);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A cut of a file that keeps nothing of it: the whole file reads with no
// cut said; a cut one fails (status 1), saying the byte it ends at.
inline void expect_cut_refused(int status, std::size_t length, std::size_t whole) {
  const vx_reports::Report* cut = vx_reports::find("ERR_FILE_CUT_SHORT");
  if (length == whole) {
    EXPECT_EQ(status, 0);
    EXPECT_EQ(cut, nullptr);
    return;
  }
  EXPECT_EQ(status, 1) << length;
  ASSERT_NE(cut, nullptr) << length;
  EXPECT_NE(cut->text.find("it ends at byte " + std::to_string(length) + ", "), std::string::npos) << cut->text;
}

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

// What the scene holds, as text to compare two imports by: each object
// with the polygons of its first mesh, each instance with its parent, each
// light and camera, in the order of their lists.
inline std::string scene_summary() {
  std::string out;
  for (const Comm_Type* n = curr_scene->objects.head; n; n = n->next) {
    const LX_IndexedPolygons_Struct* mesh = mesh_of(n->name);
    out += "object " + std::string(n->name) + " " + std::to_string(mesh ? mesh->polygons : 0) + "\n";
  }
  for (const Comm_Type* n = curr_scene->instances.head; n; n = n->next) {
    const Comm_Type* parent = search_for_parent(const_cast<Comm_Type*>(n));
    out += "instance " + std::string(n->name) + " in " + (parent ? parent->name : "") + "\n";
  }
  for (const Comm_Type* n = curr_scene->lights.head; n; n = n->next) out += "light " + std::string(n->name) + "\n";
  for (const Comm_Type* n = curr_scene->cameras.head; n; n = n->next) out += "camera " + std::string(n->name) + "\n";
  return out;
}

}  // namespace import_io_test
