// Filing of the attribute objects of a 3DMF file: each value goes to the
// attribute-set list, cap record or hierarchy level that the pending
// geometry's output reads; the other qualifying objects (lists, caps,
// camera placement, range and viewport, shader transforms, trim curves)
// are recorded for the pending object they belong to.
#include <cmath>
#include <cstring>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/hierarchy.h"
#include "metafile3d/reader/attribute_records.h"
#include "metafile3d/reader/geometry_records.h"
#include "metafile3d/reader/shading_records.h"
#include "metafile3d/reader/view_records.h"

namespace {


// Puts a fresh list at the head of the chain, so the newest list is found first. The list takes
// over list_object, which free_lists later disposes of.
QD3D_Attr_List* new_list(QD3D_Attr_List** head, MF3DObjHeader* list_object) {
  auto* list = new QD3D_Attr_List{};
  list->list_object = list_object;
  list->next = *head;
  *head = list;
  return list;
}

// Each list is unlinked before it is destroyed, and the head ends up null, so a second call does
// nothing.
void free_lists(QD3D_Attr_List** head) {
  while (QD3D_Attr_List* list = *head) {
    *head = list->next;
    if (list->list_object) MF3DDisposeObject(list->list_object);
    for (int k = 0; k < QD3D_NUM_ATTR_KINDS; ++k) {
      Import_IO_Free_Array(&list->values[k]);
      Import_IO_Free_Array(&list->elements[k]);
    }
    delete list;
  }
}

// Any tag other than the vertex and face list tags selects the mesh corner lists. The result is
// null when no list has been started.
QD3D_Attr_List* newest(std::uint32_t list_tag) {
  if (list_tag == MF3D_Tag("vasl")) return parsed_vertex_attr_data.lists;
  if (list_tag == MF3D_Tag("fasl")) return parsed_face_attr_data.lists;
  return parsed_mesh_data.corners;
}

// The kind of an attribute tag, or -1.
int kind_of(std::uint32_t tag) {
  switch (tag) {
    case MF3D_Tag("nrml"): return QD3D_ATTR_NORMAL;
    // Both UV objects share one kind; file_value settles which of them a set keeps.
    case MF3D_Tag("shuv"):
    case MF3D_Tag("sruv"): return QD3D_ATTR_UV;
    case MF3D_Tag("camb"): return QD3D_ATTR_AMBIENT;
    case MF3D_Tag("kdif"): return QD3D_ATTR_DIFFUSE;
    case MF3D_Tag("hlst"): return QD3D_ATTR_HIGHLIGHT;
    case MF3D_Tag("kspc"): return QD3D_ATTR_SPECULAR;
    case MF3D_Tag("cspc"): return QD3D_ATTR_SPEC_CONTROL;
    case MF3D_Tag("srtn"): return QD3D_ATTR_TANGENT;
    case MF3D_Tag("kxpr"): return QD3D_ATTR_TRANSPARENCY;
    default: return -1;
  }
}

// The value of an attribute object in its kind's layout (at most six
// 32-bit words).
void value_of(MF3DObjHeader* object, std::uint32_t tag, int kind, unsigned char* out) {
  // Clearing all 24 bytes leaves the tail zero for kinds shorter than the tangent pair, which
  // fills the whole buffer.
  std::memset(out, 0, 24);
  switch (kind) {
    case QD3D_ATTR_NORMAL: std::memcpy(out, reinterpret_cast<MF3DNormalObj*>(object)->normal, 12); break;
    case QD3D_ATTR_UV: {
      float uv[3];
      const float* given = tag == MF3D_Tag("shuv") ? reinterpret_cast<MF3DShadingUVObj*>(object)->uv
                                            : reinterpret_cast<MF3DSurfaceUVObj*>(object)->uv;
      float u = given[0], v = given[1];
      const QD3D_Texture_Shader_Slot& s = parsed_texture_shader_data;
      // A shader transform wins over a UV transform when both are given. The transform is applied
      // as the value is filed, so coordinates read before it arrives stay as they were.
      if (s.open && (s.transform_flags & kQD3D_ShaderTransformGiven)) {
        const auto& M = s.shader_transform;
        // This is the row vector (u, v, 1, 1) times the matrix, so rows 2 and 3 both act as
        // offsets. With an identity matrix whose M[3][0] is 0.25, u = 0.5 becomes 0.75.
        uv[0] = u * M[0][0] + v * M[1][0] + M[2][0] + M[3][0];
        uv[1] = u * M[0][1] + v * M[1][1] + M[2][1] + M[3][1];
      } else if (s.open && (s.transform_flags & kQD3D_UVTransformGiven)) {
        const auto& N = s.uv_transform;
        // Here the row vector is (u, v, 1), with the offset in row 2: u = 0.5 scaled by 2 with an
        // offset of 0.1 gives 1.1.
        uv[0] = u * N[0][0] + v * N[1][0] + N[2][0];
        uv[1] = u * N[0][1] + v * N[1][1] + N[2][1];
      } else {
        uv[0] = u;
        uv[1] = v;
      }
      uv[2] = 1.0f;
      std::memcpy(out, uv, 12);
      break;
    }
    case QD3D_ATTR_AMBIENT:
      std::memcpy(out, &reinterpret_cast<MF3DAmbientCoefficientObj*>(object)->coefficient, 4);
      break;
    case QD3D_ATTR_DIFFUSE: std::memcpy(out, reinterpret_cast<MF3DDiffuseColorObj*>(object)->color, 12); break;
    case QD3D_ATTR_HIGHLIGHT:
      std::memcpy(out, &reinterpret_cast<MF3DHighlightStateObj*>(object)->state, 4);
      break;
    case QD3D_ATTR_SPECULAR: std::memcpy(out, reinterpret_cast<MF3DSpecularColorObj*>(object)->color, 12); break;
    case QD3D_ATTR_SPEC_CONTROL:
      std::memcpy(out, &reinterpret_cast<MF3DSpecularControlObj*>(object)->control, 4);
      break;
    case QD3D_ATTR_TANGENT: {
      auto* t = reinterpret_cast<MF3DSurfaceTangentObj*>(object);
      std::memcpy(out, t->uTangent, 12);
      std::memcpy(out + 12, t->vTangent, 12);
      break;
    }
    case QD3D_ATTR_TRANSPARENCY:
      std::memcpy(out, reinterpret_cast<MF3DTransparencyColorObj*>(object)->color, 12);
      break;
  }
  // Colours are brought into 0 to 1 here, before any list, cap or level sees them; the ambient and
  // specular control numbers pass through as read.
  if (kind == QD3D_ATTR_DIFFUSE || kind == QD3D_ATTR_SPECULAR || kind == QD3D_ATTR_TRANSPARENCY)
    QD3D_Clamp_Colour(reinterpret_cast<float*>(out));
}

// Stores a value of kind k at a hierarchy level.
void file_at_level(QD3D_Hier_Element& level, int kind, const unsigned char* value) {
  // Copies 12 bytes starting at x, which relies on x, y and z being three floats in a row.
  auto vector = [&](LdVector& to, int at) { std::memcpy(&to.x, value + at, 12); };
  switch (kind) {
    case QD3D_ATTR_NORMAL: vector(level.normal, 0); break;
    case QD3D_ATTR_UV: vector(level.uv, 0); break;
    case QD3D_ATTR_AMBIENT: std::memcpy(&level.ambient, value, 4); break;
    case QD3D_ATTR_DIFFUSE: vector(level.diffuse, 0); break;
    case QD3D_ATTR_HIGHLIGHT: std::memcpy(&level.highlight, value, 4); break;
    case QD3D_ATTR_SPECULAR: vector(level.specular, 0); break;
    case QD3D_ATTR_SPEC_CONTROL: std::memcpy(&level.spec_control, value, 4); break;
    case QD3D_ATTR_TANGENT:
      // The tangent pair is one value of 24 bytes, with U in the first half and V in the second.
      vector(level.utangent, 0);
      vector(level.vtangent, 12);
      break;
    default: vector(level.transparency, 0); break;
  }
}

void file_in_list(std::uint32_t list_tag, int kind, const unsigned char* value, bool replace_uv) {
  QD3D_Attr_List* list = newest(list_tag);
  if (!list) return;
  // The replaced value belongs to the set whose element number is already noted, so neither the
  // element list nor the count grows.
  if (replace_uv) {
    // A ShadingUV after a SurfaceUV of the same set takes its place.
    if (list->counts[kind] > 0)
      std::memcpy(Import_IO_Retrieve_Element_Abs(list->counts[kind] - 1, list->values[kind]), value, 12);
    return;
  }
  // One element number is noted for each value added, which keeps the two arrays in step: entry n
  // of elements tells where entry n of values goes.
  QD3D_Note_Attribute_Index(list_tag, kind);
  std::memcpy(Import_IO_Get_Element(&list->values[kind], kQD3D_AttrSize[kind], kQD3D_ElementsPerBlock), value,
              kQD3D_AttrSize[kind]);
  ++list->counts[kind];
}

// A cap has no element numbers, so the value goes straight into its kind's array. The flag set at
// the end makes part_surface choose the cap's own surface over the level's default.
void file_in_cap(QD3D_Cap_Attr_Slot& cap, int kind, const unsigned char* value, bool replace_uv) {
  if (replace_uv) {
    if (cap.values[kind]) std::memcpy(Import_IO_Retrieve_Element_Abs(0, cap.values[kind]), value, 12);
    return;
  }
  std::memcpy(Import_IO_Get_Element(&cap.values[kind], kQD3D_AttrSize[kind], 1), value, kQD3D_AttrSize[kind]);
  cap.flags |= QD3D_Attr_Flag(kind);
}

// Turns the object into a plain value and files it with the first open record in the order tested
// below, or at the current hierarchy level when none is open.
void file_value(MF3DObjHeader* object, std::uint32_t tag, int kind) {
  bool replace_uv = false;
  // A ShadingUV wins in either order. A SurfaceUV of (0.1, 0.2) followed by a ShadingUV of (0.3,
  // 0.4) leaves one value, (0.3, 0.4); the other way round, the SurfaceUV is dropped.
  if (kind == QD3D_ATTR_UV && parsed_attribute_set.uv_recorded) {
    if (tag == MF3D_Tag("sruv")) return;  // the set already has its UV
    replace_uv = true;
  }
  unsigned char value[24];
  value_of(object, tag, kind, value);
  if (kind == QD3D_ATTR_UV) parsed_attribute_set.uv_recorded = 1;
  if (parsed_vertex_attr_data.open) return file_in_list(MF3D_Tag("vasl"), kind, value, replace_uv);
  if (parsed_face_attr_data.open) return file_in_list(MF3D_Tag("fasl"), kind, value, replace_uv);
  if (parsed_mesh_data.corners_open) return file_in_list(MF3D_Tag("crnr"), kind, value, replace_uv);
  if (parsed_bottom_cap_attr_data.open) return file_in_cap(parsed_bottom_cap_attr_data, kind, value, replace_uv);
  if (parsed_top_cap_attr_data.open) return file_in_cap(parsed_top_cap_attr_data, kind, value, replace_uv);
  if (parsed_face_cap_attr_data.open) return file_in_cap(parsed_face_cap_attr_data, kind, value, replace_uv);
  // A level holds one value of each kind, so a later value simply overwrites the earlier one and
  // replace_uv has no part here.
  QD3D_Hier_Element* level = QD3D_GetStackTop();
  if (!level) return;
  file_at_level(*level, kind, value);
  level->attr_flags |= QD3D_Attr_Flag(kind);
  // The kind is marked both on the level and in the shared default flags.
  parsed_default_attr_data |= QD3D_Attr_Flag(kind);
}

// Placement, range and viewport objects are accepted just while one of these cameras waits for its
// output.
bool camera_pending() {
  return parsed_orthographic_camera_data.pending || parsed_viewplane_camera_data.pending ||
         parsed_viewangleaspect_camera_data.pending;
}

// Marks a record as open and keeps the depth it was opened at, narrowed to 16 bits.
void open_record(std::int16_t& open, std::int16_t& depth_field, std::int32_t depth) {
  open = 1;
  depth_field = static_cast<std::int16_t>(depth);
}

}  // namespace

// The returned list stays in the parser's chain; callers must not delete it, as the matching free
// function below does so.
QD3D_Attr_List* QD3D_New_Vertex_Attr_List(MF3DObjHeader* o) { return new_list(&parsed_vertex_attr_data.lists, o); }
QD3D_Attr_List* QD3D_New_Face_Attr_List(MF3DObjHeader* o) { return new_list(&parsed_face_attr_data.lists, o); }
QD3D_Attr_List* QD3D_New_Corner_List(MF3DObjHeader* o) { return new_list(&parsed_mesh_data.corners, o); }
void QD3D_Free_Vertex_Attr_Lists() { free_lists(&parsed_vertex_attr_data.lists); }
void QD3D_Free_Face_Attr_Lists() { free_lists(&parsed_face_attr_data.lists); }
void QD3D_Free_Corner_Lists() { free_lists(&parsed_mesh_data.corners); }

void QD3D_Clamp_Colour(float* colour) {
  for (int i = 0; i < 3; ++i) {
    if (colour[i] > 1.0f) colour[i] = 1.0f;
    if (colour[i] < 0.0f) colour[i] = 0.0f;
    // NaN fails both comparisons above, so it needs its own test. A colour of (1.5, -0.2, NaN)
    // comes out as (1, 0, 0).
    if (std::isnan(colour[i])) colour[i] = 0.0f;
  }
}

// The match is case-sensitive. Null arguments give 0, and an empty piece is found in any text.
int QD3D_String_Contains(const char* text, const char* piece) {
  if (!text || !piece) return 0;
  const std::size_t n = std::strlen(text), m = std::strlen(piece);
  if (m > n) return 0;
  return std::strstr(text, piece) ? 1 : 0;
}

// Appends the number of the element that the list's current attribute set belongs to. Vertices and
// faces count from 1, so 0 matches nothing. A list without its object gets 0 as well, so the
// arrays stay in step.
void QD3D_Note_Attribute_Index(std::uint32_t list_tag, int kind) {
  QD3D_Attr_List* list = newest(list_tag);
  if (!list) return;
  std::int32_t element = 0;
  const std::uint32_t position = static_cast<std::uint32_t>(list->position);
  if (list_tag == MF3D_Tag("crnr")) {
    // Corners count from 0, so a set past the corners gets -1, which
    // matches no corner.
    auto* corners = reinterpret_cast<MF3DMeshCornersObj*>(list->list_object);
    // The comparison is unsigned, so position nCorners - 1 is the last one accepted.
    element = !corners || position < corners->nCorners ? static_cast<std::int32_t>(position) : -1;
  } else if (auto* o = reinterpret_cast<MF3DAttributeSetListObj*>(list->list_object)) {
    // For 8 objects with the indices 2 and 5 included, position 0 gives element 3, position 1
    // gives 6 and position 2 gives 0. When every object is listed, the position itself serves and
    // the indices are not read.
    if (o->packing == 0) {
      // Include: the listed elements have a set each; sets past the list
      // match nothing.
      if (o->nIndices == o->nObjects)
        element = static_cast<std::int32_t>(position) + 1;
      else if (position < o->nIndices)
        element = static_cast<std::int32_t>(o->indices[position]) + 1;
      else
        element = 0;
    } else {
      // Packing other than 0 lists the elements left out. With 5 objects and indices 1 and 2
      // excluded, position 0 gives element 1; position 1 steps over both to 3 and gives element 4.
      if (!parsed_attribute_set.element_advanced && o->nIndices != 0 && o->nObjects != 0 &&
          position >= o->indices[0]) {
        // Step past the excluded elements from the running position on. An
        // index the earlier steps passed lies below the position, and a
        // walk from the first index would pass it again without effect, so
        // each step resumes where the last one stopped: the list is walked
        // once in all, not once per AttributeSet.
        std::uint32_t at = position;
        std::uint32_t i = list->excluded_behind;
        // The indices have to be in ascending order, since the walk stops at the first one beyond
        // the running position.
        for (; i < o->nIndices; ++i) {
          if (o->indices[i] == at)
            ++at;
          else if (o->indices[i] > at)
            break;
        }
        list->excluded_behind = i;
        list->position = static_cast<std::int32_t>(at);
      }
      // Further attributes of the same set skip the step and get the same element number, until
      // the next "attr" object clears the mark.
      parsed_attribute_set.element_advanced = 1;
      element = list->position + 1;
      // The position counts excluded elements too, so it is held against the full object count;
      // sets past the end match nothing.
      if (static_cast<std::uint32_t>(list->position) >= o->nObjects) element = 0;
    }
  }
  *static_cast<std::int32_t*>(Import_IO_Get_Element(&list->elements[kind], 4, kQD3D_ElementsPerBlock)) = element;
}

// Attribute values go to file_value; other known tags open a record or fill in a pending object. A
// qualifier whose owner is not pending is ignored, as is an unknown tag.
void QD3D_Handle_Attribute_Object(MF3DObjHeader* object, std::uint32_t tag, std::int32_t depth, std::int32_t) {
  if (!object) return;
  const int kind = kind_of(tag);
  if (kind >= 0) return file_value(object, tag, kind);
  switch (tag) {
    case MF3D_Tag("attr"):
      open_record(parsed_attribute_set.open, parsed_attribute_set.depth, depth);
      // A new set may step the list position once more in QD3D_Note_Attribute_Index.
      parsed_attribute_set.element_advanced = 0;
      return;
    case MF3D_Tag("vasl"):
      if (!parsed_mesh_data.pending && !parsed_trigrid_data.pending && !parsed_triangle_data.pending &&
          !parsed_general_polygon_data.pending)
        return;
      QD3D_Debug(depth, "Starting a vertex attribute set list\n");
      QD3D_New_Vertex_Attr_List(object);
      open_record(parsed_vertex_attr_data.open, parsed_vertex_attr_data.depth, depth);
      // The list keeps the object, because its packing and indices are read for each later value.
      // The reader must therefore leave it alone; free_lists disposes of it.
      qd3d_dont_dispose_pointer = 1;
      return;
    case MF3D_Tag("fasl"):
      // For a box, these lists end up as the face surfaces that QD3D_OutputBoxToRenderer reads.
      if (!parsed_mesh_data.pending && !parsed_box_data.pending && !parsed_trigrid_data.pending) return;
      QD3D_Debug(depth, "Starting a face attribute set list\n");
      QD3D_New_Face_Attr_List(object);
      open_record(parsed_face_attr_data.open, parsed_face_attr_data.depth, depth);
      qd3d_dont_dispose_pointer = 1;
      return;
    case MF3D_Tag("crnr"):
      if (!parsed_mesh_data.pending) return;
      QD3D_New_Corner_List(object);
      QD3D_Debug(depth, "Starting a Mesh Corners set list\n");
      // No depth is stored for corners, unlike the other lists.
      parsed_mesh_data.corners_open = 1;
      qd3d_dont_dispose_pointer = 1;
      return;
    case MF3D_Tag("bcas"):
      if (!parsed_cone_data.pending && !parsed_cylinder_data.pending) return;
      QD3D_Debug(depth, "Starting a bottom cap attribute set list\n");
      open_record(parsed_bottom_cap_attr_data.open, parsed_bottom_cap_attr_data.depth, depth);
      return;
    case MF3D_Tag("tcas"):
      // A top cap belongs to cylinders alone, as the cone output makes none.
      if (!parsed_cylinder_data.pending) return;
      QD3D_Debug(depth, "Starting a top cap attribute set list\n");
      open_record(parsed_top_cap_attr_data.open, parsed_top_cap_attr_data.depth, depth);
      return;
    case MF3D_Tag("fcas"):
      if (!parsed_cone_data.pending && !parsed_cylinder_data.pending) return;
      QD3D_Debug(depth, "Starting a face cap attribute set list\n");
      open_record(parsed_face_cap_attr_data.open, parsed_face_cap_attr_data.depth, depth);
      return;
    case MF3D_Tag("caps"): {
      if (!parsed_cone_data.pending && !parsed_cylinder_data.pending) return;
      QD3D_Debug(depth, "CapSubObject Begin\n");
      const std::uint32_t flags = reinterpret_cast<MF3DCapsObj*>(object)->flags;
      if (parsed_cone_data.pending) {
        // Bit 0 asks for the bottom cap and bit 1 for the top. Flags of 3 give a cylinder both
        // caps; a cone looks at bit 0 alone.
        parsed_cone_data.bottom_cap = (flags & 1) ? 1 : 0;
      } else {
        parsed_cylinder_data.bottom_cap = (flags & 1) ? 1 : 0;
        parsed_cylinder_data.top_cap = (flags & 2) ? 1 : 0;
      }
      return;
    }
    case MF3D_Tag("cmpl"): {
      if (!camera_pending()) return;
      auto* p = reinterpret_cast<MF3DCameraPlacementObj*>(object);
      QD3D_Camera_Placement& c = parsed_camera_placement_data;
      open_record(c.present, c.depth, depth);
      std::memcpy(c.location, p->location, sizeof c.location);
      std::memcpy(c.point_of_interest, p->pointOfInterest, sizeof c.point_of_interest);
      // The up direction is normalised in a local vector, so the object itself keeps the values
      // read from the file.
      LdVector up{p->up[0], p->up[1], p->up[2]};
      Lx_Vector_Normalize(&up);
      c.up[0] = up.x;
      c.up[1] = up.y;
      c.up[2] = up.z;
      return;
    }
    case MF3D_Tag("cmrg"): {
      if (!camera_pending()) return;
      auto* r = reinterpret_cast<MF3DCameraRangeObj*>(object);
      open_record(parsed_camera_range_data.present, parsed_camera_range_data.depth, depth);
      parsed_camera_range_data.hither = r->hither;
      parsed_camera_range_data.yon = r->yon;
      return;
    }
    case MF3D_Tag("cmvp"): {
      if (!camera_pending()) return;
      auto* v = reinterpret_cast<MF3DCameraViewPortObj*>(object);
      QD3D_Camera_Viewport& c = parsed_camera_viewport_data;
      open_record(c.present, c.depth, depth);
      c.origin_x = v->origin[0];
      c.origin_y = v->origin[1];
      c.width = v->width;
      c.height = v->height;
      return;
    }
    case MF3D_Tag("sdxf"):
      if (!parsed_texture_shader_data.open) return;
      // The matrix is copied, so nothing here depends on the object afterwards; value_of applies
      // it to the UVs filed while the shader is open.
      std::memcpy(parsed_texture_shader_data.shader_transform, reinterpret_cast<MF3DShaderTransformObj*>(object)->matrix,
                  sizeof parsed_texture_shader_data.shader_transform);
      parsed_texture_shader_data.transform_flags |= kQD3D_ShaderTransformGiven;
      return;
    case MF3D_Tag("sduv"):
      if (!parsed_texture_shader_data.open) return;
      std::memcpy(parsed_texture_shader_data.uv_transform, reinterpret_cast<MF3DShaderUVTransformObj*>(object)->matrix,
                  sizeof parsed_texture_shader_data.uv_transform);
      // Both flags can be set together; value_of then uses the shader transform.
      parsed_texture_shader_data.transform_flags |= kQD3D_UVTransformGiven;
      return;
    case MF3D_Tag("trmc"):
      if (!parsed_nurb_patch_data.pending) return;
      QD3D_Debug(depth, "Starting a trim curve attribute set list\n");
      // Just the record is opened here; nothing is copied from the trim curve object.
      open_record(parsed_trim_curve_data.open, parsed_trim_curve_data.depth, depth);
      return;
    default:
      return;
  }
}
