// Textures: Lx_Texture and Lx_Inquire_Texture, the update rules (image
// nodes shared and released, procedurals reset, kinds switched), copies,
// comparisons and deletion; colour maps read from ".cmp" texts and bound
// by reference count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/image_reference.h"
#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_list.h"
#include "toolkit/surfaces/textures.h"

namespace texture_test {

namespace fs = std::filesystem;
using surf_test::keys;
using surf_test::reports;

// Exercises textures, image nodes and colour maps through calls such as Lx_Texture, then checks
// the returned status, the collected report keys and the records reached from curr_scene. Colour
// maps are written to a scratch directory made for each test, while textures are found among the
// image fixtures unless a test moves the search path. Because reports pile up, a test clears
// reports() before a step whose keys it wants to see alone. The sharing tests follow one pointer
// through binding, copying and removal, and check its reference count after the steps that should
// change it.
class Textures : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/vx_cmaps_XXXXXX";
    dir_ = ::mkdtemp(dir);
    Lx_Set_Environment("LM_SEARCHPATH_COLORMAPS", dir_.c_str());
    Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", image_reference::fixture("").c_str());
    curr_scene->quiet = 1;
  }
  // Undoes SetUp in reverse: the scratch directory goes first, the base class part last.
  void TearDown() override {
    fs::remove_all(dir_);
    SceneTest::TearDown();
  }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next call looks for the file.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
  fs::path dir_;
};

// Walks the scene's list instead of trusting a stored count, so a map that lost its last reference
// but stayed linked would still be counted.
int colour_maps() {
  int n = 0;
  for (Comm_Type* c = curr_scene->colormaps.head; c; c = c->next) ++n;
  return n;
}

// The status of Lx_Texture is dropped here; callers judge by the pointer. A file that cannot be
// found still gives a texture, as the "gone.tif" case further down relies on.
LdTexture* image_texture(const char* name, const char* file) {
  Lx_Texture(name, Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, file, Lt_CMDEND);
  return lookup_texture(name);
}

TEST_F(Textures, TheSceneStartsWithTheProceduralDefault) {
  LdTexture* t = lookup_texture("default");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, LX_TEXTURE_PROCEDURAL);
  // The record holds the procedural as a number; this is the one that the inquiry below names
  // "hlssweep".
  EXPECT_EQ(t->procedural, 8981);
  EXPECT_EQ(t->octaves, 6);
  EXPECT_EQ(t->enabled, 1);
  EXPECT_EQ(curr_scene->texture_count, 1);
  LdToken kind = nullptr;
  const char* name = nullptr;
  EXPECT_EQ(Lx_Inquire_Texture("default", &kind, Lt_NAME, &name, Lt_CMDEND), 0);
  EXPECT_EQ(kind, Lt_PROCEDURAL);
  EXPECT_STREQ(name, "hlssweep");
}

TEST_F(Textures, DefinitionsThatDoNothingOrAreRefused) {
  // No kind: nothing happens and nothing is said.
  EXPECT_EQ(Lx_Texture("t", Lt_CMDEND), 0);
  // keys() joins the collected reports with spaces, so an empty string means that nothing was
  // reported.
  EXPECT_EQ(keys(), "");
  EXPECT_EQ(lookup_texture("t"), nullptr);

  struct Case {
    const char* what;
    // An initializer_list does not own its elements. Their storage lasts as long as the cases
    // array, so the table must outlive the loop that reads it.
    std::initializer_list<const void*> words;
    const char* keys;
  };
  // The word lists carry numbers by address, so this value has to stay alive while the cases run.
  const float freq = 2.0f;
  const Case cases[] = {
      {"image without file", {Lt_IMAGE, Lt_WRAPU, Lt_ENABLED, Lt_OFF, nullptr}, "ERR_UPDTXTR_FN"},
      {"procedural without name", {Lt_PROCEDURAL, Lt_FREQUENCY, &freq, nullptr}, "ERR_UPDTXTR_3DNAME"},
      {"unknown procedural", {Lt_PROCEDURAL, Lt_NAME, "nosuch", nullptr}, "ERR_BAD_PROC_TXTR"},
      {"bad kind", {Lt_SURFACE, nullptr}, "ERR_BAD_TXTRTYPE"},
      {"unknown token last", {Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDSEP, Lt_SURFACE, nullptr}, "ERR_BAD_TOKEN2"},
      {"separator missing", {Lt_PROCEDURAL, Lt_NAME, "marble", Lt_FREQUENCY, nullptr}, "ERR_CMDSEP_EXPECTED"},
  };
  for (const Case& c : cases) {
    reports().clear();
    // The words are wrapped in an argument list so that LX_Texture_Command can be called directly,
    // without the variadic Lx_Texture.
    LX_Arg_List list(c.words);
    EXPECT_EQ(LX_Texture_Command("t", list), 1) << c.what;
    EXPECT_EQ(keys(), c.keys) << c.what;
    // A refused definition leaves no texture behind, even where part of it was good: "unknown
    // token last" names the valid "marble" first. It also means the next case starts without a
    // "t".
    EXPECT_EQ(lookup_texture("t"), nullptr) << c.what;
  }

  // An unknown token in the middle is skipped; the rest applies.
  reports().clear();
  const float two = 2.0f;
  EXPECT_EQ(Lx_Texture("t", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDSEP, Lt_SURFACE, "x", Lt_CMDSEP, Lt_FREQUENCY,
                       &two, Lt_CMDEND),
            0);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2");
  ASSERT_NE(lookup_texture("t"), nullptr);
  // Getting 2.0 shows that the value "x" was skipped together with its unknown token, and that
  // reading resumed at the next Lt_CMDSEP.
  EXPECT_EQ(lookup_texture("t")->frequency, 2.0f);
}

TEST_F(Textures, OctavesAboveTenAreReportedAndKept) {
  const std::int32_t ten = 10, eleven = 11;
  ASSERT_EQ(Lx_Texture("m", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDSEP, Lt_NUMOCTAVES, &ten, Lt_CMDEND), 0);
  EXPECT_EQ(lookup_texture("m")->octaves, 10);
  // No Lt_NAME is needed here because "m" is already procedural; a new texture without one is
  // refused with ERR_UPDTXTR_3DNAME. The call still returns 0, so the bad octave count shows only
  // in the reports.
  EXPECT_EQ(Lx_Texture("m", Lt_PROCEDURAL, Lt_NUMOCTAVES, &eleven, Lt_CMDEND), 0);
  // Nothing was cleared since the first call, so this also proves that exactly 10 octaves pass
  // without a report.
  EXPECT_EQ(keys(), "ERR_NUM_OCT");
  LdToken kind = nullptr;
  std::int32_t octaves = 0;
  EXPECT_EQ(Lx_Inquire_Texture("m", &kind, Lt_NUMOCTAVES, &octaves, Lt_CMDEND), 0);
  EXPECT_EQ(octaves, 10);
}

TEST_F(Textures, ProceduralValuesAndTheirReset) {
  // v serves twice: as the colour (1, 0, 0) and later as a translation by one unit along x.
  const float p1 = 3.0f, p2 = 0.5f, v[3] = {1, 0, 0};
  ASSERT_EQ(Lx_Texture("f", Lt_PROCEDURAL, Lt_NAME, "dfbm", Lt_CMDSEP, Lt_PARAM1, &p1, Lt_CMDSEP, Lt_PARAM2, &p2,
                       Lt_CMDSEP, Lt_COLOR2, Lt_RGB, v, Lt_CMDEND),
            0);
  LdTexture* t = lookup_texture("f");
  // With Lt_PARAM1 at 3 and Lt_PARAM2 at 0.5 the weight is 3 to the power -1, about 0.3333. It is
  // ready when the call returns, and params_changed is back at 0.
  EXPECT_FLOAT_EQ(t->fbm_weight, static_cast<float>(std::pow(3.0, -1.0)));
  EXPECT_EQ(t->params_changed, 0);
  EXPECT_EQ(t->colour2.r, 1.0f);
  ASSERT_EQ(Lx_Transform(Lt_TEXTURE, "f", Lt_POSTMULTIPLY, Lt_TRANSLATE, v, Lt_CMDEND), 0);
  ASSERT_NE(t->matrix, nullptr);
  // "off" brings back every procedural default and drops the matrix.
  ASSERT_EQ(Lx_Texture("f", Lt_PROCEDURAL, Lt_NAME, "off", Lt_CMDEND), 0);
  // t was looked up before the update and is still used: a redefinition changes the record in
  // place.
  EXPECT_EQ(t->procedural, LX_PROC_NONE);
  EXPECT_EQ(t->matrix, nullptr);
  EXPECT_EQ(t->param[0], 0.0f);
  EXPECT_EQ(t->colour2.r, 0.0f);
  // Lt_RESETMATRIX frees the matrix once.
  ASSERT_EQ(Lx_Texture("f", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
  // "off" dropped the earlier matrix, so a new one must be made before there is anything for
  // Lt_RESETMATRIX to free.
  ASSERT_EQ(Lx_Transform(Lt_TEXTURE, "f", Lt_POSTMULTIPLY, Lt_TRANSLATE, v, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Texture("f", Lt_PROCEDURAL, Lt_RESETMATRIX, Lt_CMDEND), 0);
  EXPECT_EQ(t->matrix, nullptr);
  // The inverse has to go with the matrix, or it would describe a transform that no longer exists.
  EXPECT_EQ(t->inverse, nullptr);
}

TEST_F(Textures, ImageSettingsAndTheirInquiry) {
  // The corners are given as left, bottom, right, top. The record keeps sizes instead: 0.75 - 0.25
  // gives the width 0.5, and 0.5 - 0 gives the extent 0.5.
  const float crop[4] = {0.25f, 0.0f, 0.75f, 0.5f};
  const std::int32_t clamp = 7;
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDSEP, Lt_CROPWINDOW, crop, Lt_CMDSEP,
                       Lt_WRAPU, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_FILTER, Lt_EWA, Lt_EWACLAMP, &clamp, Lt_CMDEND),
            0);
  LdTexture* t = lookup_texture("i");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->image_info.window_width, 0.5f);
  EXPECT_EQ(t->image_info.window_extent, 0.5f);
  EXPECT_EQ(t->image_info.ewa_clamp, 7);
  EXPECT_EQ(curr_scene->ewa_in_use, 1);
  LdToken kind = nullptr, type = nullptr, wrap = nullptr, filter = nullptr;
  const char* file = nullptr;
  float window[4] = {};
  std::int32_t got_clamp = 0;
  // The inquiry mirrors the definition word for word, with the address of a result where the
  // definition had a value. Lt_EWACLAMP follows the filter without a separator in both.
  ASSERT_EQ(Lx_Inquire_Texture("i", &kind, Lt_TEXTUREIMAGE, &type, &file, Lt_CMDSEP, Lt_CROPWINDOW, window,
                               Lt_CMDSEP, Lt_WRAPU, Lt_ENABLED, &wrap, Lt_CMDSEP, Lt_FILTER, &filter, Lt_EWACLAMP,
                               &got_clamp, Lt_CMDEND),
            0);
  EXPECT_EQ(kind, Lt_IMAGE);
  EXPECT_EQ(type, Lt_TIFF);
  EXPECT_STREQ(file, "rgb.tif");
  // The right edge comes back as it was given, 0.75, and not as the stored width of 0.5.
  EXPECT_EQ(window[2], 0.75f);
  EXPECT_EQ(wrap, Lt_OFF);
  EXPECT_EQ(filter, Lt_EWA);
  EXPECT_EQ(got_clamp, 7);

  // The EWA filter as the last item keeps a positive clamp, and makes 20 of
  // one that is not.
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_FILTER, Lt_EWA, Lt_CMDEND), 0);
  EXPECT_EQ(t->image_info.ewa_clamp, 7);
  // Written straight into the record to set up a clamp that is not positive before the filter is
  // named again.
  t->image_info.ewa_clamp = 0;
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_FILTER, Lt_EWA, Lt_CMDEND), 0);
  EXPECT_EQ(t->image_info.ewa_clamp, 20);

  // An unknown texture answers Lt_NOTFOUND.
  EXPECT_EQ(Lx_Inquire_Texture("nosuch", &kind, Lt_CMDEND), 1);
  // The kind is overwritten even though the call fails, so the token left by the earlier inquiry
  // does not survive.
  EXPECT_EQ(kind, Lt_NOTFOUND);
}

TEST_F(Textures, HeaderOnlyImageInfoLeavesTheImageUnloaded) {
  LdTexture* t = image_texture("i", "rgb.tif");
  ASSERT_NE(t, nullptr);
  LdTextureImageDesc desc{};
  LdToken kind = nullptr;
  ASSERT_EQ(Lx_Inquire_Texture("i", &kind, Lt_IMAGEINFO, &desc, Lt_HEADERONLY, Lt_CMDEND), 0);
  EXPECT_EQ(desc.not_available, 0);
  // The width is already known while the plane pointers are still null: the header alone was read.
  EXPECT_GT(desc.width, 0);
  EXPECT_EQ(desc.planes[0], nullptr);
  EXPECT_EQ(t->image_info.image->loaded, 0);
  // The same inquiry without Lt_HEADERONLY reads the pixels, and the node remembers this in its
  // loaded flag.
  ASSERT_EQ(Lx_Inquire_Texture("i", &kind, Lt_IMAGEINFO, &desc, Lt_CMDEND), 0);
  EXPECT_EQ(t->image_info.image->loaded, 1);
  EXPECT_NE(desc.planes[0], nullptr);
  EXPECT_EQ(desc.channels, 3);
}

TEST_F(Textures, ImageNodesAreSharedCopiedAndReleased) {
  LdTexture* a = image_texture("a", "rgb.tif");
  LdTexture* b = image_texture("b", "rgb.tif");
  ASSERT_TRUE(a && b);
  LX_Image_Node* node = a->image_info.image;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(b->image_info.image, node);
  // Both textures name the same file with the same settings, so they share one node, and each
  // holds one reference.
  EXPECT_EQ(node->reference_count, 2);
  // The same image again adds nothing; an update without image keeps it.
  ASSERT_EQ(Lx_Texture("a", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Texture("a", Lt_IMAGE, Lt_WRAPV, Lt_ENABLED, Lt_OFF, Lt_CMDEND), 0);
  EXPECT_EQ(node->reference_count, 2);
  ASSERT_EQ(Lx_Copy(Lt_TEXTURE, "a", "c", Lt_CMDEND), 0);
  // The copy shares the node and takes its own reference, 2 + 1 = 3; removing "c" below brings it
  // back to 2.
  EXPECT_EQ(node->reference_count, 3);
  int result = 0;
  ASSERT_EQ(Lx_Compare(Lt_TEXTURE, "a", "c", &result, Lt_CMDEND), 0);
  // 1 means equal. The two textures differ in name, so the name does not take part in the
  // comparison.
  EXPECT_EQ(result, 1);
  ASSERT_EQ(Lx_Remove(Lt_TEXTURE, "c", Lt_CMDEND), 0);
  EXPECT_EQ(node->reference_count, 2);
  // Switching one to a procedural releases its reference.
  ASSERT_EQ(Lx_Texture("b", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
  // "a" still holds the node, so it is alive here and its count may be read.
  EXPECT_EQ(node->reference_count, 1);
  EXPECT_EQ(b->image_info.image, nullptr);
  EXPECT_EQ(b->kind, LX_TEXTURE_PROCEDURAL);
  // Comparison with a missing name.
  reports().clear();
  // 0 is also the answer for textures that differ, so only the report tells that a name was
  // missing.
  EXPECT_EQ(LX_Compare_Textures("a", "nosuch"), 0);
  EXPECT_EQ(keys(), "ERR_FIND_TXTRDEF");
  EXPECT_EQ(LX_Compare_Textures("a", "a"), 1);
  reports().clear();
  // Copying a texture onto itself is refused with status 1, whereas comparing it with itself is
  // allowed.
  EXPECT_EQ(LX_Copy_Texture("a", "a"), 1);
  EXPECT_EQ(keys(), "ERR_COPY_TEXTURE");
}

TEST_F(Textures, AChangedAlphaSourceRebindsTheImage) {
  LdTexture* t = image_texture("i", "rgb.tif");
  // Kept only to compare addresses. Once the image is rebound this node may be gone, so it must
  // not be followed.
  LX_Image_Node* before = t->image_info.image;
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_ALPHACHANSRC, Lt_TYPE, Lt_TYPE3, Lt_INVERT, Lt_ENABLED, Lt_ON, Lt_CMDEND),
            0);
  ASSERT_NE(t->image_info.image, nullptr);
  EXPECT_NE(t->image_info.image, before);
  EXPECT_EQ(t->image_info.image->alpha_source, Lt_TYPE3);
  EXPECT_EQ(t->image_info.invert, 1);
  int nodes = 0;
  for (LX_Image_Node* n = curr_scene->image_nodes; n; n = n->next) ++nodes;
  // One node is left: the old one lost its only reference and was taken off the list when the new
  // one was bound.
  EXPECT_EQ(nodes, 1);
}

TEST_F(Textures, SnapshotInquiryMakesOneRecord) {
  LdToken kind = nullptr;
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(Lx_Inquire_Texture("default", &kind, Lt_SNAPSHOTINFO, &first, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Inquire_Texture("default", &kind, Lt_SNAPSHOTINFO, &second, Lt_CMDEND), 0);
  EXPECT_NE(first, nullptr);
  // The second inquiry hands back the record that the first one made instead of making another.
  EXPECT_EQ(first, second);
}

// --- colour maps --------------------------------------------------------------

struct Cmap_Case {
  const char* what;
  const char* text;
  const char* keys;
  std::int16_t kind;
  // Four floats per entry: red, green, blue and alpha. An empty list marks a text that must fail,
  // and kind is then not checked.
  std::vector<float> entries;
};

TEST_F(Textures, ColourMapTexts) {
  // Values after "entry" are divided by 255, those after "normentry" are taken as they are, and a
  // missing alpha becomes 1. A bad line is reported and skipped, so the outcome depends on whether
  // the remaining entries fill the length. With "nan" two good entries remain for a length of 2
  // and the map is accepted; in "entry out of range" only one remains, which adds ERR_CMAP_ERR6.
  // An entry before the length, one too many, or a length of 1 fails with its single report.
  const Cmap_Case cases[] = {
      {"black and white", "cmaplength 2\nentry 0 0 0\nentry 255 255 255\n", "", LX_CMAP_LINEAR,
       {0, 0, 0, 1, 1, 1, 1, 1}},
      {"after a byte-order mark", "\xEF\xBB\xBF" "cmaplength 2\nentry 0 0 0\nentry 255 255 255\n", "", LX_CMAP_LINEAR,
       {0, 0, 0, 1, 1, 1, 1, 1}},
      {"normalised with alpha", "# c\n\ncmaplength 2\nnormentry 0 0 0 0.5\nnormentry 1 1 1\n", "", LX_CMAP_LINEAR,
       {0, 0, 0, 0.5f, 1, 1, 1, 1}},
      {"entry out of range", "cmaplength 2\nnormentry 0 0 0\nnormentry 0.5 0.5 0.5 2\n",
       "ERR_CMAP_ERR2 ERR_CMAP_ERR6", 0, {}},
      {"not a number is out of range", "cmaplength 2\nnormentry 0 0 0\nnormentry nan 0 0\nnormentry 1 1 1\n",
       "ERR_CMAP_ERR2", LX_CMAP_LINEAR, {0, 0, 0, 1, 1, 1, 1, 1}},
      {"cardinal of 3", "interpolation cardinal\ncmaplength 3\nentry 0 0 0\nentry 1 1 1\nentry 2 2 2\n",
       "ERR_CMAP_ERR8", 0, {}},
      {"cardinal of 4",
       "interpolation cardinal\ncmaplength 4\nentry 0 0 0\nentry 0 0 0\nentry 0 0 0\nentry 255 255 255\n", "",
       LX_CMAP_CARDINAL, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1}},
      {"entry before the length", "entry 0 0 0\ncmaplength 2\n", "ERR_CMAP_ERR4", 0, {}},
      {"two numbers", "cmaplength 2\nentry 1 2\nentry 0 0 0\nentry 0 0 0\n", "ERR_CMAP_ERR1", LX_CMAP_LINEAR,
       {0, 0, 0, 1, 0, 0, 0, 1}},
      {"unknown interpolation", "interpolation spline\ncmaplength 2\nentry 0 0 0\nentry 0 0 0\n", "ERR_CMAP_ERR1",
       LX_CMAP_LINEAR, {0, 0, 0, 1, 0, 0, 0, 1}},
      {"second length ignored", "cmaplength 2\nentry 0 0 0\ncmaplength 5\nentry 0 0 0\n", "ERR_CMAP_ERR1",
       LX_CMAP_LINEAR, {0, 0, 0, 1, 0, 0, 0, 1}},
      {"more entries than the length", "cmaplength 2\nentry 0 0 0\nentry 0 0 0\nentry 0 0 0\n", "ERR_CMAP_ERR5", 0,
       {}},
      {"length below 2", "cmaplength 1\nentry 0 0 0\n", "ERR_CMAP_ERR3", 0, {}},
      {"huge length", "cmaplength 99999999\n", "ERR_CMAP_ERR1 ERR_CMAP_ERR6", 0, {}},
      {"empty", "", "ERR_CMAP_ERR6", 0, {}},
      {"no length, no entries", "# nothing\ninterpolation linear\n", "ERR_CMAP_ERR6", 0, {}},
  };
  for (const Cmap_Case& c : cases) {
    reports().clear();
    // fmemopen reads from this buffer without copying it, so the string has to live until the
    // stream is closed.
    std::string text = c.text;
    std::FILE* f = fmemopen(text.data(), text.size(), "r");
    // fmemopen may refuse a buffer of size zero, so the empty text is read from an empty temporary
    // file.
    if (text.empty()) f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    LX_Colormap_Text out;
    const int failed = LX_Parse_Colormap_Text(f, "t.cmp", &out);
    // The parser leaves the stream open; closing it is the caller's task.
    std::fclose(f);
    EXPECT_EQ(keys(), c.keys) << c.what;
    // Reports and failure are separate: "two numbers" reports ERR_CMAP_ERR1 and still returns 0,
    // because two good entries follow.
    EXPECT_EQ(failed, c.entries.empty() ? 1 : 0) << c.what;
    if (!c.entries.empty()) {
      EXPECT_EQ(out.kind, c.kind) << c.what;
      EXPECT_EQ(out.entries, c.entries) << c.what;
    }
  }
  // Line numbers count comments and blank lines.
  reports().clear();
  std::string text = "# one\n\ncmaplength 2\nbogus line here\n";
  std::FILE* f = fmemopen(text.data(), text.size(), "r");
  LX_Colormap_Text out;
  LX_Parse_Colormap_Text(f, "t.cmp", &out);
  std::fclose(f);
  // Stops the test here if nothing was reported, since the next line reads the first report.
  ASSERT_FALSE(reports().empty());
  EXPECT_NE(reports()[0].text.find("line 4"), std::string::npos) << reports()[0].text;
}

TEST_F(Textures, ColourMapsAreSharedByNameAndCounted) {
  write("mountain.cmp", "cmaplength 2\nentry 0 0 0\nentry 255 255 255\n");
  ASSERT_EQ(Lx_Texture("a", Lt_PROCEDURAL, Lt_NAME, "mountain", Lt_CMDSEP, Lt_COLORMAP, Lt_FILENAME, "mountain",
                       Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Texture("b", Lt_PROCEDURAL, Lt_NAME, "mountain", Lt_CMDSEP, Lt_COLORMAP, Lt_FILENAME, "mountain.cmp",
                       Lt_CMDEND),
            0);
  // "mountain" and "mountain.cmp" must lead to the same map: the extension is added before the
  // name is looked up among the loaded ones.
  LdColorMap* map = lookup_texture("a")->colour_map;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(lookup_texture("b")->colour_map, map);
  EXPECT_EQ(colour_maps(), 1);
  EXPECT_EQ(map->references, 2);
  EXPECT_STREQ(LX_Colormap_Name(map), "mountain.cmp");
  LdToken kind = nullptr;
  const char* name = nullptr;
  ASSERT_EQ(Lx_Inquire_Texture("a", &kind, Lt_COLORMAP, Lt_FILENAME, &name, Lt_CMDEND), 0);
  EXPECT_STREQ(name, "mountain.cmp");

  // A copy holds its own reference; deleting it gives it back.
  ASSERT_EQ(LX_Copy_Texture("a", "c"), 0);
  EXPECT_EQ(map->references, 3);
  ASSERT_EQ(Lx_Remove(Lt_TEXTURE, "c", Lt_CMDEND), 0);
  EXPECT_EQ(map->references, 2);
  // This second copy is kept as the last holder while "a" and "b" let go of the map.
  ASSERT_EQ(LX_Copy_Texture("a", "c"), 0);
  // Unbinding the original never frees the map the copy still shows.
  ASSERT_EQ(Lx_Texture("a", Lt_PROCEDURAL, Lt_COLORMAP, Lt_FILENAME, "none", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Texture("b", Lt_PROCEDURAL, Lt_NAME, "off", Lt_CMDEND), 0);
  EXPECT_EQ(lookup_texture("a")->colour_map, nullptr);
  EXPECT_EQ(lookup_texture("b")->colour_map, nullptr);
  // An ASSERT, because the checks below read through map, which would be a dangling pointer if the
  // map had been freed.
  ASSERT_EQ(colour_maps(), 1);
  EXPECT_EQ(lookup_texture("c")->colour_map, map);
  EXPECT_EQ(map->references, 1);
  // Index 4 is the red of the second entry, 255 / 255 = 1.
  EXPECT_EQ(map->entries[4], 1.0f);
  ASSERT_EQ(Lx_Remove(Lt_TEXTURE, "c", Lt_CMDEND), 0);
  EXPECT_EQ(colour_maps(), 0);

  // A missing file keeps the map bound; "none" without a map changes nothing.
  ASSERT_EQ(Lx_Texture("a", Lt_PROCEDURAL, Lt_COLORMAP, Lt_FILENAME, "mountain", Lt_CMDEND), 0);
  reports().clear();
  // A missing file is reported, but the call still returns 0.
  ASSERT_EQ(Lx_Texture("a", Lt_PROCEDURAL, Lt_COLORMAP, Lt_FILENAME, "gone", Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "ERR_CMAP_NOFILE");
  ASSERT_NE(lookup_texture("a")->colour_map, nullptr);
  // The second argument is the map bound so far; with none bound, "none" has nothing to release
  // and gives null.
  EXPECT_EQ(init_colormap("none", nullptr), nullptr);
  // A call that fails gives back the map it loaded.
  reports().clear();
  write("other.cmp", "cmaplength 2\nentry 0 0 0\nentry 9 9 9\n");
  // The map comes before the bad name, so it is already loaded when the call fails.
  EXPECT_EQ(Lx_Texture("a", Lt_PROCEDURAL, Lt_COLORMAP, Lt_FILENAME, "other", Lt_CMDSEP, Lt_NAME, "nosuch",
                       Lt_CMDEND),
            1);
  // Only "mountain" is left, still bound to "a"; a count of 2 would mean that "other" had leaked.
  EXPECT_EQ(colour_maps(), 1);
}

// A map named on a system that ignores case ("RGB.TIF" beside rgb.tif) is
// the file that exists, under its own spelling; two files that differ only
// in case leave the name as it was given.
TEST_F(Textures, MapNamesTakeTheSpellingOfTheFileThatExists) {
  // Replaces the fixture path from SetUp, so only the files placed here can match.
  Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", dir_.c_str());
  fs::copy_file(image_reference::fixture("rgb.tif"), dir_ / "rgb.tif");
  // The content is no image; only the names matter. The pair needs a file system that tells case
  // apart.
  write("Two.tif", "x");
  write("two.TIF", "x");
  const struct {
    const char* given;
    const char* named;
  } cases[] = {
      {"RGB.TIF", "rgb.tif"}, {"rgb.tif", "rgb.tif"}, {"TWO.TIF", "TWO.TIF"}, {"gone.tif", "gone.tif"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own texture, so no name is carried over from the one before.
    const std::string texture = "t" + std::to_string(n++);
    ASSERT_NE(image_texture(texture.c_str(), c.given), nullptr) << c.given;
    LdToken kind = nullptr, type = nullptr;
    const char* file = nullptr;
    ASSERT_EQ(Lx_Inquire_Texture(texture.c_str(), &kind, Lt_TEXTUREIMAGE, &type, &file, Lt_CMDEND), 0);
    EXPECT_STREQ(file, c.named) << c.given;
  }
  std::string found;
  FILE* f = LX_Search_Open_File_Any_Case("RGB.TIF", "rb", 0, "LM_SEARCHPATH_TEXTURES", &found);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(fs::path(found).filename(), "rgb.tif");
  // "TWO.TIF" matches two files and is spelled like neither, so the search picks none of them.
  EXPECT_EQ(LX_Search_Open_File_Any_Case("TWO.TIF", "rb", 0, "LM_SEARCHPATH_TEXTURES", &found), nullptr);
}

// A surface's solarize map is held once by the surface and once by each
// copy, and given back when either goes.
TEST_F(Textures, SurfaceCopiesHoldTheirSolarizeMap) {
  write("mountain.cmp", "cmaplength 2\nentry 0 0 0\nentry 255 255 255\n");
  ASSERT_EQ(Lx_Surface("s", Lt_CMDEND), 0);
  Surface_Type* s = lookup_surface("s");
  ASSERT_NE(s, nullptr);
  // The reference returned by init_colormap passes to the surface, so the test does not release
  // it.
  s->solarize_colormap = init_colormap("mountain", nullptr);
  LdColorMap* map = s->solarize_colormap;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->references, 1);
  ASSERT_EQ(LX_Copy_Surface("s", "t"), 0);
  EXPECT_EQ(lookup_surface("t")->solarize_colormap, map);
  EXPECT_EQ(map->references, 2);
  // Copied again over itself: the old reference goes, the new one comes.
  ASSERT_EQ(LX_Copy_Surface("s", "t"), 0);
  // 2 - 1 + 1 = 2. A copy that only added its reference would leave 3 here, and the map would
  // outlive both surfaces.
  EXPECT_EQ(map->references, 2);
  ASSERT_EQ(Lx_Remove(Lt_SURFACE, "t", Lt_CMDEND), 0);
  EXPECT_EQ(map->references, 1);
  ASSERT_EQ(Lx_Remove(Lt_SURFACE, "s", Lt_CMDEND), 0);
  EXPECT_EQ(colour_maps(), 0);
}

// Emptying the scene deletes its colour maps: the background and the
// scene's solarize setting give theirs back first and hold none after.
TEST_F(Textures, EmptyingTheSceneTakesTheBackgroundsMapFirst) {
  write("mountain.cmp", "cmaplength 2\nentry 0 0 0\nentry 255 255 255\n");
  // The second round shows that an emptied scene can bind the same map again, with no stale
  // pointer or count from the first.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Lx_Background(Lt_COLORSCHEME, Lt_COLORMAP, Lt_FILENAME, "mountain", Lt_CMDEND), 0) << keys();
    ASSERT_NE(curr_scene->background.colormap, nullptr);
    // The current map goes in as the second argument and the result replaces it. It is null in
    // both rounds, since emptying the scene clears it.
    curr_scene->solarize_colormap =
        init_colormap("mountain", static_cast<LdColorMap*>(curr_scene->solarize_colormap));
    ASSERT_EQ(colour_maps(), 1);
    // One reference belongs to the background and one to the solarize setting; both share the one
    // map in the list.
    EXPECT_EQ(static_cast<LdColorMap*>(curr_scene->solarize_colormap)->references, 2);
    const char* name = nullptr;
    ASSERT_EQ(Lx_Inquire_Background(Lt_COLORMAP, Lt_FILENAME, &name, Lt_CMDEND), 0);
    EXPECT_STREQ(name, "mountain.cmp");
    clear_data_structures(curr_scene);
    EXPECT_EQ(colour_maps(), 0);
    // A pointer left here would refer to a deleted map, and the next round's Lx_Background would
    // start from it.
    EXPECT_EQ(curr_scene->background.colormap, nullptr);
    EXPECT_EQ(curr_scene->background.type, 327);
    EXPECT_EQ(curr_scene->solarize_colormap, nullptr);
  }
}

}  // namespace texture_test
