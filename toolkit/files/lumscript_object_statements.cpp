// Lumscript object definitions: the bracket with its definition matrix,
// and the primitives, each built through the scene database's and the
// geometry library's constructors in the order the script gives them.
#include "toolkit/files/lumscript_object_statements.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "toolkit/files/lumscript_lexer.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/lumscript_paths.h"
#include "toolkit/files/lumscript_statements.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// The parser's shared registers, where the grammar leaves triples, points, paths, names and
// colours. The functions here read them at the moment they are called, so the parser must fill
// them first.
LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }

std::int16_t code_of(float token) { return static_cast<std::int16_t>(LX_Lumscript_Integer(token)); }

// A number bound for a whole-number field: finite and within [lo, hi], else
// refused (YACC_NUM_RANGE) and `fallback` is used. The limits are compared
// as doubles, which hold them exactly: as floats, 2^31 - 1 rounds up to
// 2^31, which would pass and then overflow the conversion.
std::int32_t whole(float value, std::int64_t lo, std::int64_t hi, std::int32_t fallback, bool fatal = false) {
  // The conversion drops the fraction, so 3.7 becomes 3, and with `lo` at -1 a value of -0.5
  // becomes 0. NaN and the infinities fail isfinite and take the refusal path, which keeps them
  // away from the cast.
  const double v = value;
  if (std::isfinite(v) && v >= static_cast<double>(lo) && v <= static_cast<double>(hi))
    return static_cast<std::int32_t>(v);
  Lx_Report_Error(fatal ? LX_FATAL : LX_RECOVERABLE, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(value),
                  static_cast<long long>(lo), static_cast<long long>(hi));
  return fallback;
}

// Subdivisions: -1 is the toolkit's default.
std::int16_t subdivision(float value) { return static_cast<std::int16_t>(whole(value, -1, 32767, -1)); }

// --- the definition --------------------------------------------------------------

LdMatrix definition_matrix;
// Set by the transform statements and cleared once a primitive has been dealt with, so that a
// primitive without a transform is given no matrix here.
bool transform_pending = false;

// The values gathered for one procedural primitive before it is built. One record serves them all,
// so a field's role depends on the primitive: `vertex` is a box's centre, a cylinder's base or a
// superquadric's scale.
struct Prim_Params {
  float vertex[3] = {0, 0, 0};
  float radius1 = 1, radius2 = 1, width = 1, length = 1, height = 1, angle = 360;
  float urange[2] = {0, 1}, vrange[2] = {0, 1};
  std::int16_t closed = 0, capped = 0, up_axis = lx_code::Y_AXIS, mode = 0;
  std::int16_t usub = -1, vsub = -1;
  std::int32_t face_select = 63;
  std::int16_t model = lx_code::ELLIPSOID;
  // Tells a vertex that the script gave from the zero default. ls_superquadric needs the
  // difference, since a scale of 0, 0, 0 would flatten the shape to a point.
  bool scale_given = false;
};
Prim_Params prim;

LdVector vertex_of(const float* v) { return LdVector{v[0], v[1], v[2]}; }

}  // namespace

// The matrix and flag are cleared before the object is opened, so nothing left by an earlier
// definition reaches its first primitive. Both the return code and the scene's own flag must agree
// that the object is open; otherwise the failure is fatal.
void ls_define_begin() {
  Lx_Matrix_Identity(&definition_matrix);
  transform_pending = false;
  regs().path_subdiv = -1;
  if (Lx_Object_Define(regs().object_name.c_str(), Lt_CMDEND) != 0 || !curr_scene->inside_object_definition)
    Lx_Report_Error(LX_FATAL, "YACC_ABRT_ADD_OBJ", kLumscriptCaller, regs().object_name.c_str());
}

void ls_define_end() {
  // The guard makes this a no-op when there is no scene or no open object, for example after
  // ls_define_begin failed.
  if (curr_scene && curr_scene->inside_object_definition) Lx_Object_End(Lt_CMDEND);
}

// Works on the shared definition matrix, not on a primitive. ls_primitive_done later copies the
// result to the primitive, so a transform must be read before that call to affect it. Even a
// translation by 0, 0, 0 marks the transform as pending.
void ls_define_translate() {
  trans_matrix(&definition_matrix, regs().triple[0], regs().triple[1], regs().triple[2], 0);
  transform_pending = true;
}

void ls_define_scale() {
  scale_matrix(&definition_matrix, regs().triple[0], regs().triple[1], regs().triple[2], 0);
  transform_pending = true;
}

void ls_define_rotate(float axis, float angle) {
  rot_matrix(&definition_matrix, code_of(axis), angle, 0);
  transform_pending = true;
}

void ls_define_rotate3d(float angle) {
  rot_3d_matrix(&definition_matrix, angle, regs().point[0], regs().point[1], 0);
  transform_pending = true;
}

// The surface name comes from the path register. An unknown name gives a warning and adds no
// surface node, and the definition goes on.
void ls_define_surface() {
  Surface_Type* surface = lookup_surface(regs().path.c_str());
  if (!surface) {
    Lx_Report_Error(LX_WARNING, "YACC_SURF_NOTFOUND", kLumscriptCaller, regs().path.c_str());
    return;
  }
  alloc_surface_node(surface);
}

// Must run after the primitive's constructor, because it puts the pending matrix on the scene's
// current primitive. The matrix and flag are reset in every case, so the next primitive starts
// from the identity, and a transform that found no primitive is dropped.
void ls_primitive_done() {
  if (transform_pending && curr_scene && curr_scene->curr_prim) {
    LX_Prim_Node* p = curr_scene->curr_prim;
    // A primitive that already has a matrix keeps its storage and has the contents overwritten;
    // otherwise storage is allocated here.
    if (!p->matrix) p->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("ls_primitive_done()", 1, 0, sizeof(LdMatrix)));
    copy_ctm(&definition_matrix, p->matrix);
  }
  Lx_Matrix_Identity(&definition_matrix);
  transform_pending = false;
  regs().path_subdiv = -1;
}

void ls_not_built_primitive(float code, bool lookahead_read) {
  const char* word = token_to_word(LX_Lumscript_Integer(code));
  Lx_Report_Error(LX_RECOVERABLE, "ERR_SCRIPT_NOT_BUILT", kLumscriptCaller, word ? word : "");
  // If the parser has already read the closing ';' as its lookahead, the statement is over, and
  // skipping again would swallow the next one. In the other cases the rest of the statement is
  // still unread and has to be passed over.
  if (!(lookahead_read && yytext == ";")) lex_skip_statement();
}

// --- procedural primitives ----------------------------------------------------------

void ls_prim_reset(std::int16_t kind) {
  // Starting from a fresh record keeps values of the previous primitive out of this one. The kinds
  // below then override single defaults: a disc with no radii given has radius1 0 and radius2 1.
  prim = Prim_Params{};
  // Defaults that differ from the record's.
  if (kind == lx_code::DISC) prim.radius1 = 0.0f;
  if (kind == lx_code::RECTANGLE) prim.height = 0.0f;
  if (kind == lx_code::SUPERQUADRIC) prim.height = prim.angle = 0.0f;
}

// Switches are reduced to 0 or 1, so any non-zero number turns them on. Keyword values become
// 16-bit codes, and subdivisions and face_select are range checked: a face_select of 64 is
// reported and replaced by 63.
void ls_prim_set(Prim_Field field, float value) {
  switch (field) {
    case Prim_Field::radius1: prim.radius1 = value; break;
    case Prim_Field::radius2: prim.radius2 = value; break;
    case Prim_Field::width: prim.width = value; break;
    case Prim_Field::length: prim.length = value; break;
    case Prim_Field::height: prim.height = value; break;
    case Prim_Field::angle: prim.angle = value; break;
    case Prim_Field::closed: prim.closed = value != 0.0f; break;
    case Prim_Field::capped: prim.capped = value != 0.0f; break;
    case Prim_Field::up_axis: prim.up_axis = code_of(value); break;
    case Prim_Field::mode: prim.mode = value != 0.0f; break;
    case Prim_Field::usub: prim.usub = subdivision(value); break;
    case Prim_Field::vsub: prim.vsub = subdivision(value); break;
    case Prim_Field::face_select: prim.face_select = whole(value, 0, 63, 63); break;
    case Prim_Field::model: prim.model = code_of(value); break;
  }
}

void ls_prim_vertex() {
  for (int i = 0; i < 3; ++i) prim.vertex[i] = regs().point[0][i];
  prim.scale_given = true;
}

void ls_prim_urange(float a, float b) {
  prim.urange[0] = a;
  prim.urange[1] = b;
}

void ls_prim_vrange(float a, float b) {
  prim.vrange[0] = a;
  prim.vrange[1] = b;
}

// face_select was limited to 0 to 63 when it was stored, so narrowing it to 16 bits loses nothing.
void ls_box(std::int16_t kind) {
  const LdVector centre = vertex_of(prim.vertex);
  alloc_box(prim.width, prim.height, prim.length, static_cast<std::int16_t>(prim.face_select), &centre, kind);
  LX_Count_Primitive();
}

void ls_cylcone(std::int16_t kind) {
  const LdVector base = vertex_of(prim.vertex);
  // A cone comes to a point, so any radius2 the script gave is ignored for it; the other kinds
  // pass radius2 as the second radius.
  const float apex = kind == lx_code::CONE ? 0.0f : prim.radius2;
  // The builder returns 0 on success, and a primitive that was not made is not counted. ls_disc
  // follows the same rule.
  if (alloc_cylcone(prim.up_axis, prim.radius1, &base, apex, prim.length, prim.capped, prim.angle, prim.closed,
                    prim.usub, kind) == 0)
    LX_Count_Primitive();
}

void ls_disc() {
  const LdVector centre = vertex_of(prim.vertex);
  if (alloc_disc(prim.up_axis, prim.radius1, prim.radius2, &centre, prim.angle, prim.mode, prim.usub) == 0)
    LX_Count_Primitive();
}

void ls_rectangle() {
  const LdVector centre = vertex_of(prim.vertex);
  alloc_rectangle(prim.width, prim.length, prim.height, prim.up_axis, prim.mode, &centre);
  LX_Count_Primitive();
}

void ls_sphere() {
  const LdVector centre = vertex_of(prim.vertex);
  alloc_sphere(prim.radius1, &centre, prim.angle, prim.closed, prim.usub, prim.vsub);
  LX_Count_Primitive();
}

void ls_superquadric() {
  // Written as a negated comparison so that NaN is caught along with zero and negative radii. This
  // is a warning, and the toroid is still handed to the builder.
  if (prim.model == lx_code::TOROID && !(prim.radius1 > 0.0f))
    Lx_Report_Error(LX_WARNING, "YACC_SUPERQ_RAD", kLumscriptCaller, static_cast<double>(prim.radius1));
  // Without a vertex from the script the scale is 1 on each axis.
  const LdVector scale = prim.scale_given ? vertex_of(prim.vertex) : LdVector{1, 1, 1};
  alloc_superquadric(prim.model, 1, &scale, prim.radius1, prim.usub, prim.vsub, prim.width, prim.length, prim.angle,
                     prim.height, 1, prim.urange[0], prim.urange[1], 1, prim.vrange[0], prim.vrange[1], prim.closed);
  LX_Count_Primitive();
}

void ls_line() { LX_Lumscript_Not_Available("alloc_line()"); }

// --- polygons ---------------------------------------------------------------------------

namespace {
// Tallies kept while a polygon is read. ls_polygon_end compares them with the vertex count, so
// every function that hands over a vertex, colour, normal or tangent pair has to raise its own
// entry.
std::int32_t poly_counts[4];  // vertices, colours, normals, tangent pairs
std::int32_t poly_textures = 0;
}  // namespace

// alloc_polygon is called twice for a polygon: here with 1 to open it, and in ls_polygon_end with
// 0 and the final counts. The vertices, colours, normals, tangents and textures are handed over
// between the two calls.
void ls_polygon_begin() {
  poly_counts[0] = poly_counts[1] = poly_counts[2] = poly_counts[3] = 0;
  poly_textures = 0;
  alloc_polygon(1, 0, 0);
}

void ls_polygon_vertex(float x, float y, float z) {
  alloc_vertex(x, y, z, 1);
  ++poly_counts[0];
}

void ls_polygon_colour() {
  const LX_RGBA& c = regs().colour;
  alloc_poly_colour(c.r, c.g, c.b, c.a);
  ++poly_counts[1];
}

void ls_polygon_rgb(float r, float g, float b) {
  // The three-value form has no alpha, so the colour is passed as fully opaque with 1.
  alloc_poly_colour(r, g, b, 1.0f);
  ++poly_counts[1];
}

void ls_polygon_normal(float x, float y, float z) {
  alloc_normal(x, y, z);
  ++poly_counts[2];
}

void ls_polygon_tangents(const float* u, const float* v) {
  const LdVector a = vertex_of(u), b = vertex_of(v);
  alloc_UV_tangents(&a, &b);
  ++poly_counts[3];
}

void ls_polygon_texture(float u, float v, float w) {
  alloc_texture(u, v, w);
  ++poly_textures;
}

void ls_polygon_end() {
  const std::int32_t vertices = poly_counts[0];
  if (vertices < 3) {
    Lx_Report_Error(LX_FATAL, "YACC_POLY_2_VERT", kLumscriptCaller, vertices);
    return;
  }
  // Texture coordinates are all or nothing: a quad may have 0 or 4 of them, and 3 is refused.
  if (poly_textures > 0 && poly_textures != vertices) {
    Lx_Report_Error(LX_FATAL, "YACC_POLY_TXTRVERTEX", kLumscriptCaller, poly_textures, vertices);
    return;
  }
  // Tangent pairs may be absent, given once, or given for every vertex. A quad therefore accepts
  // 0, 1 or 4 pairs and refuses 2 or 3.
  if (poly_counts[3] > 0 && poly_counts[3] != 1 && poly_counts[3] != vertices) {
    Lx_Report_Error(LX_FATAL, "YACC_POLY_TANGVERTEX", kLumscriptCaller, poly_counts[3], vertices);
    return;
  }
  // The earlier check made the texture count equal to the vertex count, so this limits textured
  // polygons to three or four vertices. A pentagon without texture coordinates passes.
  if (poly_textures >= 5) {
    Lx_Report_Error(LX_FATAL, "YACC_TRIANQUAD", kLumscriptCaller, poly_textures);
    return;
  }
  alloc_polygon(0, vertices, poly_counts[2]);
  LX_Count_Primitive();
}

// --- indexed polygons ---------------------------------------------------------------------

namespace {

// Sizes the index buffer and is checked before every write to it. It also keeps the index count
// small enough for the 16-bit argument of add_indexedpolygons_indice.
constexpr int kMostIndices = 200;

// State of the indexed polygon statement from ls_ip_begin to ls_ip_end. `created` is the gate:
// until ls_ip_create succeeds, points and index lists are read but not handed to the geometry
// library.
struct IP_Parse {
  std::int32_t counts[10] = {};  // IP_Count order
  std::int32_t shared = 0;
  bool calc_angle = false, calc_masks = false;
  float angle = 40.0f;
  std::int16_t clockwise = 0;
  bool box_given = false;
  float box_min[3] = {}, box_max[3] = {};
  std::vector<std::int32_t> masks;
  std::int16_t kind = lx_code::VERTEX;
  std::array<std::int32_t, kMostIndices> indices{};
  int n = 0;
  Surface_Type* surface = nullptr;
  std::int32_t polygon = 0;  // the vertex polygon being read
  bool created = false;
};
IP_Parse ip;

}  // namespace

void ls_ip_begin() { ip = IP_Parse{}; }

void ls_ip_count(IP_Count which, float value) {
  const auto i = static_cast<int>(which);
  // Offset may be negative, while the other counts start at 0. A refused count is stored as -1,
  // which the sign checks in ls_ip_create then turn down as well.
  ip.counts[i] = whole(value, which == IP_Count::offset ? std::numeric_limits<std::int32_t>::min() : 0,
                       std::numeric_limits<std::int32_t>::max(), -1, true);
}

// Bits are or-ed in, so several calls add up and none clears an earlier one.
void ls_ip_shared(std::int32_t bit) { ip.shared |= bit; }

void ls_ip_calcnormals(float enabled, float angle) {
  if (enabled != 0.0f) {
    ip.calc_angle = true;
    ip.angle = angle;
  }
}

void ls_ip_clockwise(float on) { ip.clockwise = on != 0.0f ? 1 : 0; }

void ls_ip_boundingbox() {
  for (int i = 0; i < 3; ++i) {
    ip.box_min[i] = regs().point[0][i];
    ip.box_max[i] = regs().point[1][i];
    // One reversed axis rejects the whole box: `box_given` is not set, and the copied corners go
    // unused. Equal corners are allowed, as a flat mesh needs them.
    if (ip.box_min[i] > ip.box_max[i]) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BB_MIN_MAX", kLumscriptCaller, regs().object_name.c_str());
      return;
    }
  }
  ip.box_given = true;
}

void ls_ip_create() {
  const std::int32_t* c = ip.counts;
  // The first three counts must be positive, while the next six may be 0 but not negative. The
  // sign checks come before the size check below because a negative count cast to size_t would
  // turn into a huge number.
  if (c[0] <= 0 || c[1] <= 0 || c[2] <= 0) {
    Lx_Report_Error(LX_FATAL, "ERR_INDX_PPOS", kLumscriptCaller, c[0], c[1], c[2]);
    return;
  }
  for (int i = 3; i < 9; ++i) {
    if (c[i] < 0) {
      Lx_Report_Error(LX_FATAL, "ERR_INDX_PPOS", kLumscriptCaller, c[0], c[1], c[2]);
      return;
    }
  }
  // Every polygon, index and value takes at least one character of the
  // script: larger declarations cannot be met and are refused before any
  // memory is set aside for them.
  const std::size_t most = LX_Lumscript_Input_Size();
  for (int i = 0; i < 9; ++i) {
    if (static_cast<std::size_t>(c[i]) > most) {
      Lx_Report_Error(LX_FATAL, "YACC_COUNT_SIZE", kLumscriptCaller, static_cast<long long>(c[i]),
                      static_cast<unsigned long long>(most));
      return;
    }
  }
  // One smoothing mask for each declared polygon, all zero at first. Sizing waits until the counts
  // have passed their checks, so a huge declaration cannot claim memory here.
  ip.masks.assign(static_cast<std::size_t>(c[0]), 0);
  if (!alloc_indexedpolygons(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], ip.shared, 1, 1)) {
    Lx_Report_Error(LX_FATAL, "ERR_INDX_PPOS", kLumscriptCaller, c[0], c[1], c[2]);
    return;
  }
  ip.created = true;
  if (ip.box_given && Lv_IP_Build_State.prim) {
    set_prim_bb(Lv_IP_Build_State.prim, ip.box_min[0], ip.box_min[1], ip.box_min[2], 1.0f, ip.box_max[0],
                ip.box_max[1], ip.box_max[2], 1.0f);
  }
  ip.kind = lx_code::VERTEX;
}

// Starts a new array: what follows is filed under this code, and any indices still in the buffer
// are dropped.
void ls_ip_kind(std::int16_t array_code) {
  ip.kind = array_code;
  ip.n = 0;
}

void ls_ip_point(float x, float y, float z) {
  if (!ip.created) return;
  // The last argument tells the library whether the script stated a bounding box: 0 if it did, 1
  // if not.
  add_indexedpolygons_point(ip.kind, x, y, z, ip.box_given ? 0 : 1);
}

void ls_ip_smoothing(float n) {
  // The negated comparison refuses NaN as well as numbers below 1; the second test refuses
  // infinity.
  if (!(n >= 1.0f) || !std::isfinite(n)) {
    Lx_Report_Error(LX_RECOVERABLE, "YACC_SMOOTHING", kLumscriptCaller, static_cast<double>(n));
    return;
  }
  // Groups count from 1 and wrap after 32: group 1 gives bit 0, 32 gives bit 31 and 33 gives bit 0
  // again. The wrap is done in floating point, so a very large group number is reduced before it
  // is converted to an integer.
  const auto bit = static_cast<std::uint32_t>(std::fmod(std::floor(n) - 1.0, 32.0));
  // The bit goes to the polygon being read, so a smoothing group must come before that polygon's
  // end. Several groups on one polygon combine. The shift is unsigned because bit 31 does not fit
  // a signed 1.
  if (ip.polygon >= 0 && static_cast<std::size_t>(ip.polygon) < ip.masks.size())
    ip.masks[static_cast<std::size_t>(ip.polygon)] |= static_cast<std::int32_t>(1u << bit);
  ip.calc_masks = true;
}

void ls_ip_index(float value) {
  // Checked before the write, so the 200th index is stored and the 201st is refused.
  if (ip.n >= kMostIndices) {
    Lx_Report_Error(LX_FATAL, "YACC_TOOMANY_INDICES", kLumscriptCaller, kMostIndices);
    return;
  }
  ip.indices[static_cast<std::size_t>(ip.n++)] =
      whole(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 0, true);
}

void ls_ip_surface() { ip.surface = find_surface_ptr(regs().path.c_str()); }

void ls_ip_vertex_polygon_end(float declared) {
  // A declared count outside 0 to 200 becomes -1, which cannot equal the number of indices read,
  // so it fails the comparison too. Declaring 4 and listing 3 is refused in the same way.
  const std::int32_t count = whole(declared, 0, kMostIndices, -1, true);
  if (count != ip.n) {
    Lx_Report_Error(LX_FATAL, "YACC_BAD_INDICES", kLumscriptCaller, count);
    return;
  }
  if (ip.created)
    add_indexedpolygons_indice(static_cast<std::int16_t>(ip.n), lx_code::VERTEX, ip.indices.data(), ip.clockwise,
                               ip.surface);
  // The buffer and surface belong to one polygon and are cleared for the next. Advancing `polygon`
  // moves later smoothing groups on to the next mask.
  ip.n = 0;
  ip.surface = nullptr;
  ++ip.polygon;
}

// Ends an index list that has no declared length of its own. It is filed under the current array
// code and carries no surface.
void ls_ip_list_end() {
  if (ip.created)
    add_indexedpolygons_indice(static_cast<std::int16_t>(ip.n), ip.kind, ip.indices.data(), ip.clockwise, nullptr);
  ip.n = 0;
}

void ls_ip_end() {
  if (!ip.created) return;
  // The mesh pointer is taken before check_indexedpolygons runs, so the normal calculation below
  // does not depend on what the check leaves in the build state.
  LX_IndexedPolygons_Struct* mesh = Lv_IP_Build_State.mesh;
  check_indexedpolygons();
  if (mesh && (ip.calc_masks || ip.calc_angle)) {
    // Smoothing groups win over the angle: if the script gave both, normals are computed from the
    // masks. The masks must still be filled here, which is why they are released afterwards.
    if (ip.calc_masks)
      LX_IndexedPolygons_Calc_Normals(Lt_BITMASKS, mesh, ip.angle, ip.masks.data());
    else
      LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, mesh, ip.angle, nullptr);
  }
  // `ip` lives as long as the program, so clearing alone would keep the mask memory until the next
  // mesh; shrink_to_fit asks for it to be given back.
  ip.masks.clear();
  ip.masks.shrink_to_fit();
  ip.created = false;
  LX_Count_Primitive();
}

// --- patches ----------------------------------------------------------------------------------

namespace {

// Marks a basis parameter the script did not give. It is compared exactly, so a script that writes
// this very number is treated as having left the parameter out.
constexpr float kUnset = -99999.0f;

struct Basis {
  std::int16_t type = lx_code::BEZIER;
  float bias = kUnset, tension = kUnset;
};
Basis basis;

struct Patch_Parse {
  std::int32_t nu = 4, nv = 4;
  Basis u, v;
  std::int16_t usub = -1, vsub = -1;
  bool created = false;
};
Patch_Parse patch;

// The parameters a basis type takes, completed from what was given.
Basis complete(Basis b) {
  // Types with one parameter carry it in `bias`, though the script gives it as tension: BETA2 with
  // tension 5 becomes bias 5, tension 0. CARDINAL defaults to 0.5 and TENSION to 1, and both are
  // cut to 1 if larger. After this no field holds kUnset.
  switch (b.type) {
    case lx_code::BETA:
      if (b.bias == kUnset) b.bias = 1.0f;
      if (b.tension == kUnset) b.tension = 0.0f;
      break;
    case lx_code::BETA2:
      if (b.bias != kUnset) Lx_Report_Error(LX_WARNING, "YACC_BETA2", kLumscriptCaller);
      b.bias = b.tension == kUnset ? 0.0f : b.tension;
      b.tension = 0.0f;
      break;
    case lx_code::CARDINAL:
    case lx_code::TENSION: {
      const bool cardinal = b.type == lx_code::CARDINAL;
      if (b.bias != kUnset)
        Lx_Report_Error(LX_WARNING, cardinal ? "YACC_CARD_1ARG" : "YACC_TENS_1ARG", kLumscriptCaller);
      b.bias = b.tension == kUnset ? (cardinal ? 0.5f : 1.0f) : b.tension;
      b.tension = 0.0f;
      if (b.bias > 1.0f) {
        Lx_Report_Error(LX_WARNING, "YACC_TENSION_NORM", kLumscriptCaller, static_cast<double>(b.bias));
        b.bias = 1.0f;
      }
      break;
    }
    default:
      if (b.bias != kUnset || b.tension != kUnset) Lx_Report_Error(LX_WARNING, "YACC_BEZ_NOPARAM", kLumscriptCaller);
      b.bias = b.tension = 0.0f;
      break;
  }
  return b;
}

}  // namespace

// The default bases are completed at once, so a patch whose script names no basis still reaches
// the builder as a Bezier with zero parameters and not with the unset mark.
void ls_patch_begin() {
  patch = Patch_Parse{};
  patch.u = complete(Basis{});
  patch.v = complete(Basis{});
}

void ls_patch_count(bool u, float value) {
  // A number outside 0 to 32767 is reported and becomes 4. One from 0 to 3 gives a warning and
  // leaves the earlier size in place.
  const std::int32_t n = whole(value, 0, 32767, 4);
  if (n < 4) {
    Lx_Report_Error(LX_WARNING, "YACC_PATCH_ARGS", kLumscriptCaller, n);
    return;
  }
  (u ? patch.nu : patch.nv) = n;
}

void ls_basis_begin() { basis = Basis{}; }
void ls_basis_type(float type) { basis.type = code_of(type); }
void ls_basis_bias(float bias) { basis.bias = bias; }
void ls_basis_tension(float tension) { basis.tension = tension; }
// Completion waits until the whole basis has been read, because the defaults depend on the type.
// The scratch record is then copied to one direction, so u and v can differ.
void ls_patch_basis(bool u) { (u ? patch.u : patch.v) = complete(basis); }
void ls_patch_subdiv(bool u, float value) { (u ? patch.usub : patch.vsub) = subdivision(value); }

void ls_patch_create() {
  if (static_cast<std::int64_t>(patch.nu) * patch.nv < 16) {
    Lx_Report_Error(LX_FATAL, "YACC_BICUBIC_16VERT", kLumscriptCaller);
    return;
  }
  // A Bezier direction takes exactly 4 points, so a 5 by 4 patch needs another basis in u.
  if ((patch.u.type == lx_code::BEZIER && patch.nu != 4) || (patch.v.type == lx_code::BEZIER && patch.nv != 4)) {
    Lx_Report_Error(LX_FATAL, "YACC_BEZ_4PNTS", kLumscriptCaller);
    return;
  }
  // Each control point takes at least one character of script, so a patch with more points than
  // the input has characters cannot be completed and is refused before allocation.
  if (static_cast<std::size_t>(patch.nu) * static_cast<std::size_t>(patch.nv) > LX_Lumscript_Input_Size()) {
    Lx_Report_Error(LX_FATAL, "YACC_COUNT_SIZE", kLumscriptCaller, static_cast<long long>(patch.nu) * patch.nv,
                    static_cast<unsigned long long>(LX_Lumscript_Input_Size()));
    return;
  }
  patch.created = alloc_patch(patch.u.type, patch.u.bias, patch.u.tension, patch.v.type, patch.v.bias,
                              patch.v.tension, patch.nu, patch.nv, patch.usub, patch.vsub) == 0;
}

void ls_patch_vertex(float x, float y, float z) {
  if (patch.created) add_patch_knot(x, y, z);
}

void ls_patch_end() {
  if (!patch.created) return;
  // Cleared before the check, so a repeated call or a late vertex does nothing, whatever the check
  // finds. The patch is counted if its knots pass.
  patch.created = false;
  if (check_patch_knots(1) == 0) LX_Count_Primitive();
}

// --- NURB patches -----------------------------------------------------------------------------

namespace {
// The first two counts multiply to the number of control points; the other two are passed beside
// them when the patch is allocated. `has_range` separates a range given as 0 to 0 from none at
// all.
struct Nurb_Parse {
  std::int32_t counts[4] = {0, 0, 0, 0};
  std::int16_t usub = -1, vsub = -1;
  std::int16_t rational = 0, reverse = 0;
  bool has_range[2] = {false, false};
  double range[2][2] = {{0, 0}, {0, 0}};
  std::vector<float> texture;
  bool created = false;
};
Nurb_Parse nurb;
}  // namespace

void ls_nurb_begin() { nurb = Nurb_Parse{}; }

void ls_nurb_count(int which, float value) {
  if (which < 4) {
    // A bad count is reported and stored as 0, not as a usable default.
    nurb.counts[which] = whole(value, 1, 32767, 0);
    return;
  }
  (which == 4 ? nurb.usub : nurb.vsub) = subdivision(value);
}

void ls_nurb_switch(int which, float on) { (which == 0 ? nurb.rational : nurb.reverse) = on != 0.0f ? 1 : 0; }

void ls_nurb_range(int which, float lo, float hi) {
  nurb.has_range[which] = true;
  nurb.range[which][0] = lo;
  nurb.range[which][1] = hi;
}

void ls_nurb_create() {
  // A script cannot ask for more control points than it can hold.
  const std::int64_t points = static_cast<std::int64_t>(nurb.counts[0]) * nurb.counts[1];
  if (static_cast<std::uint64_t>(points) > LX_Lumscript_Input_Size()) {
    Lx_Report_Error(LX_FATAL, "YACC_COUNT_SIZE", kLumscriptCaller, static_cast<long long>(points),
                    static_cast<unsigned long long>(LX_Lumscript_Input_Size()));
    return;
  }
  // The counts are stored in a different order from the one the library takes: entries 0 and 2 go
  // in first, then 1 and 3.
  nurb.created = alloc_nurb_patch(1, nurb.counts[0], nurb.counts[2], nurb.counts[1], nurb.counts[3], nurb.usub,
                                  nurb.vsub, nurb.has_range[0], nurb.range[0][0], nurb.range[0][1], nurb.has_range[1],
                                  nurb.range[1][0], nurb.range[1][1], nurb.rational, nurb.reverse) != nullptr;
}

void ls_nurb_knot(int which, float value) {
  if (nurb.created) add_nurb_patch_knot(which == 0 ? LX_NURB_UKNOT : LX_NURB_VKNOT, value);
}

void ls_nurb_texture_value(float value) {
  // At most nine values are kept; further ones are ignored.
  if (nurb.texture.size() < 9) nurb.texture.push_back(value);
}

void ls_nurb_texture_end() {
  if (nurb.created) alloc_nurb_patch_textures(static_cast<std::int16_t>(nurb.texture.size()), nurb.texture.data());
}

void ls_nurb_point(int values) {
  if (!nurb.created) return;
  const float* p = regs().point[0];
  // With three values given, the fourth is passed as 1.0 and the count as 3, so the fourth
  // register value, which may be stale, is not read.
  add_nurb_patch_ctl_pnt(static_cast<std::int16_t>(values == 4 ? 4 : 3), p[0], p[1], p[2], values == 4 ? p[3] : 1.0);
}

void ls_nurb_end() {
  if (!nurb.created) return;
  nurb.created = false;
  if (check_nurb_patch_data() == 0) {
    LX_Count_Primitive();
    return;
  }
  // A patch whose data do not add up is not left half-made.
  delete_curr_primitive(kLumscriptCaller);
}

// --- surfaces of revolution -------------------------------------------------------------------

namespace {
struct Revolve_Parse {
  std::int16_t centered = 0;
  float angle = 360.0f;
  std::int16_t type = lx_code::BETA2;
  float tension = 0.0f;
  std::int32_t points = 0;
  bool started = false;
};
Revolve_Parse revolve;
}  // namespace

// The subdivision registers are shared with other statements, so both go back to -1 here.
// ls_revolve_start reads them, so the script's own values must arrive between these two calls.
void ls_revolve_begin() {
  revolve = Revolve_Parse{};
  regs().path_subdiv = -1;
  regs().contour_subdiv = -1;
}

void ls_revolve_centered(float on) { revolve.centered = on != 0.0f ? 1 : 0; }
void ls_revolve_angle(float angle) { revolve.angle = angle; }

void ls_revolve_start() {
  // The first of two calls, marked by 0: it passes the centring, angle and subdivisions.
  // ls_revolve_end makes the second, marked by 1, with the basis, tension and point count, once
  // the points are known.
  alloc_revolve_params(0, revolve.centered, revolve.angle, 0, 0.0f, 0, subdivision(regs().path_subdiv),
                       subdivision(regs().contour_subdiv));
  revolve.started = true;
}

void ls_revolve_basis(float type, float tension) {
  revolve.type = code_of(type);
  revolve.tension = tension;
}

void ls_revolve_point(float x, float y) {
  // The profile is flat, so z is 0. The points go to the same alloc_vertex that polygons use.
  alloc_vertex(x, y, 0.0f, 1);
  ++revolve.points;
}

void ls_revolve_end() {
  if (!revolve.started) return;
  // Fewer than four points give a warning, and the surface is still finished. The count passed
  // below is capped at 32767 to fit its 16-bit argument.
  if (revolve.points < 4) Lx_Report_Error(LX_WARNING, "YACC_REVOLVE_4KNOTS", kLumscriptCaller, revolve.points);
  alloc_revolve_params(1, 0, 0.0f, revolve.type, revolve.tension,
                       static_cast<std::int16_t>(std::min<std::int32_t>(revolve.points, 32767)), 0, 0);
  revolve.started = false;
  LX_Count_Primitive();
}

// --- generalised cylinders --------------------------------------------------------------------

namespace {
// The sections in the order of their counts below.
constexpr std::int16_t kGencylSections[] = {LX_DATA_PATH, LX_DATA_CONTOUR, LX_DATA_SCALE, LX_DATA_ROTATE,
                                            LX_DATA_COLOR};
// These numbers index both kGencylSections and the counts, so the order of the two lists must stay
// the same.
enum Gencyl_Index { gc_path, gc_contour, gc_scale, gc_rotate, gc_colour };

// Twist and offset are held here because the script can give them before the primitive exists;
// ls_gencyl_start passes them on once it does.
struct Gencyl_Parse {
  std::int16_t capped = 0;
  float twist = 0.0f;
  float offset[2] = {0.0f, 0.0f};
  bool has_twist = false, has_offset = false;
  int section = gc_path;
  std::int32_t counts[5] = {};
  std::int16_t type[2] = {lx_code::BETA2, lx_code::BETA2};  // path, contour
  float tension[2] = {0.0f, 0.0f};
  bool started = false;
};
Gencyl_Parse gencyl;

// Hands one entry to the primitive in the current section, counted. The
// record keeps 16-bit counts, so a longer section ends the run.
void gencyl_entry(float x, float y, float z) {
  std::int32_t& count = gencyl.counts[gencyl.section];
  if (count >= 32767) {
    // The number reported is the size the section would have reached, 32768, against the limit of
    // 32767.
    Lx_Report_Error(LX_FATAL, "YACC_NUM_RANGE", kLumscriptCaller, static_cast<double>(count) + 1, 0LL, 32767LL);
    return;
  }
  ++count;
  if (gencyl.started)
    alloc_gencyl_data(x, y, z, 0, 0, kGencylSections[gencyl.section], 0, 0, 0, 0);
}
}  // namespace

void ls_gencyl_begin() {
  gencyl = Gencyl_Parse{};
  regs().path_subdiv = -1;
  regs().contour_subdiv = -1;
}

void ls_gencyl_capped(float on) { gencyl.capped = on != 0.0f ? 1 : 0; }

void ls_gencyl_twist(float angle) {
  gencyl.twist = angle;
  gencyl.has_twist = true;
}

void ls_gencyl_offset(float x, float y) {
  gencyl.offset[0] = x;
  gencyl.offset[1] = y;
  gencyl.has_offset = true;
}

void ls_gencyl_start() {
  // Success is judged by the scene's current primitive: it must differ from the one before the
  // call and be of the right kind. Without the comparison, a failed allocation could leave an
  // earlier cylinder in place, and this one's data would be added to it.
  const LX_Prim_Node* before = curr_scene ? curr_scene->curr_prim : nullptr;
  alloc_gencyl_data(0.0f, 0.0f, 0.0f, 0, 0, 0, 1, gencyl.capped, subdivision(regs().path_subdiv),
                    subdivision(regs().contour_subdiv));
  const LX_Prim_Node* made = curr_scene ? curr_scene->curr_prim : nullptr;
  gencyl.started = made && made != before && made->kind == LX_PRIM_GENCYL;
  if (!gencyl.started) return;
  if (gencyl.has_twist) alloc_gencyl_data(gencyl.twist, 0.0f, 0.0f, 0, 0, LX_GENCYL_TWIST, 0, 0, 0, 0);
  if (gencyl.has_offset)
    alloc_gencyl_data(gencyl.offset[0], gencyl.offset[1], 0.0f, 0, 0, LX_GENCYL_OFFSET, 0, 0, 0, 0);
}

void ls_gencyl_section(float token) {
  const std::int16_t code = code_of(token);
  // A code that matches no section leaves the current section unchanged.
  for (int i = 0; i < 5; ++i)
    if (kGencylSections[i] == code) gencyl.section = i;
}

void ls_gencyl_basis(float type, float tension) {
  // The basis is stored for the contour if that is the current section, and for the path in all
  // other cases.
  const int which = gencyl.section == gc_contour ? 1 : 0;
  gencyl.type[which] = code_of(type);
  gencyl.tension[which] = tension;
}

void ls_gencyl_number(float value) {
  // A bare number is accepted for rotation alone, where it becomes x with y at 0.
  if (gencyl.section != gc_rotate) {
    Lx_Report_Error(LX_FATAL, "YACC_PARSE_ERR", kLumscriptCaller);
    return;
  }
  gencyl_entry(value, 0.0f, 0.0f);
}

void ls_gencyl_point(int dimensions, float x, float y, float z) {
  const int s = gencyl.section;
  // Contour, scale and rotate entries take two values; path and colour entries take three.
  // Checking here keeps an entry of the wrong shape from being counted.
  if (dimensions == 2 && s != gc_contour && s != gc_scale && s != gc_rotate) {
    Lx_Report_Error(LX_FATAL, "YACC_PC_3ARGS", kLumscriptCaller);
    return;
  }
  if (dimensions == 3 && s != gc_path && s != gc_colour) {
    Lx_Report_Error(LX_FATAL, "YACC_CSR_2ARGS", kLumscriptCaller);
    return;
  }
  gencyl_entry(x, y, z);
}

void ls_gencyl_colour() {
  if (gencyl.section != gc_colour) {
    Lx_Report_Error(LX_FATAL, "YACC_GENCYL_SYN", kLumscriptCaller);
    return;
  }
  const LX_RGBA& c = regs().colour;
  // The entry has room for three values, so alpha is not passed on.
  gencyl_entry(c.r, c.g, c.b);
}

void ls_gencyl_end() {
  if (!gencyl.started) return;
  gencyl.started = false;
  const std::int32_t* n = gencyl.counts;
  // An optional section may be empty or have four or more entries; one to three are too few.
  const auto short_optional = [](std::int32_t count) { return count >= 1 && count <= 3; };
  if (n[gc_path] < 4 || n[gc_contour] < 4 || short_optional(n[gc_scale]) || short_optional(n[gc_rotate]) ||
      short_optional(n[gc_colour])) {
    Lx_Report_Error(LX_FATAL, "YACC_ARRAYS", kLumscriptCaller, static_cast<int>(n[gc_path]),
                    static_cast<int>(n[gc_contour]));
    return;
  }
  // An optional section that is present needs one entry for each path point. With 5 path points, 3
  // scales fail the check above, 4 fail here, and 5 pass.
  for (int i : {gc_scale, gc_rotate, gc_colour})
    if (n[i] != 0 && n[i] != n[gc_path]) {
      Lx_Report_Error(LX_FATAL, "YACC_PNTS_NE", kLumscriptCaller, static_cast<int>(n[i]),
                      static_cast<int>(n[gc_path]));
      return;
    }
  // Basis types and tensions are sent last because the basis statements store them and may come at
  // any point while the sections are read.
  alloc_gencyl_data(gencyl.tension[0], gencyl.tension[1], 0.0f, gencyl.type[0], gencyl.type[1], LX_GENCYL_TENSION, 0,
                    0, 0, 0);
  LX_Count_Primitive();
}
