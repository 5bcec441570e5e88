// The records of geometry and attribute objects: one of every type in each
// form against the values the fixture script wrote, and the counts and
// sizes each reader checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "metafile3d/reader/attribute_records.h"
#include "metafile3d/reader/geometry_records.h"
#include "metafile3d/reader/shading_records.h"
#include "metafile3d/reader/view_records.h"
#include "tests/metafile3d/reader/mf3d_test_support.h"

namespace {

using namespace mf3d_test;

struct Words {
  std::string text;
  Words& operator<<(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %g", v);
    text += buf;
    return *this;
  }
  Words& floats(const float* f, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) *this << f[i];
    return *this;
  }
  Words& uints(const std::uint32_t* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) *this << v[i];
    return *this;
  }
};

// Records of 4-byte fields after the head: 'i' an integer, 'f' a float.
const std::map<std::string, std::string> kFlatRecords = {
    {"dgst", "i"}, {"lght", "iffff"}, {"drct", "fffi"}, {"pntl", "ffffffi"}, {"spot", "ffffffifffffi"},
    {"cmpl", "fffffffff"}, {"cmrg", "ff"}, {"cmvp", "ffff"}, {"orth", "ffff"}, {"vana", "ff"},
    {"vwpl", "fffff"}, {"imcc", "fff"}, {"imdm", "ii"}, {"shdr", "ii"}, {"sdxf", std::string(16, 'f')},
    {"sduv", std::string(9, 'f')}, {"bckf", "i"}, {"fist", "i"}, {"intp", "i"}, {"ornt", "i"}, {"pkid", "i"},
    {"pkpt", "i"}, {"rcsh", "i"}, {"mtrx", std::string(16, 'f')}, {"qtrn", "ffff"}, {"rott", "if"},
    {"rtaa", "fffffff"}, {"rtap", "iffff"}, {"scal", "fff"}, {"trns", "fff"},
};

std::string Hex(const unsigned char* bytes, std::size_t n) {
  std::string out = n ? " " : "";
  for (std::size_t i = 0; i < n; ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    out += hex;
  }
  return out;
}

// The values a record holds, in file order, as make_3dmf.py describes them.
std::string Describe(const MF3DObjHeader* o) {
  const std::uint32_t tag = o->objectType;
  Words w;
  auto is = [tag](const char (&t)[5]) { return tag == MF3D_Tag(t); };
  if (is("box ") || is("cone") || is("cyln") || is("elpd")) {
    if (auto* d = reinterpret_cast<const MF3DQuadricObj*>(o)->data) w.floats(&d->orientation[0], 12);
  } else if (is("disk") || is("elps")) {
    if (auto* d = reinterpret_cast<const MF3DFlatObj*>(o)->data) w.floats(&d->majorRadius[0], 9);
  } else if (is("tors")) {
    if (auto* d = reinterpret_cast<const MF3DTorusObj*>(o)->data) w.floats(&d->orientation[0], 13);
  } else if (is("pnt ")) {
    w.floats(reinterpret_cast<const MF3DPointObj*>(o)->location, 3);
  } else if (is("line")) {
    w.floats(&reinterpret_cast<const MF3DLineObj*>(o)->points[0][0], 6);
  } else if (is("trng")) {
    w.floats(&reinterpret_cast<const MF3DTriangleObj*>(o)->vertices[0][0], 9);
  } else if (is("plyg") || is("plyl")) {
    auto* r = reinterpret_cast<const MF3DPolygonObj*>(o);
    (w << r->nVertices).floats(&r->vertices[0][0], 3 * r->nVertices);
  } else if (is("trig")) {
    auto* r = reinterpret_cast<const MF3DTriGridObj*>(o);
    (w << r->nRows << r->nColumns).floats(&r->vertices[0][0], 3 * r->nRows * r->nColumns);
  } else if (is("gpgn")) {
    auto* r = reinterpret_cast<const MF3DGeneralPolygonObj*>(o);
    w << r->nContours;
    for (std::uint32_t i = 0; i < r->nContours; ++i) {
      (w << r->contours[i].nVertices).floats(&r->contours[i].vertices[0][0], 3 * r->contours[i].nVertices);
    }
  } else if (is("mrkr")) {
    auto* r = reinterpret_cast<const MF3DMarkerObj*>(o);
    w.floats(r->location, 3).uints(r->values, 3) << r->offsets[0] << r->offsets[1];
    w.text += Hex(r->bitmap, r->values[1] * r->values[2]);
  } else if (is("mesh")) {
    auto* r = reinterpret_cast<const MF3DMeshObj*>(o);
    (w << r->nVertices).floats(&r->vertices[0][0], 3 * r->nVertices) << r->nFaces << r->nContours;
    for (std::uint32_t i = 0; i < r->nFaces + r->nContours; ++i) {
      const std::int32_t n = r->faces[i].nVertices;
      (w << n).uints(r->faces[i].indices, n < 0 ? -n : n);
    }
  } else if (is("crnr")) {
    auto* r = reinterpret_cast<const MF3DMeshCornersObj*>(o);
    w << r->nCorners;
    for (std::uint32_t i = 0; i < r->nCorners; ++i) {
      (w << r->corners[i].vertexIndex << r->corners[i].nFaces).uints(r->corners[i].faces, r->corners[i].nFaces);
    }
  } else if (is("edge")) {
    auto* r = reinterpret_cast<const MF3DMeshEdgesObj*>(o);
    (w << r->nEdges).uints(&r->edges[0][0], 2 * r->nEdges);
  } else if (is("tmsh")) {
    auto* r = reinterpret_cast<const MF3DTriMeshObj*>(o);
    w << r->nTriangles << r->nTriangleAttributeTypes << r->nEdges << r->nEdgeAttributeTypes << r->nPoints
      << r->nVertexAttributeTypes;
    w.uints(&r->triangles[0][0], 3 * r->nTriangles).floats(&r->points[0][0], 3 * r->nPoints);
  } else if (is("nrbc")) {
    auto* r = reinterpret_cast<const MF3DNURBCurveObj*>(o);
    (w << r->order << r->nPoints).floats(&r->points[0][0], 4 * r->nPoints).floats(r->knots, r->order + r->nPoints);
  } else if (is("nb2c")) {
    auto* r = reinterpret_cast<const MF3DNURBCurve2DObj*>(o);
    (w << r->order << r->nPoints).floats(&r->points[0][0], 3 * r->nPoints).floats(r->knots, r->order + r->nPoints);
  } else if (is("nrbp")) {
    auto* r = reinterpret_cast<const MF3DNURBPatchObj*>(o);
    (w << r->uOrder << r->vOrder << r->nRows << r->nColumns).floats(&r->points[0][0], 4 * r->nRows * r->nColumns);
    w.floats(r->uKnots, r->uOrder + r->nColumns).floats(r->vKnots, r->vOrder + r->nRows);
  } else if (is("camb")) {
    w << reinterpret_cast<const MF3DAmbientCoefficientObj*>(o)->coefficient;
  } else if (is("kdif") || is("kspc") || is("kxpr")) {
    w.floats(reinterpret_cast<const MF3DDiffuseColorObj*>(o)->color, 3);
  } else if (is("hlst")) {
    w << reinterpret_cast<const MF3DHighlightStateObj*>(o)->state;
  } else if (is("nrml")) {
    w.floats(reinterpret_cast<const MF3DNormalObj*>(o)->normal, 3);
  } else if (is("shuv") || is("sruv")) {
    w.floats(reinterpret_cast<const MF3DSurfaceUVObj*>(o)->uv, 2);
  } else if (is("cspc")) {
    w << reinterpret_cast<const MF3DSpecularControlObj*>(o)->control;
  } else if (is("srtn")) {
    w.floats(reinterpret_cast<const MF3DSurfaceTangentObj*>(o)->uTangent, 3);
    w.floats(reinterpret_cast<const MF3DSurfaceTangentObj*>(o)->vTangent, 3);
  } else if (is("fasl") || is("gasl") || is("vasl")) {
    auto* r = reinterpret_cast<const MF3DAttributeSetListObj*>(o);
    (w << r->nObjects << r->packing << r->nIndices).uints(r->indices, r->nIndices);
  } else if (is("caps")) {
    w << reinterpret_cast<const MF3DCapsObj*>(o)->flags;
  } else if (auto flat = kFlatRecords.find(Tag_Text(tag)); flat != kFlatRecords.end()) {
    auto* slot = reinterpret_cast<const unsigned char*>(o + 1);
    for (char kind : flat->second) {
      std::int32_t i;
      float f;
      std::memcpy(&i, slot, 4);
      std::memcpy(&f, slot, 4);
      kind == 'i' ? w << i : w << f;
      slot += 4;
    }
  } else if (is("immk")) {
    auto* r = reinterpret_cast<const MF3DImageMaskObj*>(o);
    w << r->width << r->height << r->rowBytes;
    w.text += Hex(r->mask, r->height * r->rowBytes);
  } else if (is("txpm")) {
    auto* r = reinterpret_cast<const MF3DPixmapTextureObj*>(o);
    w << r->width << r->height << r->rowBytes << r->pixelSize << r->pixelType << r->bitOrder << r->byteOrder;
    w.text += Hex(r->image, r->height * r->rowBytes);
  } else if (is("sbdv")) {
    auto* r = reinterpret_cast<const MF3DSubdivisionStyleObj*>(o);
    w << r->method;
    r->method == 0 ? w << r->count1 << r->count2 : w << r->size;
  } else if (is("alis") || is("unix") || is("strc")) {
    w.text += std::string(" ") + reinterpret_cast<const MF3DStringObj*>(o)->string;
  } else if (is("uncd")) {
    auto* r = reinterpret_cast<const MF3DUnicodeObj*>(o);
    w << r->length;
    EXPECT_EQ(r->characters == nullptr, r->length == 0);
    w.text += Hex(r->characters, r->length);
  }
  return Tag_Text(tag) + w.text;
}

TEST(MF3DRecords, EveryGeometryAndAttributeTypeReadsBackInEveryForm) {
  const std::string expected = Read_File(Fixture("records_expected.txt"));
  ASSERT_FALSE(expected.empty());
  for (const char* form : {"binary", "swapped", "text"}) {
    SCOPED_TRACE(form);
    MF3DFile* s = nullptr;
    ASSERT_EQ(MF3DOpenInputStdCFile(Fixture(std::string("records_") + form + ".3dmf").c_str(), &s), 0);
    MF3DObjHeader* o = nullptr;
    ASSERT_EQ(MF3DReadAnObject(s, &o), 0);  // the header
    MF3DDisposeObject(o);
    std::string got;
    std::int32_t code = 0;
    while ((code = MF3DReadAnObject(s, &o)) == 0) {
      got += Describe(o) + "\n";
      MF3DDisposeObject(o);
    }
    EXPECT_EQ(code, kMF3D_NoMoreObjects);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(MF3DClose(s), 0);
  }
}

// Binary objects built in the test.
std::string F32(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return BE32(u);
}
std::string U32(std::initializer_list<std::uint32_t> values) {
  std::string out;
  for (std::uint32_t v : values) out += BE32(v);
  return out;
}
std::string Points(std::uint32_t n) {
  std::string out;
  for (std::uint32_t i = 0; i < n; ++i) out += F32(float(i)) + F32(0) + F32(1);
  return out;
}
std::string Header(std::uint16_t minor = 6) {
  return Object("3DMF", std::string("\0\1\0", 3) + char(minor) + U32({0, 0, 0}));
}

// Reads the one object after the header; `check` sees its record.
std::int32_t Read_One(const std::string& name, const std::string& object,
                      const std::function<void(const MF3DObjHeader*)>& check = {}, std::uint16_t minor = 6) {
  const std::string path = Write_File(name, Header(minor) + object);
  MF3DFile* s = nullptr;
  if (std::int32_t code = MF3DOpenInputStdCFile(path.c_str(), &s)) return -code;
  MF3DObjHeader* o = nullptr;
  MF3DReadAnObject(s, &o);
  MF3DDisposeObject(o);
  o = nullptr;
  const std::int32_t code = MF3DReadAnObject(s, &o);
  if (code == 0 && check) check(o);
  MF3DDisposeObject(o);
  MF3DClose(s);
  return code;
}

TEST(MF3DRecords, TriMeshIndexWidthFollowsThePointCount) {
  struct Case {
    std::uint32_t points;
    int width;
  } cases[] = {{254, 1}, {255, 2}, {65534, 2}, {65535, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    const std::uint32_t last = c.points - 1;
    std::string indices;
    for (std::uint32_t v : {last, 0u, 1u}) {
      for (int b = c.width - 1; b >= 0; --b) indices.push_back(char(v >> (8 * b)));
    }
    const std::string data = U32({1, 0, 0, 0, c.points, 0}) + indices + Points(c.points);
    EXPECT_EQ(Read_One("trimesh", Object("tmsh", data), [&](const MF3DObjHeader* o) {
                auto* r = reinterpret_cast<const MF3DTriMeshObj*>(o);
                EXPECT_EQ(r->triangles[0][0], last);
                EXPECT_EQ(r->triangles[0][2], 1u);
                EXPECT_EQ(r->points[last][0], float(last));
              }),
              0);
  }
}

TEST(MF3DRecords, NURBPatchSizesFollowOrdersRowsAndColumns) {
  std::string knots;
  for (int i = 0; i < 12; ++i) knots += F32(float(i));
  std::string points;
  for (int i = 0; i < 12 * 4; ++i) points += F32(float(i));
  EXPECT_EQ(Read_One("patch", Object("nrbp", U32({3, 2, 3, 4}) + points + knots), [](const MF3DObjHeader* o) {
              auto* r = reinterpret_cast<const MF3DNURBPatchObj*>(o);
              EXPECT_EQ(r->points[11][3], 47.0f);
              EXPECT_EQ(r->uKnots[6], 6.0f);  // 3 + 4 u knots
              EXPECT_EQ(r->vKnots[0], 7.0f);
              EXPECT_EQ(r->vKnots[4], 11.0f);  // 2 + 3 v knots
            }),
            0);
}

TEST(MF3DRecords, CountsAreCheckedBeforeAnythingIsRead) {
  const std::string tri = U32({0, 1, 2});
  struct Case {
    const char* name;
    std::string object;
    std::int32_t code;
  } cases[] = {
      {"mesh face of 3", Object("mesh", U32({3}) + Points(3) + U32({1, 0, 3}) + tri), 0},
      {"mesh face of 2", Object("mesh", U32({3}) + Points(3) + U32({1, 0, 2, 0, 1})), kMF3D_TooFewVertices},
      {"mesh face of -2", Object("mesh", U32({3}) + Points(3) + U32({1, 0, 0xFFFFFFFE, 0, 1})), kMF3D_TooFewVertices},
      {"mesh of 2 vertices", Object("mesh", U32({2}) + Points(2) + U32({0, 0})), kMF3D_TooFewVertices},
      {"mesh 0xFFFFFFFF faces in 40 bytes", Object("mesh", U32({3}) + Points(3) + U32({0xFFFFFFFF, 0})) + "", kMF3D_ParseError},
      {"mesh face of 2^31 indices", Object("mesh", U32({3}) + Points(3) + U32({1, 0, 0x80000000u})), kMF3D_ParseError},
      {"4 objects, 5 indices", Object("fasl", U32({4, 0, 5, 0, 1, 2, 3, 4})), kMF3D_TooManyIndices},
      {"4 objects, 4 indices", Object("fasl", U32({4, 1, 4, 0, 1, 2, 9})), 0},
      {"4 objects, no indices", Object("vasl", U32({4, 0, 0})), 0},
      {"marker of 0 bytes", Object("mrkr", Points(1) + U32({0, 0, 8, 0, 0})), kMF3D_EmptyImage},
      {"polygon of 2", Object("plyg", U32({2}) + Points(2)), kMF3D_TooFewVertices},
      {"polyline of 1", Object("plyl", U32({1}) + Points(1)), kMF3D_TooFewVertices},
      {"polyline of 2", Object("plyl", U32({2}) + Points(2)), 0},
      {"trigrid 65536 x 65536", Object("trig", U32({65536, 65536}) + Points(4)), kMF3D_ParseError},
      {"trigrid 1 row", Object("trig", U32({1, 4}) + Points(4)), kMF3D_TooFewVertices},
      {"general polygon of no contours", Object("gpgn", U32({0})), kMF3D_NoContours},
      {"general polygon contour of 2", Object("gpgn", U32({1, 2}) + Points(2)), kMF3D_TooFewVertices},
      {"no corners", Object("crnr", U32({0})), kMF3D_NoCorners},
      {"corner of no faces", Object("crnr", U32({1, 0, 0})), kMF3D_CornerWithoutFaces},
      {"no edges", Object("edge", U32({0})), kMF3D_NoEdges},
      {"curve order 1", Object("nrbc", U32({1, 2}) + Points(2) + U32({0, 0, 0})), kMF3D_OrderTooSmall},
      {"curve of 1 point", Object("nb2c", U32({2, 1}) + Points(1)), kMF3D_TooFewControlPoints},
      {"patch of 1 column", Object("nrbp", U32({2, 2, 2, 1})), kMF3D_TooFewControlPoints},
      {"trimesh of 2 points", Object("tmsh", U32({0, 0, 0, 0, 2, 0}) + Points(2)), kMF3D_TooFewVertices},
      {"trimesh without box", Object("tmsh", U32({0, 0, 0, 0, 3, 0}) + Points(3)), 0},
      {"box of two values", Object("box ", F32(1) + F32(2)), 0},
      {"box stopping after a vector", Object("box ", Points(1)), kMF3D_ParseError},
      {"torus without ratio", Object("tors", Points(4)), kMF3D_ParseError},
      {"image mask of height 0", Object("immk", U32({8, 0, 1})), kMF3D_OutOfMemory},
      {"image mask of 2^32 bytes", Object("immk", U32({8, 65536, 65536})), kMF3D_ParseError},
      {"pixmap of 0 bytes", Object("txpm", U32({2, 0, 6, 24, 2, 0, 0})), kMF3D_EmptyImage},
      {"pixmap of width 0", Object("txpm", U32({0, 1, 4, 24, 2, 0, 0, 0xAABBCCDD})), 0},
      {"pixmap longer than its data", Object("txpm", U32({2, 2, 64, 24, 2, 0, 0, 0})), kMF3D_ParseError},
      {"clear colour of 16 bytes", Object("imcc", U32({0, 0, 0, 0})), 0},
      {"unicode longer than its data", Object("uncd", U32({1000, 0})), kMF3D_ParseError},
      {"subdivision of one count", Object("sbdv", U32({0, 4})), kMF3D_ParseError},
      {"subdivision size", Object("sbdv", U32({1}) + F32(2)), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read_One("counts", c.object), c.code) << c.name;
  }
}

TEST(MF3DRecords, TextFormCountsAndWords) {
  struct Case {
    const char* text;
    std::int32_t code;
  } cases[] = {
      {"Rotate ( Y 1 )", 0},
      {"Rotate ( W 1 )", kMF3D_BadLabel},
      {"Mesh ( 3 0 0 0 1 0 0 0 1 0 1 0 3 0 1 2 )", 0},
      {"Mesh ( 3 0 0 0 1 0 0 0 1 0 1 0 -2 0 1 )", kMF3D_TooFewVertices},
      {"Mesh ( 3 0 0 0 1 0 0 0 1 0 4294967295 0 3 0 1 2 )", kMF3D_ParseError},
      {"FaceAttributeSetList ( 4 Exclude 5 0 1 2 3 4 )", kMF3D_TooManyIndices},
      {"DisplayGroup ( stray ( words ) \"here\" )", 0},
      {"TriMesh ( 1 0 0 0 3 0 0 1 2 0 0 0 1 0 0 0 1 0 whatever ( is ) here )", 0},
      {"Box ( 1 2 )", 0},
      {"PixmapTexture ( 1 1 0 24 RGB24 BigEndian BigEndian )", kMF3D_EmptyImage},
      {"SubdivisionStyle ( WorldSpace 2.5 )", 0},
      {"Caps ( Bottom | Top )", 0},
  };
  for (const Case& c : cases) {
    const std::string path = Write_File("text.3dmf", std::string("3DMetafile ( 1 6 Normal > )\n") + c.text + "\n");
    MF3DFile* s = nullptr;
    ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &s), 0) << c.text;
    MF3DObjHeader* o = nullptr;
    ASSERT_EQ(MF3DReadAnObject(s, &o), 0);
    MF3DDisposeObject(o);
    o = nullptr;
    EXPECT_EQ(MF3DReadAnObject(s, &o), c.code) << c.text;
    if (o && o->objectType == MF3D_Tag("caps")) EXPECT_EQ(reinterpret_cast<MF3DCapsObj*>(o)->flags, 3u);
    MF3DDisposeObject(o);
    MF3DClose(s);
  }
}

TEST(MF3DRecords, OptionalDataAndFileVersion) {
  auto no_data = [](const MF3DObjHeader* o) { EXPECT_EQ(reinterpret_cast<const MF3DBoxObj*>(o)->data, nullptr); };
  EXPECT_EQ(Read_One("box", Object("box ", ""), no_data), 0);
  EXPECT_EQ(Read_One("box", Object("box ", F32(1) + F32(2)), no_data), 0);
  // The ellipsoid's four extra values come with version 1.5 and later only.
  EXPECT_EQ(Read_One("elpd", Object("elpd", Points(4)), {}, 0), 0);
  EXPECT_NE(Read_One("elpd", Object("elpd", Points(4) + U32({0, 0, 0, 0})), {}, 0), 0);
  EXPECT_EQ(Read_One("elpd", Object("elpd", Points(4)), {}, 5), kMF3D_ParseError);
  EXPECT_EQ(Read_One("elpd", Object("elpd", Points(4) + U32({0, 0, 0, 0})), {}, 5), 0);
}

TEST(MF3DRecords, AttributesShareOneRecordPerType) {
  const std::string path = Write_File("attributes", Header() + Object("nrml", Points(1)) +
                                                        Object("nrml", F32(7) + F32(8) + F32(9)) +
                                                        Object("sruv", F32(1)) + Object("sruv", F32(2) + F32(3)));
  MF3DFile* s = nullptr;
  ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &s), 0);
  MF3DObjHeader *header = nullptr, *first = nullptr, *second = nullptr;
  ASSERT_EQ(MF3DReadAnObject(s, &header), 0);
  MF3DDisposeObject(header);
  ASSERT_EQ(MF3DReadAnObject(s, &first), 0);
  ASSERT_EQ(MF3DReadAnObject(s, &second), 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(MF3DDisposeObject(first), 0);
  EXPECT_EQ(reinterpret_cast<MF3DNormalObj*>(second)->normal[2], 9.0f);
  MF3DObjHeader* uv = nullptr;
  EXPECT_EQ(MF3DReadAnObject(s, &uv), kMF3D_ParseError);  // one value of two
  ASSERT_EQ(MF3DReadAnObject(s, &uv), 0);
  EXPECT_EQ(uv, &qd3d_surface_uv_obj.header);
  EXPECT_EQ(qd3d_surface_uv_obj.uv[1], 3.0f);
  EXPECT_EQ(MF3DClose(s), 0);
}

}  // namespace
