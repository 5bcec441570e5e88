// Splines: the Bezier point list and its regrouping, both body forms, the
// ".spl" files against dk_tool.py's, holes, name tables and damaged input.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_spline.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Checks the spline readers and writers by round trips and by hand-made input. A test gets a
// DK_Spline from bezier3, from text or from bytes, sends it through the text or binary form, and
// compares coordinates, counts or the text that ascii gives. The binary reader takes either a
// prototype that lists the field ids or null, when each field carries its own id in front. The
// file version is the global DK_VERSION, so it is set ahead of the calls that depend on it.
// Splines handed back by a reader are the test's to dispose of.
class Spline : public dk_test::Dk_Test {};

// Three Bezier keys whose points are all different.
DK_Spline* bezier3(short close) {
  DK_Spline* sp = DK_splineAllocate();
  sp->type = DK_SPLINE_BEZIER;
  sp->close = close;
  sp->nbKeys = 3;
  sp->keys = DK_splineKeyAllocate(3);
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) {
      // The quarter tells the three points of a key apart, the units the coordinate and the tens
      // the key: keys[2].next[1] is 21.75. Such values are exact in a float, so a byte comparison
      // after a round trip is fair.
      sp->keys[k].previous[c] = 10.0f * k + c + 0.25f;
      sp->keys[k].position[c] = 10.0f * k + c + 0.5f;
      sp->keys[k].next[c] = 10.0f * k + c + 0.75f;
    }
  return sp;
}

// A prototype whose spline list carries the older point list.
DK_Prototype* point_list_prototype() {
  DK_Prototype* p = DK_prototypeAllocate();
  // The order of the ids is the order of the fields in the body: 1 is the type, 3 the close flag
  // and 2 the point list. The final 0 adds no bytes to what is written.
  const std::int16_t ids[] = {1, 3, 2, 0};
  p->count[DK_PROTO_SPLINE] = 4;
  p->list[DK_PROTO_SPLINE] = static_cast<std::int16_t*>(SI_malloc(sizeof ids));
  std::memcpy(p->list[DK_PROTO_SPLINE], ids, sizeof ids);
  return p;
}

std::string ascii(const DK_Spline* sp) {
  DK_Stream s;
  DK_splineWriteAscii(&s, sp, "");
  return dk_text(s);
}

DK_Spline* spline_from_text(const std::string& text, short* n = nullptr, DK_Spline*** holes = nullptr) {
  DK_Stream s(text);
  return DK_splineReadAscii(&s, n, holes);
}

TEST_F(Spline, BezierPointListRegroupsIntoTheSameKeys) {
  struct Case {
    short close;
    int points;
  } cases[] = {{0, 7}, {1, 9}};
  for (const Case& c : cases) {
    DK_Spline* sp = bezier3(c.close);
    DK_Prototype* p = point_list_prototype();
    DK_Stream s;
    ASSERT_EQ(DK_splineWriteBinary(&s, sp, p), 1);
    // type, close, then the count of the point list.
    std::int16_t count = 0;
    DK_Stream peek(s.bytes.data() + 4, 2);
    dk_readI16(&peek, &count);
    EXPECT_EQ(count, c.points);
    // Type, close and count take two bytes each, and a point is three 4-byte floats: 6 + 12 * 7 =
    // 90 bytes open, 114 closed.
    EXPECT_EQ(s.bytes.size(), 6u + 12u * c.points);

    DK_Stream in(s.bytes.data(), s.bytes.size());
    DK_Spline* back = DK_splineReadBinary(&in, p);
    ASSERT_EQ(back->nbKeys, 3) << c.close;
    EXPECT_EQ(dk_left(&in), 0u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(0, std::memcmp(back->keys[k].position, sp->keys[k].position, 12)) << k;
      // An open spline's ends have no outer tangent points.
      if (k > 0 || c.close) {
        EXPECT_EQ(0, std::memcmp(back->keys[k].previous, sp->keys[k].previous, 12)) << k;
      }
      if (k < 2 || c.close) {
        EXPECT_EQ(0, std::memcmp(back->keys[k].next, sp->keys[k].next, 12)) << k;
      }
      // The list holds coordinates only, so the constraint and segment of a regrouped key are
      // values the reader supplies.
      EXPECT_EQ(back->keys[k].constraint, 2);
      EXPECT_EQ(back->keys[k].segment, 1);
    }
    DK_splineDispose(&back);
    DK_splineDispose(&sp);
    DK_prototypeDispose(&p);
  }
}

TEST_F(Spline, PointListTooLongForItsCountIsCutInStep) {
  // 11000 open Bezier keys expand to 32998 points; the 16-bit count says
  // 32767 and exactly that many follow, so the body reads back in step.
  DK_Spline* sp = DK_splineAllocate();
  sp->type = DK_SPLINE_BEZIER;
  sp->nbKeys = 11000;
  sp->keys = DK_splineKeyAllocate(11000);
  DK_Prototype* p = point_list_prototype();
  DK_Stream s;
  DK_splineWriteBinary(&s, sp, p);
  EXPECT_EQ(s.bytes.size(), 6u + 12u * 32767u);
  DK_Stream in(s.bytes.data(), s.bytes.size());
  DK_Spline* back = DK_splineReadBinary(&in, p);
  // The first key needs one point and each further key three, so 32767 points give 32766 / 3 + 1 =
  // 10923 keys. The cut falls just after a position, which leaves no spare points.
  EXPECT_EQ(back->nbKeys, (32767 - 1) / 3 + 1);
  EXPECT_EQ(dk_left(&in), 0u);
  EXPECT_FALSE(in.failed);
  DK_splineDispose(&back);
  DK_splineDispose(&sp);
  DK_prototypeDispose(&p);
}

// Before the call nbKeys counts raw points, each held in the position of its own entry; after it,
// nbKeys counts real keys. Open lists give (points - 1) / 3 + 1 keys, so 5 points make 2 and one
// point is left over. Closed lists give points / 3, so 4 points make 1 and 2 points make none.
TEST_F(Spline, ShrinkBezierCountsKeysAndDropsSpareOrShortPoints) {
  struct Case {
    short close;
    short points;
    short keys;
  } cases[] = {{0, 1, 1}, {0, 5, 2}, {0, 7, 3}, {1, 9, 3}, {1, 2, 0}, {0, 0, 0}, {1, 4, 1}};
  for (const Case& c : cases) {
    DK_Spline* sp = DK_splineAllocate();
    sp->close = c.close;
    sp->nbKeys = c.points;
    sp->keys = DK_splineKeyAllocate(c.points);
    // Numbering the points from 1 shows where each one lands, and keeps the first apart from a
    // zeroed field.
    for (int i = 0; i < c.points; ++i) sp->keys[i].position[0] = static_cast<float>(i + 1);
    DK_splineShrinkBezier(sp);
    EXPECT_EQ(sp->nbKeys, c.keys) << c.points << " points, close " << c.close;
    EXPECT_EQ(sp->keys == nullptr, c.keys == 0);
    if (c.keys > 0) {
      EXPECT_EQ(sp->keys[0].position[0], 1.0f);
      // The second point becomes the first key's next tangent. A lone open key has no second
      // point, so its tangent stays 0.
      EXPECT_EQ(sp->keys[0].next[0], c.keys > 1 || c.close ? 2.0f : 0.0f);
    }
    DK_splineDispose(&sp);
  }
}

TEST_F(Spline, SplFilesEqualTheToolsByteForByteAtEveryVersion) {
  // The last key gives only a position, so the fields it leaves out must get the same defaults
  // here as in the tool. The fractions used are exact in binary, so rounding cannot cause a
  // difference.
  const std::string spline = R"({"name": "arc", "type": 1, "close": 1, "tension": 0.5, "step": 7, "phantom": 1,
    "keys": [{"previous": [-1, 0, 0], "position": [0, 0, 0], "next": [1, 0, 0], "constraint": 4, "segment": 2, "flag": 1},
             {"previous": [2, 1, 0], "position": [3, 1, 0.5], "next": [4, 1, 0], "constraint": 0, "segment": 0},
             {"position": [6, -2.125, 1e3]}]})";
  for (int version : {1, 3, 4, 7}) {
    DK_VERSION = version;
    const std::string v = std::to_string(version);
    const std::string header = R"({"header": {"magic": 1400960564, "version_index": )" + v + R"(, "comment": null}})";
    const std::vector<unsigned char> tools = tool_write(
        R"({"pieces": [)" + header + R"(, {"prototype": {"version_index": )" + v +
        R"(, "kinds": [3, 18]}}, {"tag": "SPLN"}, {"spline": )" + spline + "}]}");
    DK_Stream in(tools.data(), tools.size());
    DK_Spline* ours = DK_splineReadStream(&in);
    ASSERT_TRUE(ours) << version;
    EXPECT_EQ(dk_left(&in), 0u);
    EXPECT_STREQ(ours->name, "arc");
    EXPECT_EQ(ours->nbKeys, 3);
    EXPECT_EQ(ours->keys[2].position[2], 1000.0f);
    EXPECT_EQ(ours->keys[0].flag, 1);
    DK_Stream out;
    ASSERT_EQ(DK_splineWriteStream(&out, ours, 1), 1);
    // Equal bytes cover the header, the prototype and the tag as well as the spline body.
    EXPECT_EQ(out.bytes, tools) << "version " << version;

    // The tagged body, without a prototype, reads as the same spline.
    const std::vector<unsigned char> tagged =
        tool_write(R"({"pieces": [)" + header + R"(, {"tag": "SPLN"}, {"spline": )" + spline + R"(, "tagged": true}]})");
    DK_Stream tin(tagged.data(), tagged.size());
    DK_Spline* t = DK_splineReadStream(&tin);
    ASSERT_TRUE(t);
    EXPECT_EQ(ascii(t), ascii(ours));

    // The ASCII file, then ASCII -> binary -> ASCII: all but the spline-level
    // Bezier settings, which the binary body lacks, come back.
    const std::vector<unsigned char> text = tool_write(
        R"({"pieces": [{"ascii_header": {"tag": "SPLN", "version_index": )" + v + R"(}}, {"spline_ascii": )" +
        spline + R"(}]})");
    DK_Stream aout;
    DK_splineWriteStream(&aout, ours, 0);
    EXPECT_EQ(dk_text(aout), std::string(text.begin(), text.end()));
    DK_Stream ain(text.data(), text.size());
    DK_Spline* a = DK_splineReadStream(&ain);
    ASSERT_TRUE(a);
    // The values 3 and 2 differ from the 2 and 1 that the binary reader falls back to, so the
    // checks on b show that these two settings were lost. Setting them again on b lets the text
    // comparison cover everything else.
    a->constraint = 3;
    a->segment = 2;
    DK_Stream bin;
    DK_splineWriteStream(&bin, a, 1);
    DK_Stream bin_in(bin.bytes.data(), bin.bytes.size());
    DK_Spline* b = DK_splineReadStream(&bin_in);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->constraint, 2);
    EXPECT_EQ(b->segment, 1);
    b->constraint = 3;
    b->segment = 2;
    EXPECT_EQ(ascii(b), ascii(a));
    // The loop variable is a copy, so the four named pointers still hold their old addresses
    // afterwards and must not be used again.
    for (DK_Spline* sp : {ours, t, a, b}) DK_splineDispose(&sp);
  }
}

TEST_F(Spline, FileDispatchAndWriteResults) {
  DK_Spline* sp = bezier3(0);
  const std::string base = path("curve");
  // Mode 0 writes text and 1 writes binary; 2 is neither, so the call returns 0 and creates
  // nothing. The name is passed without its suffix, and the file appears with ".spl" added.
  EXPECT_EQ(DK_splineWriteFile(base.c_str(), sp, 2), 0);
  EXPECT_FALSE(dk_test::fs::exists(base + ".spl"));
  // A folder that isn't there: no file, and no temporary left either.
  EXPECT_EQ(DK_splineWriteFile(path("none/curve").c_str(), sp, 1), 0);
  EXPECT_FALSE(dk_test::fs::exists(path("none")));
  for (int mode : {0, 1}) {
    ASSERT_EQ(DK_splineWriteFile(base.c_str(), sp, mode), 1);
    DK_Spline* back = DK_splineReadFile(base.c_str());
    ASSERT_TRUE(back) << mode;
    EXPECT_EQ(ascii(back), ascii(sp));
    DK_splineDispose(&back);
  }
  // Another accepted header magic is not a spline file.
  std::vector<unsigned char> bytes = dk_test::read_file(base + ".spl");
  // The loop ended with the binary form, so the file starts with the magic 1400960564, which is
  // 0x5380F634. These bytes change only its last byte, to 0x42.
  const unsigned char shape[4] = {0x53, 0x80, 0xF6, 0x42};
  std::memcpy(bytes.data(), shape, 4);
  DK_Stream other(bytes.data(), bytes.size());
  EXPECT_EQ(DK_splineReadStream(&other), nullptr);
  EXPECT_EQ(DK_splineReadFile(path("missing").c_str()), nullptr);
  DK_splineDispose(&sp);
}

TEST_F(Spline, AsciiNamesFallBackBothWays) {
  DK_Spline* sp = spline_from_text(
      "{ type SPIRAL constraint C9 segment WAVY nbKeys 2 controlPoints { [0] constraint G3 segment ARC"
      " [1] constraint -------- segment LINEAR } }");
  // Names not in the tables turn into a linear type and index 1 for constraint and segment. The
  // second key's names are known and give 0 and 2, which shows that 1 is not simply the answer to
  // everything.
  EXPECT_EQ(sp->type, DK_SPLINE_LINEAR);
  EXPECT_EQ(sp->constraint, 1);
  EXPECT_EQ(sp->segment, 1);
  ASSERT_EQ(sp->nbKeys, 2);
  EXPECT_EQ(sp->keys[0].constraint, 1);
  EXPECT_EQ(sp->keys[0].segment, 1);
  EXPECT_EQ(sp->keys[1].constraint, 0);
  EXPECT_EQ(sp->keys[1].segment, 2);
  DK_splineDispose(&sp);

  // Indices outside the tables are written as the names read back.
  struct Case {
    int type;
    short constraint, segment;
    const char* expect;
  } cases[] = {{7, 2, 1, "type       LINEAR"}, {-3, 2, 1, "type       LINEAR"},
               {1, 0x7FFF, 1, "constraint C0"}, {1, 2, -1, "segment    CURVE"}};
  DK_option.verbosity = 1;
  for (const Case& c : cases) {
    DK_Spline* s = bezier3(0);
    s->type = c.type;
    s->constraint = c.constraint;
    s->keys[1].segment = c.segment;
    const std::string text = ascii(s);
    EXPECT_NE(text.find(c.expect), std::string::npos) << text;
    EXPECT_NE(messages().find("unknown"), std::string::npos) << c.expect;
    DK_splineDispose(&s);
  }
}

TEST_F(Spline, AsciiBlockEdges) {
  // "close" alone, an empty key block consumed, the text after it intact.
  DK_Spline* sp = spline_from_text("{ close controlPoints { } step 9 } after");
  EXPECT_EQ(sp->close, 1);
  EXPECT_EQ(sp->step, 9);
  EXPECT_EQ(sp->nbKeys, 0);
  const std::string text = ascii(sp);
  EXPECT_NE(text.find("  step       9\n  close\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  controlPoints\n  {\n  }\n}\n"), std::string::npos) << text;
  DK_splineDispose(&sp);

  // The last nbKeys decides the length wherever it stands: a third entry is dropped when it says
  // 2, and a later 3 adds zeroed keys. A negative count gives none, and text that stops after the
  // count, before any key block, gives none either.
  struct Case {
    const char* text;
    short keys;
    float last_x;
  } cases[] = {
      {"{ nbKeys 2 controlPoints { [0] position 1 0 0 [1] position 2 0 0 [2] position 3 0 0 } }", 2, 2},
      {"{ nbKeys 1 controlPoints { [0] position 1 0 0 } nbKeys 3 }", 3, 0},
      {"{ nbKeys 3 controlPoints { [0] position 1 0 0 [1] position 2 0 0 } nbKeys 2 }", 2, 2},
      {"{ nbKeys 2 controlPoints { [0] flag SELECTED [1] position 2 0 0 } }", 2, 0},
      {"{ nbKeys -4 controlPoints { [0] position 1 0 0 } }", 0, 0},
      {"{ controlPoints { [0] position 1 0 0 } nbKeys 2 }", 2, 0},
      {"{ nbKeys 2", 0, 0},
      {"{ nbKeys 2 controlPoints { [0] position 1", 2, 0},
  };
  for (const Case& c : cases) {
    DK_Spline* s = spline_from_text(c.text);
    ASSERT_EQ(s->nbKeys, c.keys) << c.text;
    EXPECT_EQ(s->keys == nullptr, c.keys == 0) << c.text;
    if (c.keys) {
      // The assertion on nbKeys above keeps this index inside the array.
      EXPECT_EQ(s->keys[c.keys - 1].position[0], c.last_x) << c.text;
    }
    DK_splineDispose(&s);
  }
}

TEST_F(Spline, HolesGoToTheFaceOrAreDropped) {
  const std::string block =
      "{ name \"outer\" hole [0] { name \"a\" nbKeys 1 controlPoints { [0] position 1 2 3 } hole [0] { } }"
      " hole [1] { name \"b\" } type BSPLINE }";
  short n = 0;
  DK_Spline** holes = nullptr;
  DK_Spline* face = spline_from_text(block, &n, &holes);
  EXPECT_EQ(face->type, DK_SPLINE_BSPLINE);
  // Only direct holes are counted: the empty one nested in "a" is not a third. The type follows
  // both hole blocks, so reading it shows the reader left them at the right brace.
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(holes[0]->name, "a");
  EXPECT_EQ(holes[0]->keys[0].position[2], 3.0f);
  EXPECT_STREQ(holes[1]->name, "b");
  // The caller owns both the holes and the array that holds them, so each spline is disposed of
  // before the array is freed. The pointer and count are then cleared for the next read.
  for (int i = 0; i < n; ++i) DK_splineDispose(&holes[i]);
  std::free(holes);
  holes = nullptr;
  n = 0;
  DK_splineDispose(&face);

  DK_Spline* model = spline_from_text(block);
  EXPECT_EQ(model->type, DK_SPLINE_BSPLINE);
  DK_splineDispose(&model);

  // Holes nested far deeper than any face has them are passed over whole.
  std::string deep = "{ ";
  for (int i = 0; i < 5000; ++i) deep += "hole [0] { ";
  for (int i = 0; i < 5000; ++i) deep += "} ";
  deep += "step 3 }";
  DK_Spline* d = spline_from_text(deep, &n, &holes);
  // Reading step after 5000 closing braces shows that the whole nest was passed over in step. Only
  // the outermost hole is handed back, hence n is 1.
  EXPECT_EQ(d->step, 3);
  EXPECT_EQ(n, 1);
  for (int i = 0; i < n; ++i) DK_splineDispose(&holes[i]);
  std::free(holes);
  DK_splineDispose(&d);
}

TEST_F(Spline, DamagedBinaryBodies) {
  struct Case {
    const char* what;
    std::vector<unsigned char> body;
    short keys;
    // The bodies are big-endian and self-describing: a 16-bit id, then its value. 0x7530 claims
    // 30000 points with four bytes left, and 0xFFFB is -5. In an unknown id the high byte is the
    // length to skip: 0x0263 passes over two bytes, while 0x0063 gives no length, so the stream is
    // marked as failed.
    bool failed;
  } cases[] = {
      {"point count the bytes can't hold", {0, 2, 0x75, 0x30, 0, 0, 0, 0}, 0, false},
      {"key count the bytes can't hold", {0, 7, 0x7F, 0xFF, 0, 1}, 0, false},
      {"negative key count", {0, 7, 0xFF, 0xFB, 0, 0}, 0, false},
      {"cut inside a key", {0, 7, 0, 2, 0, 2, 0x3F, 0x80}, 0, false},
      {"unknown id of unknown length", {0, 5, 0, 4, 0, 0x63, 0, 0}, 0, true},
      {"unknown id skipped by its length", {0, 5, 0, 4, 2, 0x63, 1, 2, 0, 0}, 0, false},
  };
  for (const Case& c : cases) {
    DK_Stream s(c.body.data(), c.body.size());
    DK_Spline* sp = DK_splineReadBinary(&s, nullptr);
    ASSERT_TRUE(sp) << c.what;
    EXPECT_LE(sp->nbKeys, 2) << c.what;
    // Damaged input still yields a spline, and its key pointer is null exactly when its count is
    // 0, so a caller can loop over the count.
    EXPECT_EQ(sp->keys == nullptr, sp->nbKeys == 0) << c.what;
    EXPECT_EQ(s.failed, c.failed) << c.what;
    DK_splineDispose(&sp);
  }
}

}  // namespace
