// Readers and disposers of the geometry types.
#include "metafile3d/reader/geometry_records.h"

#include <cstdlib>

#include "metafile3d/reader/object_records.h"
#include "metafile3d/reader/record_frame.h"
#include "metafile3d/reader/stream_objects.h"

using namespace mf3d_frame;

namespace {

// Passes over what is left of the open object (up to its own closing
// parenthesis in text).
std::int32_t SkipRest(MF3DFile* s) {
  // The contents are read into a block only to move the stream past them, then freed at once, also
  // on failure.
  std::uint32_t size = 0;
  unsigned char* contents = nullptr;
  const std::int32_t code = MF3D_KeepObjectData(s, &size, &contents);
  MF3D_Free(contents);
  return code;
}

// Box to Torus: no data when the first vector does not read; otherwise
// `vectors` vectors, the origin and `extras` floats, all in a row.
template <class Obj, class Data>
std::int32_t ReadOptionalData(MF3DFile* s, void** object, int vectors, int extras) {
  // Data is filled as one row of floats: three per vector, three for the origin, then the extras.
  // A torus, with 3 vectors and 1 extra, has its vectors at 0 to 8, the origin at 9 and the extra
  // at 12. The data types used here must therefore hold just floats, in that order and without
  // gaps.
  auto* r = New<Obj>();
  if (!r) return kMF3D_OutOfMemory;
  // Read into a local first, so that no Data block exists when the object turns out to carry none.
  float first[3];
  if (std::int32_t code = MF3D_Vector3DRead(s, first)) {
    // A number the scene cannot hold, or a malformed one, is no missing vector.
    const bool refused = code == kMF3D_NumberNotHeld || code == kMF3D_MalformedNumber;
    // With the vector missing, the rest of the object is passed over and the record goes out with
    // a null data pointer, which users of the record have to test for. This disposer frees the
    // record alone, as Data has not been allocated at this point.
    return Finish(refused ? code : SkipRest(s), r, object, [](void* o) {
      MF3D_Free(o);
      return std::int32_t{0};
    });
  }
  // From here on a failed read is an error: once the first vector is present, the others, the
  // origin and the extras must follow.
  auto read = [&]() -> std::int32_t {
    r->data = New<Data>();
    if (!r->data) return kMF3D_OutOfMemory;
    float* f = reinterpret_cast<float*>(r->data);
    f[0] = first[0], f[1] = first[1], f[2] = first[2];
    for (int v = 1; v < vectors; ++v) {
      if (std::int32_t code = MF3D_Vector3DRead(s, f + 3 * v)) return code;
    }
    if (std::int32_t code = MF3D_Point3DRead(s, f + 3 * vectors)) return code;
    for (int e = 0; e < extras; ++e) {
      if (std::int32_t code = MF3D_Float32Read(s, f + 3 * vectors + 3 + e)) return code;
    }
    return kMF3D_NoErr;
  };
  // Releases Data as well, since the read may have stopped after allocating it.
  return Finish(read(), r, object, [](void* o) {
    if (o) MF3D_Free(static_cast<Obj*>(o)->data);
    MF3D_Free(o);
    return std::int32_t{0};
  });
}

template <class Obj>
std::int32_t DisposeOptionalData(void* object) {
  if (auto* r = static_cast<Obj*>(object)) MF3D_Free(r->data);
  MF3D_Free(object);
  return kMF3D_NoErr;
}

// Index width of a trimesh: 1, 2 or 4 bytes by the count it indexes.
int IndexBytes(std::uint32_t count) { return count < 255 ? 1 : count < 65535 ? 2 : 4; }

// Reads an index of the given width and widens it to 32 bits. For the two narrow widths a failed
// read leaves 0 in *value.
std::int32_t ReadIndex(MF3DFile* s, int bytes, std::uint32_t* value) {
  if (bytes == 1) {
    std::uint8_t v = 0;
    const std::int32_t code = MF3D_Uns8Read(s, &v);
    *value = v;
    return code;
  }
  if (bytes == 2) {
    std::uint16_t v = 0;
    const std::int32_t code = MF3D_Uns16Read(s, &v);
    *value = v;
    return code;
  }
  return MF3D_Uns32Read(s, value);
}

}  // namespace

// Three vectors and an origin, 12 floats, as for the cone, the cylinder and the start of the
// ellipsoid.
std::int32_t MF3D_ObjBoxReader(MF3DFile* s, void** o) { return ReadOptionalData<MF3DBoxObj, MF3DQuadricData>(s, o, 3, 0); }
std::int32_t MF3D_ObjBoxDisposer(void* o) { return DisposeOptionalData<MF3DBoxObj>(o); }
std::int32_t MF3D_ObjConeReader(MF3DFile* s, void** o) { return ReadOptionalData<MF3DConeObj, MF3DQuadricData>(s, o, 3, 0); }
std::int32_t MF3D_ObjConeDisposer(void* o) { return DisposeOptionalData<MF3DConeObj>(o); }
std::int32_t MF3D_ObjCylinderReader(MF3DFile* s, void** o) {
  return ReadOptionalData<MF3DCylinderObj, MF3DQuadricData>(s, o, 3, 0);
}
std::int32_t MF3D_ObjCylinderDisposer(void* o) { return DisposeOptionalData<MF3DCylinderObj>(o); }
// Flat shapes have two vectors and an origin, 9 floats in MF3DFlatData.
std::int32_t MF3D_ObjDiskReader(MF3DFile* s, void** o) { return ReadOptionalData<MF3DDiskObj, MF3DFlatData>(s, o, 2, 0); }
std::int32_t MF3D_ObjDiskDisposer(void* o) { return DisposeOptionalData<MF3DDiskObj>(o); }
std::int32_t MF3D_ObjEllipseReader(MF3DFile* s, void** o) { return ReadOptionalData<MF3DEllipseObj, MF3DFlatData>(s, o, 2, 0); }
std::int32_t MF3D_ObjEllipseDisposer(void* o) { return DisposeOptionalData<MF3DEllipseObj>(o); }
// The one shape here with an extra float, 13 in all.
std::int32_t MF3D_ObjTorusReader(MF3DFile* s, void** o) { return ReadOptionalData<MF3DTorusObj, MF3DTorusData>(s, o, 3, 1); }
std::int32_t MF3D_ObjTorusDisposer(void* o) { return DisposeOptionalData<MF3DTorusObj>(o); }

// Files from version 1.5 on carry four more values after the origin; they
// are read and dropped.
std::int32_t MF3D_ObjEllipsoidReader(MF3DFile* s, void** o) {
  // Kept so that *o can be put back if the record is disposed below.
  auto* before = *o;
  std::int32_t code = ReadOptionalData<MF3DEllipsoidObj, MF3DQuadricData>(s, o, 3, 0);
  auto* r = static_cast<MF3DEllipsoidObj*>(*o);
  // The code is tested before r is used, because *o need not point to a new record after a
  // failure. A record without data has had the rest of its object passed over, so no further
  // values are left to read.
  if (code || !r->data || !(gMF3D_fileVersion.major > 0 && gMF3D_fileVersion.minor >= 5)) return code;
  for (int i = 0; i < 4 && !code; ++i) {
    float dropped = 0;
    code = MF3D_Float32Read(s, &dropped);
  }
  // The record was already handed out through *o, so it is disposed here and the caller's pointer
  // restored; otherwise *o would point to freed memory.
  if (code) {
    DisposeOptionalData<MF3DEllipsoidObj>(r);
    *o = before;
  }
  return code;
}
std::int32_t MF3D_ObjEllipsoidDisposer(void* o) { return DisposeOptionalData<MF3DEllipsoidObj>(o); }

// The location lies in the record itself, so FreeRecord is all the disposal a point needs. Lines
// and triangles work the same way.
std::int32_t MF3D_ObjPointReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DPointObj>();
  if (!r) return kMF3D_OutOfMemory;
  return Finish(MF3D_Point3DRead(s, r->location), r, o, FreeRecord);
}
std::int32_t MF3D_ObjPointDisposer(void* o) { return FreeRecord(o); }

std::int32_t MF3D_ObjLineReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DLineObj>();
  if (!r) return kMF3D_OutOfMemory;
  // The second point is read only if the first one was, so the code passed to Finish is that of
  // the first failure.
  std::int32_t code = MF3D_Point3DRead(s, r->points[0]);
  if (!code) code = MF3D_Point3DRead(s, r->points[1]);
  return Finish(code, r, o, FreeRecord);
}
std::int32_t MF3D_ObjLineDisposer(void* o) { return FreeRecord(o); }

std::int32_t MF3D_ObjTriangleReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DTriangleObj>();
  if (!r) return kMF3D_OutOfMemory;
  std::int32_t code = kMF3D_NoErr;
  // Stops at the first vertex that fails and keeps its code.
  for (int i = 0; i < 3 && !code; ++i) code = MF3D_Point3DRead(s, r->vertices[i]);
  return Finish(code, r, o, FreeRecord);
}
std::int32_t MF3D_ObjTriangleDisposer(void* o) { return FreeRecord(o); }

// Takes nothing from the stream: the record only marks that the object was there.
std::int32_t MF3D_ObjTrimCurvesReader(MF3DFile*, void** o) {
  auto* r = New<MF3DTrimCurvesObj>();
  if (!r) return kMF3D_OutOfMemory;
  *o = r;
  return kMF3D_NoErr;
}
std::int32_t MF3D_ObjTrimCurvesDisposer(void* o) { return FreeRecord(o); }

namespace {
// Shared by polygons and polylines, which differ in the least number of vertices. Both are built
// as MF3DPolygonObj, so both must be released through MF3D_ObjPolygonDisposer.
std::int32_t ReadVertexList(MF3DFile* s, void** o, std::uint32_t least) {
  auto* r = New<MF3DPolygonObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nVertices)) return code;
    // Checked before the points are read, so a count that is too small allocates no vertex block.
    if (r->nVertices < least) return kMF3D_TooFewVertices;
    return ReadPoints(s, r->nVertices, &r->vertices);
  };
  return Finish(read(), r, o, MF3D_ObjPolygonDisposer);
}
}  // namespace

std::int32_t MF3D_ObjPolygonReader(MF3DFile* s, void** o) { return ReadVertexList(s, o, 3); }
// The vertices are a block of their own and go before the record that points to them.
std::int32_t MF3D_ObjPolygonDisposer(void* o) {
  if (auto* r = static_cast<MF3DPolygonObj*>(o)) MF3D_Free(r->vertices);
  return FreeRecord(o);
}
std::int32_t MF3D_ObjPolyLineReader(MF3DFile* s, void** o) { return ReadVertexList(s, o, 2); }
// Forwards to the polygon's disposer because ReadVertexList makes the same record for both.
std::int32_t MF3D_ObjPolyLineDisposer(void* o) { return MF3D_ObjPolygonDisposer(o); }

// Reads rows, then columns, refusing either below 2, since a grid needs two of each to enclose a
// triangle. The points follow as one block: 3 rows of 4 columns give 12. At 65536 by 65536 the
// count is 4294967296, which 32 bits would turn into 0.
std::int32_t MF3D_ObjTriGridReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DTriGridObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nRows)) return code;
    if (r->nRows < 2) return kMF3D_TooFewVertices;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nColumns)) return code;
    if (r->nColumns < 2) return kMF3D_TooFewVertices;
    // In 64 bits: a product past 32 bits must not wrap to a small block.
    return ReadPoints(s, std::uint64_t{r->nRows} * r->nColumns, &r->vertices);
  };
  return Finish(read(), r, o, MF3D_ObjTriGridDisposer);
}
std::int32_t MF3D_ObjTriGridDisposer(void* o) {
  if (auto* r = static_cast<MF3DTriGridObj*>(o)) MF3D_Free(r->vertices);
  return FreeRecord(o);
}

// Reads a count of contours, then for each contour its own vertex count and points. Each contour
// has its own block of vertices, which the disposer releases one by one.
std::int32_t MF3D_ObjGeneralPolygonReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DGeneralPolygonObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nContours)) return code;
    if (r->nContours == 0) return kMF3D_NoContours;
    // The 4 and 1 match what a contour has at the least, its vertex count: one value of 4 bytes.
    if (std::int32_t code = NewArray(s, r->nContours, 4, 1, &r->contours)) return code;
    for (std::uint32_t i = 0; i < r->nContours; ++i) {
      MF3DContour& c = r->contours[i];
      if (std::int32_t code = MF3D_Uns32Read(s, &c.nVertices)) return code;
      // A single short contour refuses the whole polygon.
      if (c.nVertices < 3) return kMF3D_TooFewVertices;
      if (std::int32_t code = ReadPoints(s, c.nVertices, &c.vertices)) return code;
    }
    return kMF3D_NoErr;
  };
  return Finish(read(), r, o, MF3D_ObjGeneralPolygonDisposer);
}
std::int32_t MF3D_ObjGeneralPolygonDisposer(void* o) {
  auto* r = static_cast<MF3DGeneralPolygonObj*>(o);
  // Runs for partly read polygons too, and walks nContours entries however many were filled.
  // Entries not reached must therefore hold null pointers, and contours is tested because the
  // count is set before the array exists.
  if (r && r->contours) {
    for (std::uint32_t i = 0; i < r->nContours; ++i) MF3D_Free(r->contours[i].vertices);
    MF3D_Free(r->contours);
  }
  return FreeRecord(o);
}

std::int32_t MF3D_ObjMarkerReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DMarkerObj>();
  if (!r) return kMF3D_OutOfMemory;
  // The size of the bitmap comes from the second and third of the values, so location, values and
  // offsets must all be read before the raw data.
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Point3DRead(s, r->location)) return code;
    for (std::uint32_t& v : r->values) {
      if (std::int32_t code = MF3D_Uns32Read(s, &v)) return code;
    }
    for (std::int32_t& v : r->offsets) {
      if (std::int32_t code = MF3D_Int32Read(s, &v)) return code;
    }
    // Multiplied in 64 bits, so that a product past 32 bits is seen and refused; MF3D_RawDataRead
    // takes a 32-bit count. Values of 32 and 4 give a bitmap of 128 bytes, and a zero in either is
    // an empty image.
    const std::uint64_t bytes = std::uint64_t{r->values[1]} * r->values[2];
    if (bytes == 0) return kMF3D_EmptyImage;
    if (bytes > UINT32_MAX) return kMF3D_ParseError;
    if (std::int32_t code = NewArray(s, bytes, 1, 1, &r->bitmap)) return code;
    return MF3D_RawDataRead(s, static_cast<std::uint32_t>(bytes), r->bitmap);
  };
  return Finish(read(), r, o, MF3D_ObjMarkerDisposer);
}
std::int32_t MF3D_ObjMarkerDisposer(void* o) {
  if (auto* r = static_cast<MF3DMarkerObj*>(o)) MF3D_Free(r->bitmap);
  return FreeRecord(o);
}

// Reads the points, then the two counts, then one list holding nFaces + nContours entries in file
// order. Faces and contours share the array, so a reader of the record must use both counts to
// walk it.
std::int32_t MF3D_ObjMeshReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DMeshObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nVertices)) return code;
    if (r->nVertices < 3) return kMF3D_TooFewVertices;
    if (std::int32_t code = ReadPoints(s, r->nVertices, &r->vertices)) return code;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nFaces)) return code;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nContours)) return code;
    // Added in 64 bits, since two 32-bit counts can add up to more than 32 bits hold.
    const std::uint64_t entries = std::uint64_t{r->nFaces} + r->nContours;
    if (std::int32_t code = NewArray(s, entries, 4, 1, &r->faces)) return code;
    for (std::uint64_t i = 0; i < entries; ++i) {
      MF3DMeshFace& f = r->faces[i];
      if (std::int32_t code = MF3D_Int32Read(s, &f.nVertices)) return code;
      // The count may be negative; its size gives the number of indices and its sign stays in the
      // record. A count of -4 is followed by 4 indices. Widening first matters for -2147483648,
      // whose absolute value does not fit in 32 bits.
      const std::int64_t n = std::llabs(std::int64_t{f.nVertices});
      if (n < 3) return kMF3D_TooFewVertices;
      if (std::int32_t code = NewArray(s, n, 4, 1, &f.indices)) return code;
      for (std::int64_t k = 0; k < n; ++k) {
        // Indices are stored as read, without a comparison with nVertices; code that uses them has
        // to check the range.
        if (std::int32_t code = MF3D_Uns32Read(s, &f.indices[k])) return code;
      }
    }
    return kMF3D_NoErr;
  };
  return Finish(read(), r, o, MF3D_ObjMeshDisposer);
}
std::int32_t MF3D_ObjMeshDisposer(void* o) {
  auto* r = static_cast<MF3DMeshObj*>(o);
  if (r && r->faces) {
    // The same 64-bit sum as in the reader, so the walk covers exactly the entries allocated.
    const std::uint64_t entries = std::uint64_t{r->nFaces} + r->nContours;
    for (std::uint64_t i = 0; i < entries; ++i) MF3D_Free(r->faces[i].indices);
    MF3D_Free(r->faces);
  }
  // Outside the test for faces, because a read can stop after the points and before the face
  // array.
  if (r) MF3D_Free(r->vertices);
  return FreeRecord(o);
}

// Each corner is a vertex index, a count of faces and that many face indices. A list without
// corners, or a corner without faces, is refused.
std::int32_t MF3D_ObjMeshCornersReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DMeshCornersObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nCorners)) return code;
    if (r->nCorners == 0) return kMF3D_NoCorners;
    // Entries vary in length; 8 bytes and 2 values are the fixed part, the vertex index and the
    // face count.
    if (std::int32_t code = NewArray(s, r->nCorners, 8, 2, &r->corners)) return code;
    for (std::uint32_t i = 0; i < r->nCorners; ++i) {
      MF3DMeshCorner& c = r->corners[i];
      if (std::int32_t code = MF3D_Uns32Read(s, &c.vertexIndex)) return code;
      if (std::int32_t code = MF3D_Uns32Read(s, &c.nFaces)) return code;
      if (c.nFaces == 0) return kMF3D_CornerWithoutFaces;
      if (std::int32_t code = NewArray(s, c.nFaces, 4, 1, &c.faces)) return code;
      for (std::uint32_t k = 0; k < c.nFaces; ++k) {
        if (std::int32_t code = MF3D_Uns32Read(s, &c.faces[k])) return code;
      }
    }
    return kMF3D_NoErr;
  };
  return Finish(read(), r, o, MF3D_ObjMeshCornersDisposer);
}
// As for contours, the inner blocks go before the array that holds their pointers, and a corner
// not reached must have a null one.
std::int32_t MF3D_ObjMeshCornersDisposer(void* o) {
  auto* r = static_cast<MF3DMeshCornersObj*>(o);
  if (r && r->corners) {
    for (std::uint32_t i = 0; i < r->nCorners; ++i) MF3D_Free(r->corners[i].faces);
    MF3D_Free(r->corners);
  }
  return FreeRecord(o);
}

// An edge is two 32-bit indices, 8 bytes of fixed size held in the array itself, so one block
// serves the whole list and the disposer has no inner blocks to free.
std::int32_t MF3D_ObjMeshEdgesReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DMeshEdgesObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nEdges)) return code;
    if (r->nEdges == 0) return kMF3D_NoEdges;
    if (std::int32_t code = NewArray(s, r->nEdges, 8, 2, &r->edges)) return code;
    for (std::uint32_t i = 0; i < r->nEdges; ++i) {
      for (std::uint32_t& v : r->edges[i]) {
        if (std::int32_t code = MF3D_Uns32Read(s, &v)) return code;
      }
    }
    return kMF3D_NoErr;
  };
  return Finish(read(), r, o, MF3D_ObjMeshEdgesDisposer);
}
std::int32_t MF3D_ObjMeshEdgesDisposer(void* o) {
  if (auto* r = static_cast<MF3DMeshEdgesObj*>(o)) MF3D_Free(r->edges);
  return FreeRecord(o);
}

std::int32_t MF3D_ObjTriMeshReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DTriMeshObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    // The six counts stand in this order in the file and are read before any array. The point
    // count is tested as soon as it is read, because the sizes of the arrays depend on it.
    for (std::uint32_t* count : {&r->nTriangles, &r->nTriangleAttributeTypes, &r->nEdges, &r->nEdgeAttributeTypes,
                                 &r->nPoints, &r->nVertexAttributeTypes}) {
      if (std::int32_t code = MF3D_Uns32Read(s, count)) return code;
      if (count == &r->nPoints && r->nPoints < 3) return kMF3D_TooFewVertices;
    }
    // Widths follow the count an index points into: 254 gives 1 byte, 255 gives 2 and 65535 gives
    // 4. With 300 points and 200 triangles, a triangle takes 6 bytes and an edge 2 * 2 + 2 * 1 =
    // 6.
    const int pointBytes = IndexBytes(r->nPoints), triangleBytes = IndexBytes(r->nTriangles);
    if (std::int32_t code = NewArray(s, r->nTriangles, 3 * pointBytes, 3, &r->triangles)) return code;
    for (std::uint32_t i = 0; i < r->nTriangles; ++i) {
      for (std::uint32_t& v : r->triangles[i]) {
        if (std::int32_t code = ReadIndex(s, pointBytes, &v)) return code;
      }
    }
    // Edges are not kept, so no allocation tests their number. This check takes its place and
    // refuses an impossible count before the loop runs.
    if (std::int32_t code = MF3D_CheckArrayFits(s, r->nEdges, 2 * pointBytes + 2 * triangleBytes, 4)) return code;
    for (std::uint32_t i = 0; i < r->nEdges; ++i) {
      std::uint32_t dropped = 0;
      for (int k = 0; k < 4; ++k) {
        // An edge is two point indices followed by two triangle indices, which may differ in
        // width. They must still be read, as the points come after them.
        if (std::int32_t code = ReadIndex(s, k < 2 ? pointBytes : triangleBytes, &dropped)) return code;
      }
    }
    if (std::int32_t code = ReadPoints(s, r->nPoints, &r->points)) return code;
    // In text, what follows the points is passed over as a whole, without a look for the bounding
    // box.
    if (s->form == kMF3D_Text) return SkipRest(s);
    // The bounding box may be missing.
    float box[3];
    std::int32_t empty = 0;
    // Both corners go into the same array because neither is kept. The codes only decide whether
    // to read on; a failure here does not fail the mesh.
    if (MF3D_Point3DRead(s, box) == kMF3D_NoErr && MF3D_Point3DRead(s, box) == kMF3D_NoErr) {
      MF3D_BooleanRead(s, &empty);
    }
    return kMF3D_NoErr;
  };
  return Finish(read(), r, o, MF3D_ObjTriMeshDisposer);
}
// Triangles and points are the two blocks the reader keeps; edges leave nothing to free.
std::int32_t MF3D_ObjTriMeshDisposer(void* o) {
  if (auto* r = static_cast<MF3DTriMeshObj*>(o)) {
    MF3D_Free(r->triangles);
    MF3D_Free(r->points);
  }
  return FreeRecord(o);
}

namespace {
// Reads a curve whose points have Width floats each: order, point count, points, then knots. The
// function passed as readPoint must fill exactly Width floats, since the points lie in a row.
template <class Obj, int Width>
std::int32_t ReadCurve(MF3DFile* s, void** o, std::int32_t (*readPoint)(MF3DFile*, float*),
                       std::int32_t (*dispose)(void*)) {
  auto* r = New<Obj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->order)) return code;
    if (r->order < 2) return kMF3D_OrderTooSmall;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nPoints)) return code;
    if (r->nPoints < 2) return kMF3D_TooFewControlPoints;
    if (std::int32_t code = NewArray(s, r->nPoints, 4 * Width, Width, &r->points)) return code;
    for (std::uint32_t i = 0; i < r->nPoints; ++i) {
      if (std::int32_t code = readPoint(s, r->points[i])) return code;
    }
    // There are order + nPoints knots: order 4 with 7 points is followed by 11. The sum is made in
    // 64 bits so that large counts do not wrap.
    return ReadFloats(s, std::uint64_t{r->order} + r->nPoints, &r->knots);
  };
  return Finish(read(), r, o, dispose);
}
// Serves partly read curves as well, so points and knots must be null until they are allocated.
template <class Obj>
std::int32_t DisposeCurve(void* o) {
  if (auto* r = static_cast<Obj*>(o)) {
    MF3D_Free(r->points);
    MF3D_Free(r->knots);
  }
  return FreeRecord(o);
}
}  // namespace

// Points have four floats here and three in the 2D curve below; the width and the point reader
// have to be changed together.
std::int32_t MF3D_ObjNURBCurveReader(MF3DFile* s, void** o) {
  return ReadCurve<MF3DNURBCurveObj, 4>(s, o, MF3D_RationalPoint4DRead, DisposeCurve<MF3DNURBCurveObj>);
}
std::int32_t MF3D_ObjNURBCurveDisposer(void* o) { return DisposeCurve<MF3DNURBCurveObj>(o); }
std::int32_t MF3D_ObjNURBCurve2DReader(MF3DFile* s, void** o) {
  return ReadCurve<MF3DNURBCurve2DObj, 3>(s, o, MF3D_RationalPoint3DRead, DisposeCurve<MF3DNURBCurve2DObj>);
}
std::int32_t MF3D_ObjNURBCurve2DDisposer(void* o) { return DisposeCurve<MF3DNURBCurve2DObj>(o); }

// Orders and point counts must each be at least 2 and are tested as they are read, before any
// block is allocated.
std::int32_t MF3D_ObjNURBPatchReader(MF3DFile* s, void** o) {
  auto* r = New<MF3DNURBPatchObj>();
  if (!r) return kMF3D_OutOfMemory;
  auto read = [&]() -> std::int32_t {
    if (std::int32_t code = MF3D_Uns32Read(s, &r->uOrder)) return code;
    if (r->uOrder < 2) return kMF3D_OrderTooSmall;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->vOrder)) return code;
    if (r->vOrder < 2) return kMF3D_OrderTooSmall;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nRows)) return code;
    if (r->nRows < 2) return kMF3D_TooFewControlPoints;
    if (std::int32_t code = MF3D_Uns32Read(s, &r->nColumns)) return code;
    if (r->nColumns < 2) return kMF3D_TooFewControlPoints;
    // The points form one block of nRows * nColumns entries, 4 floats or 16 bytes each, kept in
    // file order.
    const std::uint64_t n = std::uint64_t{r->nRows} * r->nColumns;
    if (std::int32_t code = NewArray(s, n, 16, 4, &r->points)) return code;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (std::int32_t code = MF3D_RationalPoint4DRead(s, r->points[i])) return code;
    }
    // The u knots go with the columns and the v knots with the rows. Orders of 4 and 4 with 5 rows
    // and 6 columns give 30 points, 10 u knots and 9 v knots; exchanging the two would shift
    // whatever follows.
    if (std::int32_t code = ReadFloats(s, std::uint64_t{r->uOrder} + r->nColumns, &r->uKnots)) return code;
    return ReadFloats(s, std::uint64_t{r->vOrder} + r->nRows, &r->vKnots);
  };
  return Finish(read(), r, o, MF3D_ObjNURBPatchDisposer);
}
// The three blocks are allocated one after the other, so after an early failure the later pointers
// must still be null for this to work.
std::int32_t MF3D_ObjNURBPatchDisposer(void* o) {
  if (auto* r = static_cast<MF3DNURBPatchObj*>(o)) {
    MF3D_Free(r->points);
    MF3D_Free(r->uKnots);
    MF3D_Free(r->vKnots);
  }
  return FreeRecord(o);
}
