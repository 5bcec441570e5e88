// Helpers of the exporter tests: a started toolkit whose reports are kept,
// small scenes built through the toolkit API, exporters called with option
// arrays as the export framework calls them, and running programs (vx,
// admesh, assimp) on the files written.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "tests/translator/frontend/frontend_test_support.h"
#include "toolkit/runtime/api/lx_animation.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_names.h"
#include "translator/frontend/import_io.h"

namespace exporter_test {

// Reports are kept only: a fatal one does not leave by exception here.
using Kept_Report = vx_reports::Report;
using vx_reports::reported;
using vx_reports::reports;
inline void keep_report(LdErrorReport* r) { vx_reports::record(r); }

// One option of an exporter's arrays: an integer or a text.
struct Option {
  const char* name;
  std::intptr_t integer = 0;
  const char* text = nullptr;
};

using Entry = int (*)(const char** names, void** values, Export_Stats* stats);

inline int run_exporter(Entry entry, const std::string& filename, const std::vector<Option>& options,
                        Export_Stats* stats = nullptr) {
  std::vector<const char*> names{"filename"};
  std::vector<void*> values{const_cast<char*>(filename.c_str())};
  for (const Option& o : options) {
    names.push_back(o.name);
    values.push_back(o.text ? const_cast<char*>(o.text) : reinterpret_cast<void*>(o.integer));
  }
  names.push_back(nullptr);
  values.push_back(nullptr);
  Export_Stats local{};
  return entry(names.data(), values.data(), stats ? stats : &local);
}

struct Mesh {
  std::vector<LdVector> vertices;
  std::vector<std::vector<std::int32_t>> polygons;  // 1-based vertex numbers
  std::vector<LdVector> textures;                   // one per vertex, or none
  std::vector<LdVector> normals;                    // one per vertex, or none
  std::vector<const char*> surfaces;                // one per polygon (null: none named), or none
};

// Defines an object holding the mesh as one indexed-polygon primitive.
inline void define_object(const char* name, const Mesh& m) {
  std::int32_t corners = 0;
  for (const auto& p : m.polygons) corners += static_cast<std::int32_t>(p.size());
  const auto polygons = static_cast<std::int32_t>(m.polygons.size());
  const auto vertices = static_cast<std::int32_t>(m.vertices.size());
  const auto textures = static_cast<std::int32_t>(m.textures.size());
  const auto normals = static_cast<std::int32_t>(m.normals.size());
  std::int32_t shared = (textures ? IMPORT_IO_SHARE_TEXTURES : 0) | (normals ? IMPORT_IO_SHARE_NORMALS : 0);
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(polygons, corners, vertices, normals, 0, textures, 0, 0, 0, 0, 0, shared,
                                            m.surfaces.empty() ? 0 : 1),
            nullptr);
  std::memcpy(IPI->vertices, m.vertices.data(), m.vertices.size() * sizeof(LdVector));
  if (textures) std::memcpy(IPI->textures, m.textures.data(), m.textures.size() * sizeof(LdVector));
  if (normals) std::memcpy(IPI->normals, m.normals.data(), m.normals.size() * sizeof(LdVector));
  std::int32_t at = 0;
  for (std::int32_t p = 0; p < polygons; ++p) {
    IPI->vertices_per_polygon[p] = static_cast<std::uint32_t>(m.polygons[p].size());
    for (std::int32_t v : m.polygons[p]) IPI->vertex_indices[at++] = v;
    if (!m.surfaces.empty() && m.surfaces[p]) Import_IO_Copy_String(&IPI->surface_names[p], m.surfaces[p]);
  }
  Import_IO_Compute_BoundingBox(vertices, IPI->vertices);
  ASSERT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
  ASSERT_EQ(Import_IO_Simple_Output_Indexedpolygons(), 0);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
}

inline void add_instance(const char* instance, const char* object, const char* parent = "world") {
  ASSERT_EQ(Lx_Add_Instance(Lt_INSTANCE, instance, Lt_OBJECT, object, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, instance, Lt_INSTANCE, parent, Lt_CMDEND), 0);
}

// A white surface with an image-map layer (a Targa image) modulating the
// given bits.
inline void image_surface(const char* surface, const char* texture, const char* image, std::uint16_t modulate) {
  ASSERT_EQ(Lx_Texture(texture, Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TARGA, image, Lt_CMDEND), 0);
  const float white[3] = {1, 1, 1};
  ASSERT_EQ(Lx_Surface(surface, Lt_COLOR, Lt_RGB, white, Lt_CMDEND), 0);
  LdSurfTxtr layer{};
  init_surftxtr_to_default(&layer);
  layer.modulate = modulate;
  ASSERT_EQ(alloc_surftxtr("layer", texture, lookup_surface(surface), &layer, 0), 1);
}

inline void hide(const char* instance) {
  Comm_Type* node = lookup_name(&curr_scene->instances, instance);
  ASSERT_NE(node, nullptr);
  LX_Instance_Of(node)->attributes->flags |= LX_ATTR_HIDDEN;
}

// The key controller of an instance's default channel, made on demand;
// null (with a failure recorded) when there is none.
inline void* key_controller(const char* instance, LdToken channel) {
  EXPECT_EQ(Lx_AddDefaultAnimationChannels(Lt_INSTANCE, instance, Lt_ALL, Lt_CMDEND), 0);
  void* id = nullptr;
  Lx_Inquire_Instance(instance, Lt_ANIMCHAN, Lt_GETCHANNELID, channel, &id, Lt_CMDEND);
  EXPECT_NE(id, nullptr);
  if (!id) return nullptr;
  LdInt found = 0;
  void* c = nullptr;
  Lx_Inquire_AnimChannel(&found, Lt_CHANNELID, id, Lt_GETCTRLRID, &c, Lt_AUTOCREATE, Lt_KFTCB, Lt_CMDEND);
  EXPECT_NE(c, nullptr);
  return c;
}

// A key set through the animation API on the instance's default channels.
inline void add_key(const char* instance, LdToken channel, LdInt time, float value) {
  void* c = key_controller(instance, channel);
  if (!c) return;
  LdInt found = 0;
  void* made = nullptr;
  ASSERT_EQ(Lx_AnimController(&found, Lt_CTRLRID, c, Lt_KEYFRAME, &made, Lt_TIME, &time, Lt_ADD, Lt_VALUE, &value,
                              Lt_CMDEND),
            0);
}

// The triangle (0,0,0) (1,0,0) (0,1,0), counter-clockwise seen from +z.
inline Mesh triangle() { return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}}, {}, {}, {}}; }

// Triangles, convex quads and a convex pentagon, with negative zeros and
// values that do not round alike in every order of the sums.
inline Mesh mixed_shapes() {
  return {{{0, 0, 0},
           {1.1f, -0.0f, 0.3f},
           {1.7f, 1.3f, -0.0f},
           {0.2f, 1.9f, 0.7f},
           {-0.0f, -0.0f, -0.0f},
           {2.9f, 0.4f, 1.1f},
           {3.4f, 1.6f, 1.3f},
           {2.5f, 2.7f, 0.9f},
           {1.9f, 1.2f, 0.8f},
           {1e-3f, 2e-3f, 0.5f}},
          {{1, 2, 3}, {1, 2, 3, 4}, {6, 7, 8, 9}, {2, 6, 7, 8, 3}, {5, 2, 10}, {3, 4, 10}},
          {},
          {},
          {}};
}

// A wavy grid of columns x rows squares, every third one cut into two
// triangles, with texture coordinates and normals at every vertex and the
// surfaces "red", none and "blue" in runs of 700 polygons: large enough
// that the writers make it in many blocks, whose borders fall inside the
// runs. The surfaces must be defined before the mesh.
inline Mesh large_grid(int columns, int rows) {
  Mesh m;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float x = 0.37f * static_cast<float>(c), y = -0.29f * static_cast<float>(r);
      const float z = 0.125f * std::sin(0.3f * x) * std::cos(0.7f * y) + (c % 7 == 0 ? -0.0f : 1e-7f * c);
      m.vertices.push_back({x, y, z});
      m.textures.push_back({static_cast<float>(c) / static_cast<float>(columns), 1e-6f * static_cast<float>(r), 0});
      m.normals.push_back({0.1f * std::cos(x), 0.1f * std::sin(y), 1.0f});
    }
  const char* const runs[3] = {"red", nullptr, "blue"};
  auto at = [columns](int c, int r) { return r * (columns + 1) + c + 1; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const int a = at(c, r), b = at(c + 1, r), d = at(c + 1, r + 1), e = at(c, r + 1);
      if ((r * columns + c) % 3 == 0) {
        m.polygons.push_back({a, b, d});
        m.polygons.push_back({a, d, e});
      } else {
        m.polygons.push_back({a, b, d, e});
      }
    }
  for (std::size_t p = 0; p < m.polygons.size(); ++p) m.surfaces.push_back(runs[(p / 700) % 3]);
  return m;
}

// A turn about an oblique axis, a stretch and a move; no entry is zero, so
// a product with an identity keeps every bit.
inline LdMatrix oblique_move() {
  const float turned[4][4] = {
      {0.8f, 0.36f, -0.48f, 0}, {-0.6f, 0.48f, -0.64f, 0}, {0.25f, 1.6f, 1.2f, 0}, {3.5f, -1.25f, 0.125f, 1}};
  LdMatrix moved;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) moved.m[r][c] = turned[r][c];
  return moved;
}

// --- a sheared parent ------------------------------------------------------------

// A null whose matrix turns 30 degrees about z and then stretches x by 2
// (not position x rotation x scale), holding a unit box: every reader must
// see the box at x [4, 6.732], y [0, 1.366], z [0, 1].
inline constexpr float kShearedHolder[4][3] = {{1.7320508f, 0.5f, 0}, {-1, 0.8660254f, 0}, {0, 0, 1}, {5, 0, 0}};
inline constexpr double kShearedBox[6] = {4, 6.7320508, 0, 1.3660254, 0, 1};

// The scene as a Lumscript file ("-i=lm_scr").
inline std::string sheared_holder_script() {
  std::string rows;
  for (const auto& r : kShearedHolder)
    rows += std::string(rows.empty() ? "" : ", ") + "(" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " +
            std::to_string(r[2]) + ")";
  return "define object cube {\n  box (centervertex = (0.5, 0.5, 0.5), length = 1, width = 1, height = 1);\n}\n"
         "nullnode (instance = holder);\nattach (childinstance = holder);\n"
         "matrix (instance = holder, (" + rows + "));\n"
         "add instance (b, cube);\nattach (childinstance = b, parentinstance = holder);\n";
}

// Sheared nulls inside each other: the sheared holder, below it a null
// that mirrors and shears holding a sheared box, and a box of its own.
inline std::string nested_shear_script() {
  return sheared_holder_script() +
         "nullnode (instance = inner);\nattach (childinstance = inner, parentinstance = holder);\n"
         "matrix (instance = inner, ((1, 0, 0.5), (0, 1, 0), (0, 0, -2), (0, 1, 3)));\n"
         "add instance (c, cube);\nattach (childinstance = c, parentinstance = inner);\n"
         "matrix (instance = c, ((0.5, 0.2, 0), (0, 1, 0), (0.3, 0, 1), (1, 0, 0)));\n";
}

// The box "x0 x1 y0 y1 z0 z1" of the "v" lines of OBJ text (nothing when
// there are none).
inline std::vector<double> obj_box(const std::string& obj) {
  std::vector<double> box;
  std::istringstream in(obj);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream values(line.substr(2));
    double p[3] = {0, 0, 0};
    values >> p[0] >> p[1] >> p[2];
    if (box.empty()) box = {p[0], p[0], p[1], p[1], p[2], p[2]};
    for (int k = 0; k < 3; ++k) box[2 * k] = std::min(box[2 * k], p[k]), box[2 * k + 1] = std::max(box[2 * k + 1], p[k]);
  }
  return box;
}

// The same scene built through the kit, the holder key-framed on its x
// position (0 at the start, 1 a second later): at time 0 its keys leave
// the sheared matrix in place, which keys of position, rotation and scale
// cannot hold.
inline void define_keyed_sheared_holder() {
  define_object("cube", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                         {{1, 4, 3, 2}, {5, 6, 7, 8}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}},
                         {},
                         {},
                         {}});
  ASSERT_NE(create_null_instance("holder"), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "holder", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  LdMatrix m;
  Lx_Matrix_Identity(&m);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = kShearedHolder[r][c];
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "holder", Lt_MATRIX, &m, Lt_CMDEND), 0);
  add_instance("b", "cube", "holder");
  add_key("holder", Lt_XTRANSLATE, 0, 0.0f);
  add_key("holder", Lt_XTRANSLATE, 4800, 1.0f);
}

// How often `part` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Six numbers of a printed box ("x0 x1 y0 y1 z0 z1").
inline std::vector<double> box_numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> box;
  for (double v; box.size() < 6 && in >> v;) box.push_back(v);
  return box;
}

// The numbers of a text ("(1, 2, 3)" gives three), words that are no
// numbers left out.
inline std::vector<double> numbers_in(std::string text) {
  for (char& c : text)
    if (c == '(' || c == ')' || c == ',') c = ' ';
  std::vector<double> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    try {
      std::size_t used = 0;
      const double v = std::stod(word, &used);
      if (used == word.size()) out.push_back(v);
    } catch (...) {
    }
  }
  return out;
}

// The numbers on the first line of `text` after `label` that starts
// `after` (or the text) on.
inline std::vector<double> numbers_after(const std::string& text, const std::string& label, const std::string& after = "") {
  std::size_t at = after.empty() ? 0 : text.find(after);
  if (at == std::string::npos) return {};
  at = text.find(label, at);
  if (at == std::string::npos) return {};
  at += label.size();
  return numbers_in(text.substr(at, text.find('\n', at) - at));
}

inline void expect_point(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_GE(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << what << " (value " << k << ")";
}

inline void expect_box(const std::vector<double>& box, const std::vector<double>& expected, const std::string& what) {
  ASSERT_EQ(box.size(), 6u) << what;
  ASSERT_EQ(expected.size(), 6u) << what;
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], expected[k], 1e-3) << what << " (value " << k << ")";
}
inline void expect_box(const std::vector<double>& box, const double (&expected)[6], const std::string& what) {
  expect_box(box, std::vector<double>(expected, expected + 6), what);
}

// A started toolkit whose reports are kept; every line ending starts as LF.
class Exporter_Test : public vx_reports::Toolkit_Test {
 protected:
  Exporter_Test() : Toolkit_Test(keep_report) {}
  void SetUp() override {
    Toolkit_Test::SetUp();
    Export_IO_SetupLineEndingType(1);
    LX_Export_MakeNameUnique_Shutdown();
  }
  void TearDown() override {
    LX_Export_MakeNameUnique_Shutdown();
    Toolkit_Test::TearDown();
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  std::string read(const std::string& name) const { return vx_test_support::Read_File(dir / name); }

  vx_test_support::Scratch_Dir dir;
};

// The real vx program run in a scratch folder holding empty option files
// (so that it reads no defaults), its default search path there.
inline vx_test_support::Run_Result run_vx_in(const vx_test_support::Scratch_Dir& dir,
                                             const std::vector<std::string>& arguments) {
  vx_test_support::Write_Empty_Option_Files(dir);
  return vx_test_support::Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
}

// A test of files the real vx program writes in a scratch folder.
class Vx_Folder_Test : public ::testing::Test {
 protected:
  vx_test_support::Run_Result vx(const std::vector<std::string>& arguments) { return run_vx_in(dir, arguments); }
  vx_test_support::Scratch_Dir dir;
};

// The same with a started toolkit, for scenes built through the kit first.
class Exporter_Vx_Test : public Exporter_Test {
 protected:
  vx_test_support::Run_Result vx(const std::vector<std::string>& arguments) { return run_vx_in(dir, arguments); }
};

// A Debian program reading our output (absolute path; not searched).
inline vx_test_support::Run_Result run_tool(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::filesystem::path& directory) {
  return vx_test_support::Run_Program(program, arguments, directory);
}

// The number after "label" in a tool's listing ("Faces:   12"), or -1.
inline long long listed_number(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  std::size_t p = at + label.size();
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == ':')) ++p;
  long long n = 0;
  bool any = false;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    n = n * 10 + (text[p++] - '0');
    any = true;
  }
  return any ? n : -1;
}

// The rest of the first line of a tool's listing from "label" on
// ("Minimum point   (0 0 0)"), or "(none)".
inline std::string listed_line(const std::string& text, const char* label) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t at = text.find(label, start);
    if (at != std::string::npos && at < end) return text.substr(at, end - at);
    start = end + 1;
  }
  return "(none)";
}

// The "(x y z)" of such a line ("Minimum point" of assimp info), or "(none)".
inline std::string listed_point(const std::string& text, const char* label) {
  const std::string line = listed_line(text, label);
  const std::size_t at = line.find('(');
  return at == std::string::npos ? "(none)" : line.substr(at);
}

// Each mesh of a file as assimp reads it, ordered by its lowest x, one
// line each: "<x> <r> <g> <b> | <name>", the diffuse colour and the name
// of its material ("(failed)" when assimp could not read the file).
inline std::string assimp_mesh_materials(const std::string& file, const std::filesystem::path& directory) {
  static const char kListing[] = R"(
import json, sys
d = json.load(open(sys.argv[1], encoding="latin-1"))
for m in sorted(d["meshes"], key=lambda m: min(m["vertices"][0::3])):
    p = {q["key"]: q["value"] for q in d["materials"][m["materialindex"]]["properties"]}
    print("%g %.3g %.3g %.3g | %s" % ((min(m["vertices"][0::3]),) + tuple(p["$clr.diffuse"][:3]) + (p["?mat.name"],)))
)";
  const std::string json = file + ".json";
  if (run_tool("/usr/bin/assimp", {"export", file, json, "-fassjson"}, directory).status != 0) return "(failed)";
  const vx_test_support::Run_Result listed = run_tool("/usr/bin/python3", {"-c", kListing, json}, directory);
  return listed.status == 0 ? listed.out : "(failed)";
}

// The "key value..." lines a reader script of ours prints of a file (one
// line a key; key "error" when it refused the file or failed).
inline std::multimap<std::string, std::string> key_value_lines(const std::string& script, const std::string& file) {
  const vx_test_support::Run_Result r = vx_test_support::Run_Program("/usr/bin/python3", {script, file}, ".");
  std::multimap<std::string, std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.find(' ');
    lines.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  }
  if (r.status != 0 && !lines.count("error")) lines.emplace("error", r.err);
  return lines;
}

// The listing of assimp_mesh_materials without the names.
inline std::string without_names(const std::string& listing) {
  std::string out;
  for (std::size_t at = 0; at < listing.size();) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    out += line.substr(0, line.find(" | ")) + "\n";
    at = end + 1;
  }
  return out;
}

}  // namespace exporter_test
