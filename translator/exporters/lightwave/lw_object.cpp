// LightWave object files: the names issued for objects and null objects,
// the split of meshes beyond the format's 16-bit point numbers into parts,
// and the LWOB file of one mesh or part (SRFS, PNTS, POLS, SURF and the
// UView texture coordinates, embedded or in a ".uv" file beside it) with
// its LoadObject block in the scene file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/name_claims.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/lightwave/lw_export.h"
#include "translator/frontend/export_number_format.h"

namespace {

// Writes a mesh as one or more LWOB files, with the scene blocks that load them.
// LX_LW_Write_Mesh_Data drops unused texture coordinates, brings the mesh to one index array and
// passes it to write_object_file whole, or through write_split when it is too big.
// write_object_file claims a name, appends to the scene, then builds the chunks in an LW_Bytes
// buffer whose lengths are patched once known. The surface list in lw_export_state is rebuilt for
// each file and sets the numbering its chunks share. The name sets last until LX_LW_Reset_Names.
constexpr char kMeshWriter[] = "LX_LW_Write_Mesh_Data()";
constexpr char kObjectWriter[] = "LX_LW_Write_Mesh_Data_SubEntryPoint()";
// A mesh of this size is still written whole: its 0-based point numbers end at 64999, within the
// 65535 that 16 bits hold.
constexpr std::int32_t kMaxPoints = 65000;
constexpr std::int32_t kPartPoints = 64999;
constexpr std::int32_t kPartPolygons = 65000;

// Kept apart from part_names because a part's name goes through LX_LW_Make_Unique_Name afterwards;
// in one shared set it would clash with itself.
std::unordered_set<std::string> issued_set;
std::unordered_set<std::string> part_names;

// Asks once in every so many items, item 0 included, to keep the check cheap in long loops.
bool lw_interrupted(std::int64_t i, std::int64_t count, std::int64_t every) {
  return i % every == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count));
}

// Stops at one character, so a name made of blanks keeps a single blank.
std::string trim_trailing_blanks(std::string s) {
  while (s.size() > 1 && s.back() == ' ') s.pop_back();
  return s;
}

// One object file's share of a mesh: polygons [first, last), with the
// points `used` lists (mesh order; remap gives each its 0-based number).
struct Part_View {
  std::int32_t first = 0, last = 0;
  const std::vector<std::int32_t>* used = nullptr;  // null: every point, numbered as in the mesh
  // Indexed by 0-based mesh point and set whenever used is. Entries for points outside the part
  // mean nothing.
  const std::vector<std::int32_t>* remap = nullptr;
};

struct Mesh_Info {
  const LX_IndexedPolygons_Struct* mesh;
  // Offset of each polygon's first entry in the index array: after a polygon of four entries at 0,
  // the next starts at 4.
  std::vector<std::int64_t> starts;
};

std::int32_t point_number(const Part_View& part, std::int32_t index) {
  // Mesh indices count from 1 and file numbers from 0. Index 7 becomes 6 in a whole mesh and
  // remap[6] in a part. An index below 1 must not get here; the POLS loop filters those.
  return part.remap ? (*part.remap)[static_cast<std::size_t>(index - 1)] : index - 1;
}

// The matrix that places the collected (world) points for the object file,
// or none to keep them.
bool placement_matrix(Comm_Type* instance, LW_Scene_Item* item, const LdMatrix* world, bool animated,
                      LdMatrix* out) {
  // False keeps the points in world coordinates; a matrix that cannot be inverted ends the same
  // way.
  if (!instance || !world) return false;
  // With hierarchy on but no scene file to place the object, its points go back to the instance's
  // own frame.
  if (animated || !LX_LW_Scene_Open() || !lw_out.enable_hierarchy) {
    if (!lw_out.enable_hierarchy) return false;
    // An animated object's points sit in its frame as its keys place it.
    return Lx_Matrix_Invert(animated && item ? &item->placed : world, out) != 0;
  }
  // Relative to the nearest ancestor whose placement is in its motion, as
  // the file places that one.
  const LW_Scene_Item* anchor = LX_LW_Anchor(item);
  if (!anchor) return false;
  return Lx_Matrix_Invert(&anchor->placed, out) != 0;
}

void put_text_f(std::string& out, double v) {
  char buffer[kExportNumberRoom];
  out.append(buffer, static_cast<std::size_t>(Export_Format_F(buffer, v) - buffer));
}

// Who an object file's names are claimed for: this export's scene and the
// object.
std::string object_owner(const std::string& name) {
  return LX_Claim_Owner_Of_Output(LX_LW_Output_Path(lw_export_state.base_name, ".lws"), name);
}

// An object's name, issued (LX_LW_Make_Unique_Name) and claimed: another
// export of the run (an input whose objects are named alike) writes its
// objects under other names. False after a report when a pipe, device or
// folder stands at the object file's name.
bool claim_object_name(const std::string& requested, std::string* name) {
  for (;;) {
    *name = LX_LW_Make_Unique_Name(requested.c_str(), true);
    switch (LX_Claim_Name(object_owner(*name), LX_LW_Output_Path(*name, ".lwo"), "object file", kObjectWriter)) {
      case LX_Claim_Answer::Claimed: return true;
      case LX_Claim_Answer::Refused: return false;
      // Leaves the switch but not the loop. The refused name stays recorded as issued, so the next
      // turn gets another, such as box_1 after box.
      case LX_Claim_Answer::Taken: break;
    }
  }
}

// Returns 0 once the object file, and the UView file where wanted, are committed, and 1 on
// failure. points is the part's own count. The LoadObject block is in the scene before the
// geometry is written, so a failure here has to fail the whole export.
int write_object_file(const Mesh_Info& info, const Part_View& part, Comm_Type* instance, const char* object_name,
                      std::int32_t points, const char* report_name, LW_Scene_Item* item, Export_Stats* stats,
                      const LdMatrix* world) {
  const LX_IndexedPolygons_Struct* m = info.mesh;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", kObjectWriter, report_name, points);
  std::string requested = object_name ? object_name : "";
  // Done before LX_LW_File_Component, which would turn the colon into an underscore: a:b becomes a
  // b.
  std::replace(requested.begin(), requested.end(), ':', ' ');
  std::string name;
  if (!claim_object_name(LX_LW_File_Component(requested), &name)) return 1;
  const std::string object_path = LX_LW_Output_Path(name, ".lwo");
  lw_export_state.current_file = object_path;
  const std::string uv_path = LX_LW_Output_Path(name, ".uv");

  Export_IO_File file;
  if (!LX_LW_Open_Held(file, object_path, kObjectWriter)) return 1;

  // The scene block, and where the points go.
  bool animated = false;
  LdMatrix place;
  bool placed = false;
  if (LX_LW_Scene_Open()) {
    lw_export_state.scene->Printf("\nLoadObject ");
    if (lw_out.use_absolute_file_paths) {
      lw_export_state.scene->Put(LX_One_Line_Name(lw_export_state.output_directory));
      lw_export_state.scene->Put('\\');
    }
    lw_export_state.scene->Put(name);
    lw_export_state.scene->Put(".lwo\n");
    lw_export_state.scene->Put("ShowObject 7 7\n");
    if (instance && lw_out.enable_animation) animated = LX_LW_Output_Instance_Animation_Data(instance);
    // Without keys of its own the object gets a motion with no offset, no rotation and unit scale.
    if (!animated)
      lw_export_state.scene->Put("ObjectMotion (unnamed)\n  9\n  1\n  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\nEndBehavior 1\n");
    // Parents are walked first, so the number refers to an object already in the scene.
    if (lw_out.enable_hierarchy && item && item->parent) lw_export_state.scene->Printf("ParentObject %d\n", item->parent->number);
    // Stays true once set, because the parts of a split mesh share one item.
    if (item) item->carries_motion = item->carries_motion || animated;
    // Has to come before placement_matrix, which inverts item->placed for an animated object.
    if (animated) LX_LW_Place_Item(item, instance, true);
  }
  placed = placement_matrix(instance, item, world, animated, &place);
  if (animated && instance) {
    const LX_Instance_Struct* record = LX_Instance_Of(instance);
    const LdAxes* axes = record ? record->axes : nullptr;
    if (axes && (axes->axes_valid || axes->origin_valid)) {
      LdEulerAngles hpb{};
      Lx_Matrix2HPB(&axes->axes, &hpb);
      // Rotated axes are taken out of the points by the whole inverse, offset included, so no
      // pivot line is written. Axes that are merely shifted leave the points alone and become a
      // pivot line.
      if (std::fabs(hpb.a1) > 1e-4 || std::fabs(hpb.a2) > 1e-4 || std::fabs(hpb.a3) > 1e-4) {
        LdMatrix inverse;
        if (Lx_Matrix_Invert(&axes->axes, &inverse)) {
          if (placed)
            matrix_mult(&place, &inverse);
          else
            place = inverse;
          placed = true;
        }
      } else if (lw_out.enable_hierarchy) {
        const LdVector pivot{axes->axes.m[3][0], axes->axes.m[3][1], -axes->axes.m[3][2]};
        if (std::fabs(pivot.x) > 1e-4 || std::fabs(pivot.y) > 1e-4 || std::fabs(pivot.z) > 1e-4)
          LX_LW_Write_Pivot_Line(pivot);
      }
    }
  }
  if (LX_LW_Scene_Open() && item) LX_LW_Write_Shadow_Options(item);

  LW_Bytes out;
  const std::int32_t polygon_count = part.last - part.first;
  // An estimate to spare regrowth: 12 bytes a point, and 12 for a quad, made of 2 for its count, 8
  // for four point numbers and 2 for its surface.
  out.Reserve(static_cast<std::size_t>(points) * 12 + static_cast<std::size_t>(polygon_count) * 12 + 1024);
  out.Id("FORM");
  // Room for the length of the whole form, patched at offset 4 after the last chunk.
  out.U4(0);
  out.Id("LWOB");

  // Surface list and each polygon's surface number.
  lw_export_state.surfaces.clear();
  std::unordered_map<const Surface_Type*, std::uint16_t> numbers;
  // Numbers surfaces from 1 in order of first use. Polygons with surfaces A, A, B, A give the list
  // A, B; the last A finds its entry and adds nothing. A null surface, or any surface when
  // materials are off, becomes the default one.
  auto add_surface = [&](Surface_Type* s) {
    if (!lw_out.enable_polygon_materials || !s) s = LX_Default_Surface();
    if (numbers.emplace(s, static_cast<std::uint16_t>(lw_export_state.surfaces.size() + 1)).second)
      lw_export_state.surfaces.push_back(s);
  };
  const Surface_Type* previous = nullptr;
  bool first = true;
  LX_IP_Settled_Surfaces listed(m);
  for (std::int32_t p = part.first; p < part.last; ++p) {
    Surface_Type* s = listed.At(p);
    // Runs of one surface skip the lookup. first is needed because a null surface on the first
    // polygon would equal the initial previous.
    if (first || s != previous) add_surface(s);
    previous = s;
    first = false;
  }
  // Keeps surface number 1 valid when the part has no polygons.
  if (lw_export_state.surfaces.empty()) add_surface(nullptr);
  // Must make the same substitution as add_surface, or the lookup misses and falls back to 1.
  auto number_of = [&](const Surface_Type* s) -> std::uint16_t {
    if (!lw_out.enable_polygon_materials || !s) s = LX_Default_Surface();
    auto it = numbers.find(s);
    return it == numbers.end() ? 1 : it->second;
  };

  // Polygons refer to surfaces by their 1-based place in this list, so it has to follow the order
  // of the numbers.
  std::size_t mark = out.Open_Chunk("SRFS");
  for (const Surface_Type* s : lw_export_state.surfaces) out.S0(LX_LW_Surface_Name(s));
  out.Close_Chunk(mark);

  mark = out.Open_Chunk("PNTS");
  for (std::int32_t i = 0; i < points; ++i) {
    // Returning here leaves the file uncommitted, and the caller fails the export.
    if (lw_interrupted(i, points, 1000)) return 1;
    const std::int32_t x = part.used ? (*part.used)[static_cast<std::size_t>(i)] : i;
    LdHVector p{m->vertices.values[x].x, m->vertices.values[x].y, m->vertices.values[x].z, 1.0f};
    if (placed) {
      LdHVector q;
      xform_tuple(&p, &q, &place);
      p = q;
    }
    out.Point(p.x, p.y, p.z);
  }
  out.Close_Chunk(mark);

  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", kObjectWriter, report_name, polygon_count);
  mark = out.Open_Chunk("POLS");
  std::uint16_t number = 1;
  previous = nullptr;
  first = true;
  LX_IP_Settled_Surfaces numbered(m);
  for (std::int32_t p = part.first; p < part.last; ++p) {
    if (lw_interrupted(p - part.first, polygon_count, 4000)) return 1;
    const std::int16_t n = m->vertices_per_polygon[p];
    const std::int32_t* entries = m->vertices.indices + info.starts[static_cast<std::size_t>(p)];
    // The count precedes the numbers in the file, so entries below 1, which are not written, have
    // to be left out of it first.
    std::uint16_t corners = 0;
    for (std::int16_t k = 0; k < n; ++k)
      if (entries[k] >= 1) ++corners;
    out.U2(corners);
    for (std::int16_t j = 0; j < n; ++j) {
      // Without the option the corners go out last to first: 3, 2, 1, 0 for a quad.
      // for_each_corner repeats this rule so that texture coordinates meet their points.
      const std::int16_t k = lw_out.reverse_poly_orientation ? j : static_cast<std::int16_t>(n - 1 - j);
      if (entries[k] >= 1) out.U2(static_cast<std::uint32_t>(point_number(part, entries[k])));
    }
    Surface_Type* s = numbered.At(p);
    if (first || s != previous) number = number_of(s);
    previous = s;
    first = false;
    out.U2(number);
  }
  out.Close_Chunk(mark);

  std::int32_t written = 0;
  if (LX_LW_Write_Surfaces(out, &written) != 0) return 1;
  if (stats) stats->surfaces += written;

  const bool uv = lw_out.enable_texture_coords && m->textures.count > 0;
  std::vector<LW_UView_Layer> layers;
  std::vector<bool> has_layer;
  if (uv && (lw_out.enable_uview_embedded_uv_coords || lw_out.enable_uview_external_uv_coords)) {
    // Parallel to the surface list. A surface without a layer keeps its coordinates unscaled, and
    // its image is written as NULL.
    layers.resize(lw_export_state.surfaces.size());
    has_layer.resize(lw_export_state.surfaces.size());
    for (std::size_t i = 0; i < lw_export_state.surfaces.size(); ++i) has_layer[i] = LX_LW_UView_Layer(lw_export_state.surfaces[i], &layers[i]);
  }
  const std::int32_t* texture_indices = uv ? LX_IP_Effective_Indices(m, LX_IP_TEXTURES) : nullptr;
  // Each corner's (u', 1 - v'), or none, in POLS order.
  auto for_each_corner = [&](auto&& polygon_head, auto&& corner) {
    std::size_t layer = 0;
    LX_IP_Settled_Surfaces mapped(m);
    for (std::int32_t p = part.first; p < part.last; ++p) {
      layer = number_of(mapped.At(p)) - 1u;
      const std::int16_t n = m->vertices_per_polygon[p];
      const std::int64_t start = info.starts[static_cast<std::size_t>(p)];
      std::int32_t corners = 0;
      for (std::int16_t k = 0; k < n; ++k)
        if (m->vertices.indices[start + k] >= 1) ++corners;
      polygon_head(p - part.first, corners);
      for (std::int16_t j = 0; j < n; ++j) {
        const std::int16_t k = lw_out.reverse_poly_orientation ? j : static_cast<std::int16_t>(n - 1 - j);
        if (m->vertices.indices[start + k] < 1) continue;
        const std::int32_t t = texture_indices ? texture_indices[start + k] : 0;
        // A corner without a valid texture index still gets its call, so the count given to
        // polygon_head holds.
        if (t < 1 || t > m->textures.count) {
          corner(false, 0.0f, 0.0f);
          continue;
        }
        float u = m->textures.values[t - 1].x, v = m->textures.values[t - 1].y;
        if (layer < has_layer.size() && has_layer[layer]) {
          const LW_UView_Layer& l = layers[layer];
          // Takes the layer's offset and scale out: with offset 0.25 and scale 0.5, u = 0.75
          // becomes 1. A zero scale leaves the coordinate as it is instead of dividing by it.
          u = l.u_scale != 0 ? (u - l.u_offset) / l.u_scale : u;
          v = l.v_scale != 0 ? (v - l.v_offset) / l.v_scale : v;
        }
        corner(true, u, 1.0f - v);
      }
    }
  };
  // Indexes has_layer unchecked, so it may be called just where one of the two UView options has
  // filled it.
  auto image_of = [&](std::size_t i) { return has_layer[i] ? layers[i].image : std::string("NULL"); };

  if (uv && lw_out.enable_uview_embedded_uv_coords) {
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRTXTR", kObjectWriter, report_name, m->textures.count);
    mark = out.Open_Chunk("UVCV");
    for_each_corner([&](std::int32_t index, std::int32_t corners) {
      out.U4(static_cast<std::uint32_t>(index));
      out.U4(static_cast<std::uint32_t>(corners));
    }, [&](bool, float u, float v) {
      out.F4(u);
      out.F4(v);
      out.U4(0);
    });
    out.Close_Chunk(mark);
    mark = out.Open_Chunk("UVIM");
    for (std::size_t i = 0; i < lw_export_state.surfaces.size(); ++i) out.S0(image_of(i));
    out.Close_Chunk(mark);
  }
  // The length leaves out the form's own id and length field: 1000 bytes in the buffer give 992. A
  // chunk added after this would not be counted.
  out.Patch_U4(4, static_cast<std::uint32_t>(out.Size() - 8));
  file.Put_Bytes(out.Data().data(), out.Size());
  out.Clear();

  if (uv && lw_out.enable_uview_external_uv_coords) {
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRTXTR", kObjectWriter, report_name, m->textures.count);
    // The counts written here and below must match the number of entries the loops add after them.
    std::string text = "1\n" + std::to_string(lw_export_state.surfaces.size()) + "\n";
    for (std::size_t i = 0; i < lw_export_state.surfaces.size(); ++i) text += image_of(i) + "\n";
    text += std::to_string(polygon_count) + "\n";
    for_each_corner([&](std::int32_t index, std::int32_t corners) {
      text += std::to_string(index) + " " + std::to_string(corners) + "\n";
    }, [&](bool present, float u, float v) {
      if (!present) {
        text += "0.0 0.0 0\n";
        return;
      }
      put_text_f(text, u);
      text += ' ';
      put_text_f(text, v);
      text += " 0\n";
    });
    for (std::size_t i = 0; i < lw_export_state.surfaces.size(); ++i) text += "4\n0.0 0.0 0.0\n0.0 0.0 0.0\n0.0 0.0 0.0\n1.0 1.0 1.0\n";
    // Named like its object, whose name no other owner holds.
    if (LX_Claim_Name(object_owner(name), uv_path, "UView file", kObjectWriter) != LX_Claim_Answer::Claimed) return 1;
    Export_IO_File uv_file;
    if (!LX_LW_Open_Held(uv_file, uv_path, kObjectWriter)) return 1;
    uv_file.Put_Bytes(text.data(), text.size());
    // A failure here also leaves the object file uncommitted, since that one is closed last.
    if (!LX_LW_Close_Held(uv_file, uv_path)) return 1;
  }
  lw_export_state.surfaces.clear();
  return LX_LW_Close_Held(file, object_path) ? 0 : 1;
}

// Takes polygons in mesh order until the next would pass a limit, and writes each run as an object
// of its own. A point used in two parts is written in both, and a point no polygon uses is
// dropped.
int write_split(const Mesh_Info& info, Comm_Type* instance, const char* report_name, Export_Stats* stats,
                LW_Scene_Item* item, const LdMatrix* world) {
  const LX_IndexedPolygons_Struct* m = info.mesh;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_LW_SPLIT", kMeshWriter, report_name);
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  std::vector<std::int32_t> remap, used;
  std::vector<std::uint8_t> marked;
  try {
    remap.assign(static_cast<std::size_t>(m->vertices.count), -1);
    marked.assign(static_cast<std::size_t>(m->vertices.count), 0);
    used.reserve(kPartPoints + 1);
  } catch (const std::bad_alloc&) {
    // Written whole, point numbers past 65535 would name other points.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_LW_SPLIT_MEMORY", kMeshWriter, report_name);
    return 1;
  }
  std::int32_t first = 0;
  for (int number = 1; first < m->polygons; ++number) {
    if (number > 1) {
      Lx_Report_Error(LX_INFO, "INFO_EXPORT_LW_SPLITPASS", kMeshWriter, number);
      if (LX_Check_For_User_Interrupt_With_Stats(first, m->polygons)) return 1;
    }
    used.clear();
    std::int32_t p = first;
    for (; p < m->polygons && p - first < kPartPolygons; ++p) {
      const std::int64_t start = info.starts[static_cast<std::size_t>(p)];
      const std::int16_t n = m->vertices_per_polygon[p];
      // Counted before marking, so a polygon that does not fit leaves no trace in used. A point
      // repeated within one polygon counts twice, which can close a part early but not late.
      std::int32_t fresh = 0;
      for (std::int16_t k = 0; k < n; ++k) {
        const std::int32_t x = m->vertices.indices[start + k] - 1;
        if (x >= 0 && x < m->vertices.count && !marked[static_cast<std::size_t>(x)]) ++fresh;
      }
      // With 64998 points in hand, a quad with 3 new ones would make 65001, so it opens the next
      // part. p > first lets a part's first polygon through, which keeps the outer loop moving;
      // its int16_t corner count holds it to 32767 points.
      if (static_cast<std::int64_t>(used.size()) + fresh > kPartPoints && p > first) break;
      for (std::int16_t k = 0; k < n; ++k) {
        const std::int32_t x = m->vertices.indices[start + k] - 1;
        if (x >= 0 && x < m->vertices.count && !marked[static_cast<std::size_t>(x)]) {
          marked[static_cast<std::size_t>(x)] = 1;
          used.push_back(x);
        }
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_LW_SPLITCOPY", kMeshWriter);
    if (LX_Check_For_User_Interrupt_With_Stats(first, m->polygons)) return 1;
    // Sorting keeps the mesh's point order. If 9, 2 and 5 were collected, remap gives 2, 5 and 9
    // the numbers 0, 1 and 2.
    std::sort(used.begin(), used.end());
    for (std::size_t i = 0; i < used.size(); ++i) {
      remap[static_cast<std::size_t>(used[i])] = static_cast<std::int32_t>(i);
      // Unmarking just this part's points leaves marked clear for the next without a pass over the
      // mesh. remap needs no clearing, as each part sets the entries it uses.
      marked[static_cast<std::size_t>(used[i])] = 0;
    }
    Part_View part{first, p, &used, &remap};
    const std::string name = LX_LW_Make_Part_Name(report_name);
    // The first part uses the number the caller took for the item. Each further part is one more
    // object in the scene, and without this step later ParentObject numbers would be off.
    if (number > 1) ++lw_export_state.object_counter;
    const int failed = write_object_file(info, part, instance, name.c_str(), static_cast<std::int32_t>(used.size()),
                                         report_name, item, stats, world);
    if (failed) return 1;
    if (stats) ++stats->objects;
    first = p;
  }
  return 0;
}

}  // namespace

// --- bytes --------------------------------------------------------------------------------

void LW_Bytes::U2(std::uint32_t v) {
  // High byte first: 0x1234 is stored as 12 34. Bits above the low 16 are dropped.
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  bytes_.push_back(static_cast<std::uint8_t>(v));
}

void LW_Bytes::U4(std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Copies the float's bits with memcpy, since reading them through a pointer of another type is
// undefined.
void LW_Bytes::F4(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  U4(bits);
}

// Adds the ending zero, then a second one if the length is odd: ab takes 4 bytes with its padding,
// abc takes 4 without.
void LW_Bytes::S0(const std::string& text) {
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  bytes_.push_back(0);
  if ((text.size() + 1) & 1) bytes_.push_back(0);
}

// Returns the position of the body's first byte, from which Close_Chunk finds the length field
// just before it and measures the body.
std::size_t LW_Bytes::Open_Chunk(const char* id) {
  Id(id);
  U4(0);
  return bytes_.size();
}

void LW_Bytes::Close_Chunk(std::size_t mark) {
  // Taken before the pad byte is added, so the pad is not counted: a body of 5 bytes has length 5
  // and fills 6.
  const std::size_t length = bytes_.size() - mark;
  Patch_U4(mark - 4, static_cast<std::uint32_t>(length));
  if (length & 1) bytes_.push_back(0);
}

std::size_t LW_Bytes::Open_Sub(const char* id) {
  Id(id);
  U2(0);
  return bytes_.size();
}

// The length field has two bytes, so the body must stay below 65536. Unlike Close_Chunk this adds
// no pad byte.
void LW_Bytes::Close_Sub(std::size_t mark) {
  const std::size_t length = bytes_.size() - mark;
  bytes_[mark - 2] = static_cast<std::uint8_t>(length >> 8);
  bytes_[mark - 1] = static_cast<std::uint8_t>(length);
}

// Overwrites four bytes that must already be in the buffer.
void LW_Bytes::Patch_U4(std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// --- names ----------------------------------------------------------------------------------

void LX_LW_Reset_Names() {
  lw_export_state.issued.clear();
  issued_set.clear();
  part_names.clear();
}

// Returns a name no earlier call of this export returned, and records it. The long form appends
// _1, _2 and so on; the short form, which both the caller and the option must ask for, works
// within 8 characters.
std::string LX_LW_Make_Unique_Name(const char* name, bool short_form) {
  const bool shortened = short_form && lw_out.use_short_filenames;
  std::string given = name ? name : "";
  const std::size_t limit = shortened ? 8 : given.size();
  const std::string base = trim_trailing_blanks(given.substr(0, std::min(limit, given.size())));
  auto convert = [&](std::string candidate) {
    if (!shortened) return candidate;
    for (char& c : candidate) {
      const auto u = static_cast<unsigned char>(c);
      if (!std::isalnum(u) && !std::strchr("-./:\\_", c)) c = '_';
    }
    return candidate;
  };
  std::string candidate = convert(base.substr(0, std::min(limit, base.size())));
  // Tests the converted name, because different names can convert alike: a b and a+b both give a_b
  // in the short form.
  for (int counter = 1; issued_set.count(candidate); ++counter) {
    const std::string digits = std::to_string(counter);
    if (shortened) {
      std::string padded = base;
      // Padding first puts the digits at the end of the 8 characters: box becomes box____1, and at
      // counter 10 box___10.
      padded.resize(8, '_');
      padded.resize(digits.size() >= 8 ? 0 : 8 - digits.size());
      candidate = convert(padded + digits);
    } else {
      candidate = convert(base + "_" + digits);
    }
  }
  lw_export_state.issued.emplace_back(base, candidate);
  issued_set.insert(candidate);
  return candidate;
}

// Repeats are numbered after a blank: box, box 1, box 2. The set covers the whole export, so a
// second split mesh called box goes on counting.
std::string LX_LW_Make_Part_Name(const char* name) {
  const std::string base = trim_trailing_blanks(name ? name : "");
  std::string candidate = base;
  for (int counter = 1; part_names.count(candidate); ++counter) candidate = base + " " + std::to_string(counter);
  part_names.insert(candidate);
  return candidate;
}

// --- meshes -------------------------------------------------------------------------------

int LX_LW_Write_Mesh_Data(LX_IndexedPolygons_Struct** mesh_slot, Comm_Type* instance, const char* report_name,
                          const char* object_name, Export_Stats* stats, LW_Scene_Item* item,
                          const LdMatrix* placement) {
  LX_IndexedPolygons_Struct* m = *mesh_slot;
  if (m->polygons > 2000) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kMeshWriter, "Lightwave");
  // Coordinates that will not be written are dropped before the combining step, so they take no
  // part in it.
  if (!(lw_out.enable_texture_coords &&
        (lw_out.enable_uview_embedded_uv_coords || lw_out.enable_uview_external_uv_coords))) {
    LX_IP_Replace_Values(&m->textures, nullptr, 0);
    // An index array marked as shared is left alone, and the next line just clears the mark.
    if (!m->textures.shared) LX_IP_Replace_Indices(&m->textures, nullptr);
    m->textures.shared = 0;
  }
  // May put another mesh in the slot, so m is read again, and the offsets below are taken from the
  // result.
  if (LX_IndexedPolygons_CombineToSingleIndiceArray(mesh_slot) < 0) return 1;
  m = *mesh_slot;
  Mesh_Info info{m, {}};
  try {
    info.starts = LX_IP_Polygon_Starts(m);
  } catch (const std::bad_alloc&) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_LW_SPLIT_MEMORY", kMeshWriter, report_name);
    return 1;
  }
  // 65000 points go out whole and 65001 are split. The texture count has the same limit, so a mesh
  // can be split for its coordinates alone.
  if (m->vertices.count > kMaxPoints || m->textures.count > kMaxPoints)
    return write_split(info, instance, report_name, stats, item, placement);
  LX_Check_For_User_Interrupt_With_Stats(0, 100);
  Part_View part{0, m->polygons, nullptr, nullptr};
  const int result = write_object_file(info, part, instance, object_name, m->vertices.count, object_name, item, stats,
                                       placement);
  // Objects are counted here or, for a split, part by part in write_split; polygons are counted by
  // the callers.
  if (result == 0 && stats) ++stats->objects;
  return result;
}
