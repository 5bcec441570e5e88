// The geometry classes of a Strata StudioPro file: 2D outlines, holes and
// polygons, rectangles, ovals and discs, cones, cubes, spheres, Bezier
// patches and ordered Bezier meshes, triangle meshes, 3D polylines, holes
// and polygons. Each class has its reader (parent part first), and its
// output step: the listing, root class first, and the object it makes.
#include <algorithm>
#include <bit>
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/strata/strata_import.h"

namespace {

// The working records of the classes, reset before every record.
struct Geometry_Work {
  // Signed, as the reader casts it: a stored count of 0xFFFF becomes -1 and means an outline
  // without vertices.
  std::int16_t numVertices = 0;
  std::vector<Vector2d> fVertices;
  std::uint8_t rectFilled = 0;
  std::uint16_t ovalOrder = 0;
  float innerRadius = 0;
  float bottomRadius = 0, topRadius = 0, height = 0;
  std::uint16_t coneOrder = 0;
  std::uint8_t coneSolid = 0, coneFilled = 0;
  std::uint8_t cubeSolid = 0, cubeFilled = 0;
  std::uint16_t sphereOrder = 0;
  MappingParameters meshMapping;
  std::uint16_t numPoints = 0, numFaces = 0;
  std::uint8_t smooth = 0, twoSided = 0;
  std::vector<LdVector> points, normals;
  // counts holds one 3 for each face. make_mesh assigns it afresh before use, so Reset leaves it
  // alone.
  std::vector<std::int32_t> faces, counts;
  float maxSmoothAngle = 0;
  std::uint16_t polyNumPoints = 0;
  std::vector<LdVector> polyVertices;

  // Must run before a reader does: the outline readers append to fVertices and polyVertices, so
  // points of the previous record would otherwise end up in the next one.
  void Reset() {
    numVertices = 0;
    fVertices.clear();
    rectFilled = 0;
    ovalOrder = 0;
    innerRadius = bottomRadius = topRadius = height = 0;
    coneOrder = 0;
    coneSolid = coneFilled = cubeSolid = cubeFilled = 0;
    sphereOrder = 0;
    meshMapping = {};
    numPoints = numFaces = 0;
    smooth = twoSided = 0;
    points.clear();
    normals.clear();
    faces.clear();
    maxSmoothAngle = 0;
    polyNumPoints = 0;
    polyVertices.clear();
  }
};

// Holds one record at a time, shared by the reader and the output step of that record. Whatever
// must outlive the record, such as outlines, polygons and Bezier data, goes into its table entry
// instead.
Geometry_Work G;

// The entry of the record being read; object_count is its number.
Hierarchy_Entry& geometry_entry() { return Entry(stra.object_count); }

bool geometry_selects(std::int32_t bit) { return (strata_import_select_flag & bit) != 0; }

// Opens an object named from `base`, lets `primitive` add its primitive,
// closes it and notes it in the record's entry.
template <typename F>
void make_object(const char* base, F primitive) {
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base, &name);
  Lx_Object_Define(name.c_str(), Lt_CMDEND);
  primitive();
  Lx_Object_End(Lt_CMDEND);
  // The name doubles as the sign that the record made something: the passes over the table skip
  // entries whose name is empty.
  Hierarchy_Entry& e = geometry_entry();
  e.name = name;
  e.kind = Lt_OBJECT;
}

// --- readers -------------------------------------------------------------------------

void Parse_T2dPolyLine(Strata_Stream& s) {
  Parse_T2dEntity(s);
  Check_Class_Version(s, 1, "T2dPolyLine");
  G.numVertices = static_cast<std::int16_t>(s.U16());
  if (G.numVertices > 0) {
    // Each vertex is two 4-byte floats, so 100 vertices ask for 800 bytes. Asking before the
    // reserve keeps a damaged count from claiming memory the stream cannot fill.
    s.Need(static_cast<std::uint64_t>(G.numVertices), 8);
    G.fVertices.reserve(static_cast<std::size_t>(G.numVertices));
    for (int i = 0; i < G.numVertices; ++i) G.fVertices.push_back(Parse_Vector2d(s));
  }
}

void Parse_T2dHole(Strata_Stream& s) {
  // The outline is created before the parent part is read, but filled only after it, from the
  // vertices that part leaves in G.
  geometry_entry().hole = std::make_unique<Strata_Outline>();
  Parse_T2dPolyLine(s);
  Check_Class_Version(s, 0, "T2dHole");
  auto& points = geometry_entry().hole->points;
  points.reserve(G.fVertices.size());
  // The flat points get z = 0, so that 2D and 3D holes share the same outline type.
  for (const Vector2d& v : G.fVertices) points.push_back({v.x, v.y, 0.0f});
  // A polygon reaches this line through its parent part, so it is counted once, here. Parse_TMesh
  // adds its faces to the same counter.
  ++stra.progress.count2;
}

void Parse_T2dPolygon(Strata_Stream& s) {
  // A polygon fills two parts of its entry: its outer outline goes to hole, by way of
  // Parse_T2dHole, and the list of its own holes goes to polygon.
  geometry_entry().polygon = std::make_unique<Strata_Polygon>();
  Parse_T2dHole(s);
  Check_Class_Version(s, 0, "T2dPolygon");
  Strata_Polygon& p = *geometry_entry().polygon;
  p.numHoles = static_cast<std::int16_t>(s.U16());
  p.convex = s.U8();
  p.twoSided = s.U8();  // the file's "filled"
  // A 2D record stores no normal. Its points lie in the plane z = 0, so the normal is the Z axis;
  // Parse_TPolygon reads one from the stream instead.
  p.normal = {0, 0, 1};
  // The count is signed, and zero or less leaves the list empty. Otherwise each hole is a 4-byte
  // object number, kept in file order.
  if (p.numHoles > 0) {
    s.Need(static_cast<std::uint64_t>(p.numHoles), 4);
    for (int i = 0; i < p.numHoles; ++i) p.holes.push_back(s.I32());
  }
}

void Parse_T2dRect(Strata_Stream& s) {
  Parse_T2dEntity(s);
  Strata_Offset_Line(s, "T2dRect");
  Check_Class_Version(s, 0, "T2dRect");
  G.rectFilled = s.U8();
}

void Parse_T2dOval(Strata_Stream& s) {
  Parse_T2dRect(s);
  Strata_Offset_Line(s, "T2dOval");
  Check_Class_Version(s, 0, "T2dOval");
  G.ovalOrder = s.U16();
}

void Parse_TDisc(Strata_Stream& s) {
  // The parts nest, so the stream is read in the order TEntity, T2dEntity, T2dRect, T2dOval,
  // TDisc. Each level checks its own version before taking its fields, and a field read out of
  // turn would shift all that follow.
  Parse_T2dOval(s);
  Strata_Offset_Line(s, "TDisc");
  Check_Class_Version(s, 0, "TDisc");
  G.innerRadius = s.F32();
}

void Parse_TBezierPatch(Strata_Stream& s) {
  // Kept in the entry rather than in G; Output_TBezierPatch takes the patch from there.
  geometry_entry().bezier_patch = std::make_unique<Strata_Bezier_Patch>();
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TBezierPatch");
  Check_Class_Version(s, 1, "TBezierPatch");
  Strata_Bezier_Patch& p = *geometry_entry().bezier_patch;
  // The control points come split by coordinate: all x values, then all y, then all z.
  p.xb = Parse_Matrix512(s);
  p.yb = Parse_Matrix512(s);
  p.zb = Parse_Matrix512(s);
  // 10 bytes: two 2-byte orders, two 1-byte flags and two 2-byte division counts.
  LX_Byte_Cursor c = s.Bytes(10);
  p.sOrder = c.U16_BE();
  p.tOrder = c.U16_BE();
  p.twoSided = c.U8();
  p.divideByOrder = c.U8();
  p.sDivisions = c.U16_BE();
  p.tDivisions = c.U16_BE();
}

void Parse_TCone(Strata_Stream& s) {
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TCone");
  Check_Class_Version(s, 0, "TCone");
  // 16 bytes: three 4-byte floats, a 2-byte order and two 1-byte flags.
  LX_Byte_Cursor c = s.Bytes(16);
  G.bottomRadius = c.F32_BE();
  G.topRadius = c.F32_BE();
  G.height = c.F32_BE();
  G.coneOrder = c.U16_BE();
  G.coneSolid = c.U8();
  G.coneFilled = c.U8();
}

void Parse_TCube(Strata_Stream& s) {
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TCube");
  Check_Class_Version(s, 0, "TCube");
  G.cubeSolid = s.U8();
  G.cubeFilled = s.U8();
}

void Parse_TCubeRounded(Strata_Stream& s) {
  // Adds no fields to the cube, only a version of its own to check.
  Parse_TCube(s);
  Strata_Offset_Line(s, "TCubeRounded");
  Check_Class_Version(s, 0, "TCubeRounded");
}

void Parse_TSphere(Strata_Stream& s) {
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TSphere");
  Check_Class_Version(s, 0, "TSphere");
  G.sphereOrder = s.U16();
}

void Parse_TMesh(Strata_Stream& s) {
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TMesh");
  Check_Class_Version(s, 2, "TMesh");
  G.meshMapping = Parse_MappingParameters(s);
  G.numPoints = s.U16();
  G.numFaces = s.U16();
  G.smooth = s.U8();
  G.twoSided = s.U8();
  Strata_Offset_Line(s, "TMesh - vertices and normals");
  // A point takes 24 bytes: three floats of position followed by three of normal. The check comes
  // before the arrays are sized.
  s.Need(G.numPoints, 24);
  G.points.resize(G.numPoints);
  G.normals.resize(G.numPoints);
  // Stands in for a bad normal at the very first point. It is declared outside the runs, so the
  // last normal also carries over from one run to the next.
  LdVector previous{0.0f, 1.0f, 0.0f};
  // Read in runs of 500 points, asking for an abort before each run.
  for (std::size_t start = 0; start < G.numPoints; start += 500) {
    Strata_Check_Abort();
    // The last run may be shorter: 1200 points are read as 500, 500 and 200.
    const std::size_t run = std::min<std::size_t>(500, G.numPoints - start);
    LX_Byte_Cursor c = s.Bytes(24 * run);
    for (std::size_t i = start; i < start + run; ++i) {
      LdVector& v = G.points[i];
      v.x = c.F32_BE();
      v.y = c.F32_BE();
      v.z = c.F32_BE();
      // A normal is taken as it stands: one that is no number is replaced.
      LdVector n;
      // The bits are taken over unconverted, so that the test below is what decides about a value
      // that is no number.
      n.x = std::bit_cast<float>(c.U32_BE());
      n.y = std::bit_cast<float>(c.U32_BE());
      n.z = std::bit_cast<float>(c.U32_BE());
      if (std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) n = previous;
      G.normals[i] = n;
      // Holds the normal after any replacement, so a row of bad normals repeats the last good one.
      // If points 4 and 5 are bad, both get the normal of point 3.
      previous = n;
    }
    Strata_Progress_Add(static_cast<std::int64_t>(24 * run));
  }
  Strata_Offset_Line(s, "TMesh face indices");
  s.Need(G.numFaces, 6);
  // Three indices for each face in one flat array: face f owns the places 3f to 3f + 2.
  G.faces.resize(std::size_t{3} * G.numFaces);
  LX_Byte_Cursor c = s.Bytes(std::size_t{6} * G.numFaces);
  for (std::size_t i = 0; i < G.faces.size(); ++i) {
    // Indices count from 0, so the valid range is 0 to numPoints - 1, and a mesh with no points
    // can have no faces. The check belongs here because make_mesh hands the array to the library
    // unchanged. In the message i / 3 gives the face: place 7 belongs to face 2.
    const std::uint16_t index = c.U16_BE();
    if (index >= G.numPoints)
      Strata_Fail(LX_Format("Bad file format (object #%d: TMesh face %d names point %d of %d). Aborting.\n",
                            stra.object_count, static_cast<int>(i / 3), index, G.numPoints));
    G.faces[i] = index;
  }
  stra.progress.count2 += G.numFaces;
}

void Parse_TBulemicMesh(Strata_Stream& s) {
  Parse_TMesh(s);
  Strata_Offset_Line(s, "TBulemicMesh");
  Check_Class_Version(s, 0, "TBulemicMesh");
}

void Parse_TSelectiveMesh(Strata_Stream& s) {
  // The chain is TEntity, TMesh, TBulemicMesh, TSelectiveMesh; the angle follows the whole mesh,
  // faces included.
  Parse_TBulemicMesh(s);
  Check_Class_Version(s, 0, "TSelectiveMesh");
  G.maxSmoothAngle = s.F32();
}

void Parse_TOrderedBezierMesh(Strata_Stream& s) {
  geometry_entry().bezier_mesh = std::make_unique<Strata_Bezier_Mesh>();
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TOrderedBezierMesh");
  Check_Class_Version(s, 0, "TOrderedBezierMesh");
  Strata_Bezier_Mesh& m = *geometry_entry().bezier_mesh;
  // 10 bytes: four 1-byte flags, then three 2-byte numbers.
  LX_Byte_Cursor c = s.Bytes(10);
  m.twoSided = c.U8();
  m.closedRows = c.U8();
  m.closedCols = c.U8();
  m.filled = c.U8();
  m.numRows = static_cast<std::int16_t>(c.U16_BE());
  m.numCols = static_cast<std::int16_t>(c.U16_BE());
  m.order = c.U16_BE();
  m.mapping = Parse_MappingParameters(s);
  if (m.numRows > 0 && m.numCols > 0) {
    // Worked out in 64 bits: 32767 rows by 32767 columns need 4,294,705,156 bytes, more than a
    // signed 32-bit number holds.
    const std::uint64_t count = std::uint64_t(m.numRows) * std::uint64_t(m.numCols);
    s.Need(count, 4);
    LX_Byte_Cursor idx = s.Bytes(static_cast<std::size_t>(count * 4));
    // Sized only after the stream has been asked for the bytes, so that the two counts alone
    // cannot cause a huge allocation.
    m.index.resize(static_cast<std::size_t>(count));
    for (std::int32_t& i : m.index) i = idx.I32_BE();
  }
}

void Parse_TPolyLine(Strata_Stream& s) {
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TPolyLine");
  Check_Class_Version(s, 1, "TPolyLine");
  G.polyNumPoints = s.U16();
  s.Need(G.polyNumPoints, 12);
  G.polyVertices.reserve(G.polyNumPoints);
  LX_Byte_Cursor c = s.Bytes(std::size_t{12} * G.polyNumPoints);
  // The elements of a braced list are evaluated from left to right, so the three reads yield x, y
  // and z in file order. Plain function arguments would not promise that.
  for (int i = 0; i < G.polyNumPoints; ++i) G.polyVertices.push_back({c.F32_BE(), c.F32_BE(), c.F32_BE()});
}

void Parse_THole(Strata_Stream& s) {
  geometry_entry().hole = std::make_unique<Strata_Outline>();
  Parse_TPolyLine(s);
  Strata_Offset_Line(s, "THole");
  Check_Class_Version(s, 0, "THole");
  // Copied, not moved: Output_TPolyLine still lists the points from G after this.
  geometry_entry().hole->points = G.polyVertices;
  ++stra.progress.count2;
}

void Parse_TPolygon(Strata_Stream& s) {
  geometry_entry().polygon = std::make_unique<Strata_Polygon>();
  Parse_THole(s);
  Strata_Offset_Line(s, "TPolygon");
  Check_Class_Version(s, 0, "TPolygon");
  Strata_Polygon& p = *geometry_entry().polygon;
  // Unlike the 2D polygon, the normal is stored in the record and comes before the number of
  // holes.
  p.normal = Parse_Vector3d(s);
  p.numHoles = static_cast<std::int16_t>(s.U16());
  p.convex = s.U8();
  p.twoSided = s.U8();
  if (p.numHoles > 0) {
    s.Need(static_cast<std::uint64_t>(p.numHoles), 4);
    for (int i = 0; i < p.numHoles; ++i) p.holes.push_back(s.I32());
  }
}

// --- output steps ---------------------------------------------------------------------

void Output_T2dPolyLine() {
  Output_T2dEntity();
  // Testing once here saves going through all the vertices when nothing is listed.
  if (Strata_Listing()) {
    Strata_Debug("T2dPolyLine\n");
    Strata_Debug("numVertices: %d\n", G.numVertices);
    for (std::size_t i = 0; i < G.fVertices.size(); ++i) {
      Strata_Debug("fVertices %d: ", static_cast<int>(i));
      Output_Vector2d(G.fVertices[i]);
    }
  }
}

void Output_T2dHole() {
  Output_T2dPolyLine();
  Strata_Debug("T2dHole\n");
}

void Output_T2dPolygon() {
  Output_T2dHole();
  if (!Strata_Listing()) return;
  // Set by Parse_T2dPolygon for the same record, so the pointer is not null here.
  const Strata_Polygon& p = *geometry_entry().polygon;
  Strata_Debug("T2dPolygon\n");
  Strata_Debug("numHoles: %d\n", p.numHoles);
  Strata_Debug("convex: %d\n", p.convex);
  // The listing keeps the file's word for the flag that the 2D reader stores in twoSided.
  Strata_Debug("filled: %d\n", p.twoSided);
  for (std::size_t i = 0; i < p.holes.size(); ++i)
    Strata_Debug("ObjectIndexType %d: %d\n", static_cast<int>(i), p.holes[i]);
}

// With create false only the rectangle part is listed. A derived class uses that when its parent's
// object is not wanted, as the disc does, which makes its own.
void Output_T2dRect(bool create) {
  Output_T2dEntity();
  Strata_Debug("T2dRect\n");
  Strata_Debug("filled: %d\n", G.rectFilled);
  if (!create) return;
  make_object("Rectangle", [] {
    // The record gives no size, so the rectangle is always 2 by 2, with Z as its up axis.
    float two = 2.0f;
    Lx_Primitive(Lt_RECTANGLE, Lt_WIDTH, &two, Lt_CMDSEP, Lt_LENGTH, &two, Lt_CMDSEP, Lt_UPAXIS, Lt_ZAXIS,
                 Lt_CMDEND);
  });
}

void Output_T2dOval(bool create) {
  Output_T2dRect(create);
  Strata_Debug("T2dOval\n");
  Strata_Debug("order: %d\n", G.ovalOrder);
}

void Output_TDisc() {
  // Passes false down the chain, so that no rectangle is made besides the disc.
  Output_T2dOval(false);
  Strata_Debug("TDisc\n");
  Strata_Debug("innerRadius: %f\n", double(G.innerRadius));
  make_object("Disc", [] { Lx_Primitive(Lt_DISC, Lt_UPAXIS, Lt_ZAXIS, Lt_CMDEND); });
}

void Output_TBezierPatch() {
  Output_TEntity();
  const Strata_Bezier_Patch& p = *geometry_entry().bezier_patch;
  if (Strata_Listing()) {
    Strata_Debug("TBezierPatch\n");
    Strata_Debug("xb:\n");
    Output_Matrix512(p.xb);
    Strata_Debug("yb:\n");
    Output_Matrix512(p.yb);
    Strata_Debug("zb:\n");
    Output_Matrix512(p.zb);
    Strata_Debug("sOrder: %d\n", p.sOrder);
    Strata_Debug("tOrder: %d\n", p.tOrder);
    Strata_Debug("twoSided: %d\n", p.twoSided);
    Strata_Debug("divideByOrder: %d\n", p.divideByOrder);
    Strata_Debug("sDivisions: %d\n", p.sDivisions);
    Strata_Debug("tDivisions: %d\n", p.tDivisions);
  }
  // The listing above does not depend on the selection; only the object does.
  if (!geometry_selects(kStrataSelectGeometry)) return;
  make_object("Bezier patch", [&p] {
    LdVector points[16];
    // Joins the three coordinate matrices: control point k is made of element k of xb, yb and zb.
    for (int k = 0; k < 16; ++k) points[k] = {p.xb.m[k], p.yb.m[k], p.zb.m[k]};
    // Four control points each way, which accounts for the 16 points.
    std::int32_t four = 4;
    Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four, Lt_CMDSEP, Lt_VERTICES,
                 points, Lt_CMDSEP, Lt_UBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_BEZIER, Lt_CMDEND);
  });
  // Prune_Tree passes over entries already marked, so the patch is not examined for removal there.
  geometry_entry().pruned = 1;
}

void Output_TCone() {
  Output_TEntity();
  if (Strata_Listing()) {
    Strata_Debug("TCone\n");
    Strata_Debug("bottomRadius: %f\n", double(G.bottomRadius));
    Strata_Debug("topRadius: %f\n", double(G.topRadius));
    Strata_Debug("height: %f\n", double(G.height));
    Strata_Debug("order: %d\n", G.coneOrder);
    Strata_Debug("solid: %d\n", G.coneSolid);
    Strata_Debug("filled: %d\n", G.coneFilled);
  }
  if (!geometry_selects(kStrataSelectGeometry)) return;
  // Local copies, so that the swap below leaves the values in G as they were read.
  float bottom = G.bottomRadius, top = G.topRadius, height = G.height;
  // Makes the larger radius the base. Bottom 1, top 3 and height 5 become base 3, apex 1 and
  // length -5. Since top is then the smaller of the two, the one test that follows catches a
  // negative value in either radius.
  if (bottom < top) {
    std::swap(bottom, top);
    height = -height;
  }
  // A negative top radius left after the swap describes no solid.
  if (top < 0.0f) return;
  // Two primitives cover the shapes: a top radius above 0 gives a cylinder with its own apex
  // radius, straight when both radii are equal, and a top radius of exactly 0 gives a pointed
  // cone.
  make_object("Cone", [&] {
    LdVector base{0, 0, 0};
    LdToken capped = G.coneSolid ? Lt_ON : Lt_OFF;
    if (top > 0.0f)
      Lx_Primitive(Lt_CYLINDER, Lt_APEXRADIUS, &top, Lt_CMDSEP, Lt_BASERADIUS, &bottom, Lt_CMDSEP, Lt_BASEVERTEX,
                   &base, Lt_CMDSEP, Lt_LENGTH, &height, Lt_CMDSEP, Lt_CAPPED, Lt_ENABLED, capped, Lt_CMDSEP,
                   Lt_UPAXIS, Lt_ZAXIS, Lt_CMDEND);
    else
      Lx_Primitive(Lt_CONE, Lt_BASERADIUS, &bottom, Lt_CMDSEP, Lt_BASEVERTEX, &base, Lt_CMDSEP, Lt_LENGTH, &height,
                   Lt_CMDSEP, Lt_CAPPED, Lt_ENABLED, capped, Lt_CMDSEP, Lt_UPAXIS, Lt_ZAXIS, Lt_CMDEND);
  });
}

void Output_TCube() {
  Output_TEntity();
  Strata_Debug("TCube\n");
  Strata_Debug("solid: %d\n", G.cubeSolid);
  Strata_Debug("filled: %d\n", G.cubeFilled);
}

// Kept apart from Output_TCube so that a rounded cube can finish its listing before the object is
// made. Both classes yield the same plain box.
void make_cube() {
  if (!geometry_selects(kStrataSelectGeometry)) return;
  make_object("Cube", [] {
    // Centred on the origin with edges of 2, the box runs from -1 to 1 along each axis.
    LdVector centre{0, 0, 0};
    float two = 2.0f;
    Lx_Primitive(Lt_BOX, Lt_CENTERVERTEX, &centre, Lt_CMDSEP, Lt_WIDTH, &two, Lt_CMDSEP, Lt_HEIGHT, &two, Lt_CMDSEP,
                 Lt_LENGTH, &two, Lt_CMDEND);
  });
}

void Output_TSphere() {
  Output_TEntity();
  Strata_Debug("TSphere\n");
  Strata_Debug("order: %d\n", G.sphereOrder);
  if (!geometry_selects(kStrataSelectGeometry)) return;
  // No size is passed, so the sphere has the library's default dimensions.
  make_object("Sphere", [] { Lx_Primitive(Lt_SPHERE, Lt_CMDEND); });
}

void Output_TMesh() {
  // Lists only. The object is made by make_mesh, which the dispatcher calls after the derived mesh
  // classes have added their own lines.
  Output_TEntity();
  if (Strata_Listing()) {
    Strata_Debug("TMesh\n");
    Output_MappingParameters(G.meshMapping);
    Strata_Debug("numPoints: %d\n", G.numPoints);
    Strata_Debug("numFaces: %d\n", G.numFaces);
    Strata_Debug("smooth: %d\n", G.smooth);
    Strata_Debug("twoSided: %d\n", G.twoSided);
    for (std::size_t i = 0; i < G.points.size(); ++i) {
      Strata_Debug("vertex%d: ", static_cast<int>(i));
      Output_Vector3d({G.points[i].x, G.points[i].y, G.points[i].z});
      Strata_Debug("normal%d: ", static_cast<int>(i));
      Output_Vector3d({G.normals[i].x, G.normals[i].y, G.normals[i].z});
    }
    for (std::size_t i = 0; i < G.numFaces; ++i)
      Strata_Debug("v1, v2, v3 %d: %d %d %d\n", static_cast<int>(i), G.faces[3 * i], G.faces[3 * i + 1],
                   G.faces[3 * i + 2]);
  }
}

void make_mesh() {
  if (!geometry_selects(kStrataSelectGeometry)) return;
  make_object("Mesh", [] {
    // The library takes these numbers by address, as 32-bit integers, hence the copies of the
    // 16-bit counts.
    std::int32_t faces = G.numFaces, points = G.numPoints, offset = 1;
    // The faces are all triangles, so the vertex count of each polygon is 3.
    G.counts.assign(G.numFaces, 3);
    // The same index array serves vertices and normals, because the reader stored exactly one
    // normal for each point, at the same position.
    Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &faces, Lt_CMDSEP, Lt_VERTICESPERPOLY, G.counts.data(),
                 Lt_CMDSEP, Lt_INDICEOFFSET, &offset, Lt_CMDSEP, Lt_VERTEX, &points, G.points.data(), G.faces.data(),
                 Lt_CMDSEP, Lt_NORMAL, &points, G.normals.data(), G.faces.data(), Lt_CMDEND);
  });
}

void Output_TBulemicMesh() {
  Output_TMesh();
  Strata_Debug("TBulemicMesh\n");
}

void Output_TSelectiveMesh() {
  Output_TBulemicMesh();
  Strata_Debug("TSelectiveMesh\n");
  Strata_Debug("maxSmoothAngle: %f\n", double(G.maxSmoothAngle));
}

void Output_TOrderedBezierMesh() {
  Output_TEntity();
  if (!Strata_Listing()) return;
  const Strata_Bezier_Mesh& m = *geometry_entry().bezier_mesh;
  Strata_Debug("TOrderedBezierMesh\n");
  Strata_Debug("twoSided: %d\n", m.twoSided);
  Strata_Debug("closedRows: %d\n", m.closedRows);
  Strata_Debug("closedCols: %d\n", m.closedCols);
  Strata_Debug("filled: %d\n", m.filled);
  Strata_Debug("numRows: %d\n", m.numRows);
  Strata_Debug("numCols: %d\n", m.numCols);
  Strata_Debug("order: %d\n", m.order);
  Output_MappingParameters(m.mapping);
  Strata_Debug("index: \n");
  // The reader leaves index empty if either count is zero or negative, so there is nothing to go
  // through.
  if (m.numRows <= 0 || m.numCols <= 0) return;
  for (int r = 0; r < m.numRows; ++r) {
    // The indices are stored row by row: with 4 columns, row 2 and column 1 are at place 2 * 4 + 1
    // = 9.
    for (int c = 0; c < m.numCols; ++c) Strata_Debug("%d ", m.index[std::size_t(r) * m.numCols + c]);
    Strata_Debug("\n");
  }
}

void Output_TPolyLine() {
  Output_TEntity();
  if (!Strata_Listing()) return;
  Strata_Debug("TPolyLine\n");
  Strata_Debug("numPoints: %d\n", G.polyNumPoints);
  for (std::size_t i = 0; i < G.polyVertices.size(); ++i) {
    Strata_Debug("Vertices %d: ", static_cast<int>(i));
    Output_Vector3d({G.polyVertices[i].x, G.polyVertices[i].y, G.polyVertices[i].z});
  }
}

void Output_THole() {
  Output_TPolyLine();
  Strata_Debug("THole\n");
}

void Output_TPolygon() {
  Output_THole();
  if (!Strata_Listing()) return;
  // The outline itself has already been listed by the parent steps; only the polygon's own fields
  // follow.
  const Strata_Polygon& p = *geometry_entry().polygon;
  Strata_Debug("TPolygon\n");
  Strata_Debug("normal :");
  Output_Vector3d(p.normal);
  Strata_Debug("numHoles: %d\n", p.numHoles);
  Strata_Debug("convex: %d\n", p.convex);
  Strata_Debug("twoSided: %d\n", p.twoSided);
  for (std::size_t i = 0; i < p.holes.size(); ++i) Strata_Debug("index %d: %d\n", static_cast<int>(i), p.holes[i]);
}

}  // namespace

// The common start of the classes read here. It has no fields, only a version.
void Parse_TEntity(Strata_Stream& s) {
  Strata_Offset_Line(s, "TEntity");
  Check_Class_Version(s, 0, "TEntity");
}

void Parse_T2dEntity(Strata_Stream& s) {
  Parse_TEntity(s);
  Check_Class_Version(s, 0, "T2dEntity");
}

void Output_TEntity() { Strata_Debug("TEntity\n"); }

void Output_T2dEntity() {
  Output_TEntity();
  Strata_Debug("T2dEntity\n");
}

// Matches the exact upper-case class name, then runs the reader before the output step, which
// relies on what the reader left in G and in the entry. Returns true once the record has been
// handled.
bool Strata_Geometry_Record(Strata_Stream& s, const std::string& name) {
  G.Reset();
  if (name == "TENTITY") {
    Parse_TEntity(s);
    Output_TEntity();
  } else if (name == "T2DENTITY") {
    Parse_T2dEntity(s);
    Output_T2dEntity();
  } else if (name == "T2DPOLYLINE") {
    Parse_T2dPolyLine(s);
    Output_T2dPolyLine();
  } else if (name == "T2DHOLE") {
    Parse_T2dHole(s);
    Output_T2dHole();
  } else if (name == "T2DPOLYGON") {
    Parse_T2dPolygon(s);
    Output_T2dPolygon();
  } else if (name == "T2DRECT") {
    Parse_T2dRect(s);
    Output_T2dRect(true);
  } else if (name == "T2DOVAL") {
    Parse_T2dOval(s);
    Output_T2dOval(false);
  } else if (name == "TDISC") {
    Parse_TDisc(s);
    Output_TDisc();
  } else if (name == "TBEZIERPATCH") {
    Parse_TBezierPatch(s);
    Output_TBezierPatch();
  } else if (name == "TCONE") {
    Parse_TCone(s);
    Output_TCone();
  } else if (name == "TCUBE") {
    Parse_TCube(s);
    Output_TCube();
    make_cube();
  } else if (name == "TCUBEROUNDED") {
    // The rounded cube has no output step of its own: it uses the cube's listing, adds its line
    // and makes the cube.
    Parse_TCubeRounded(s);
    Output_TCube();
    Strata_Debug("TCubeRounded\n");
    make_cube();
  } else if (name == "TMESH") {
    Parse_TMesh(s);
    Output_TMesh();
    make_mesh();
  } else if (name == "TBULEMICMESH") {
    Parse_TBulemicMesh(s);
    Output_TBulemicMesh();
    make_mesh();
  } else if (name == "TSELECTIVEMESH") {
    Parse_TSelectiveMesh(s);
    Output_TSelectiveMesh();
    make_mesh();
  } else if (name == "TORDEREDBEZIERMESH") {
    Parse_TOrderedBezierMesh(s);
    Output_TOrderedBezierMesh();
  } else if (name == "TPOLYLINE") {
    Parse_TPolyLine(s);
    Output_TPolyLine();
  } else if (name == "THOLE") {
    Parse_THole(s);
    Output_THole();
  } else if (name == "TPOLYGON") {
    Parse_TPolygon(s);
    Output_TPolygon();
  } else if (name == "TSPHERE") {
    Parse_TSphere(s);
    Output_TSphere();
  } else {
    // Nothing has been read from the stream at this point; only G has been reset.
    return false;
  }
  return true;
}
