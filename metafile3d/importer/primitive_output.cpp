// Analytic primitives: Cone, Cylinder, Disk and Ellipsoid become toolkit
// primitives built upright along +Y, placed by their instance's matrix
// (cones and cylinders with cap discs on request); a Box becomes six
// quadrilaterals; a Torus leaves nothing.
#include <cmath>
#include <cstring>
#include <string>

#include "metafile3d/importer/output_common.h"
#include "metafile3d/importer/outputs.h"

using namespace qd3d_out;

namespace {

// Below this an orientation has no usable direction.
constexpr float kShortest = 0.001f;

// Reads three consecutive floats, so v must not be null; callers with optional vectors test them
// first.
LdVector vec(const float* v) { return {v[0], v[1], v[2]}; }

enum class Shape { cone, cylinder, disk, ellipsoid };

// r is the length of the minor radius and h the height along the axis; a disk leaves h at 1. The
// matrices carry parts built at the local origin to their place under the level.
struct Placement {
  float r = 1, h = 1;
  LdMatrix body, bottom, top;  // B, Cb, Ct completed by Minv and L
};

// The stretch, turn and axis of the primitive; a zero (or too short)
// vector takes its replacement.
Placement place(Shape shape, const float* orientation_in, const float* major_in, const float* minor_in,
                const float* origin_in, const QD3D_Hier_Element* level) {
  const bool flat = shape == Shape::disk;
  LdVector orientation = orientation_in ? vec(orientation_in) : LdVector{1, 0, 0};
  LdVector major = major_in ? vec(major_in) : flat ? LdVector{1, 0, 0} : LdVector{0, 1, 0};
  LdVector minor = minor_in ? vec(minor_in) : flat ? LdVector{0, 1, 0} : LdVector{0, 0, 1};
  const LdVector origin = origin_in ? vec(origin_in) : LdVector{0, 0, 0};
  // The negated tests also catch a NaN length, which fails every comparison, so such a vector
  // takes its replacement too.
  if (!(QD3D_VectorLength(&orientation) >= kShortest)) orientation = {1, 0, 0};
  if (!(QD3D_VectorLength(&major) > 0.0f)) major = flat ? LdVector{1, 0, 0} : LdVector{0, 1, 0};
  if (!(QD3D_VectorLength(&minor) > 0.0f)) minor = flat ? LdVector{0, 1, 0} : LdVector{0, 0, 1};

  LdVector axis = orientation;
  // A disk has no orientation, so its axis is the normal of the plane through the origin and the
  // ends of both radii. Where no normal can be found, as with parallel radii, +Y stands in.
  if (flat) {
    const LdVector points[3] = {origin,
                                {origin.x + major.x, origin.y + major.y, origin.z + major.z},
                                {origin.x + minor.x, origin.y + minor.y, origin.z + minor.z}};
    if (!Lx_Compute_Normal(points, 3, &axis)) axis = {0, 1, 0};
  }
  LdMatrix M, Minv;
  Lx_Matrix_Identity(&M);
  Lx_Matrix_Identity(&Minv);
  int status = 0;
  const LdVector tip{origin.x + axis.x, origin.y + axis.y, origin.z + axis.z};
  // M brings the line from origin to tip onto the Y axis and Minv takes it back, so the shape can
  // be stretched and turned upright before it is placed.
  Lx_Matrix_Create_Line2YaxisMatrix(&origin, &tip, &M, &Minv, &status);

  Placement p;
  p.r = QD3D_VectorLength(&minor);
  // The minor radius is a direction, so it goes through the rotation rows of M without the
  // translation row.
  const LdVector t{minor.x * M[0][0] + minor.y * M[1][0] + minor.z * M[2][0],
                   minor.x * M[0][1] + minor.y * M[1][1] + minor.z * M[2][1],
                   minor.x * M[0][2] + minor.y * M[1][2] + minor.z * M[2][2]};
  const LdVector y{0, 1, 0};
  float theta = 0.0f;
  const double across = double(t.z) * t.z + double(t.x) * t.x;
  // A minor radius along the axis has no turn about it.
  if (!(QD3D_DotProduct(&t, &y) > 0.01f) && across > 0.0) {
    // With t square to the axis, across equals r squared and k is the cosine of the angle from X.
    // For t = (0, 0, 2), r is 2, across is 4 and k is 0, which gives theta = -90 degrees.
    float k = static_cast<float>(double(t.x * p.r) / across);
    // Rounding can push the cosine just past 1, where acos would return NaN and spoil all three
    // matrices.
    if (k > 1.0f) k = 1.0f;
    else if (k < -1.0f) k = -1.0f;
    const float a = static_cast<float>(std::acos(double(k)));
    theta = static_cast<float>(-(double(a) / 6.283185307179586) * 360.0);
  }
  if (!flat) {
    LdVector o = orientation;
    p.h = Lx_Vector_Normalize(&o);
  }
  LdVector s{1, 1, 1};
  const float major_length = std::fabs(QD3D_VectorLength(&major));
  // The sphere is built with radius h, the other shapes with radius r, so the divisors differ. An
  // ellipsoid with r 2, h 4 and major length 1 gets the scale (0.5, 1, 0.25), hence half axes 2, 4
  // and 1.
  if (shape == Shape::ellipsoid) s = {p.r / p.h, 1.0f, major_length / p.h};
  else s = {1.0f, 1.0f, major_length / p.r};

  LdMatrix& B = p.body;
  Lx_Matrix_Identity(&B);
  // The stretch comes before the turn, while the radii still lie along X and Z; the other order
  // would skew the outline.
  Lx_Matrix_Append_Transform(&B, Lt_POSTMULTIPLY, Lt_SCALE, &s, Lt_CMDEND);
  Lx_Matrix_Append_Transform(&B, Lt_POSTMULTIPLY, Lt_ROTATE, Lt_YAXIS, &theta, Lt_CMDEND);
  Lx_Matrix_Copy(&B, &p.bottom);
  float half_turn = 180.0f;
  // Half a turn about X flips Y and Z, so the disc stays in the plane y = 0 with the same outline.
  Lx_Matrix_Append_Transform(&p.bottom, Lt_POSTMULTIPLY, Lt_ROTATE, Lt_XAXIS, &half_turn, Lt_CMDEND);
  Lx_Matrix_Copy(&p.bottom, &p.top);
  // The top matrix starts from the bottom one and moves up by h. This has to precede Minv, because
  // the height runs along Y just in the upright space.
  LdVector up{0, p.h, 0};
  Lx_Matrix_Append_Transform(&p.top, Lt_POSTMULTIPLY, Lt_TRANSLATE, &up, Lt_CMDEND);
  const LdMatrix L = level_matrix(level);
  // Minv first leads back to the metafile axis and origin, then L applies the level's own matrix.
  for (LdMatrix* X : {&p.body, &p.bottom, &p.top}) {
    Lx_Matrix_Multiply(1, X, &Minv, X);
    Lx_Matrix_Multiply(1, X, &L, X);
  }
  return p;
}

// Any tag other than the bottom and top ones selects the face cap record. The result refers to the
// shared parser slot, so it shows whatever is filed there at the time.
const QD3D_Cap_Attr_Slot& cap_record(const char* tag) {
  if (!std::strcmp(tag, "bcas")) return parsed_bottom_cap_attr_data;
  if (!std::strcmp(tag, "tcas")) return parsed_top_cap_attr_data;
  return parsed_face_cap_attr_data;
}

// The surface of a part: its cap record's, else the level's default.
const char* part_surface(const char* tag) {
  // Flags are set when an attribute is filed for the cap, so a cap without attributes falls
  // through to the level's default surface.
  if (tag && cap_record(tag).flags) return QD3D_GetCapSurfaceName(tag);
  return QD3D_GetDefaultSurfaceName();
}

// Links the part's surface and records its names while a reference waits
// for them (only the first part made is recorded).
void finish_part(const std::string& instance, const std::string& object, const char* cap_tag,
                 const char* surface_tag) {
  // cap_tag decides under which name the part is recorded, surface_tag where its surface comes
  // from. The body of a cone passes null and "fcas": it is recorded as the object itself but wears
  // the face cap surface.
  const char* surface = part_surface(surface_tag);
  if (surface) Lx_Surfacelink(Lt_SURFACE, surface, Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  if (MF3D_GetReferenceCheckAction() != 5) return;
  if (surface) {
    if (cap_tag) QD3D_Add_ObjectSpec_Surf_Name(cap_tag, surface);
    else QD3D_Add_Object_Surf_Name(surface);
  }
  if (cap_tag) QD3D_Add_ObjectSpec_List_Name(cap_tag, object.c_str());
  else QD3D_Add_Object_List_Name(object.c_str());
  // Clearing the action ends the wait, so later parts of the same primitive leave the recorded
  // names alone.
  MF3D_SetReferenceCheckAction(0);
}

// Defines the shape with its base or centre at the local origin and its axis along +Y; position,
// stretch and turn come from the Placement matrices. A kind other than cone, cylinder or disc
// becomes a sphere of radius h.
std::string define(const char* base, LdToken kind, const Placement& p) {
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base);
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  LdVector zero{0, 0, 0};
  float r = p.r, h = p.h;
  if (kind == Lt_CONE)
    Lx_Primitive(Lt_CONE, Lt_BASERADIUS, &r, Lt_CMDSEP, Lt_BASEVERTEX, &zero, Lt_CMDSEP, Lt_LENGTH, &h, Lt_CMDSEP,
                 Lt_UPAXIS, Lt_YAXIS, Lt_CMDSEP, Lt_CMDEND);
  else if (kind == Lt_CYLINDER)
    Lx_Primitive(Lt_CYLINDER, Lt_APEXRADIUS, &r, Lt_CMDSEP, Lt_BASERADIUS, &r, Lt_CMDSEP, Lt_BASEVERTEX, &zero,
                 Lt_CMDSEP, Lt_LENGTH, &h, Lt_CMDSEP, Lt_UPAXIS, Lt_YAXIS, Lt_CMDSEP, Lt_CMDEND);
  else if (kind == Lt_DISC)
    Lx_Primitive(Lt_DISC, Lt_CENTERVERTEX, &zero, Lt_CMDSEP, Lt_OUTERRADIUS, &r, Lt_CMDSEP, Lt_UPAXIS, Lt_YAXIS,
                 Lt_CMDSEP, Lt_CMDEND);
  else
    Lx_Primitive(Lt_SPHERE, Lt_CENTERVERTEX, &zero, Lt_CMDSEP, Lt_RADIUS, &h, Lt_CMDSEP, Lt_CMDEND);
  Lx_Object_End(Lt_CMDEND);
  return object;
}

// With d null, place gets null vectors and builds the default shape of radius 1 and height 1.
int output_capped(const char* base, LdToken kind, const MF3DQuadricData* d, bool bottom, bool top) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  const Placement p = place(kind == Lt_CONE ? Shape::cone : Shape::cylinder, d ? d->orientation : nullptr,
                            d ? d->majorRadius : nullptr, d ? d->minorRadius : nullptr, d ? d->origin : nullptr,
                            level);
  const std::string object = define(base, kind, p);
  if (bottom || top) {
    const std::string node = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, "empty node");
    Lx_Add_Empty_Node(Lt_INSTANCE, node.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, node.c_str(), Lt_INSTANCE, level_instance(level), Lt_CMDEND);
    // Both caps are instances of this one disc, told apart by their matrices.
    const std::string cap = define("cap", Lt_DISC, p);
    QD3D_Hier_Element holder{};
    // The holder borrows the node's name so that add_instance hangs the caps under the empty node.
    // The pointer is good while node lives and its text is unchanged.
    holder.instance_name = const_cast<char*>(node.c_str());
    if (bottom) finish_part(add_instance("bottom cap", cap.c_str(), &holder, p.bottom), cap, "bcas", "bcas");
    if (top) finish_part(add_instance("top cap", cap.c_str(), &holder, p.top), cap, "tcas", "tcas");
  }
  // The body is finished after the caps, so with a reference waiting it is recorded just when no
  // cap was made.
  finish_part(add_instance(base, object.c_str(), level, p.body), object, nullptr, "fcas");
  return 1;
}

// Shapes without caps: the null surface tag leads straight to the level's default surface.
int output_plain(const char* base, Shape shape, LdToken kind, const float* orientation, const float* major,
                 const float* minor, const float* origin) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  const Placement p = place(shape, orientation, major, minor, origin, level);
  const std::string object = define(base, kind, p);
  finish_part(add_instance(base, object.c_str(), level, p.body), object, nullptr, nullptr);
  return 1;
}

// The box: corner numbers of each face, texture coordinates and constant
// tangents; primitive face k shows metafile face kFaceOf[k].
constexpr std::int32_t kBoxIndices[24] = {1, 2, 3, 4, 5, 6, 2, 1, 3, 2, 6, 7, 3, 7, 8, 4, 1, 4, 8, 5, 8, 7, 6, 5};
// Indices 1 to 4 pick the first four entries; the table has eight because it is copied in the same
// loop as the eight corners.
constexpr float kBoxUV[8][3] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
constexpr std::int32_t kBoxUVIndices[24] = {1, 2, 4, 3, 1, 2, 4, 3, 3, 1, 2, 4, 1, 2, 4, 3, 1, 2, 4, 3, 1, 2, 4, 3};
constexpr float kBoxUTangents[4][3] = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}};
// Numbers count from 1, one for each face: face 2 uses U tangent 1, (1, 0, 0), and V tangent 2,
// (0, 0, -1).
constexpr std::int32_t kBoxUTangentOfFace[6] = {1, 2, 1, 3, 4, 4};
constexpr float kBoxVTangents[2][3] = {{0, 1, 0}, {0, 0, -1}};
constexpr std::int32_t kBoxVTangentOfFace[6] = {1, 1, 2, 1, 2, 1};
constexpr int kFaceOf[6] = {2, 0, 4, 1, 5, 3};

}  // namespace

// The sum is held in float, so components beyond about 1.8e19 give infinity, and ones below about
// 1e-23 give 0, which place treats as a missing radius.
float QD3D_VectorLength(const LdVector* v) {
  const float sum = (v->x * v->x + v->y * v->y) + v->z * v->z;
  return static_cast<float>(std::sqrt(double(sum)));
}

float QD3D_DotProduct(const LdVector* a, const LdVector* b) { return a->z * b->z + (a->x * b->x + a->y * b->y); }

// Looks up or adds the surface matching the cap's attributes and the level's texture name. Returns
// null for a cap with no attributes.
const char* QD3D_GetCapSurfaceName(const char* tag) {
  const QD3D_Cap_Attr_Slot& cap = cap_record(tag);
  if (!cap.flags) return nullptr;
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  float ambient = 0, spec_control = 0;
  LdVector diffuse{}, specular{}, transparency{};
  std::int32_t highlight = 0;
  auto first = [&](int kind) -> const float* {
    // A kind needs both its flag and its array; otherwise null comes back and the zero set above
    // stays.
    if (!(cap.flags & (1u << kind)) || !cap.values[kind]) return nullptr;
    return static_cast<const float*>(Import_IO_Retrieve_Element_Rel(1, cap.values[kind]));
  };
  if (const float* v = first(QD3D_ATTR_AMBIENT)) ambient = v[0];
  if (const float* v = first(QD3D_ATTR_DIFFUSE)) diffuse = vec(v);
  // The highlight state is filed as an integer, so its bits are copied; reading it as v[0] would
  // give a meaningless float.
  if (const float* v = first(QD3D_ATTR_HIGHLIGHT)) std::memcpy(&highlight, v, sizeof highlight);
  if (const float* v = first(QD3D_ATTR_SPECULAR)) specular = vec(v);
  if (const float* v = first(QD3D_ATTR_SPEC_CONTROL)) spec_control = v[0];
  if (const float* v = first(QD3D_ATTR_TRANSPARENCY)) transparency = vec(v);
  // The flags go along with the values, since a zero alone does not show whether the file gave it.
  return QD3D_LookupOrAdd_UniqueSurfaceName(level ? level->texture_name : "", &ambient, &diffuse, &highlight,
                                            &specular, &spec_control, &transparency, cap.flags);
}

// The bottom cap flag was set by the "caps" object read while the cone was pending. A cone ends in
// a point, so no top cap is asked for.
int QD3D_OutputConeToRenderer(MF3DConeObj* cone) {
  return output_capped("cone", Lt_CONE, cone ? cone->data : nullptr, parsed_cone_data.bottom_cap != 0, false);
}

int QD3D_OutputCylinderToRenderer(MF3DCylinderObj* cylinder) {
  return output_capped("cylinder", Lt_CYLINDER, cylinder ? cylinder->data : nullptr,
                       parsed_cylinder_data.bottom_cap != 0, parsed_cylinder_data.top_cap != 0);
}

int QD3D_OutputDiskToRenderer(MF3DDiskObj* disk) {
  const MF3DFlatData* d = disk ? disk->data : nullptr;
  return output_plain("disk", Shape::disk, Lt_DISC, nullptr, d ? d->majorRadius : nullptr,
                      d ? d->minorRadius : nullptr, d ? d->origin : nullptr);
}

int QD3D_OutputEllipsoidToRenderer(MF3DEllipsoidObj* ellipsoid) {
  const MF3DQuadricData* d = ellipsoid ? ellipsoid->data : nullptr;
  return output_plain("ellipsoid", Shape::ellipsoid, Lt_SPHERE, d ? d->orientation : nullptr,
                      d ? d->majorRadius : nullptr, d ? d->minorRadius : nullptr, d ? d->origin : nullptr);
}

int QD3D_OutputTorusToRenderer() { return 1; }

// The vectors are taken as they are, without the replacements place makes, so a zero radius gives
// a flat box.
int QD3D_OutputBoxToRenderer(MF3DBoxObj* box) {
  const QD3D_Hier_Element* level = QD3D_GetStackTop();
  const MF3DQuadricData* d = box ? box->data : nullptr;
  const LdVector A = d ? vec(d->orientation) : LdVector{1, 0, 0};
  const LdVector M = d ? vec(d->majorRadius) : LdVector{0, 1, 0};
  const LdVector N = d ? vec(d->minorRadius) : LdVector{0, 0, 1};
  const LdVector O = d ? vec(d->origin) : LdVector{0, 0, 0};
  auto sum = [](std::initializer_list<LdVector> vs) {
    LdVector s{0, 0, 0};
    for (const LdVector& v : vs) s = {s.x + v.x, s.y + v.y, s.z + v.z};
    return s;
  };
  // Corners 1 to 4 lie at the far end of M and 5 to 8 at the origin's end, in the 1-based
  // numbering of kBoxIndices.
  const LdVector corners[8] = {sum({O, M}), sum({O, A, M}), sum({O, A, M, N}), sum({O, M, N}),
                               O,           sum({O, A}),    sum({O, A, N}),    sum({O, N})};
  qd3d_num_polygons += 6;
  qd3d_num_vertices += 8;

  bool with_surfaces = false;
  for (const QD3D_Attr_List* l = parsed_face_attr_data.lists; l; l = l->next) with_surfaces |= l->position != 0;
  char* slots[6] = {};
  const char* faces[6] = {};
  if (with_surfaces) {
    QD3D_BuildFaceSurfaceList(slots, 6);
    // A face without a surface takes that of the nearest earlier face that has one, and the
    // inherited surface before any. This is settled in metafile order, before kFaceOf rearranges
    // the faces.
    const char* current = kInheritedSurface;
    for (int f = 0; f < 6; ++f) {
      if (slots[f]) current = slots[f];
      faces[f] = current;
    }
  }
  Import_Polygons_Record* r = Import_IO_Alloc_Indexedpolygons(6, 24, 8, 0, 0, 8, 4, 2, 0, 0, 1, 0, with_surfaces);
  if (!r) {
    for (char* s : slots) Lx_Free_Memory(s);
    Import_IO_Abort_Import("Out of memory for a 3DMF box.");
  }
  for (int i = 0; i < 8; ++i) {
    r->vertices[i] = corners[i];
    r->textures[i] = vec(kBoxUV[i]);
  }
  for (int i = 0; i < 4; ++i) r->utangents[i] = vec(kBoxUTangents[i]);
  for (int i = 0; i < 2; ++i) r->vtangents[i] = vec(kBoxVTangents[i]);
  for (int i = 0; i < 24; ++i) {
    r->vertex_indices[i] = kBoxIndices[i];
    r->texture_indices[i] = kBoxUVIndices[i];
    r->utangent_indices[i] = kBoxUTangentOfFace[i / 4];
    r->vtangent_indices[i] = kBoxVTangentOfFace[i / 4];
  }
  const char* previous = nullptr;
  for (int k = 0; k < 6; ++k) {
    r->vertices_per_polygon[k] = 4;
    if (!with_surfaces) continue;
    // A name is written just where it changes. With A on metafile faces 0 to 2 and B on 3 to 5,
    // the primitive order reads A A B A B B, so slots 0, 2, 3 and 4 are filled.
    const char* name = faces[kFaceOf[k]];
    if (previous && !std::strcmp(previous, name)) continue;
    previous = name;
    Import_IO_Copy_String(&r->surface_names[k], name);
  }
  // The entries of faces point into these strings, so they are freed after the names are copied.
  for (char* s : slots) Lx_Free_Memory(s);
  Import_IO_Compute_BoundingBox(8, r->vertices);
  // With A, M, N along X, Y, Z, the first face runs along +X and then +Z at the top, which is
  // clockwise seen from above, outside the box.
  r->clockwise = Lt_ON;
  finish_indexed_object("box", level);
  return 1;
}
