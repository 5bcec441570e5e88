// The Imagine readers into records: fixed-point numbers, the object tree
// of binary and text files, a text twin that reads as its binary file, an
// external object placed in the middle of a file, the text layer's
// keywords, vectors and lines, and damaged files that fail the read.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/translator/importers/imagine/ima_test_support.h"
#include "toolkit/runtime/abort.h"
#include "translator/importers/imagine/ima_chunks.h"

namespace {

using namespace ima_test;

using ImaReader = Ima_Test;

TEST(ImaPrimitives, FractIsSixteenSixteenFixedPoint) {
  const unsigned char bytes[] = {0xFF, 0xFE, 0x80, 0x00, 0x00, 0x02, 0x40, 0x00};
  LX_Byte_Cursor c(bytes, sizeof bytes);
  EXPECT_DOUBLE_EQ(ima_fract(c), -1.5);
  EXPECT_DOUBLE_EQ(ima_fract(c), 2.25);
  // Past the end nothing is read and the cursor says so.
  EXPECT_DOUBLE_EQ(ima_fract(c), 0.0);
  EXPECT_TRUE(c.Failed());
}

TEST_F(ImaReader, CrateHoldsOneObjectWithItsMeshAndFaceColours) {
  auto world = read("crate.iob");
  ASSERT_TRUE(world);
  ASSERT_TRUE(world->info && world->info->observer);
  EXPECT_DOUBLE_EQ(world->info->observer->camera.y, 20);
  EXPECT_EQ(top_names(*world), std::vector<std::string>{"box"});
  const TDDD_Desc& d = *world->objects->desc;
  EXPECT_EQ(d.point_count(), 8u);
  EXPECT_EQ(d.face_count(), 13u);
  EXPECT_EQ(d.face_colours[0], (TDDD_RGB{200, 100, 50}));
  EXPECT_EQ(d.face_colours[12], (TDDD_RGB{10, 20, 30}));
  // Reflect and filter lists start from the object's values read so far.
  EXPECT_EQ(d.face_reflects[3], (TDDD_RGB{0, 0, 0}));
}

TEST_F(ImaReader, TheTextTwinReadsAsTheBinaryFile) {
  auto binary = read("crate.iob");
  auto text = read("crate.tdd");
  ASSERT_TRUE(binary && text);
  const TDDD_Desc& a = *binary->objects->desc;
  const TDDD_Desc& b = *text->objects->desc;
  EXPECT_STREQ(a.name, b.name);
  ASSERT_EQ(a.point_count(), b.point_count());
  for (std::size_t i = 0; i < a.point_count(); ++i) {
    EXPECT_DOUBLE_EQ(a.points[i].x, b.points[i].x);
    EXPECT_DOUBLE_EQ(a.points[i].y, b.points[i].y);
    EXPECT_DOUBLE_EQ(a.points[i].z, b.points[i].z);
  }
  ASSERT_EQ(a.edge_count(), b.edge_count());
  for (std::size_t i = 0; i < a.edge_count(); ++i) EXPECT_TRUE(a.edges[i].a == b.edges[i].a && a.edges[i].b == b.edges[i].b);
  ASSERT_EQ(a.face_count(), b.face_count());
  for (std::size_t i = 0; i < a.face_count(); ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.faces[i].e[k], b.faces[i].e[k]);
    EXPECT_EQ(a.face_colours[i], b.face_colours[i]);
  }
  EXPECT_EQ(a.colour, b.colour);
  ASSERT_TRUE(text->info && text->info->observer);
  EXPECT_DOUBLE_EQ(text->info->observer->camera.z, binary->info->observer->camera.z);
}

TEST_F(ImaReader, AnExternalTextObjectIsPlacedAndTheChunksAfterItStillRead) {
  auto world = read("extr_text.iob");
  ASSERT_TRUE(world);
  // The crate's objects first, then the object that follows the EXTR chunk.
  EXPECT_EQ(top_names(*world), (std::vector<std::string>{"box", "after"}));
  const TDDD_Desc& box = *world->objects->desc;
  // Translation (1, 2, 3) and scale 2 take (1, 0, 0) to (3, 2, 3).
  EXPECT_DOUBLE_EQ(box.points[1].x, 3);
  EXPECT_DOUBLE_EQ(box.points[1].y, 2);
  EXPECT_DOUBLE_EQ(box.points[1].z, 3);
  EXPECT_DOUBLE_EQ(box.position->x, 1);
}

TEST(ImaRecords, MoveExtrScalesTurnsAndMovesPointsAndSetsTheSize) {
  TDDD_Object o;
  o.desc = std::make_unique<TDDD_Desc>();
  o.desc->points = {{1, 0, 0}};
  o.desc->size = TDDD_Vec3{5, 5, 5};
  o.child = std::make_unique<TDDD_Object>();
  o.child->desc = std::make_unique<TDDD_Desc>();
  o.child->desc->points = {{0, 1, 0}};
  TDDD_Extr e;
  e.translation = {1, 2, 3};
  e.scale = {2, 2, 2};
  move_extr(&o, e);
  EXPECT_DOUBLE_EQ(o.desc->points[0].x, 3);
  EXPECT_DOUBLE_EQ(o.desc->points[0].y, 2);
  EXPECT_DOUBLE_EQ(o.desc->points[0].z, 3);
  EXPECT_DOUBLE_EQ(o.desc->size->x, 2);
  EXPECT_DOUBLE_EQ(o.child->desc->points[0].y, 4);
}

TEST_F(ImaReader, TextKeywordsVectorsNestingAndALastLineWithoutItsEnd) {
  auto world = read("nesting.tdd");
  ASSERT_TRUE(world);
  // DESC A, DESC B, TOBJ, DESC C, TOBJ, TOBJ: B and C are children of A.
  EXPECT_EQ(top_names(*world), (std::vector<std::string>{"A", "last"}));
  EXPECT_EQ(child_names(world->objects.get()), (std::vector<std::string>{"B", "C"}));
  const TDDD_Desc& a = *world->objects->desc;
  // POINTS, Points and poin are one keyword; "X 1 Z 3" sets x and z; "5"
  // gives all three.
  ASSERT_EQ(a.point_count(), 3u);
  EXPECT_DOUBLE_EQ(a.points[0].x, 1);
  EXPECT_DOUBLE_EQ(a.points[0].z, 3);
  EXPECT_DOUBLE_EQ(a.points[1].x, 1);
  EXPECT_DOUBLE_EQ(a.points[1].y, 0);
  EXPECT_DOUBLE_EQ(a.points[1].z, 3);
  EXPECT_DOUBLE_EQ(a.points[2].x, 5);
  EXPECT_DOUBLE_EQ(a.points[2].y, 5);
  EXPECT_DOUBLE_EQ(a.points[2].z, 5);
  // The lower-case begin and end obj with one comment do not warn.
  EXPECT_FALSE(said("do not match"));
  EXPECT_FALSE(said("Expected 'END OBJ'"));
}

TEST_F(ImaReader, DamagedFilesFailTheReadWithTheirMessage) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"info2.iob", "More than one INFO chunk"},
      {"clst5.iob", "values inconsistant"},
      {"overrun.iob", "runs past its DESC"},
      {"extr_comment_first.iob", "'*/' before '/*'"},
      {"clst5.tdd", "values inconsistant"},
      {"before_count.tdd", "'PNTS Point' encountered before 'PNTS PCount'"},
      {"info2.tdd", "More than one INFO chunk"},
      {"comment_first.tdd", "'*/' before '/*'"},
  };
  for (const auto& c : cases) {
    messages().clear();
    EXPECT_THROW(read(c.file), Import_IO_Abort) << c.file;
    EXPECT_TRUE(said(c.message)) << c.file;
    // The open-file set is empty again after the failure.
    EXPECT_TRUE(ima_open_files.paths.empty()) << c.file;
  }
}

TEST_F(ImaReader, OddFilesReadWithAMessage) {
  auto self = read("self_extr.iob");
  ASSERT_TRUE(self);
  EXPECT_TRUE(said("already being read"));
  EXPECT_EQ(top_names(*self), std::vector<std::string>{"after"});

  messages().clear();
  auto missing = read("missing_extr.iob");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(said("Can't load in EXTR object: 'no_such_file.iob'"));
  EXPECT_FALSE(said("Enter filneame"));  // no terminal, no question

  messages().clear();
  auto big = read("big_count.iob");
  ASSERT_TRUE(big);
  EXPECT_TRUE(said("claims 60000 entries"));
  EXPECT_STREQ(big->objects->desc->name, std::string(18, 'x').c_str());

  // A number the scene cannot hold refuses the file.
  messages().clear();
  EXPECT_THROW(read("huge_exponent.tdd"), LX_Abort);
  bool reported = false;
  for (const auto& r : import_io_test::toolkit_reports())
    reported |= r.text.find("line 3 holds the number '1e999999999', which is not finite") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(ImaReader, AFifthTextureReplacesTheFourthAndLongNamesAreCut) {
  auto world = read("txt2.iob");
  ASSERT_TRUE(world);
  EXPECT_TRUE(said("More than 4 TXT2 chunks"));
  const TDDD_Desc& d = *world->objects->desc;
  ASSERT_TRUE(d.textures[3]);
  EXPECT_EQ(d.textures[3]->flags, 4);
  EXPECT_EQ(std::string(d.textures[3]->name), std::string(85, 'n'));
  EXPECT_STREQ(d.textures[3]->text, "sub");
  // The file's fifth vector is held second.
  EXPECT_DOUBLE_EQ(d.textures[0]->vectors[1].x, 4);
  EXPECT_DOUBLE_EQ(d.textures[0]->vectors[2].x, 1);
}

TEST_F(ImaReader, AnIstgFormReadsIntoTheStagingRecord) {
  auto world = read("stage.istg");
  ASSERT_TRUE(world && world->staging);
  EXPECT_EQ(world->staging->max_frame, 40);
  ASSERT_NE(world->staging->first, nullptr);
  const TDDD_StagingObject& s = *world->staging->first;
  EXPECT_STREQ(s.name, "crate");
  EXPECT_EQ(s.flags, 3);
  ASSERT_NE(s.lists[kStagePOSN], nullptr);
  EXPECT_EQ(s.lists[kStagePOSN]->start, 10);
  ASSERT_NE(s.lists[kStagePOSN]->next, nullptr);
  EXPECT_EQ(s.lists[kStagePOSN]->next->start, 30);
  EXPECT_EQ(s.lists[kStagePOSN]->next->previous, s.lists[kStagePOSN]);
  ASSERT_NE(s.lists[kStageFILE], nullptr);
  EXPECT_EQ(s.lists[kStageFILE]->name, "crate.iob");
  EXPECT_EQ(world->objects, nullptr);

  auto text = read("stage.tdd");
  ASSERT_TRUE(text && text->staging && text->staging->first);
  const TDDD_StagingObject& t = *text->staging->first;
  EXPECT_EQ(t.lists[kStagePOSN]->next->vector.y, 5);
  EXPECT_EQ(t.lists[kStageFILE]->name, "crate.iob");
  ASSERT_NE(t.lists[kStagePTH2], nullptr);
  EXPECT_EQ(t.lists[kStagePTH2]->start, 5);
  EXPECT_EQ(t.lists[kStagePTH2]->stop, 9);
  EXPECT_EQ(t.lists[kStagePTH2]->name, "a path");
}

}  // namespace
