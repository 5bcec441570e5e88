// The OpenFlight node tree: groups (with degree-of-freedom and
// transformation records) for instances without geometry, objects with
// their faces and vertex lists for instances with geometry, and instance
// definitions and references when animation frames share their objects.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/animation/scene_eval.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/openflight/flt_export.h"

namespace {

// lx_flt_write_node goes through the entries depth first: begin_node writes a node's records and
// end_node closes the levels left open for its children. An instance with geometry becomes an
// object with faces that closes its own levels; the others become groups. Faces point into the
// vertex palette through the offsets saved by the geometry walk and name materials and textures by
// palette index, so the walk and both palettes have to come first. An interrupt makes its way up
// through the return values and leaves the open levels unclosed.
constexpr double kFltLimit = 3.4028234663852886e+38;

const char* name_of(const Comm_Type* node) { return node && node->name ? node->name : ""; }

// The same test as in the walk callback. It does not promise a mesh record, since the collected
// mesh may have come out empty.
bool has_geometry(const Comm_Type* node) {
  const LX_Instance_Struct* rec = LX_Instance_Of(node);
  return rec && rec->master && LX_Object_Of(rec->master)->primitives;
}

const LdAxes* axes_of(const Comm_Type* node) {
  const LX_Instance_Struct* rec = LX_Instance_Of(node);
  return rec ? rec->axes : nullptr;
}

// The identifier field has room for eight bytes, so callers follow this with lx_flt_write_long_id
// for the full name.
void write_group_record(const char* identifier) {
  flt_file.Head(2, 32);
  flt_file.Name(identifier, 8);
  flt_file.Int16(0);
  flt_file.Int16(0);
  flt_file.Int32(0);
  for (int i = 0; i < 3; ++i) flt_file.Int16(0);
  flt_file.Zeros(2);
  flt_file.Int32(0);
}

// An identity matrix leaves no record at all.
void write_transforms_if_any(const LdMatrix* m) {
  if (flt_out.enable_transforms && !lx_flt_is_identity(m)) lx_flt_write_matrix(m);
}

// The axes are combined with the instance's matrix and written as three points: the origin, a
// point along the first axis and a point along the second. The length is 4 + 8 + 4 for the head,
// name and flags, 72 for the points and 288 for the limits, 376 in all; other revisions than 1420
// add 4.
void write_dof(const char* instance, const LdAxes* axes, const LdMatrix* m) {
  LdMatrix local, w;
  LX_Matrix_Convert(&axes->axes, &local);
  matrix_mult_2(&local, m, &w);
  const std::string name = std::string(instance) + " DOF";
  flt_file.Head(14, flt_out.revision == 1420 ? 376 : 380);
  flt_file.Name(name.c_str(), 8);
  flt_file.Int32(0);
  double origin[3] = {0, 0, 0};
  if (axes->origin_valid) flt_convert_point(w.m[3], origin);
  double x_point[3], xy_point[3];
  // Without valid axes the points are unit steps in file axes: origin (2, 3, 4) with Y up gives
  // (3, 3, 4) and (2, 4, 4).
  if (axes->axes_valid) {
    double xr[3], yr[3];
    flt_convert_point(w.m[0], xr);
    flt_convert_point(w.m[1], yr);
    for (int k = 0; k < 3; ++k) {
      x_point[k] = origin[k] + xr[k];
      xy_point[k] = origin[k] + yr[k];
    }
  } else {
    for (int k = 0; k < 3; ++k) x_point[k] = xy_point[k] = origin[k];
    x_point[0] += 1;
    xy_point[flt_out.output_y_up ? 1 : 2] += 1;
  }
  for (const double* p : {origin, x_point, xy_point})
    for (int k = 0; k < 3; ++k) flt_file.Float64(p[k]);
  // Fixed values, not taken from the node: three blocks of three axes with four doubles each, 3 *
  // 3 * 4 * 8 = 288 bytes.
  for (int i = 0; i < 3; ++i)
    for (double v : {-kFltLimit, kFltLimit, 0.0, 1.0}) flt_file.Float64(v);
  for (int i = 0; i < 3; ++i)
    for (double v : {0.0, 360.0, 0.0, 1.0}) flt_file.Float64(v);
  for (int i = 0; i < 3; ++i)
    for (double v : {1.0, 1.0, 1.0, 1.0}) flt_file.Float64(v);
  if (flt_out.revision != 1420) flt_file.Int32(0);
  lx_flt_write_long_id(name.c_str());
}

// Has to hold before write_dof is called, which reads the axes without a null test.
bool dof_wanted(const Comm_Type* node) {
  const LdAxes* axes = axes_of(node);
  return flt_out.enable_dof_nodes && axes && (axes->axes_valid || axes->origin_valid);
}

// One face record, its vertex list of n corners starting at `first`.
void write_face(const FLT_Mesh_Record& mesh, std::int64_t first, const std::int32_t* picks, std::int32_t n,
                std::int32_t texture_white, std::int32_t texture, std::int32_t material) {
  const std::int32_t face_length = flt_out.revision == 1420 ? 64 : flt_out.revision == 1550 ? 80 : 78;
  // The face, a push of 4 bytes, the vertex list of 4 + 4 * n and a pop of 4 are reserved as one
  // block. A quad in revision 1420 takes 64 + 4 + 4 + 16 + 4 = 92.
  const std::size_t total = static_cast<std::size_t>(face_length) + 4 + 4 + 4 * static_cast<std::size_t>(n) + 4;
  std::uint8_t* p = flt_file.Reserve(total);
  if (!p) return;
  // Fields that are not set below rely on this to be 0, as do the unused bytes of the name.
  std::memset(p, 0, static_cast<std::size_t>(face_length));
  std::uint8_t* q = flt_put16(p, 5);
  q = flt_put16(q, face_length);
  char name[8];
  std::snprintf(name, sizeof name, "f%d", flt_state.faces++);
  std::memcpy(q, name, std::strlen(name));
  p[18] = flt_out.enable_backfaces ? 1 : 0;
  p[19] = static_cast<std::uint8_t>(texture_white);
  flt_put16(p + 20, 0xFFFF);
  flt_put16(p + 22, 0xFFFF);
  flt_put16(p + 26, -1);
  flt_put16(p + 28, texture);
  flt_put16(p + 30, material);
  flt_put32(p + 44, 0x40000000);
  p[48] = 2;
  // From byte 50 on the layouts differ, and q has to end exactly at face_length: 50 + 6 + 8 = 64
  // for 1420, 50 + 4 + 8 + 4 + 8 + 4 = 78 otherwise, and 2 more for 1550.
  q = p + 50;
  if (flt_out.revision == 1420) {
    q += 4 + 2;
    q = flt_put32(q, -1);
    q = flt_put32(q, -1);
  } else {
    if (flt_out.revision == 1550) q += 2;
    q += 4;
    q = flt_put32(q, -1);
    q = flt_put32(q, -1);
    q += 4;
    q = flt_put32(q, -1);
    q = flt_put32(q, -1);
    q += 4;
  }
  q = flt_put16(q, 10);
  q = flt_put16(q, 4);
  q = flt_put16(q, 72);
  q = flt_put16(q, 4 + 4 * n);
  for (std::int32_t i = 0; i < n; ++i) {
    // With picks the face takes the chosen corners of the polygon; without them it takes corners 0
    // to n - 1 in order.
    const std::int64_t corner = first + (picks ? picks[i] : i);
    // For first_offset 1000, corner 5 and records of 40 bytes the offset is 1200.
    const std::int64_t offset = mesh.first_offset + corner * mesh.record_length;
    // The field has 32 bits; a larger offset is written as INT32_MAX.
    q = flt_put32(q, offset > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(offset));
  }
  q = flt_put16(q, 11);
  flt_put16(q, 4);
}

// 0, or 1 after an interrupt.
int write_faces(const Comm_Type* node) {
  // No mesh record is not a failure: the object just has no faces.
  const FLT_Mesh_Record* mesh = lx_flt_find_mesh(node->name);
  if (!mesh) return 0;
  const auto polygons = static_cast<std::int64_t>(mesh->corners.size());
  const bool textured = flt_out.enable_polygon_materials && flt_out.enable_bitmap_references;
  const Surface_Type* last = nullptr;
  std::int32_t white = 1, texture = -1, material = -1;
  std::int64_t first = 0;
  for (std::int64_t p = 0; p < polygons; ++p) {
    if (p % 250 == 0 &&
        LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(p), static_cast<int>(polygons))) {
      flt_state.interrupted = true;
      return 1;
    }
    const Surface_Type* s = mesh->surfaces.empty() ? nullptr : mesh->surfaces[static_cast<std::size_t>(p)];
    // A run of polygons with one surface shares a single lookup of its texture and material.
    if (p == 0 || s != last) {
      last = s;
      white = 1;
      texture = -1;
      if (textured && s && (s->flags & LX_SURF_HAS_IMAGE_TEXTURE))
        if (const LdSurfTxtr* layer = lx_flt_usable_layer(s)) {
          // 0 only when the layer modulates the diffuse part and not the colour; in the other
          // cases 1.
          white = (layer->modulate & LX_MOD_COLOUR) || !(layer->modulate & LX_MOD_DIFFUSE) ? 1 : 0;
          texture = lx_flt_find_texture_index(lx_flt_layer_image(layer));
        }
      material = lx_flt_material_index(s);
    }
    const std::int32_t n = mesh->corners[static_cast<std::size_t>(p)];
    if (n <= FLT_MAX_FACE_CORNERS) {
      write_face(*mesh, first, nullptr, n, white, texture, material);
    } else {
      // A vertex list this long cannot be framed by a 16-bit length: a fan
      // of triangles covers the polygon instead.
      for (std::int32_t j = 1; j + 1 < n; ++j) {
        // Five corners would give 0 1 2, 0 2 3 and 0 3 4: n - 2 triangles that reuse the vertex
        // records already written.
        const std::int32_t picks[3] = {0, j, j + 1};
        write_face(*mesh, first, picks, 3, white, texture, material);
      }
    }
    // Has to advance by the same corner count the palette writer stored, or every later polygon
    // would point at the wrong records.
    first += n;
  }
  return 0;
}

// 0, or 1 after an interrupt.
int write_object(Comm_Type* node, const LdMatrix* m) {
  // The degree-of-freedom record encloses all the rest, so its level is opened first and closed
  // last.
  const bool dof = dof_wanted(node);
  if (dof) {
    write_dof(name_of(node), axes_of(node), m);
    lx_flt_push_level();
  }
  // In instance mode a group holds a numbered definition with the object below it, and then a
  // reference to that number. Later frames write just the group and the reference, so the faces
  // are stored once.
  const bool instances = flt_state.instance_mode;
  const bool first_frame = !instances || flt_state.animation_time == curr_scene->anim_start;
  std::int16_t number = 0;
  if (instances) {
    const std::string group = std::string(name_of(node)) + " instance";
    write_group_record(group.c_str());
    lx_flt_write_long_id(group.c_str());
    write_transforms_if_any(m);
    lx_flt_push_level();
    if (first_frame) {
      // Remembered under the group's name, which is how later frames find the number again.
      number = flt_state.instance_numbers++;
      flt_state.instance_groups.insert_or_assign(group, number);
      flt_file.Head(62, 8);
      flt_file.Int16(0);
      flt_file.Int16(number);
      lx_flt_push_level();
    } else {
      // A group first met after the first frame has no definition: its
      // reference names the last instance made.
      const auto it = flt_state.instance_groups.find(group);
      number = it != flt_state.instance_groups.end() ? it->second : static_cast<std::int16_t>(flt_state.instance_numbers - 1);
    }
  }
  if (first_frame) {
    flt_file.Head(4, 28);
    flt_file.Name(name_of(node), 8);
    flt_file.Int32(0);
    for (int i = 0; i < 6; ++i) flt_file.Int16(0);
    lx_flt_write_long_id(name_of(node));
    // In instance mode the group already carries the matrix; without a hierarchy the points have
    // it applied.
    if (!instances && flt_out.enable_hierarchy) write_transforms_if_any(m);
    lx_flt_push_level();
    if (write_faces(node)) return 1;
    lx_flt_pop_level();
  }
  if (instances) {
    // Closes the definition, so that the reference stands beside it inside the group.
    if (first_frame) lx_flt_pop_level();
    flt_file.Head(61, 8);
    flt_file.Int16(0);
    flt_file.Int16(number);
    lx_flt_pop_level();
  }
  if (dof) lx_flt_pop_level();
  return 0;
}

// The levels begin_node has left open, for end_node to close once the children are written.
struct Begun {
  bool dof = false;
  bool pushed = false;
};

// False after an interrupt.
bool begin_node(FLT_Hierarchy_Entry* e, Begun* begun) {
  // A skipped entry writes nothing, yet its children are still visited and land on the level that
  // is open now.
  if (e->skip) return true;
  // A copy, so that evaluating one frame does not change the matrix the entry holds for the next.
  LdMatrix m = e->matrix;
  if (flt_out.enable_transforms && flt_state.animating && flt_out.enable_hierarchy)
    LX_Anim_EvaluateInstanceCTM(flt_state.animation_time, e->node, &m);
  // write_object closes every level it opens when it succeeds, so begun stays empty here.
  if (has_geometry(e->node)) return write_object(e->node, &m) == 0;
  if (!flt_out.enable_hierarchy) return true;
  if (dof_wanted(e->node)) {
    write_dof(name_of(e->node), axes_of(e->node), &m);
    lx_flt_push_level();
    begun->dof = true;
  }
  lx_flt_write_group(e->node, &m);
  // A level is opened only for a node with children, which avoids an empty push and pop.
  if (!e->children.empty()) {
    lx_flt_push_level();
    begun->pushed = true;
  }
  return true;
}

// Closes in the reverse order of begin_node: the children's level, then the one below the
// degree-of-freedom record.
void end_node(const Begun& begun) {
  if (begun.pushed) lx_flt_pop_level();
  if (begun.dof) lx_flt_pop_level();
}

}  // namespace

// Depth first over a stack of its own: a hierarchy may be deeper than the
// call stack would take.
int lx_flt_write_node(FLT_Hierarchy_Entry* entry) {
  // A node whose own records are written and whose children are still in progress.
  struct Open {
    FLT_Hierarchy_Entry* entry;
    Begun begun;
    std::size_t next = 0;  // the child to write next
  };
  std::vector<Open> open;
  auto begin = [&](FLT_Hierarchy_Entry* e) {
    Begun begun;
    if (!begin_node(e, &begun)) return false;
    open.push_back({e, begun});
    return true;
  };
  if (!begin(entry)) return 0;
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next < top.entry->children.size()) {
      // begin may grow the vector and leave top dangling. The child is picked and next advanced
      // before the call, and top is not used after it.
      if (!begin(top.entry->children[top.next++])) return 0;
      continue;
    }
    end_node(top.begun);
    open.pop_back();
  }
  return 1;
}

void lx_flt_write_group(Comm_Type* node, const LdMatrix* matrix) {
  if (!flt_out.enable_hierarchy) return;
  write_group_record(name_of(node));
  lx_flt_write_long_id(name_of(node));
  write_transforms_if_any(matrix);
}

// Near 1 a float cannot differ by as little as 1e-10, so the diagonal must be exact; elsewhere
// tiny residues pass.
bool lx_flt_is_identity(const LdMatrix* m) {
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k)
      if (std::fabs(m->m[r][k] - (r == k ? 1.0f : 0.0f)) > 1e-10f) return false;
  return true;
}

// Writes the whole matrix first, then the same transformation again as separate translate, rotate
// and scale records.
void lx_flt_write_matrix(const LdMatrix* m) {
  LdMatrix converted = *m;
  if (!flt_out.output_y_up) {
    // With Z up the matrix is put between the two axis changes, so that it acts on points already
    // in file axes. A translation of (1, 2, 3) becomes (1, -3, 2).
    const LdMatrix to_file{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    const LdMatrix from_file{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    LdMatrix left;
    matrix_mult_2(&from_file, m, &left);
    matrix_mult_2(&left, &to_file, &converted);
  }
  flt_file.Head(49, 68);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) flt_file.Float32(converted.m[r][k]);

  LdAffineParts parts{};
  // Works on the converted matrix, so the parts are in file axes as well.
  Lx_Matrix_DecomposeAffine(&converted, &parts);
  // The 28 bytes that open all three kinds of step: with the 4-byte head they give 32, plus 24 for
  // a translation, 16 for a rotation and 12 for a scale.
  auto zero_centre = [] {
    flt_file.Int32(0);
    for (int k = 0; k < 3; ++k) flt_file.Float64(0);
  };
  if (std::fabs(parts.t.x) > 1e-10 || std::fabs(parts.t.y) > 1e-10 || std::fabs(parts.t.z) > 1e-10) {
    flt_file.Head(78, 56);
    zero_centre();
    for (int k = 0; k < 3; ++k) flt_file.Float64(parts.t[k]);
  }
  auto rotate = [&](const LdVector& axis, double angle) {
    flt_file.Head(80, 48);
    zero_centre();
    flt_file.Float32(axis.x);
    flt_file.Float32(axis.y);
    flt_file.Float32(axis.z);
    flt_file.Float32(static_cast<float>(angle * 180.0 / 3.141592653589793));
  };
  LdVector q_axis{}, u_axis{};
  double q_angle = 0, u_angle = 0;
  Lx_Q2AngleAxis(&parts.q, &q_axis, &q_angle);
  Lx_Q2AngleAxis(&parts.u, &u_axis, &u_angle);
  if (std::fabs(q_angle) > 1e-10) rotate(q_axis, q_angle);
  // The scale acts along axes turned by u. The turn is therefore written before the scale and its
  // reverse after it, and both are left out when the angle is practically zero.
  const bool stretch = std::fabs(u_angle) > 1e-10;
  if (stretch) rotate(u_axis, u_angle);
  if (std::fabs(parts.k.x - 1) > 1e-10 || std::fabs(parts.k.y - 1) > 1e-10 || std::fabs(parts.k.z - 1) > 1e-10) {
    flt_file.Head(79, 44);
    zero_centre();
    for (int k = 0; k < 3; ++k) flt_file.Float32(static_cast<float>(parts.f * parts.k[k]));
  }
  if (stretch) rotate(u_axis, -u_angle);
}
