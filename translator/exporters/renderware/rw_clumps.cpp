// The walk of the RenderWare export: the whole-scene scale, transforms,
// and the clumps of the instance tree. A node's clump stays open until the
// last list of its children has been written, so clumps nest as the tree
// does and every ClumpBegin has one ClumpEnd.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/renderware/rw_export.h"
#include "translator/frontend/export_io.h"

namespace {

// Writes the instance tree as nested text clumps. The database callback opens a clump for a node,
// writes its transform and mesh, and closes it at once when the node has no children. Otherwise
// the node goes into rw.open_clumps, and the hierarchy callback closes it after its last child
// list. rw.scale and rw.inverse_scale must be set before the walk, since both transforms and
// vertices depend on them. rw.level follows the nesting and sets the indentation.
constexpr float kRwEmptyExtent = 3.4028235e38f;

bool rw_has_children(Comm_Type* node) {
  if (node->children) return true;
  Comm_Type* master = LX_Master_Of(node);
  return master && master->children;
}

// inverse(S) x L x S: the node's own matrix in the scaled space.
LdMatrix rw_scaled_matrix(const LdMatrix* own) {
  // Vertices are already multiplied by S, so the leading inverse undoes that before L applies, and
  // between nested clumps each S cancels the next inverse. With a scale of 0.5, a translation of
  // 10 becomes 5. A null matrix leaves inverse(S) x S, the identity.
  LdMatrix result = rw.inverse_scale;
  if (own) matrix_mult(&result, own);
  matrix_mult(&result, &rw.scale);
  return result;
}

void rw_put_name_line(const char* head, const char* name, const char* tail) {
  LX_RW_Line(head);
  rw.out->Put(name);
  rw.out->Put(tail);
}

// Collects the instance's polygons in its own space, scaled; 0 or 1 on failure.
int rw_collect(Comm_Type* node, LX_IndexedPolygons_Struct** mesh) {
  // The caller must have checked that the node has a master with primitives; neither is tested
  // here.
  LX_CollectPolygonData_Struct collection;
  LX_CollectPolygonData_VertexOptions vertex_options;
  LX_CollectPolygonData_Init(&collection);
  collection.wanted = LX_COLLECT_COLOURS;
  if (rw.options.select_flags & RW_SELECT_NORMALS) collection.wanted |= LX_COLLECT_NORMALS;
  if (rw.options.select_flags & RW_SELECT_TEXTURES) collection.wanted |= LX_COLLECT_TEXTURES;
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  vertex_options.triangulate_all = rw.options.triangulate_polygons;
  vertex_options.triangulate_concave = 0;
  vertex_options.split_above_four = 0;
  vertex_options.coordinate_space = 1;
  LdMatrix primitive_matrix;
  bool sent = false;
  for (LX_Prim_Node* p = LX_Object_Of(LX_Master_Of(node))->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      // A surface entry has no geometry of its own; it sets the current surface for the primitives
      // that follow it in the list.
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    if (p->matrix) {
      // The primitive's own matrix applies first and the scene scale after it, which leaves the
      // vertices in the scaled space that rw_scaled_matrix expects.
      matrix_mult_2(p->matrix, &rw.scale, &primitive_matrix);
      collection.matrix = &primitive_matrix;
    } else {
      collection.matrix = &rw.scale;
    }
    // The direct route is tried only for a polygon mesh that ends the list with nothing sent
    // before it. Such a mesh is the object's whole geometry, so it need not be merged with
    // anything. If it is not handed over, it is accumulated like the others.
    if (!sent && !p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS) {
      std::int16_t handed_over = 0;
      if (CheckIPforPossibleDirectExport(p, mesh, &collection, &vertex_options, node, 0, 0, 1, 0, 1, &handed_over) !=
          0) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        return 1;
      }
      if (handed_over) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        return 0;
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kRwCallback, node->name ? node->name : "");
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, node, 0, 1, 0);
    sent = true;
  }
  // The matrix points at a local variable or at rw.scale, neither of which belongs to the
  // collection, so it is detached before conversion and cleanup.
  collection.matrix = nullptr;
  const int converted = LX_CollectPolygonData_Convert(&collection, mesh, 0, 1, 0, 1);
  LX_CollectPolygonData_Cleanup();
  return converted != 0 ? 1 : 0;
}

// The mesh of an object clump; false when the walk must stop.
bool rw_write_object_mesh(LX_Walk_State* state, Comm_Type* node) {
  LX_Owned_Mesh owned;
  // A reference into the owner, so that when collecting or combining replaces the pointer, the
  // owner holds the new one.
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  if (rw_collect(node, &mesh) != 0) return false;
  bool ok = true;
  if (mesh && (rw.options.select_flags & RW_SELECT_MESH)) {
    auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[0]);
    if (mesh->polygons > 2000) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kRwCallback, "Renderware");
    // Counted before combining, which receives the pointer's address and may change the mesh.
    const std::int32_t polygons = mesh->polygons;
    if (LX_IndexedPolygons_CombineToSingleIndiceArray(&mesh) == 0 && mesh) {
      if (LX_RW_Write_Mesh_Data(mesh, stats, LX_Instance_Of(node)->surface) != 0) ok = false;
    }
    if (stats) stats->polygons += polygons;
  }
  return ok;
}

}  // namespace

void LX_RW_Line(const char* text) {
  Export_IO_Put_Tabs(*rw.out, rw_indent());
  rw.out->Put(text);
}

// Picks the shortest form: a lone Identity, Identity followed by Translate, or all sixteen values
// row by row. The translation is read from the fourth row, as vectors are multiplied from the
// left.
void LX_RW_Write_Transform(const LdMatrix& m) {
  Export_IO_File& out = *rw.out;
  switch (LX_DetermineMatrixClassification(&m)) {
    case LX_MATRIX_IDENTITY:
      LX_RW_Line("Identity\n");
      return;
    case LX_MATRIX_TRANSLATE: {
      LX_RW_Line("Identity\n");
      // An empty text puts out just the indentation, and the vector follows on the same line.
      LX_RW_Line("");
      const LdVector t{m.m[3][0], m.m[3][1], m.m[3][2]};
      Export_IO_Output_ASCII_Vector_2(out, "Translate ", t, 1);
      return;
    }
    default:
      break;
  }
  Export_IO_Put_Tabs(out, rw_indent());
  if (rw.options.binary_output) return;
  out.Put("Transform ");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const float v = m.m[r][c];
      // Tiny values become a plain zero; -0.0000004 would otherwise print as "-0.000000".
      if (std::fabs(v) < 1e-6f) {
        out.Put("0.0 ");
      } else {
        char text[48];
        std::snprintf(text, sizeof text, "%f ", v);
        out.Put(text);
      }
    }
  out.Newline();
}

// Fills the matrix with a uniform scale and returns its factor. The matrix stays the identity and
// the result is 1 when scaling is off, the extents cannot be had or are empty, or the size is not
// positive. That last case also avoids a zero scale, which would have no inverse.
float LX_RW_Compute_Scale_Matrix(LdMatrix* out) {
  make_identity(out);
  const RW_Options& o = rw.options;
  if (o.scale_option == 0) return 1.0f;
  float size = o.scale_option == 1 ? 1.0f : o.scale_option == 2 ? 2.0f : o.scale_option == 3 ? o.scale_maximum : o.scale_absolute;
  if (size < 0) size = 0;
  LdVector lo{}, hi{};
  if (Lx_Compute_Worldspace_Extents(&lo, &hi, Lt_CMDEND) != 0) return 1.0f;
  // An extent still at the largest float value was never narrowed by any geometry.
  if (lo.x == -kRwEmptyExtent || lo.x == kRwEmptyExtent || hi.x == kRwEmptyExtent) return 1.0f;
  float extent = 1.0f;
  if (o.scale_option != 4) extent = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
  // The fitting options only shrink: for a target of 2, a largest side of 8 gives 0.25, while a
  // side of 1.5 stays as it is. Option 4 leaves extent at 1, so its size is the factor itself and
  // may also enlarge.
  if (size > 0 && (size < extent || o.scale_option == 4) && std::fabs(extent) > 1e-5f) {
    const float factor = size / extent;
    for (int k = 0; k < 3; ++k) out->m[k][k] = factor;
    return factor;
  }
  return 1.0f;
}

// The tail is used only when a name is given. The transform and joint blocks are left open for
// LX_RW_Close_Clump_Head to end.
void LX_RW_Open_Clump(const char* begin_line_head, const char* name, const char* begin_line_tail,
                      const LdMatrix& m) {
  if (name) {
    rw_put_name_line(begin_line_head, name, begin_line_tail);
  } else {
    LX_RW_Line(begin_line_head);
  }
  LX_RW_Line("TransformBegin\n");
  LX_RW_Write_Transform(m);
  LX_RW_Line("JointTransformBegin\n");
  LX_RW_Line("IdentityJoint\n");
  // Raised after the head lines, so the mesh and child clumps are indented one step deeper than
  // the clump itself.
  ++rw.level;
}

void LX_RW_Close_Clump_Head() {
  // Lowered first, so the end lines stand at the indentation of their begin lines. The caller
  // writes ClumpEnd itself, because its comment text varies.
  --rw.level;
  LX_RW_Line("JointTransformEnd\n");
  LX_RW_Line("TransformEnd\n");
}

void LX_RW_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix*, LdMatrix*) {
  Comm_Type* node = stack[depth];
  rw.current = node;
  const char* name = node->name ? node->name : "";
  Comm_Type* master = LX_Master_Of(node);
  const bool children = rw_has_children(node);
  const bool geometry = master && LX_Object_Of(master)->primitives;
  // Nothing to hold: no clump (an instance of an empty object without
  // children would otherwise open a clump nothing closes).
  if (!children && !geometry) return;
  const LdMatrix m = rw_scaled_matrix(node->matrix);

  if (!geometry) {
    if (rw_comments()) {
      if (node == curr_scene->world || std::strcmp(name, "world") == 0) {
        LX_RW_Line("# \"World\" top-most node\n");
      } else {
        rw_put_name_line("# Empty node: ", name, "\n");
      }
    }
    LX_RW_Open_Clump("ClumpBegin\n", nullptr, nullptr, m);
    rw.open_clumps.insert(node);
    return;
  }

  if (rw_comments()) {
    rw_put_name_line("# Object name: ", name, "\n");
    LX_RW_Open_Clump("ClumpBegin  \t# Start of '", name, "'\n", m);
  } else {
    LX_RW_Open_Clump("ClumpBegin\n", nullptr, nullptr, m);
  }
  // A failure stops the walk, but the steps below still close this clump or record it as open.
  if (!rw_write_object_mesh(state, node)) state->action = LX_WALK_STOP;
  if (children) {
    // Left open so that the children's clumps are written inside it, after its own mesh.
    rw.open_clumps.insert(node);
    return;
  }
  LX_RW_Close_Clump_Head();
  if (rw_comments()) {
    rw_put_name_line("ClumpEnd # End of '", name, "'\n");
  } else {
    LX_RW_Line("ClumpEnd\n");
  }
}

void LX_RW_Hierarchy_Callback(std::int32_t level, std::int16_t begin, Comm_Type* node, std::int16_t object_children) {
  // Acts only at the end of a child list below the top level.
  if (level <= 1 || begin || !node || !rw.out) return;
  // The node's own children follow those of its object.
  if (object_children && node->children) return;
  const auto it = rw.open_clumps.find(node);
  // A node that opened no clump, or whose clump is already closed, has no entry here, so no
  // unmatched ClumpEnd is written.
  if (it == rw.open_clumps.end()) return;
  rw.open_clumps.erase(it);
  LX_RW_Close_Clump_Head();
  if (!rw_comments()) {
    LX_RW_Line("ClumpEnd\n");
  } else if (node == curr_scene->world) {
    LX_RW_Line("ClumpEnd # \"World\" end group\n");
  } else {
    rw_put_name_line("ClumpEnd # End of '", node->name ? node->name : "", "' (folder node)\n");
  }
}
