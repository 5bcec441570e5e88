// NURBS curves and surfaces, faces and patches: bodies and blocks against
// dk_tool.py's at every version, the knot rule, counts and arrays in step,
// trims of several curves, and hostile counts.
#include <cstdlib>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_face.h"
#include "dbdk/dk_nurbs.h"
#include "dbdk/dk_patch.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_spline.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Compares curves, surfaces, patches and faces with what the tool writes from the same JSON
// records, then feeds the readers odd knot counts, misplaced fields and impossible sizes. For
// binary data, Body reads the tool's prototype and leaves its stream at the start of the record;
// the test reads the record, writes it with a prototype of its own and compares all the bytes. For
// text, the keyword is read first and picks the reader, since the readers start after it.
// DK_VERSION is global and decides which fields a prototype lists, so it must be set before one is
// built.
class Surface : public dk_test::Dk_Test {};

// Four points of order 4 make a full vector of 4 + 4 = 8 knots, of which the binary form keeps the
// inner six.
const char* kCurve = R"({"order": 4, "closed": 0, "rational": 1, "uniformity": 2, "start": 1.5, "end": 4.25,
  "noStep": 7, "closeInfo": 3, "knots": [0, 0, 0, 0, 1, 1, 1, 1],
  "points": [[0, 0, 0, 1, 5], [1, 2, 0, 0.5], [2, 2, 1, 1], [3, 0, 1.25, 2]]})";
// The grid is 3 by 4 with V running fastest, so the last point is entry 2 * 4 + 3 = 11. Its z of
// 0.5 is unlike the others and shows up a misplaced row.
const char* kSurface = R"({"u": {"order": 3, "noPoints": 3, "knots": [0, 0, 0, 1, 1, 1], "start": 0, "end": 1},
  "v": {"order": 4, "noPoints": 4, "knots": [0, 0.5, 1, 1.5, 2], "start": 0.5, "end": 2, "closed": 1},
  "uniformity": 1, "flag": 2, "noStep": [4, 5], "curve": [2, 3], "bottom": [1, 0], "top": [0, 1],
  "closeInfo": [2, 1], "approx_type": 3, "viewDep": 1, "spacial": 2.5, "curv_u": 1.25, "curv_v": 0.75,
  "recMin": 2, "recMax": 9, "recursion": 1,
  "points": [[0,0,0,1],[0,1,0,1],[0,2,0,1],[0,3,0,1],[1,0,1,1],[1,1,1,1],[1,2,1,1],[1,3,1,1],
             [2,0,0,1],[2,1,0,1],[2,2,0,1],[2,3,0.5,1]],
  "trims": [{"boundary": 1, "curves": [{"order": 2, "knots": [0, 1], "points": [[0, 0, 0, 1], [1, 0, 0, 1]]},
                                       {"order": 2, "points": [[1, 0, 0, 1], [1, 1, 0, 1]]}]},
            {"boundary": 0, "curves": [{"order": 3, "closed": 1}]}]})";
const char* kPatch = R"({"utype": 1, "vtype": 3, "upoint": 2, "vpoint": 3, "uclose": 1, "utension": 0.5,
  "vtension": 0.25, "ustep": 4, "vstep": 6, "ucurve": 2, "vcurve": 0, "ubottom": 1, "vtop": 1, "field16": 9,
  "viewDep": 1, "spacial": 2, "curv_u": 3, "curv_v": 4, "recMin": 2, "recMax": 8, "recursion": 1, "approx_type": 2,
  "points": [[0,0,0],[0,1,0],[0,2,1],[1,0,0],[1,1,2],[1,2,3]], "tags": [1, 0, 2, 0, 3, 4]})";
const char* kSplineFace = R"({"flag": 1, "outline": {"type": 1, "tension": 0.5, "step": 3,
  "keys": [{"position": [0, 0, 0], "previous": [-1, 0, 0], "next": [1, 0, 0], "flag": 1},
           {"position": [2, 0, 0], "constraint": 4, "segment": 2}]},
  "holes": [{"type": 0, "keys": [{"position": [0.5, 0.5, 0]}, {"position": [0.75, 0.5, 0]}]}, {"type": 2}]})";

std::string nurbs_face() { return std::string(R"({"flag": 0, "curves": [)") + kCurve + ", " + kCurve + "]}"; }

// Reads the tool's "PROT" chunk and body, and writes both again our way.
struct Body {
  std::vector<unsigned char> tools;
  DK_Prototype* prototype = nullptr;
  DK_Stream in;
  // The bytes are moved into tools, so the stream has to be built from tools and not from the
  // emptied parameter. Members are initialised in the order they are declared, so tools must stay
  // declared before in.
  explicit Body(std::vector<unsigned char> bytes) : tools(std::move(bytes)), in(tools.data(), tools.size()) {
    std::int32_t tag = 0;
    dk_readI32(&in, &tag);
    // Without a leading "PROT" tag the prototype stays null. With it, the stream ends up at the
    // first byte of the body.
    if (tag == DK_tag("PROT")) prototype = DK_prototypeRead(&in);
  }
  // The prototype belongs to this object, so tests dispose only of the record they read with it.
  ~Body() { DK_prototypeDispose(&prototype); }
};

std::vector<unsigned char> with_prototype(DK_Prototype* p, const std::vector<unsigned char>& body) {
  DK_Stream s;
  DK_prototypeWrite(&s, p);
  s.bytes.insert(s.bytes.end(), body.begin(), body.end());
  return s.bytes;
}

// The writer is passed in, so one helper serves curves, surfaces, patches and faces, whose text
// writers take the same three arguments.
template <typename T, typename Write>
std::string ascii(const T* r, Write write) {
  DK_Stream s;
  write(&s, r, "");
  return dk_text(s);
}

TEST_F(Surface, BodiesAndBlocksOfEveryVersionEqualTheTools) {
  for (int version : {1, 3, 4, 7}) {
    // The reset comes before the version is set, so the version under test is the last thing
    // assigned and nothing from the previous pass remains.
    DK_settingsReset();
    DK_VERSION = version;
    const std::string v = std::to_string(version);
    auto listing = [&](const std::string& kinds, const std::string& piece) {
      return R"({"pieces": [{"prototype": {"version_index": )" + v + R"(, "kinds": )" + kinds + "}}, " + piece + "]}";
    };
    // Patches: before 3.0 no tessellation settings and no tags.
    {
      Body b(tool_write(listing("[6]", std::string(R"({"patch": )") + kPatch + "}")));
      DK_Patch* p = DK_patchReadBinary(&b.in, b.prototype);
      EXPECT_EQ(dk_left(&b.in), 0u);
      ASSERT_TRUE(p->controlPoints);
      EXPECT_EQ(p->controlPoints[5][2], 3.0f);
      EXPECT_EQ(p->field16, 9);
      // Files below version index 4 do not carry these fields, so 5, 10, 1 and the zero tag are
      // the reader's defaults, not values from kPatch.
      EXPECT_EQ(p->spacial, version >= 4 ? 2.0f : 5.0f);
      EXPECT_EQ(p->recMax, version >= 4 ? 8 : 10);
      EXPECT_EQ(p->approx_type, version >= 4 ? 2 : 1);
      EXPECT_EQ(p->taggedPoints[5], version >= 4 ? 4 : 0);
      DK_Prototype* ours = nullptr;
      // No version is passed here; the prototype follows DK_VERSION, and its bytes are part of the
      // comparison below.
      DK_prototypeInitPatch(&ours, 1);
      DK_Stream out;
      DK_patchWriteBinary(&out, p, ours);
      EXPECT_EQ(with_prototype(ours, out.bytes), b.tools) << "patch " << version;
      DK_prototypeDispose(&ours);
      DK_patchDispose(&p);
    }
    // Faces of both kinds: a NURBS face before 3.0 has no field at all.
    for (const std::string& face : {std::string(kSplineFace), nurbs_face()}) {
      Body b(tool_write(listing("[7, 3, 18, 29]", R"({"face": )" + face + "}")));
      DK_Face* f = DK_faceReadBinary(&b.in, b.prototype);
      EXPECT_EQ(dk_left(&b.in), 0u);
      // Both records start with {"flag": and a space, which puts the flag's digit at index 9.
      // Changing how either record begins would break this test of the kind.
      const bool nurbs = face[9] == '0';
      // Below version index 4 nothing in the body says that the face has curves, so it reads back
      // as a spline face.
      EXPECT_EQ(f->flag, nurbs && version >= 4 ? DK_FACE_NURBS : DK_FACE_SPLINE);
      if (!nurbs) {
        ASSERT_EQ(f->nbHoles, 2);
        EXPECT_EQ(f->outline->keys[1].constraint, 4);
      } else if (version >= 4) {
        ASSERT_EQ(f->nbCurves, 2);
        EXPECT_EQ(f->curves[1]->noKnots, 6);  // the inner knots
      }
      DK_Prototype* ours = nullptr;
      DK_prototypeInitFace(&ours, 1);
      DK_Stream out;
      // An older NURBS face has lost its kind and its curves by now, so there is nothing to write
      // that could match the tool's bytes.
      if (!nurbs || version >= 4) {
        DK_faceWriteBinary(&out, f, ours);
        EXPECT_EQ(with_prototype(ours, out.bytes), b.tools) << "face " << version;
      }
      DK_prototypeDispose(&ours);
      DK_faceDispose(&f);
    }
  }
  // NURBS bodies, tagged and listed.
  DK_Prototype* p = nullptr;
  // All three calls add to the same prototype, because a surface body also contains trims, and
  // those contain curves.
  DK_prototypeInitNurbsSrf(&p, 1);
  DK_prototypeInitNurbsCrv(&p, 0);
  DK_prototypeInitNurbsCompCrv(&p, 0);
  for (bool tagged : {false, true}) {
    const std::string t = tagged ? "true" : "false";
    const std::vector<unsigned char> srf =
        tool_write(std::string(R"({"pieces": [{"nurbs_srf": )") + kSurface + R"(, "tagged": )" + t + "}]}");
    DK_Stream in(srf.data(), srf.size());
    DK_NurbsSrf* f = DK_nurbsSrfBinaryRead(&in, tagged ? nullptr : p);
    EXPECT_EQ(dk_left(&in), 0u);
    EXPECT_EQ(f->totalPoints, 12);
    EXPECT_EQ(f->points[11].z, 0.5);
    ASSERT_EQ(f->nbTrims, 2);
    EXPECT_EQ(f->trims[0]->boundary, 1);
    EXPECT_EQ(f->trims[0]->nbCurves, 2);
    EXPECT_EQ(f->u.noKnots, 4);  // 6 knots for 3 points of order 3: the inner four
    EXPECT_EQ(f->v.noKnots, 5);  // closed, 4 points: 5 expected, written as they are
    EXPECT_EQ(f->viewDep, 1);
    EXPECT_EQ(f->top[1], 1);
    DK_Stream out;
    DK_nurbsSrfBinaryWrite(&out, f);
    // The writer takes no prototype and produces the listed form, so the tagged pass checks
    // reading alone.
    if (!tagged) EXPECT_EQ(out.bytes, srf);
    DK_nurbsSrfDispose(&f);
  }
  DK_prototypeDispose(&p);

  // The ASCII blocks, read and written again byte for byte.
  struct Case {
    const char* piece;
    std::string record;
  } blocks[] = {{"nurbs_crv_ascii", kCurve}, {"nurbs_srf_ascii", kSurface}, {"patch_ascii", kPatch},
                {"face_ascii", kSplineFace}, {"face_ascii", nurbs_face()}};
  for (const Case& c : blocks) {
    const std::vector<unsigned char> text = tool_write(std::string(R"({"pieces": [{")") + c.piece + R"(": )" + c.record + "}]}");
    DK_Stream in(text.data(), text.size());
    std::string keyword;
    ASSERT_TRUE(dk_readWord(&in, &keyword));
    std::string again;
    if (keyword == "Nurbs_Curve") {
      DK_NurbsCrv* r = DK_nurbsCrvAsciiRead(&in);
      again = ascii(r, DK_nurbsCrvAsciiWrite);
      DK_nurbsCrvDispose(&r);
    } else if (keyword == "Nurbs_Surface") {
      DK_NurbsSrf* r = DK_nurbsSrfAsciiRead(&in);
      EXPECT_EQ(r->trims[0]->nbCurves, 2);  // a trim of two curves reads back whole
      again = ascii(r, DK_nurbsSrfAsciiWrite);
      DK_nurbsSrfDispose(&r);
    } else if (keyword == "patch") {
      DK_Patch* r = DK_patchReadAscii(&in);
      again = ascii(r, DK_patchWriteAscii);
      DK_patchDispose(&r);
    } else {
      // The two face kinds have separate readers but share one writer, which picks the form from
      // the face itself.
      DK_Face* r = keyword == "face" ? DK_faceReadAscii(&in) : DK_nurbsFaceReadAscii(&in);
      ASSERT_TRUE(r) << keyword;
      again = ascii(r, DK_faceWriteAscii);
      DK_faceDispose(&r);
    }
    EXPECT_EQ(dk_left(&in), 0u) << keyword;
    EXPECT_EQ(again, std::string(text.begin(), text.end())) << keyword;
  }
}

TEST_F(Surface, AsciiThroughBinaryKeepsAllButRational) {
  const std::vector<unsigned char> text = tool_write(std::string(R"({"pieces": [{"nurbs_crv_ascii": )") + kCurve + "}]}");
  DK_Stream in(text.data() + 12, text.size() - 12);  // after "\nNurbs_Curve"
  DK_NurbsCrv* c = DK_nurbsCrvAsciiRead(&in);
  EXPECT_EQ(c->rational, 1);
  EXPECT_EQ(c->start, 1.5);
  DK_Stream bin;
  DK_nurbsCrvBinaryWrite(&bin, c);
  DK_Stream back(bin.bytes.data(), bin.bytes.size());
  DK_Prototype* p = nullptr;
  DK_prototypeInitNurbsCrv(&p, 1);
  DK_NurbsCrv* b = DK_nurbsCrvBinaryRead(&back, p);
  DK_prototypeDispose(&p);
  std::string expected(text.begin(), text.end());
  // The binary body has no rational setting, so the copy comes back as not rational. The 11
  // characters replaced are three spaces and the word; the rest of the text must match as it is.
  expected.replace(expected.find("   rational"), 11, "   not_rational");
  // The binary body holds the inner knots of a full vector.
  EXPECT_EQ(b->noKnots, 6);
  b->noKnots = 8;
  // The outer pair is put back around the six inner knots 0 0 0 1 1 1. The loop fills entries 1 to
  // 6 and the last is set to 1; entry 0 is left as allocated, and must be 0 for the text to match.
  double* k = DK_nurbsKnotsAllocate(8);
  for (int i = 0; i < 6; ++i) k[i + 1] = b->knots[i];
  k[7] = 1;
  std::free(b->knots);
  b->knots = k;
  EXPECT_EQ(ascii(b, DK_nurbsCrvAsciiWrite), expected);
  DK_nurbsCrvDispose(&b);
  DK_nurbsCrvDispose(&c);
}

TEST_F(Surface, KnotsAreWrittenWithoutTheirOuterPairUnlessAlreadyShort) {
  struct Case {
    int points, order, knots;
    short closed;
    int written;
  } cases[] = {{4, 4, 8, 0, 6}, {4, 4, 6, 0, 6}, {5, 4, 6, 1, 6}, {5, 4, 8, 1, 6}, {3, 2, 1, 0, 0}, {3, 2, 0, 0, 0}};
  for (const Case& c : cases) {
    DK_NurbsCrv* crv = DK_nurbsCrvAllocate();
    crv->order = c.order;
    crv->noPoints = c.points;
    crv->points = DK_nurbsPointsAllocate(c.points);
    crv->closed = c.closed;
    crv->noKnots = c.knots;
    crv->knots = DK_nurbsKnotsAllocate(c.knots);
    // Each knot holds its own index, so the first value read back tells which were written: 1 when
    // the outer pair was dropped from 8, 0 when 6 were kept as they were.
    for (int i = 0; i < c.knots; ++i) crv->knots[i] = i;
    DK_Stream out;
    DK_nurbsCrvBinaryWrite(&out, crv);
    DK_NurbsCrv* back = nullptr;
    DK_Prototype* p = nullptr;
    DK_prototypeInitNurbsCrv(&p, 1);
    DK_Stream listed(out.bytes.data(), out.bytes.size());
    back = DK_nurbsCrvBinaryRead(&listed, p);
    EXPECT_EQ(back->noKnots, c.written) << c.points << " " << c.knots;
    if (c.written == 6 && c.knots == 8) EXPECT_EQ(back->knots[0], 1.0);
    if (c.written == 6 && c.knots == 6) EXPECT_EQ(back->knots[0], 0.0);
    EXPECT_EQ(dk_left(&listed), 0u);
    DK_prototypeDispose(&p);
    DK_nurbsCrvDispose(&back);
    DK_nurbsCrvDispose(&crv);
  }
}

TEST_F(Surface, HostileCountsAreRefusedOrEndTheBody) {
  // A knot count above what the record holds refuses it.
  DK_Stream k;
  dk_writeI16(&k, 4);
  dk_writeI32(&k, 0);
  dk_writeI32(&k, 40000);
  // All the bytes that 40000 doubles need are present, so the refusal comes from the count itself
  // and not from a short stream.
  k.bytes.resize(k.bytes.size() + 40000 * 8);
  DK_Stream kin(k.bytes.data(), k.bytes.size());
  DK_NurbsCrv* c = DK_nurbsCrvBinaryRead(&kin, nullptr);
  EXPECT_TRUE(kin.failed);
  EXPECT_EQ(c->knots, nullptr);
  DK_nurbsCrvDispose(&c);
  // U × V = 65536 × 65536 in 64 bits against the bytes left.
  DK_Stream uv;
  // The product is 2 to the power 32, which wraps to 0 in 32 bits and would then appear to fit in
  // the 64 bytes that follow.
  dk_writeI16(&uv, 2);
  dk_writeI32(&uv, 65536);
  dk_writeI32(&uv, 65536);
  uv.bytes.resize(uv.bytes.size() + 64);
  DK_Stream uvin(uv.bytes.data(), uv.bytes.size());
  DK_NurbsSrf* f = DK_nurbsSrfBinaryRead(&uvin, nullptr);
  EXPECT_EQ(f->points, nullptr);
  EXPECT_EQ(f->totalPoints, 0);
  DK_nurbsSrfDispose(&f);
  DK_Stream uva(std::string("{ U_Dir { noPoints 65536 } V_Dir { noPoints 65536 } }"));
  f = DK_nurbsSrfAsciiRead(&uva);
  EXPECT_EQ(f->points, nullptr);
  DK_nurbsSrfDispose(&f);
  DK_Stream knots(std::string("{ noKnots 40000 knots { [0] value 1 } }"));
  c = DK_nurbsCrvAsciiRead(&knots);
  EXPECT_TRUE(knots.failed);
  EXPECT_EQ(c->noKnots, 0);
  DK_nurbsCrvDispose(&c);
  // Patch tags before the points read nothing; a grid the bytes can't hold.
  DK_Stream t;
  // Id 25 is the tag list, which has no length until the grid is known. It must consume nothing
  // here: if it took a value, the 3 that starts the point block would be lost and the rest read
  // out of step.
  dk_writeI16(&t, 25);
  dk_writeI16(&t, 3);
  dk_writeI16(&t, 1);
  dk_writeI16(&t, 1);
  for (float x : {1.0f, 2.0f, 3.0f}) dk_writeF32(&t, x);
  dk_writeI16(&t, 0);
  DK_Stream tin(t.bytes.data(), t.bytes.size());
  DK_Patch* p = DK_patchReadBinary(&tin, nullptr);
  EXPECT_EQ(p->controlPoints[0][2], 3.0f);
  EXPECT_EQ(p->taggedPoints[0], 0);
  EXPECT_EQ(dk_left(&tin), 0u);
  DK_patchDispose(&p);
  DK_Stream big;
  dk_writeI16(&big, 3);
  dk_writeI16(&big, 32767);
  dk_writeI16(&big, 32767);
  DK_Stream bin(big.bytes.data(), big.bytes.size());
  p = DK_patchReadBinary(&bin, nullptr);
  EXPECT_EQ(p->controlPoints, nullptr);
  // The size goes back to 0 along with the missing array, so a loop over the grid does not touch a
  // null pointer.
  EXPECT_EQ(p->upoint, 0);
  DK_patchDispose(&p);
}

TEST_F(Surface, AsciiCountsAndArraysStayInStep) {
  // A count after its block resizes it; surplus entries are dropped.
  DK_Stream c(std::string("{ noKnots 2 knots { [0] value 1 [1] value 2 [2] value 3 } noKnots 3 "
                          "noPoints 1 Vertices { [0] position 1 2 3 4 [1] position 5 6 7 8 } noPoints 2 }"));
  DK_NurbsCrv* crv = DK_nurbsCrvAsciiRead(&c);
  ASSERT_EQ(crv->noKnots, 3);
  EXPECT_EQ(crv->knots[1], 2.0);
  // The third entry was dropped when the count was 2, so growing to 3 gives a fresh 0 and not the
  // 3 from the text.
  EXPECT_EQ(crv->knots[2], 0.0);
  ASSERT_EQ(crv->noPoints, 2);
  EXPECT_EQ(crv->points[0].w, 4.0);
  EXPECT_EQ(crv->points[1].w, 1.0);  // a new point's default
  DK_nurbsCrvDispose(&crv);
  // A surface ends with U × V points whatever its point block said.
  DK_Stream s(std::string("{ U_Dir { noPoints 3 } V_Dir { noPoints 4 } noPoints 2 Vertices { [0] position 1 1 1 1 } }"));
  DK_NurbsSrf* f = DK_nurbsSrfAsciiRead(&s);
  EXPECT_EQ(f->totalPoints, 12);
  EXPECT_EQ(f->points[0].x, 1.0);
  EXPECT_EQ(f->points[11].w, 1.0);
  DK_nurbsSrfDispose(&f);
  // The one-line trim form: one "Curve_number:" and several blocks.
  DK_Stream t(std::string("{ Number_of_trims: 1 Trim_Curve # 0 Curve_is_a_Boundary Curve_number: 1 "
                          "Nurbs_Curve { order 2 } Nurbs_Curve { order 3 } viewDep 7 }"));
  f = DK_nurbsSrfAsciiRead(&t);
  ASSERT_EQ(f->nbTrims, 1);
  // "Curve_number: 1" is followed by two curve blocks, and both are kept: the blocks decide the
  // count, not the number.
  ASSERT_EQ(f->trims[0]->nbCurves, 2);
  EXPECT_EQ(f->trims[0]->curves[1]->order, 3);
  EXPECT_EQ(f->trims[0]->boundary, 1);
  // The text says 7, but the field is a yes or no, so a nonzero value is stored as 1. The patch
  // further down does the same.
  EXPECT_EQ(f->viewDep, 1);
  DK_nurbsSrfDispose(&f);
  // Patch: points block of 2 × 3 written as the rows; a count after it resizes.
  DK_Patch* p = DK_patchAllocate();
  p->upoint = 2, p->vpoint = 3;
  p->controlPoints = DK_patchAllocatePoints(2, 3);
  const std::string text = ascii(p, DK_patchWriteAscii);
  EXPECT_NE(text.find("  {\n    [0,0]  position  0.000  0.000  0.000\n    [0,1]  position  0.000  0.000  0.000\n"
                      "    [0,2]  position  0.000  0.000  0.000\n\n    [1,0]  position"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[1,2]  tagged  0 \n"), std::string::npos);
  DK_patchDispose(&p);
  // With a 1 by 2 grid the entry [0,2] lies outside and is dropped. The later vpoint 3 adds a
  // third point, which is therefore zero and not 7 8 9.
  DK_Stream pa(std::string("{ utype NURBS upoint 1 vpoint 2 controlPoints { [0,0] position 1 2 3 [0,1] position 4 5 6 "
                           "[0,2] position 7 8 9 } viewDep 7 vpoint 3 }"));
  p = DK_patchReadAscii(&pa);
  EXPECT_EQ(p->utype, 0);
  EXPECT_EQ(p->viewDep, 1);
  ASSERT_TRUE(p->controlPoints);
  EXPECT_EQ(p->controlPoints[1][2], 6.0f);
  EXPECT_EQ(p->controlPoints[2][2], 0.0f);
  EXPECT_EQ(p->taggedPoints, nullptr);
  DK_patchDispose(&p);
}

TEST_F(Surface, FacesOfBothKinds) {
  // A NURBS face without curves.
  DK_Face* f = DK_faceAllocate();
  f->flag = DK_FACE_NURBS;
  const std::string text = ascii(f, DK_faceWriteAscii);
  // The number after "holes" is the curve count less the exterior one, so a face without curves
  // writes -1. Reading it back has to give 0 curves, not a negative count.
  EXPECT_EQ(text, "\nNURBS_face: holes -1\n{\n}\n");
  // The newline, the 11 characters of "NURBS_face:" and a space make 13, so the reader starts at
  // "holes".
  DK_Stream in(text.substr(13));
  DK_Face* back = DK_nurbsFaceReadAscii(&in);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nbCurves, 0);
  DK_faceDispose(&back);
  // A NURBS face whose block lacks its curve keyword gives none.
  DK_Stream bad(std::string("holes 0 { exterior Spline { } }"));
  EXPECT_EQ(DK_nurbsFaceReadAscii(&bad), nullptr);
  // A face switched from splines to curves keeps both arrays with their lengths.
  f->flag = DK_FACE_SPLINE;
  f->nbHoles = 2;
  // Two slots are allotted but only the first is filled. The null second hole still has to be
  // written, as the count read back is 2.
  f->holes = static_cast<DK_Spline**>(std::calloc(2, sizeof(DK_Spline*)));
  f->holes[0] = DK_splineAllocate();
  f->nbCurves = 1;
  f->curves = static_cast<DK_NurbsCrv**>(std::calloc(1, sizeof(DK_NurbsCrv*)));
  f->curves[0] = DK_nurbsCrvAllocate();
  DK_Prototype* p = nullptr;
  // Curves in a face need version index 4 or later, and the version must be in place before the
  // prototype is built from it.
  DK_VERSION = 7;
  DK_prototypeInitFace(&p, 1);
  for (int flag : {DK_FACE_SPLINE, DK_FACE_NURBS}) {
    f->flag = flag;
    DK_Stream out;
    DK_faceWriteBinary(&out, f, p);
    DK_Stream r(out.bytes.data(), out.bytes.size());
    DK_Face* g = DK_faceReadBinary(&r, p);
    EXPECT_EQ(dk_left(&r), 0u);
    // The flag alone chooses which array is written: 2 holes or 1 curve from the same face. An
    // array written with the other's length would give the wrong count or leave bytes over.
    EXPECT_EQ(flag == DK_FACE_SPLINE ? g->nbHoles : g->nbCurves, flag == DK_FACE_SPLINE ? 2 : 1);
    DK_faceDispose(&g);
    ascii(f, DK_faceWriteAscii);
  }
  // A spline face read from ASCII has its outline and holes closed.
  DK_Stream sf(std::string("{ type LINEAR nbKeys 1 controlPoints { [0] position 1 2 3 } hole [0] { nbKeys 0 } }"));
  DK_Face* s = DK_faceReadAscii(&sf);
  EXPECT_EQ(s->outline->close, 1);
  ASSERT_EQ(s->nbHoles, 1);
  EXPECT_EQ(s->holes[0]->close, 1);
  DK_faceDispose(&s);
  DK_prototypeDispose(&p);
  DK_faceDispose(&f);
}

}  // namespace
