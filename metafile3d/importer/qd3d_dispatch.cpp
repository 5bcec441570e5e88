// The dispatcher of the 3DMF importer: follows the Containers, keeps each
// geometry, light and camera object pending until the Container that holds
// it ends and then hands it to its output, folds transforms into the
// current level's matrix, and passes attribute objects on.
#include <cmath>
#include <cstring>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/hierarchy.h"
#include "metafile3d/importer/outputs.h"
#include "metafile3d/importer/qd3d_import.h"
#include "metafile3d/reader/attribute_records.h"
#include "metafile3d/reader/geometry_records.h"
#include "metafile3d/reader/shading_records.h"
#include "metafile3d/reader/view_records.h"

// Turns the nesting of a stream of objects into output, one object per call. QD3D_Handle_Object
// switches on the tag: geometries, lights and cameras are parked in global slots stamped with
// qd3d_indent_level, transforms change the matrix on top of the hierarchy stack at once, and
// unlisted tags go to the attribute handler. An "endc" lowers the level and calls output_due,
// which finishes the first slot or open record stamped one level deeper. Calls must follow stream
// order, because the level, the after-container flag and the slots carry over from one call to the
// next.
void QD3D_End_Group(std::int32_t depth);

namespace {


// Parks an object under the current level, to be matched by output_due when its argument is one
// less. A box read at level 1 is stamped 1 and falls due when "endc" brings the level back to 0.
template <class Slot>
void make_pending(Slot& slot, MF3DObjHeader* object) {
  // A later object of the same kind takes the slot; the earlier one goes.
  if (slot.object && slot.object != object) MF3DDisposeObject(slot.object);
  // The flag set at the end of this block keeps the object loop from disposing what the slot now
  // holds. The loop clears it after each object, so every parked object has to set it again.
  slot.pending = 1;
  slot.depth = qd3d_indent_level;
  slot.object = object;
  qd3d_dont_dispose_pointer = 1;
}

// A bare Mesh, TriMesh or NURBPatch still held is output before another
// geometry, light or camera takes its place, so it is never dropped.
void output_held_object() {
  // Callers run this before make_pending. With two meshes in a row, parking the second first would
  // dispose the earlier one before it was sent.
  if (qd3d_objectHolder) OutputObject(qd3d_objectHolder, qd3d_indent_level);
}

void output_due(std::int32_t d);

// A geometry outside any Container has nothing after it that qualifies
// it (its qualifiers would stand in its Container): it is due at once,
// with the current level's defaults.
void output_if_bare(bool in_container) {
  // The minus one makes the depth test match: an object just parked at level 0 is stamped 0, and
  // output_due(-1) looks for stamp 0.
  if (!in_container) output_due(qd3d_indent_level - 1);
}

// Degrees from the radians of a rotate object.
float degrees(float radians) {
  // The product is formed in single precision and the division in double, so regrouping the steps
  // can change the last bits. A quarter turn, 1.5708, becomes about 565.49 and then 90.
  const float turned = radians * 360.0f;
  return static_cast<float>(static_cast<double>(turned) / 6.283185307179586);
}

// An axis number other than 0, 1 or 2 gives a null token, on which transform skips the rotation.
LdToken axis_token(std::int32_t axis) {
  return axis == 0 ? Lt_XAXIS : axis == 1 ? Lt_YAXIS : axis == 2 ? Lt_ZAXIS : nullptr;
}

// Appends one curve to flat arrays shared by the curves of the open trim record, so the orders and
// counts are what tells where each curve begins. A curve of order 4 with 7 points adds one order,
// one count, 7 points of three floats and 11 knots.
void append_nurb_curve(const MF3DNURBCurve2DObj* curve) {
  QD3D_Trim_Curve_Slot& t = parsed_trim_curve_data;
  *static_cast<std::int32_t*>(Import_IO_Get_Element(&t.orders, 4, kQD3D_ElementsPerBlock)) =
      static_cast<std::int32_t>(curve->order);
  ++t.num_orders;
  *static_cast<std::int32_t*>(Import_IO_Get_Element(&t.counts, 4, kQD3D_ElementsPerBlock)) =
      static_cast<std::int32_t>(curve->nPoints);
  ++t.num_counts;
  for (std::uint32_t i = 0; i < curve->nPoints; ++i) {
    auto* p = static_cast<float*>(Import_IO_Get_Element(&t.points, 12, kQD3D_ElementsPerBlock));
    std::memcpy(p, curve->points[i], 12);
    ++t.num_points;
  }
  // A NURBS curve has as many knots as points plus order. The sum is taken in 64 bits because a
  // sum wrapped at 32 bits would copy too few knots.
  const std::uint64_t knots = std::uint64_t{curve->nPoints} + curve->order;
  for (std::uint64_t i = 0; i < knots; ++i) {
    *static_cast<float*>(Import_IO_Get_Element(&t.knots, 4, kQD3D_ElementsPerBlock)) = curve->knots[i];
    ++t.num_knots;
  }
}

// Changes the top element's matrix in place, so successive transforms accumulate in the order they
// are read. With an empty stack the object is ignored. The tag alone decides the cast, so it must
// be the object's own.
void transform(MF3DObjHeader* object, std::uint32_t tag) {
  QD3D_Hier_Element* top = QD3D_GetStackTop();
  if (!top) return;
  LdMatrix& m = top->matrix;
  if (tag == MF3D_Tag("mtrx")) {
    LdMatrix given;
    // The copy is sized by the local matrix. The multiplication that follows writes its result
    // over m, which is also one of its inputs.
    std::memcpy(given.m, reinterpret_cast<MF3DMatrixTransformObj*>(object)->matrix, sizeof given.m);
    Lx_Matrix_Multiply(1, &given, &m, &m);
  } else if (tag == MF3D_Tag("rott")) {
    auto* r = reinterpret_cast<MF3DRotateTransformObj*>(object);
    if (LdToken axis = axis_token(r->axis)) {
      float angle = degrees(r->angle);
      Lx_Matrix_Append_Transform(&m, Lt_POSTMULTIPLY, Lt_ROTATE, axis, &angle, Lt_CMDEND);
    }
  } else if (tag == MF3D_Tag("rtaa")) {
    auto* r = reinterpret_cast<MF3DRotateAboutAxisTransformObj*>(object);
    LdVector origin{r->origin[0], r->origin[1], r->origin[2]};
    LdVector axis{r->axis[0], r->axis[1], r->axis[2]};
    // The rotation is given by two points on its axis, not by a direction. Normalizing first puts
    // the second point one unit from the origin, whatever length the file's axis has.
    Lx_Vector_Normalize(&axis);
    LdVector second{origin.x + axis.x, origin.y + axis.y, origin.z + axis.z};
    float angle = degrees(r->angle);
    Lx_Matrix_Append_Transform(&m, Lt_POSTMULTIPLY, Lt_ROTATE3D, &origin, &second, &angle, Lt_CMDEND);
  } else if (tag == MF3D_Tag("rtap")) {
    auto* r = reinterpret_cast<MF3DRotateAboutPointTransformObj*>(object);
    // The axis number is used as an index below, so values outside 0 to 2 must leave here, with
    // the matrix unchanged.
    if (r->axis < 0 || r->axis > 2) return;
    LdVector point{r->point[0], r->point[1], r->point[2]};
    // The second point is the first moved one unit along the chosen coordinate; the indexing
    // relies on x, y and z lying side by side. Point (2, 3, 4) with axis 1 gives (2, 4, 4).
    LdVector second = point;
    (&second.x)[r->axis] += 1.0f;
    float angle = degrees(r->angle);
    Lx_Matrix_Append_Transform(&m, Lt_POSTMULTIPLY, Lt_ROTATE3D, &point, &second, &angle, Lt_CMDEND);
  } else if (tag == MF3D_Tag("scal")) {
    auto* s = reinterpret_cast<MF3DScaleTransformObj*>(object);
    LdVector v{s->scale[0], s->scale[1], s->scale[2]};
    Lx_Matrix_Append_Transform(&m, Lt_POSTMULTIPLY, Lt_SCALE, &v, Lt_CMDEND);
  } else if (tag == MF3D_Tag("trns")) {
    auto* t = reinterpret_cast<MF3DTranslateTransformObj*>(object);
    LdVector v{t->translation[0], t->translation[1], t->translation[2]};
    Lx_Matrix_Append_Transform(&m, Lt_POSTMULTIPLY, Lt_TRANSLATE, &v, Lt_CMDEND);
  }
}

// The level has already dropped when a Container's end is handled, so what stood inside it carries
// depth + 1.
template <class Slot>
bool at(const Slot& slot, std::int32_t depth) {
  return slot.pending && slot.depth == depth + 1;
}
// The same depth test for records that are open for a stretch of the stream, such as attribute
// lists, instead of holding one pending object.
template <class Record>
bool open_at(const Record& record, std::int32_t depth) {
  return record.open && record.depth == depth + 1;
}

// The first of the things due at depth d: those that end with a Container
// closed down to d.
void output_due(std::int32_t d) {
  // One call finishes one thing and returns, so the order of the tests is a priority: geometry,
  // attribute sets, the texture shader, attribute lists, trim curves, then lights and cameras.
  // Anything else stamped at the same depth is left as it is.
  auto out = [&](const char* text) { QD3D_Debug(d, "%s", text); };
  // Mesh, TriMesh and NURBPatch go through OutputObject, which releases the parser structures
  // itself; the other geometries must do so after their output call.
  if (at(parsed_mesh_data, d)) {
    OutputObject(parsed_mesh_data.object, d);
    return;
  }
  if (at(parsed_trimesh_data, d)) {
    OutputObject(parsed_trimesh_data.object, d);
    return;
  }
  // A row pairs a slot with its debug text and a function that casts the stored header to the
  // concrete type. The lambdas capture nothing, which is what lets them convert to plain function
  // pointers.
  struct Geometry {
    QD3D_Object_Slot* slot;
    const char* text;
    void (*output)(MF3DObjHeader*);
  };
  // The rows hold addresses of global slots, not their contents, so one static table serves every
  // call while the slots change.
  static const Geometry kGeometry[] = {
      {&parsed_general_polygon_data, "Sending general polygon data to the renderer.\n",
       [](MF3DObjHeader* o) { QD3D_OutputGeneralPolygonToRenderer(reinterpret_cast<MF3DGeneralPolygonObj*>(o)); }},
      {&parsed_polygon_data, "Sending polygon data to the renderer.\n",
       [](MF3DObjHeader* o) { QD3D_OutputPolygonToRenderer(reinterpret_cast<MF3DPolygonObj*>(o)); }},
      {&parsed_trigrid_data, "Sending trigrid data to the renderer.\n",
       [](MF3DObjHeader* o) { QD3D_OutputTriGridToRenderer(reinterpret_cast<MF3DTriGridObj*>(o)); }},
      {&parsed_box_data, "Sending box data to the renderer.\n",
       [](MF3DObjHeader* o) { QD3D_OutputBoxToRenderer(reinterpret_cast<MF3DBoxObj*>(o)); }},
      {&parsed_triangle_data, "Sending triangle data to the renderer.\n",
       [](MF3DObjHeader* o) { QD3D_OutputTriangleToRenderer(reinterpret_cast<MF3DTriangleObj*>(o)); }},
  };
  for (const Geometry& g : kGeometry) {
    if (at(*g.slot, d)) {
      out(g.text);
      // Output reads the slot's object, so the structures are released only once it has returned.
      g.output(g.slot->object);
      QD3D_Free_Parser_Structures();
      return;
    }
  }
  if (at(parsed_cone_data, d)) {
    out("Sending cone data to the renderer.\n");
    QD3D_OutputConeToRenderer(reinterpret_cast<MF3DConeObj*>(parsed_cone_data.object));
    QD3D_Free_Parser_Structures();
    return;
  }
  if (at(parsed_cylinder_data, d)) {
    out("Sending cylinder data to the renderer.\n");
    QD3D_OutputCylinderToRenderer(reinterpret_cast<MF3DCylinderObj*>(parsed_cylinder_data.object));
    QD3D_Free_Parser_Structures();
    return;
  }
  // The torus row ignores the object it is given, because its output function takes no argument
  // and has only shared state to work from.
  static const Geometry kRound[] = {
      {&parsed_disk_data, "Sending disk data to the renderer.\n",
       [](MF3DObjHeader* o) { QD3D_OutputDiskToRenderer(reinterpret_cast<MF3DDiskObj*>(o)); }},
      {&parsed_ellipsoid_data, "Sending ellipsoid data to the renderer.\n",
       [](MF3DObjHeader* o) { QD3D_OutputEllipsoidToRenderer(reinterpret_cast<MF3DEllipsoidObj*>(o)); }},
      {&parsed_torus_data, "Sending torus data to the renderer.\n",
       [](MF3DObjHeader*) { QD3D_OutputTorusToRenderer(); }},
  };
  for (const Geometry& g : kRound) {
    if (at(*g.slot, d)) {
      out(g.text);
      g.output(g.slot->object);
      QD3D_Free_Parser_Structures();
      return;
    }
  }
  if (at(parsed_nurb_patch_data, d)) {
    OutputObject(parsed_nurb_patch_data.object, d);
    return;
  }
  if (open_at(parsed_attribute_set, d)) {
    // The set that ends belongs to the open vertex list, else to the open face list, else to the
    // open mesh corners; outside these no list moves. The position advances when the set ends, not
    // when an attribute is read, so a set with no attributes still uses up its place.
    QD3D_Attr_List* list = parsed_vertex_attr_data.open ? parsed_vertex_attr_data.lists
                           : parsed_face_attr_data.open ? parsed_face_attr_data.lists
                           : parsed_mesh_data.corners_open ? parsed_mesh_data.corners
                                                           : nullptr;
    if (list) ++list->position;
    parsed_attribute_set.uv_recorded = 0;
    parsed_attribute_set.open = 0;
    return;
  }
  if (open_at(parsed_texture_shader_data, d)) {
    // A texture shader may close without a pixmap. Then nothing is sent, but its records are still
    // reset below.
    if (parsed_pixmap_data.pending) {
      out("Sending pixmap data to the renderer.\n");
      out("End of 'Texture Shader' reached.\n");
      QD3D_OutputTextureShaderToRenderer(reinterpret_cast<MF3DPixmapTextureObj*>(parsed_pixmap_data.object));
      parsed_pixmap_data.pending = 0;
    }
    // Releasing and initializing belong together in this order, and only after the output above,
    // which needs the pixmap object.
    QD3D_Free_Exterior_Parser_Structures();
    QD3D_Initialize_Exterior_Parser_Structures();
    return;
  }
  if (open_at(parsed_vertex_attr_data, d)) {
    out("End of 'Vertex Attribute Set List' reached.\n");
    if (QD3D_Attr_List* list = parsed_vertex_attr_data.lists) {
      // The finished list's counts move the running offset of each attribute kind past its
      // entries. From an offset of 0, a list with 8 entries of one kind gives 8, and a following
      // list with 4 gives 12.
      for (int k = 0; k < QD3D_NUM_ATTR_KINDS; ++k) parsed_vertex_attr_data.offsets[k] += list->counts[k];
      MF3DDisposeObject(list->list_object);
      // Cleared right after disposal, so that no later release through this list can dispose the
      // same object twice.
      list->list_object = nullptr;
    }
    parsed_vertex_attr_data.open = 0;
    return;
  }
  if (open_at(parsed_face_attr_data, d)) {
    out("End of 'Face Attribute Set List' reached.\n");
    // Unlike a vertex list, a face list leaves the offsets alone and only gives up its list
    // object.
    if (QD3D_Attr_List* list = parsed_face_attr_data.lists) {
      MF3DDisposeObject(list->list_object);
      list->list_object = nullptr;
    }
    parsed_face_attr_data.open = 0;
    return;
  }
  // The cap lists and the trim curve record have no list object to give up here, so closing them
  // means clearing the open flag.
  if (open_at(parsed_top_cap_attr_data, d)) {
    out("End of 'Top Cap Attribute Set List' reached.\n");
    parsed_top_cap_attr_data.open = 0;
    return;
  }
  if (open_at(parsed_bottom_cap_attr_data, d)) {
    out("End of 'Bottom Cap Attribute Set List' reached.\n");
    parsed_bottom_cap_attr_data.open = 0;
    return;
  }
  if (open_at(parsed_face_cap_attr_data, d)) {
    parsed_face_cap_attr_data.open = 0;
    return;
  }
  if (open_at(parsed_trim_curve_data, d)) {
    parsed_trim_curve_data.open = 0;
    return;
  }
  // Holds the outcome of the depth test instead of a slot pointer, so the lights and cameras need
  // not share one slot type.
  struct Light_Or_Camera {
    bool due;
    const char* text;
    int (*output)();
  };
  // Rebuilt on each call because the due flags depend on d and on the slots as they stand now; a
  // static table would keep the answers of the first call.
  const Light_Or_Camera kLights[] = {
      {at(parsed_ambient_light_data, d), "End of 'Ambient Light Object' reached.\n",
       QD3D_OutputAmbientLightToRenderer},
      {at(parsed_directional_light_data, d), "End of 'Directional Light Object' reached.\n",
       QD3D_OutputDirectionalLightToRenderer},
      {at(parsed_point_light_data, d), "End of 'Point Light Object' reached.\n", QD3D_OutputPointLightToRenderer},
      {at(parsed_spot_light_data, d), "End of 'Spot Light Object' reached.\n", QD3D_OutputSpotLightToRenderer},
      {at(parsed_orthographic_camera_data, d), "End of 'Orthographic Camera Object' reached.\n",
       QD3D_OutputOrthoCameraToRenderer},
      {at(parsed_viewangleaspect_camera_data, d), "End of 'ViewAngleAspect Camera Object' reached.\n",
       QD3D_OutputViewAngleAspectCameraToRenderer},
      {at(parsed_viewplane_camera_data, d), "End of 'ViewPlane Camera Object' reached.\n",
       QD3D_OutputViewPlaneCameraToRenderer},
  };
  for (const Light_Or_Camera& l : kLights) {
    if (l.due) {
      out(l.text);
      l.output();
      QD3D_Free_Parser_Structures();
      return;
    }
  }
  // Reached only when nothing above was due. Corners have no depth test of their own: an attribute
  // set inside them returns earlier and leaves them open, and the next Container end that finishes
  // nothing else closes them.
  if (parsed_mesh_data.corners_open) {
    out("End of 'Mesh Corners' reached.\n");
    parsed_mesh_data.corners_open = 0;
  }
}

bool light_pending() {
  return parsed_ambient_light_data.pending || parsed_directional_light_data.pending ||
         parsed_point_light_data.pending || parsed_spot_light_data.pending;
}

void light_data(const MF3DLightDataObj* l) {
  // Light data is kept only while a light is waiting for it, so the light has to come before its
  // data in the stream.
  if (!light_pending()) return;
  parsed_light_data.present = 1;
  parsed_light_data.depth = qd3d_indent_level;
  // Only the exact value 1 switches the light on; any other value counts as off.
  parsed_light_data.state = l->on == 1 ? Lt_ON : Lt_OFF;
  // Brightness is held to the range 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. A NaN fails both
  // comparisons and comes through unchanged, which is why the next line sets it to 0.
  parsed_light_data.brightness = l->intensity > 1.0f ? 1.0f : l->intensity < 0.0f ? 0.0f : l->intensity;
  if (std::isnan(l->intensity)) parsed_light_data.brightness = 0.0f;
  // The colour is clamped in the copy, so the object keeps the values it was read with.
  std::memcpy(parsed_light_data.colour, l->color, sizeof parsed_light_data.colour);
  QD3D_Clamp_Colour(parsed_light_data.colour);
}

}  // namespace

// Chooses by the object's tag but sends what the matching slot holds, so the object passed must be
// the one parked there. Null and other tags return without releasing anything. The depth only
// indents the debug text.
void OutputObject(MF3DObjHeader* object, std::int32_t depth) {
  if (!object) return;
  const std::uint32_t tag = object->objectType;
  if (tag == MF3D_Tag("mesh")) {
    QD3D_Debug(depth, "Sending mesh data to the renderer.\n");
    QD3D_OutputMeshToRenderer(reinterpret_cast<MF3DMeshObj*>(parsed_mesh_data.object));
  } else if (tag == MF3D_Tag("tmsh")) {
    QD3D_Debug(depth, "Sending trimesh data to the renderer.\n");
    QD3D_OutputTriMeshToRenderer(reinterpret_cast<MF3DTriMeshObj*>(parsed_trimesh_data.object));
  } else if (tag == MF3D_Tag("nrbp")) {
    QD3D_Debug(depth, "Sending nurb patch to the renderer.\n");
    QD3D_OutputNurbPatchToRenderer(reinterpret_cast<MF3DNURBPatchObj*>(parsed_nurb_patch_data.object));
  } else {
    return;
  }
  QD3D_Free_Parser_Structures();
}

// The object remains the caller's to dispose unless a case parks it and sets
// qd3d_dont_dispose_pointer. A null object returns before any state changes.
void QD3D_Handle_Object(MF3DObjHeader* object, std::uint32_t tag, std::int64_t, std::int32_t) {
  if (!object) return;
  if (qd3d_output_debug_info && qd3d_debug_fp) {
    // The first character sits in the top byte of the tag, so shifting by 24, 16, 8 and 0 spells
    // it in reading order; the fifth byte ends the string.
    const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    QD3D_Debug(0, "\n");
    QD3D_Debug(qd3d_indent_level, "Object type: %s\n", name);
  }
  const std::int32_t depth = qd3d_indent_level;
  // True only for the object directly after a "cntr", the one that the rest of the Container
  // qualifies. It must be read before the next line replaces the flag for the following object.
  const bool in_container = qd3d_after_container != 0;
  qd3d_after_container = tag == MF3D_Tag("cntr") ? 1 : 0;
  switch (tag) {
    case MF3D_Tag("3DMF"):
    case MF3D_Tag("FMD3"): {
      auto* h = reinterpret_cast<MF3DMetafileObj*>(object);
      QD3D_Debug(0, "\tMetafile header information:\n");
      QD3D_Debug(0, "\t\tMajor file version: %d\n", h->majorVersion);
      QD3D_Debug(0, "\t\tMinor file version: %d\n", h->minorVersion);
      return;
    }
    case MF3D_Tag("cntr"):
      // Raised before anything inside is read, so the Container's contents are stamped with the
      // deeper level.
      ++qd3d_indent_level;
      QD3D_Debug(qd3d_indent_level, "{ /* ObjectContainerBegin */\n");
      return;
    case MF3D_Tag("endc"):
      // The level must drop before output_due runs, since that function expects the level outside
      // the closed Container; in the other order its test would miss by one.
      --qd3d_indent_level;
      QD3D_Debug(qd3d_indent_level, "} /* ObjectContainderEnd */ \n");
      output_due(qd3d_indent_level);
      return;
    case MF3D_Tag("bgng"): {
      QD3D_Debug(depth, "{ /* GroupBegin */\n");
      auto* g = reinterpret_cast<MF3DBeginGroupObj*>(object);
      // A group without a group object is passed on as -1 in place of a tag.
      QD3D_Begin_Group(g->groupObject ? std::int32_t(g->groupObject->objectType) : -1, depth);
      return;
    }
    case MF3D_Tag("endg"):
      QD3D_End_Group(depth);
      return;
    case MF3D_Tag("mesh"):
    case MF3D_Tag("tmsh"):
    case MF3D_Tag("nrbp"):
      output_held_object();
      if (tag == MF3D_Tag("mesh")) {
        make_pending(parsed_mesh_data, object);
        // The slot is reused from mesh to mesh, so corners left open by an earlier one must not
        // carry over.
        parsed_mesh_data.corners_open = 0;
      } else {
        make_pending(tag == MF3D_Tag("tmsh") ? parsed_trimesh_data : parsed_nurb_patch_data, object);
      }
      // The holder shares its pointer with the slot. These three kinds skip output_if_bare: a bare
      // one waits for the next geometry, light or camera, or for the end of the stream, where the
      // entry sends it.
      qd3d_objectHolder = object;
      return;
    // The geometries from here to "cyln" follow the same steps: send what is held, park the new
    // object, and output it at once if it stands alone.
    case MF3D_Tag("box "):
      output_held_object();
      make_pending(parsed_box_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("trig"):
      output_held_object();
      make_pending(parsed_trigrid_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("trng"):
      output_held_object();
      make_pending(parsed_triangle_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("plyg"):
      output_held_object();
      make_pending(parsed_polygon_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("gpgn"):
      output_held_object();
      make_pending(parsed_general_polygon_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("disk"):
      output_held_object();
      make_pending(parsed_disk_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("elpd"):
      output_held_object();
      make_pending(parsed_ellipsoid_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("tors"):
      output_held_object();
      make_pending(parsed_torus_data, object);
      output_if_bare(in_container);
      return;
    case MF3D_Tag("cone"):
      output_held_object();
      make_pending(parsed_cone_data, object);
      // Cleared between parking and output, because a bare cone is sent by the very next call and
      // must not show an earlier cone's cap.
      parsed_cone_data.bottom_cap = 0;
      output_if_bare(in_container);
      return;
    case MF3D_Tag("cyln"):
      output_held_object();
      make_pending(parsed_cylinder_data, object);
      parsed_cylinder_data.bottom_cap = parsed_cylinder_data.top_cap = 0;
      output_if_bare(in_container);
      return;
    case MF3D_Tag("drct"):
      output_held_object();
      make_pending(parsed_directional_light_data, object);
      return;
    case MF3D_Tag("pntl"):
      output_held_object();
      make_pending(parsed_point_light_data, object);
      return;
    case MF3D_Tag("spot"):
      output_held_object();
      make_pending(parsed_spot_light_data, object);
      return;
    case MF3D_Tag("ambn"):
      output_held_object();
      // Only the flag and the level are kept for an ambient light. Its object is not parked, so
      // the object loop disposes it as usual.
      parsed_ambient_light_data.pending = 1;
      parsed_ambient_light_data.depth = qd3d_indent_level;
      return;
    case MF3D_Tag("lght"):
      light_data(reinterpret_cast<MF3DLightDataObj*>(object));
      return;
    case MF3D_Tag("orth"):
      output_held_object();
      make_pending(parsed_orthographic_camera_data, object);
      // This starting location is set for the orthographic camera alone; the other two camera
      // kinds leave the location as it stands.
      parsed_camera_placement_data.location[0] = 0.0f;
      parsed_camera_placement_data.location[1] = 0.0f;
      parsed_camera_placement_data.location[2] = 1000000.0f;
      return;
    case MF3D_Tag("vwpl"):
      output_held_object();
      make_pending(parsed_viewplane_camera_data, object);
      return;
    case MF3D_Tag("vana"):
      output_held_object();
      make_pending(parsed_viewangleaspect_camera_data, object);
      return;
    case MF3D_Tag("txsu"):
      parsed_texture_shader_data.open = 1;
      parsed_texture_shader_data.depth = qd3d_indent_level;
      parsed_texture_shader_data.transform_flags = 0;
      return;
    case MF3D_Tag("txpm"):
      // Without an open texture shader the pixmap is ignored and left to the object loop to
      // dispose.
      if (!parsed_texture_shader_data.open) return;
      if (parsed_pixmap_data.object && parsed_pixmap_data.object != object)
        MF3DDisposeObject(parsed_pixmap_data.object);
      // No depth is stamped, so make_pending does not fit here: the pixmap goes out when the
      // shader's own Container ends.
      parsed_pixmap_data.pending = 1;
      parsed_pixmap_data.object = object;
      qd3d_dont_dispose_pointer = 1;
      return;
    case MF3D_Tag("nb2c"):
      if (parsed_trim_curve_data.open) append_nurb_curve(reinterpret_cast<MF3DNURBCurve2DObj*>(object));
      return;
    case MF3D_Tag("mtrx"):
    case MF3D_Tag("rott"):
    case MF3D_Tag("rtaa"):
    case MF3D_Tag("rtap"):
    case MF3D_Tag("scal"):
    case MF3D_Tag("trns"):
      transform(object, tag);
      return;
    // Listed so that they do not reach the default case, where the attribute handler would receive
    // them. They change nothing but the after-container flag set above.
    case MF3D_Tag("qtrn"): case MF3D_Tag("elps"): case MF3D_Tag("line"): case MF3D_Tag("nrbc"): case MF3D_Tag("plyl"): case MF3D_Tag("gplh"):
    case MF3D_Tag("lmil"): case MF3D_Tag("phil"): case MF3D_Tag("bckf"): case MF3D_Tag("fist"): case MF3D_Tag("high"): case MF3D_Tag("intp"):
    case MF3D_Tag("ornt"): case MF3D_Tag("rcsh"): case MF3D_Tag("sbdv"): case MF3D_Tag("alis"): case MF3D_Tag("unix"): case MF3D_Tag("strc"):
    case MF3D_Tag("uncd"): case MF3D_Tag("imcc"): case MF3D_Tag("imdm"): case MF3D_Tag("immk"): case MF3D_Tag("vwhn"):
      return;
    default:
      QD3D_Handle_Attribute_Object(object, tag, depth, 0);
      return;
  }
}
