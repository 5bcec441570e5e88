// Texture and surface listings on the console and their Lumscript text:
// the texts byte for byte, the parts that come and go with the records'
// settings, long names, and the scene listing commands that print them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/image_reference.h"
#include "tests/toolkit/surfaces/surfaces_test_support.h"
#include "toolkit/runtime/api/lx_texture.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_listing.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/surface_api.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"
#include "toolkit/surfaces/surface_listing.h"
#include "toolkit/surfaces/texture_images.h"
#include "toolkit/surfaces/texture_listing.h"
#include "toolkit/surfaces/textures.h"

namespace listing_test {

using surf_test::keys;
using surf_test::reports;

// Closes a word list handed to set_surface. It is a const void pointer so that it can stand in one
// initializer list with the Lt_ words, the name strings and the addresses of float values.
const void* const END = nullptr;
const void* const SEP = reinterpret_cast<const void*>(1);

// Builds the argument list in place and calls the surface command directly. The words must finish
// with END, and numbers go in by address, so a float such as us in the layer test has to outlive
// the call. The tests take a return of 0 as success.
int set_surface(const char* name, std::initializer_list<const void*> words) {
  LX_Arg_List list(words);
  return LX_Surface_Command(name, list);
}

// A memory stream that is closed, and whose redirections are undone, also
// when the call leaves by a fatal report.
class Memory_Stream {
 public:
  // open_memstream keeps the addresses of text_ and length_ and updates both as the stream is
  // written, so the object must stay where it was built for as long as the stream is open.
  Memory_Stream() : stream_(::open_memstream(&text_, &length_)) {}
  ~Memory_Stream() {
    // The stream is closed before the buffer is freed, because closing flushes and may still move
    // or grow the buffer. After the close the buffer belongs to the caller and is released with
    // free.
    if (stream_) std::fclose(stream_);
    std::free(text_);
  }
  // The stream is only lent out. A callee may write to it but must not close it, since the
  // destructor does that.
  FILE* stream() const { return stream_; }
  std::string text() {
    // The buffer pointer and the length are only current after a flush or a close. Without this
    // line the string could miss the last output or be built from a stale pointer.
    std::fflush(stream_);
    return std::string(text_, length_);
  }

 private:
  // text_ and length_ are declared ahead of stream_ because members are initialised in declaration
  // order. If stream_ came first, these two initialisers would run after open_memstream and
  // overwrite what it had stored.
  char* text_ = nullptr;
  std::size_t length_ = 0;
  FILE* stream_;
};

// What a call prints on the console.
std::string console(const std::function<void()>& print) {
  // Declared before the redirect, so it is destroyed after it. The console handle is put back
  // first and the stream closed second, which means the handle is never left pointing at a closed
  // stream, even when print throws.
  Memory_Stream memory;
  struct Redirect {
    // The old handle is captured when the guard is constructed, which has to happen before the
    // assignment below replaces it.
    FILE* saved = Lv_more_printf_file_handle;
    ~Redirect() { Lv_more_printf_file_handle = saved; }
  } redirect;
  Lv_more_printf_file_handle = memory.stream();
  print();
  // The returned string is built before the guards run, so it owns a copy of the text and does not
  // depend on the buffer freed afterwards.
  return memory.text();
}

// What a call writes to a stream, with the line ending given.
std::string script(const std::function<void(FILE*)>& write, std::uint8_t ending = 1) {
  // Same arrangement as in console, but the stream goes to the writer as an argument, so only the
  // global line ending style has to be saved and restored.
  Memory_Stream memory;
  struct Ending {
    // Saved on construction and restored on every way out, so a test that asks for style 2 does
    // not change the line endings of later exports.
    std::uint8_t saved = line_ending_style;
    ~Ending() { line_ending_style = saved; }
  } restore;
  // Style 1 gives a bare newline and style 2 a carriage return and newline, as the Ewa test checks
  // for both.
  line_ending_style = ending;
  write(memory.stream());
  return memory.text();
}

// Runs the texture export into a string. The writer takes what find_texture returns, whereas tests
// that edit a record get the LdTexture itself from lookup_texture. The prefix is expected at the
// start of each written line.
std::string texture_script(const char* name, const char* prefix = "") {
  return script([&](FILE* f) { LX_List_Lumsript_Texture_Info_To_File(f, prefix, find_texture(name)); });
}
// The surface counterpart of texture_script. Here the writer takes the record from lookup_surface
// directly, the same one the tests modify.
std::string surface_script(const char* name, const char* prefix = "") {
  return script([&](FILE* f) { LX_List_Lumsript_Surface_Info_To_File(f, prefix, lookup_surface(name)); });
}

// An exact substring match, tabs and newlines included. A part that spans several lines therefore
// also proves that no other line was printed between them, and many checks below rely on that to
// show that something is absent.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Listings : public surf_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Lx_Set_Environment("LM_SEARCHPATH_TEXTURES", image_reference::fixture("").c_str());
    curr_scene->quiet = 1;
  }
};

// ---- textures ----

const char* const kProceduralListing =
    "\n\tTexture name: \"m\"\n"
    "\t\tEnable state = on\n"
    "\t\tBDF save flag is on\n"
    "\t\tNumber of surfaces pointing at texture = 0\n"
    "\t\tProcedural texture: Marble.\n"
    "\t\t\tColor # 1 = (1 0.5 0.25).\n"
    "\t\t\tColor # 2 = (0 0 0).\n"
    "\t\t\tColor # 3 = (0 0 0).\n"
    "\t\t\tNumber of octaves of noise = defaulted to 6.\n"
    "\t\t\tTurbulence scaling factor = %s\n"
    "\t\t\tStarting frequency for Perlin Turbulence generator = %s\n"
    "\t\t\tParameter value # 1 = 1.5.\n"
    "\t\t\tParameter value # 2 = 0.\n"
    "\t\t\tParameter value # 3 = 0.\n"
    "\t\t\tParameter value # 4 = 0.\n"
    "\t\t\tParameter value # 5 = 0.\n"
    "\t\t\tParameter value # 6 = 0.\n";

// The two placeholders stand in the same order as in the listing, turbulence scale and then
// frequency, so with_two can fill either text. Octaves appear here as a plain 6, while the listing
// says that the value was defaulted.
const char* const kProceduralScript =
    "\n"
    "texture \"m\" ( procedural,\n"
    "\tenabled = on,\n"
    "\tname = Marble,\n"
    "\tcolour1 = (rgb, 1, 0.5, 0.25),\n"
    "\tcolour2 = (rgb, 0, 0, 0),\n"
    "\tcolour3 = (rgb, 0, 0, 0),\n"
    "\tnumoctaves = 6,\n"
    "\tturbscale = %s,\n"
    "\tfrequency = %s,\n"
    "\tparam1 = 1.5,\n"
    "\tparam2 = 0,\n"
    "\tparam3 = 0,\n"
    "\tparam4 = 0,\n"
    "\tparam5 = 0,\n"
    "\tparam6 = 0,\n"
    ");\n";

// Fills the first placeholder with a and the second with b. After the first replacement a new
// search from the start finds the remaining one. With 1 and 2 the script gets turbscale = 1 and
// frequency = 2. A format with fewer than two placeholders makes replace throw.
std::string with_two(const char* format, double a, double b) {
  char sa[32], sb[32];
  // The %g form keeps at most six significant digits, so even a value with a sign and a
  // three-digit exponent fits well within 32 bytes.
  std::snprintf(sa, sizeof sa, "%g", a);
  std::snprintf(sb, sizeof sb, "%g", b);
  std::string out = format;
  out.replace(out.find("%s"), 2, sa);
  out.replace(out.find("%s"), 2, sb);
  return out;
}

// Defines the procedural texture m that the expected texts describe and returns its record. The
// octaves field is set by the caller on the returned record, not through this call.
LdTexture* marble(float octaves) {
  (void)octaves;
  const float c1[3] = {1.0f, 0.5f, 0.25f};
  const float zero[3] = {0, 0, 0};
  const float p1 = 1.5f;
  // Groups are parted by Lt_CMDSEP and the list ends with Lt_CMDEND. This uses EXPECT because
  // ASSERT cannot be used in a function that returns a value. The callers that need the record
  // check it themselves.
  EXPECT_EQ(Lx_Texture("m", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDSEP, Lt_COLOR1, Lt_RGB, c1, Lt_CMDSEP, Lt_COLOR2,
                       Lt_RGB, zero, Lt_CMDSEP, Lt_COLOR3, Lt_RGB, zero, Lt_CMDSEP, Lt_PARAM1, &p1, Lt_CMDEND),
            0);
  return lookup_texture("m");
}

TEST_F(Listings, ProceduralTextureWithDefaultedAndGivenOctaves) {
  LdTexture* t = marble(0);
  ASSERT_NE(t, nullptr);
  // param[0] keeps the 1.5 given through Lt_PARAM1 and prints as value 1, and param[1] to param[5]
  // print as values 2 to 6. Zeroing them fixes the expected text whatever defaults the marble
  // pattern brings.
  for (int i = 1; i < 6; ++i) t->param[i] = 0;
  // Zero in the record means that no octave count was given. The listing then prints "defaulted to
  // 6" and the script writes 6.
  t->octaves = 0;
  // Both values are read from the record instead of being written into the expected text, so this
  // test pins how they are printed and not what the defaults are.
  const double turb = t->turbscale, freq = t->frequency;
  EXPECT_EQ(console([] { list_textures("m"); }), with_two(kProceduralListing, turb, freq));
  EXPECT_EQ(texture_script("m"), with_two(kProceduralScript, turb, freq));

  // A nonzero count is printed as it stands in both forms, and the word "defaulted" must disappear
  // from the listing.
  t->octaves = 4;
  const std::string listed = console([] { list_textures("m"); });
  EXPECT_TRUE(contains(listed, "\t\t\tNumber of octaves of noise = 4.\n")) << listed;
  EXPECT_FALSE(contains(listed, "defaulted"));
  EXPECT_TRUE(contains(texture_script("m"), "\tnumoctaves = 4,\n"));
}

TEST_F(Listings, ProceduralColourMapAndMatrix) {
  // mkdtemp writes the unique suffix over the X characters, so the template has to be a writable
  // array and not a string literal.
  char dir[] = "/tmp/vx_list_cmap_XXXXXX";
  const std::string folder = ::mkdtemp(dir);
  Lx_Set_Environment("LM_SEARCHPATH_COLORMAPS", folder.c_str());
  {
    // The file is written and closed before the texture command below looks for it. An unflushed
    // stream could leave the reader with an empty or partial colour map.
    FILE* f = std::fopen((folder + "/sky.cmp").c_str(), "w");
    std::fputs("cmaplength 4\ninterpolation cardinal\nentry 0 0 0\nentry 9 9 9\nentry 99 99 99\nentry 255 0 0\n", f);
    std::fclose(f);
  }
  // Defines m first. The next command names the same texture, so it edits the record that t
  // already points at, and the colour map can be checked through t. The file is named "sky" there,
  // while the listings show it with its suffix as sky.cmp.
  LdTexture* t = marble(0);
  ASSERT_EQ(Lx_Texture("m", Lt_PROCEDURAL, Lt_COLORMAP, Lt_FILENAME, "sky", Lt_CMDEND), 0);
  ASSERT_NE(t->colour_map, nullptr) << keys();
  // The matrix is put into the record directly. Only the diagonal and one other cell are written
  // below, so the zeros in the expected text depend on the allocation coming back zero-filled.
  t->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("test", 1, 0, sizeof(LdMatrix)));
  for (int i = 0; i < 4; ++i) t->matrix->m[i][i] = 1.0f;
  // This cell is the first column of the fourth row. The script writes three columns for each row,
  // so it shows up as the last row, (2.5, 0, 0), while the listing prints four columns.
  t->matrix->m[3][0] = 2.5f;
  const std::string listed = console([] { list_texture(find_texture("m")); });
  EXPECT_TRUE(contains(listed, "\t\t\tColourmap 'sky.cmp' is selected.\n\t\t\t\tInterpolation type is Cardinal\n"))
      << listed;
  EXPECT_TRUE(contains(listed, "\t\tThe modified global 3D texture transformation matrix:\n"
                               "\t\t\t1        0        0        0        \n"))
      << listed;
  const std::string text = texture_script("m", "#");
  EXPECT_TRUE(contains(text, "#\tcolourmap = \"sky.cmp\",\n")) << text;
  EXPECT_TRUE(contains(text, "#matrix (\n#\t(1       , 0       , 0       ), \n")) << text;
  // The last matrix row carries no trailing comma, and the closing brackets of the matrix and the
  // texture follow directly, each behind the prefix.
  EXPECT_TRUE(contains(text, "#\t(2.5     , 0       , 0       )\n#),\n#);\n")) << text;
  std::filesystem::remove_all(folder);
}

// Holds the listing before any pixels are loaded. The resolution line can only come from the image
// header, so this text also depends on the listing reading that header itself.
const char* const kEwaListing =
    "\n\tTexture name: \"i\"\n"
    "\t\tEnable state = off\n"
    "\t\tBDF save flag is on\n"
    "\t\tNumber of surfaces pointing at texture = 0\n"
    "\t\t2D texture mapping:\n"
    "\t\t\tImage name: rgb.tif.\n"
    "\t\t\tType = Tiff\n"
    "\t\t\tResolution: x = 100, y = 60, z = 3\n"
    "\t\t\tSampling method = Ewa\n"
    "\t\t\tOn a texture pyramid.\n"
    "\t\t\tWith clamping set to 20.\n"
    "\t\t\tAlpha Channel Source = type1\n"
    "\t\t\t\tInvert alpha channel output = off\n"
    "\t\t\t\tChroma key color = (0, 0, 0)\n"
    "\t\t\t\tChrome key tolerance = (0, 0, 0)\n"
    "\t\t\tThe texture image has not been loaded into memory yet\n"
    "\t\t\tNo MIPmap sub-levels have been computed yet.\n"
    "\t\t\tWindow = (0.25, 0) to (0.75, 0.5).\n"
    "\t\t\tMIPmap blurring amount is 0.\n"
    "\t\t\tU wrap-around is off.\n"
    "\t\t\tV wrap-around is on.\n"
    "\t\t\tTexture map matrix is not computed.\n";

// The opening blank line also takes the prefix and becomes a lone "#". Pyramid, clamp and load
// state appear in the listing but not in this text.
const char* const kEwaScript =
    "#\n"
    "#texture \"i\" ( image,\n"
    "#\tenabled = off,\n"
    "#\ttextureimage = (Tiff, \"rgb.tif\"),\n"
    "#\tfilter = Ewa,\n"
    "#\talphachansrc (\n"
    "#\t\ttype = type1,\n"
    "#\t\tinvert = off,\n"
    "#\t\tchromakeycolor = (rgb, 0, 0, 0),\n"
    "#\t\tchromakeytolerance = (0, 0, 0),\n"
    "#\t),\n"
    "#\tcropwindow = (0.25, 0, 0.75, 0.5),\n"
    "#\tmipmapblur = 0,\n"
    "#\twrapu = off,\n"
    "#\twrapv = on,\n"
    "#);\n";

TEST_F(Listings, ImageMapWithTheEwaFilter) {
  // The order is left, bottom, right, top as two corner pairs. The listing prints it as (0.25, 0)
  // to (0.75, 0.5) and the script as four numbers in a row.
  const float crop[4] = {0.25f, 0.0f, 0.75f, 0.5f};
  // Lt_ENABLED is used twice with different effect. After Lt_WRAPU it switches off wrapping in u,
  // and in a group of its own it switches off the whole texture.
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDSEP, Lt_CROPWINDOW, crop, Lt_CMDSEP,
                       Lt_WRAPU, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_FILTER, Lt_EWA,
                       Lt_CMDEND),
            0)
      << keys();
  // The blur is then set to 0 on the record, because both expected texts print it as 0.
  LdTexture* t = lookup_texture("i");
  t->image_info.mipmap_blur = 0;
  // Defining the texture must not have read the header yet. Without this check the test could not
  // show that the listing is what reads it.
  ASSERT_EQ(t->image_info.image->header_read, 0);
  EXPECT_EQ(console([] { list_textures("i"); }), kEwaListing);
  // The listing read the header, and nothing more.
  EXPECT_EQ(t->image_info.image->header_read, 1);
  // Printing the resolution must not pull the pixels into memory, and the listing itself says that
  // the image has not been loaded.
  EXPECT_EQ(t->image_info.image->loaded, 0);
  EXPECT_EQ(texture_script("i", "#"), kEwaScript);
  // The export's line ending reaches every line.
  const std::string crlf = script([](FILE* f) { LX_List_Lumsript_Texture_Info_To_File(f, "#", find_texture("i")); }, 2);
  std::string expected = kEwaScript;
  // Turns each newline of the expected text into a carriage return and newline. The insertion
  // pushes the newline one place on, so the search resumes two places later. For "#\n" the newline
  // is found at 1, the text becomes "#\r\n" and the search goes on from 3. A smaller step would
  // find the same newline again.
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) expected.insert(at, "\r");
  EXPECT_EQ(crlf, expected);

  // No clamp, no pyramid: neither line; another filter: neither either.
  t->image_info.pyramid = 0;
  t->image_info.ewa_clamp = 0;
  std::string listed = console([] { list_textures("i"); });
  // The alpha line directly after the sampling method proves that neither the pyramid nor the
  // clamp line was printed.
  EXPECT_TRUE(contains(listed, "\t\t\tSampling method = Ewa\n\t\t\tAlpha")) << listed;
  // Naming only the filter changes the existing texture and keeps its image.
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_FILTER, Lt_MIPMAP, Lt_CMDEND), 0);
  // Both settings are made nonzero again, so their absence from the next listing can only be due
  // to the filter.
  t->image_info.pyramid = 1;
  t->image_info.ewa_clamp = 20;
  listed = console([] { list_textures("i"); });
  EXPECT_TRUE(contains(listed, "\t\t\tSampling method = Mipmap\n\t\t\tAlpha")) << listed;

  // Only the flag is set and no matrix is supplied, so the wording follows the flag alone.
  t->compute_map = 1;
  listed = console([] { list_textures("i"); });
  EXPECT_TRUE(contains(listed, "\t\t\tTexture map matrix is computed.\n")) << listed;
}

TEST_F(Listings, MipLevelsAndLoadState) {
  ASSERT_EQ(Lx_Texture("w", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "mip256.tif", Lt_CMDEND), 0);
  LdTextureImageInfo* info = &lookup_texture("w")->image_info;
  std::string listed = console([] { list_textures("w"); });
  EXPECT_TRUE(contains(listed, "\t\t\tNo MIPmap sub-levels have been computed yet.\n")) << listed;
  // The pixels have to be loaded before the levels can be computed from them. Both calls report
  // success with 1.
  ASSERT_EQ(Load_Texture_Image(info, 0), 1);
  ASSERT_EQ(Compute_MIPmap(info->image, 0), 1);
  listed = console([] { list_textures("w"); });
  // Eight levels below the full image correspond to a side of 256 halved down to 1: 128, 64, 32,
  // 16, 8, 4, 2, 1.
  EXPECT_TRUE(contains(listed, "\t\t\tThe texture image has been loaded into memory\n"
                               "\t\t\t8 of 8 MIPmap levels have been computed.\n"))
      << listed;
  // The image stays loaded and its levels stay computed, yet the listing must now print the two
  // error lines. The error flags take precedence over the normal state.
  info->image->error = 1;
  info->image->build_failed = 1;
  listed = console([] { list_textures("w"); });
  EXPECT_TRUE(contains(listed, "\t\t\tAn error was encountered while loading in the texture image\n"
                               "\t\t\tAn error was encountered while making one or more levels of the MIPmap "
                               "pyramid.\n"))
      << listed;
}

TEST_F(Listings, AnImageWhoseHeaderCannotBeRead) {
  // The definition succeeds although the file does not exist, because the image is not opened
  // until something needs its header.
  ASSERT_EQ(Lx_Texture("gone", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "no_such_image.tif", Lt_CMDEND), 0) << keys();
  ASSERT_NE(lookup_texture("gone"), nullptr);
  const std::string listed = console([] { list_textures("gone"); });
  // The matrix line follows the failure line at once, so sampling method, alpha source, window and
  // wrap settings are all left out when the header is unreadable.
  EXPECT_TRUE(contains(listed, "\t\t\tType = Tiff\n\t\t\tThe texture image header could not be read.\n"
                               "\t\t\tTexture map matrix is not computed.\n"))
      << listed;
  EXPECT_FALSE(contains(listed, "Resolution"));
}

TEST_F(Listings, AllTexturesOneMissingAndNone) {
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND), 0);
  const std::string all = console([] { list_textures(nullptr); });
  // Searching backwards from position 0 can only match at the start, so this checks that the text
  // begins with the heading and the default texture.
  EXPECT_EQ(all.rfind("\nCurrently defined textures:\n\n\tTexture name: \"default\"\n", 0), 0u) << all;
  EXPECT_LT(all.find("\"default\""), all.find("\"i\""));

  // Earlier reports are dropped so that keys() shows only what the failed lookup adds. The missing
  // name goes to the reports and nothing reaches the console.
  reports().clear();
  EXPECT_EQ(console([] { list_textures("nosuch"); }), "");
  EXPECT_EQ(keys(), "ERR_FIND_TXTRDEF");

  // This removes the default texture as well. With an empty scene, asking for a name prints the
  // same line as asking for all, where a scene with textures would report a lookup error.
  FreeTextures();
  ASSERT_EQ(curr_scene->texture_count, 0);
  EXPECT_EQ(console([] { list_textures("i"); }), "\nNo textures defined\n");
  EXPECT_EQ(console([] { list_textures(nullptr); }), "\nNo textures defined\n");
}

TEST_F(Listings, NoDefinitionMakesAnImageMapWithoutItsImage) {
  // Each way of asking for an image map without naming an image is refused
  // or keeps the kind it had; the listings then never meet one.
  Lx_Texture("a", Lt_IMAGE, Lt_CMDEND);
  // The return values in this block are ignored on purpose, since a command may be refused or may
  // succeed without changing the kind. What counts is the state of the records checked below.
  Lx_Texture("a", Lt_IMAGE, Lt_FILTER, Lt_EWA, Lt_CMDEND);
  Lx_Texture("p", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND);
  Lx_Texture("p", Lt_IMAGE, Lt_WRAPU, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  // q starts as an image map, becomes procedural and is then asked to be an image map again
  // without naming an image. The copy r has to satisfy the same rule as q.
  Lx_Texture("q", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND);
  Lx_Texture("q", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND);
  Lx_Texture("q", Lt_IMAGE, Lt_CMDEND);
  Lx_Copy(Lt_TEXTURE, "q", "r", Lt_CMDEND);
  for (const Comm_Type* n = curr_scene->textures.head; n; n = n->next) {
    const auto* t = static_cast<const LdTexture*>(n->payload);
    // The rule under test: a record of the image kind must have an image node. Other kinds are not
    // checked.
    if (t->kind == LX_TEXTURE_IMAGE) EXPECT_NE(t->image_info.image, nullptr) << n->name;
  }
  // Every texture is run through both forms, whose output is dropped. The point is that neither
  // ends in the fatal report checked afterwards.
  console([] { list_textures(nullptr); });
  for (const Comm_Type* n = curr_scene->textures.head; n; n = n->next) texture_script(n->name);
  EXPECT_FALSE(vx_reports::reported("FATAL_NO_VALID2DIMG"));

  // A damaged record (nothing above makes one) still ends in the fatal report.
  ASSERT_EQ(Lx_Texture("z", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND), 0);
  LdTexture* z = lookup_texture("z");
  // The node is kept aside while the record is damaged and put back at the end, so the scene is
  // whole again when the fixture is torn down.
  LX_Image_Node* image = z->image_info.image;
  z->image_info.image = nullptr;
  // The fatal report arrives as a thrown LX_Abort. The guards in console and script undo their
  // redirections while it unwinds, so the second check starts from a normal state.
  EXPECT_THROW(console([] { list_textures("z"); }), LX_Abort);
  EXPECT_THROW(texture_script("z"), LX_Abort);
  z->image_info.image = image;
}

TEST_F(Listings, LongNamesComeOutWhole) {
  // Long enough to overrun a typical fixed text buffer. The same name serves as texture, surface
  // and layer, so one quoted string can be looked for in every place a name is printed.
  const std::string name(5000, 'n');
  const std::string file = "rgb.tif";
  ASSERT_EQ(Lx_Texture(name.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, file.c_str(), Lt_CMDEND), 0) << keys();
  // The first use names the surface, the second its layer and the third the texture that the layer
  // links to.
  ASSERT_EQ(set_surface(name.c_str(), {Lt_TEXTURE, name.c_str(), Lt_TEXTURELINK, name.c_str(), END}), 0) << keys();
  const std::string quoted = "\"" + name + "\"";
  EXPECT_TRUE(contains(console([&] { list_textures(name.c_str()); }), "\tTexture name: " + quoted + "\n"));
  EXPECT_TRUE(contains(texture_script(name.c_str()), "texture " + quoted + " ( image,\n"));
  const std::string listed = console([&] { list_surfaces(name.c_str()); });
  EXPECT_TRUE(contains(listed, "\tName: " + quoted + "\n"));
  EXPECT_TRUE(contains(listed, "\t\t\tTexture reference node name: " + quoted + "\n"));
  EXPECT_TRUE(contains(listed, "\t\t\t\t\tName = " + quoted + "\n"));
  const std::string text = surface_script(name.c_str());
  EXPECT_TRUE(contains(text, "surface " + quoted + " (\n"));
  EXPECT_TRUE(contains(text, "\ttexturelayer " + quoted + " (\n"));
  EXPECT_TRUE(contains(text, "\t\ttexturelink = " + quoted + ",\n"));
}

// ---- surfaces ----

const char* const kDefaultSurfaceListing =
    "\tName: \"default\"\n"
    "\t\tNumber of instances/objects pointing at surface = 0\n"
    "\t\tColour (1 1 1 1).\n"
    "\t\tBDF save flag is on\n"
    "\t\t'Pass To Children' flag is on\n"
    "\t\tAmbient surface colour enable is off.\n"
    "\t\t\tAmbient surface colour is (1 1 1 1).\n"
    "\t\tLuminous surface colour enable is off.\n"
    "\t\t\tLuminous surface colour is (1 1 1 1).\n"
    "\t\tOpacity values:\n"
    "\t\t\tFace opacity = 1\n"
    "\t\t\tReflect opacity = 1\n"
    "\t\t\tEdge opacity = 1\n"
    "\t\t\tEdge opacity exponent = 1\n"
    "\t\t\tEdge opacity enable is off\n"
    "\t\tSpecular highlight colour enable is off.\n"
    "\t\t\tSpecular highlight colour is (1 1 1 1).\n"
    "\t\tShading coefficients:\n"
    "\t\t\tLuminous = 0\n"
    "\t\t\tAmbient = 0.3\n"
    "\t\t\tDiffuse = 0.4\n"
    "\t\t\tSpecular = 0.7\n"
    "\t\t\tReflect (ray traced) = 0\n"
    "\t\t\tIndex-of-refraction (ray traced) = 1\n"
    "\t\t\tEnable fresnel reflections = on\n"
    "\t\tShading model is Phong. Shininess = 32, metal = 0\n"
    "\t\tShading level override is: Disabled\n"
    "\t\tShadow catcher flag is off\n"
    "\t\tSolarize override option is: Disabled. No colour map selected.\n"
    "\t\tNo textures associated with surface\n";

// Colours are written with three components here, while the listing shows four. The save flag, the
// fresnel setting and the solarize option appear only in the listing, and the shading coefficients
// come in a different order.
const char* const kDefaultSurfaceScript =
    "\n"
    "surface \"default\" (\n"
    "\tcolour = (rgb, 1, 1, 1),\n"
    "\tpasstochildren = on,\n"
    "\tambientcolour (enabled = off, colour = (rgb, 1, 1, 1)),\n"
    "\tluminouscolour (enabled = off, colour = (rgb, 1, 1, 1)),\n"
    "\tspecularcolour (enabled = off, colour = (rgb, 1, 1, 1)),\n"
    "\topacity (\n"
    "\t\tfacecoeff = 1,\n"
    "\t\treflectcoeff = 1,\n"
    "\t\tedgecoeff = 1,\n"
    "\t\tedgeexp = 1,\n"
    "\t\tedgeenabled = off\n"
    "\t),\n"
    "\tshadingcoeffs (\n"
    "\t\tambient = 0.3,\n"
    "\t\tdiffuse = 0.4,\n"
    "\t\tspecular = 0.7,\n"
    "\t\tluminous = 0,\n"
    "\t\treflect = 0,\n"
    "\t\tior = 1\n"
    "\t),\n"
    "\tspecularmodel (type=phong, shininess = 32, metal = 0),\n"
    "\tshadingoverride = disabled,\n"
    "\tshadowcatcher = off,\n"
    ");\n";

TEST_F(Listings, TheDefaultSurface) {
  // Nothing is set beforehand, so both texts also pin the default values of a new scene's surface.
  EXPECT_EQ(console([] { list_surfaces("default"); }), kDefaultSurfaceListing);
  EXPECT_EQ(surface_script("default"), kDefaultSurfaceScript);
}

TEST_F(Listings, AllSurfacesOneMissingAndTheListCommands) {
  const std::string all = console([] { list_surfaces(nullptr); });
  // The full listing must open with the heading followed by exactly the text that the default
  // surface gives on its own.
  EXPECT_EQ(all.rfind(std::string("\nCurrently defined surfaces:\n\n") + kDefaultSurfaceListing, 0), 0u) << all;
  // The inherited-surface marker is an ordinary entry in the surface list and is not filtered out.
  EXPECT_TRUE(contains(all, "\tName: \"LUMORA___SPECIAL_INHERITED_SURFACE_MARKER\"\n"));
  reports().clear();
  EXPECT_EQ(console([] { list_surfaces("nosuch"); }), "");
  EXPECT_EQ(keys(), "ERR_FIND_SURFACE");

  // The scene listing commands print them (no "not available" any more).
  reports().clear();
  // With 433 the command must give the same bytes as list_surfaces, and with 415 it must give the
  // texture listing.
  EXPECT_EQ(console([] { list_data(433, "default", nullptr); }), kDefaultSurfaceListing);
  EXPECT_TRUE(contains(console([] { list_data(415, "default", nullptr); }), "\tTexture name: \"default\"\n"));
  const std::string everything = console([] { list_all_data(nullptr); });
  EXPECT_TRUE(contains(everything, "\nCurrently defined textures:\n"));
  EXPECT_TRUE(contains(everything, "\nCurrently defined surfaces:\n"));
  // Covers all three commands above, since the reports were cleared before the first of them.
  EXPECT_EQ(keys(), "");
}

// The part of a surface listing from the texture heading to its end, for a layer with no
// modulation bits. The colour and coefficient blocks are printed even then, under the "None
// currently enabled" line, while the bump and opacity blocks appear only when their bits are set.
const char* const kPlainLayerListing =
    "\t\tTextures associated with surface:\n"
    "\t\t\tTexture reference node name: \"l\"\n"
    "\t\t\t\tEnabled = on\n"
    "\t\t\t\t2d texture:\n"
    "\t\t\t\t\tName = \"i\"\n"
    "\t\t\t\tU,V scaling = 2, 4\n"
    "\t\t\t\tU,V offset = 0.5, 0\n"
    "\n"
    "\t\t\t\tModulated surface parameters:\n"
    "\t\t\t\t\tNone currently enabled\n"
    "\t\t\t\t\tDiffuse surface colour\n"
    "\t\t\t\t\t\tBlending mask = Off\n"
    "\t\t\t\t\t\tColor blend value is 1\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = (1,1,1)\n"
    "\t\t\t\t\t\tBias = (0,0,0)\n"
    "\t\t\t\t\tAmbient surface colour\n"
    "\t\t\t\t\t\tBlending mask = Off\n"
    "\t\t\t\t\t\tColor blend value is 1\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = (1,1,1)\n"
    "\t\t\t\t\t\tBias = (0,0,0)\n"
    "\t\t\t\t\tSpecular surface colour\n"
    "\t\t\t\t\t\tBlending mask = Off\n"
    "\t\t\t\t\t\tColor blend value is 1\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = (1,1,1)\n"
    "\t\t\t\t\t\tBias = (0,0,0)\n"
    "\t\t\t\t\tLuminous surface colour\n"
    "\t\t\t\t\t\tBlending mask = Off\n"
    "\t\t\t\t\t\tColor blend value is 1\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = (1,1,1)\n"
    "\t\t\t\t\t\tBias = (0,0,0)\n"
    "\t\t\t\t\tDiffuse shading coefficient mapping\n"
    "\n\t\t\t\t\t\tMixing value is 0\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = 1\n"
    "\t\t\t\t\t\tBias = 0\n"
    "\t\t\t\t\tAmbient shading coefficient mapping\n"
    "\n\t\t\t\t\t\tMixing value is 0\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = 1\n"
    "\t\t\t\t\t\tBias = 0\n"
    "\t\t\t\t\tSpecular shading coefficient mapping\n"
    "\n\t\t\t\t\t\tMixing value is 0\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = 1\n"
    "\t\t\t\t\t\tBias = 0\n"
    "\t\t\t\t\tLuminous shading coefficient mapping\n"
    "\n\t\t\t\t\t\tMixing value is 0\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = 1\n"
    "\t\t\t\t\t\tBias = 0\n"
    "\t\t\t\t\tReflected shading coefficient mapping\n"
    "\n\t\t\t\t\t\tMixing value is 0\n"
    "\t\t\t\t\t\tModulation source = Rgb\n"
    "\t\t\t\t\t\tMultiplier = 1\n"
    "\t\t\t\t\t\tBias = 0\n"
    "\t\t\t\tDiffuse coeff mix from previous layer = 0\n"
    "\t\t\t\tAmbient coeff mix from previous layer = 0\n"
    "\t\t\t\tSpecular coeff mix from previous layer = 0\n"
    "\t\t\t\tLuminous coeff mix from previous layer = 0\n"
    "\t\t\t\tReflected coeff mix from previous layer = 0\n"
    "\t\t\t\tFace opacity mix from previous layer = 0\n"
    "\t\t\t\tReflected opacity mix from previous layer = 0\n"
    "\t\t\t\tMatting is off. Matte colour = (0 0 0)\n";

TEST_F(Listings, ALayerWithNothingModulated) {
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND), 0);
  // Three named floats are needed because the command takes their addresses. The v offset is not
  // given and is expected as 0.
  const float us = 2.0f, vs = 4.0f, uo = 0.5f;
  ASSERT_EQ(set_surface("s", {Lt_TEXTURE, "l", Lt_TEXTURELINK, "i", Lt_USCALE, &us, Lt_VSCALE, &vs, Lt_UOFFSET, &uo,
                              END}),
            0)
      << keys();
  LdSurfTxtr* l = lookup_surface("s")->layers;
  ASSERT_NE(l, nullptr);
  // Clears any bits the layer was created with, which is what brings out the "None currently
  // enabled" line.
  l->modulate = 0;
  const std::string listed = console([] { list_surfaces("s"); });
  // Comparing everything from this heading to the end also proves that nothing is printed after
  // the layer.
  const std::size_t at = listed.find("\t\tTextures associated with surface:\n");
  ASSERT_NE(at, std::string::npos) << listed;
  EXPECT_EQ(listed.substr(at), kPlainLayerListing);
}

TEST_F(Listings, ModulatedLayerInBothForms) {
  ASSERT_EQ(Lx_Texture("p", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
  ASSERT_EQ(set_surface("s", {Lt_TEXTURE, "l", Lt_TEXTURELINK, "p", END}), 0) << keys();
  LdSurfTxtr* l = lookup_surface("s")->layers;
  // The invert bit does not get a line of its own. It changes the script's entry to "faceopacity
  // invert = on".
  l->modulate = LX_MOD_COLOUR | LX_MOD_BUMP | LX_MOD_FACE_OPACITY | LX_MOD_FACE_OPACITY_INVERT |
                LX_MOD_REFLECT_OPACITY | LX_MOD_REFLECT;
  l->source[LX_LC_AMBIENT] = LX_LAYER_ALPHACHAN;
  // The source array holds the four colours first and the single-valued parameters after them,
  // hence the 4. The multiplier and bias arrays set below are indexed without that offset.
  l->source[4 + LX_LS_BUMPV] = LX_LAYER_ALPHACHAN;
  // U and V get different multipliers, and different sources above, so the texts can tell them
  // apart. The listing prints both, while the script has one bump entry and writes the U values, 3
  // and Rgb.
  l->multiplier[LX_LS_BUMPU] = 3.0f;
  l->multiplier[LX_LS_BUMPV] = 1.0f;
  l->bias[LX_LS_REFLECT_OPACITY] = 0.25f;
  l->mix[LX_LM_SPECULAR] = 0.5f;
  l->matte_enabled = 1;
  // The matte colour is stored in bytes and printed as fractions of 255. Here 255 gives 1 and 51
  // gives 0.2, and with the green byte left alone the listing shows (1 0 0.2).
  l->matte_colour[3] = 255;  // red
  l->matte_colour[1] = 51;   // blue
  l->worldspace = 1;
  // As in the colour map test, only the diagonal is filled in and the remaining cells are expected
  // to be zero.
  l->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("test", 1, 0, sizeof(LdMatrix)));
  for (int i = 0; i < 4; ++i) l->matrix->m[i][i] = 1.0f;

  const std::string listed = console([] { list_surfaces("s"); });
  // Each part is a run of neighbouring lines, so the order inside a block is checked too. The
  // second part has the diffuse block directly under the heading, where the "None currently
  // enabled" line would otherwise stand.
  for (const char* part : {
           "\t\t\t\t3d procedural texture:\n\t\t\t\t\tName = \"p\"\n\t\t\t\tWorldspace option is on\n"
           "\t\t\t\tThe modified transformation matrix:\n\t\t\t1        0        0        0        \n",
           "\t\t\t\tModulated surface parameters:\n\t\t\t\t\tDiffuse surface colour\n",
           "\t\t\t\t\tAmbient surface colour\n\t\t\t\t\t\tBlending mask = Off\n"
           "\t\t\t\t\t\tColor blend value is 1\n\t\t\t\t\t\tModulation source = Alphachan\n",
           "\t\t\t\t\tBump mapping\n\t\t\t\t\t\tU multiplier = 3\n\t\t\t\t\t\tV multiplier = 1\n"
           "\t\t\t\t\t\tU bias = 0\n\t\t\t\t\t\tV bias = 0\n\t\t\t\t\t\tBump U modulation source = Rgb\n"
           "\t\t\t\t\t\tBump V modulation source = Alphachan\n\t\t\t\t\tSurface face transparency\n"
           "\t\t\t\t\t\tMultiplier = 1\n\t\t\t\t\t\tBias = 0\n\t\t\t\t\t\tModulation source = Rgb\n"
           "\t\t\t\t\tSurface reflect opacity\n\t\t\t\t\t\tMultiplier = 1\n\t\t\t\t\t\tBias = 0.25\n"
           "\t\t\t\t\t\tModulation source = Rgb\n\t\t\t\t\tDiffuse shading coefficient mapping\n",
           "\t\t\t\tSpecular coeff mix from previous layer = 0.5\n",
           "\t\t\t\tMatting is on. Matte colour = (1 0 0.2)\n",
       })
    EXPECT_TRUE(contains(listed, part)) << part << "\n---\n" << listed;
  EXPECT_FALSE(contains(listed, "None currently enabled"));

  const std::string text = surface_script("s", "#");
  // Cuts off the surface's own settings so that the layer can be compared whole. If the layer line
  // were missing, substr would throw and the test would fail.
  const std::string layer = text.substr(text.find("#\ttexturelayer"));
  // The bottom matrix row is all zeros although the diagonal was set to 1, because the fourth
  // diagonal cell lies in the column that the script leaves out. The "Linked to" line has a "#" of
  // its own after the prefix.
  EXPECT_EQ(layer,
            "#\ttexturelayer \"l\" (\n"
            "#\t\tenabled = on,\n"
            "#\t\t# Linked to a 3d procedural texture\n"
            "#\t\ttexturelink = \"p\",\n"
            "#\t\tworldspace = on,\n"
            "#\t\tmatrix (\n"
            "#\t\t\t(1       , 0       , 0       ), \n"
            "#\t\t\t(0       , 1       , 0       ), \n"
            "#\t\t\t(0       , 0       , 1       ), \n"
            "#\t\t\t(0       , 0       , 0       )\n"
            "#\t\t),\n"
            "#\t\tmodulate (\n"
            "#\t\t\tcolour = on,\n"
            "#\t\t\tambientcolour = off,\n"
            "#\t\t\tspecularcolour = off,\n"
            "#\t\t\tluminouscolour = off,\n"
            "#\t\t\tbump = on,\n"
            "#\t\t\tfaceopacity invert = on,\n"
            "#\t\t\treflectopacity = on,\n"
            "#\t\t\tdiffuse = off,\n"
            "#\t\t\tambient = off,\n"
            "#\t\t\tspecular = off,\n"
            "#\t\t\tluminous = off,\n"
            "#\t\t\treflect = on,\n"
            "#\t\t),\n"
            "#\t\tmodulatesrc (\n"
            "#\t\t\tcolour = Rgb,\n"
            "#\t\t\tambientcolour = Alphachan,\n"
            "#\t\t\tspecularcolour = Rgb,\n"
            "#\t\t\tluminouscolour = Rgb,\n"
            "#\t\t\tdiffuse = Rgb,\n"
            "#\t\t\tambient = Rgb,\n"
            "#\t\t\tspecular = Rgb,\n"
            "#\t\t\tluminous = Rgb,\n"
            "#\t\t\treflected = Rgb,\n"
            "#\t\t\tbump = Rgb,\n"
            "#\t\t\tfaceopacity = Rgb,\n"
            "#\t\t\treflectopacity = Rgb\n"
            "#\t\t),\n"
            "#\t\tdiffusecolourblendmask = Off,\n"
            "#\t\tambientcolourblendmask = Off,\n"
            "#\t\tspecularcolourblendmask = Off,\n"
            "#\t\tluminouscolourblendmask = Off,\n"
            "#\t\tdiffusecolourblend = 1,\n"
            "#\t\tambientcolourblend = 1,\n"
            "#\t\tspecularcolourblend = 1,\n"
            "#\t\tluminouscolourblend = 1,\n"
            "#\t\tmix (\n"
            "#\t\t\tdiffuse = 0,\n"
            "#\t\t\tambient = 0,\n"
            "#\t\t\tluminous = 0,\n"
            "#\t\t\tspecular = 0.5,\n"
            "#\t\t\treflected = 0,\n"
            "#\t\t\tfaceopacity = 0,\n"
            "#\t\t\treflectopacity = 0,\n"
            "#\t\t)\n"
            "#\t\tmultiplier (\n"
            "#\t\t\tcolour = (1,1,1),\n"
            "#\t\t\tambientcolour = (1,1,1),\n"
            "#\t\t\tspecularcolour = (1,1,1),\n"
            "#\t\t\tluminouscolour = (1,1,1),\n"
            "#\t\t\tbump = 3,\n"
            "#\t\t\tfaceopacity = 1,\n"
            "#\t\t\treflectopacity = 1,\n"
            "#\t\t\tdiffuse = 1,\n"
            "#\t\t\tambient = 1,\n"
            "#\t\t\tspecular = 1,\n"
            "#\t\t\tluminous = 1,\n"
            "#\t\t\treflected = 1,\n"
            "#\t\t),\n"
            "#\t\tbias (\n"
            "#\t\t\tcolour = (0,0,0),\n"
            "#\t\t\tambientcolour = (0,0,0),\n"
            "#\t\t\tspecularcolour = (0,0,0),\n"
            "#\t\t\tluminouscolour = (0,0,0),\n"
            "#\t\t\tbump = 0,\n"
            "#\t\t\tfaceopacity = 0,\n"
            "#\t\t\treflectopacity = 0.25,\n"
            "#\t\t\tdiffuse = 0,\n"
            "#\t\t\tambient = 0,\n"
            "#\t\t\tspecular = 0,\n"
            "#\t\t\tluminous = 0,\n"
            "#\t\t\treflected = 0,\n"
            "#\t\t),\n"
            "#\t),\n"
            "#);\n");
}

TEST_F(Listings, EveryWrittenLineTakesThePrefix) {
  ASSERT_EQ(Lx_Texture("i", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "rgb.tif", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Texture("p", Lt_PROCEDURAL, Lt_NAME, "marble", Lt_CMDEND), 0);
  ASSERT_EQ(set_surface("s", {Lt_TEXTURE, "a", Lt_TEXTURELINK, "i", END}), 0);
  ASSERT_EQ(set_surface("s", {Lt_TEXTURE, "b", Lt_TEXTURELINK, "p", END}), 0);
  Surface_Type* s = lookup_surface("s");
  // The second layer was added behind the first, so b is reached through next. One layer links to
  // an image and the other to a procedural texture, which sends the writer through both branches.
  LdSurfTxtr* b = s->layers->next;
  b->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem("test", 1, 0, sizeof(LdMatrix)));
  // The parameter blocks are optional parts of a surface. Each init call has to come before the
  // block's fields are touched.
  init_cubicalenvmap_params(s);
  s->cubical_map->enabled = 1;
  Update_Image_Assignment("rgb.tif", std::string(), 445, &s->cubical_map->faces[LX_FACE_TOP]);
  init_sphenvmap_params(s);
  s->spherical_map->enabled = 1;
  init_reflectmap_params(s);
  const std::string text = surface_script("s", "#");
  // These two checks make sure that the nested matrix and the face image are really in the text.
  // Otherwise the loop below could pass without having covered them.
  ASSERT_TRUE(contains(text, "#\t\t\t(0       , 0       , 0       ), \n")) << text;
  ASSERT_TRUE(contains(text, "#\t\ttop = (Tiff, \"rgb.tif\"),\n")) << text;
  std::size_t lines = 0;
  // Here at is the start of a line and moves to just past the next newline. After the final
  // newline it equals the size of the text, which ends the loop.
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++lines)
    EXPECT_EQ(text[at], '#') << text.substr(at, text.find('\n', at) - at);
  // Guards against a shortened text that would pass the prefix check with only a few lines.
  EXPECT_GT(lines, 150u);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(Listings, SurfaceBlocks) {
  // A list with nothing but END still creates the surface, with default settings.
  ASSERT_EQ(set_surface("s", {END}), 0);
  Surface_Type* s = lookup_surface("s");
  init_cubicalenvmap_params(s);
  EXPECT_TRUE(contains(surface_script("s"), "\tshadowcatcher = off,\n);\n"));
  // A disabled cubical map writes its enabled line alone.
  EXPECT_TRUE(contains(surface_script("s"), "\tcubicalenvmap (\n\t\tenabled = off,\n\t),\n")) << surface_script("s");
  // Unlike the script, the listing still prints the sampling method of a disabled cubical map. The
  // shading override line follows at once, so no coefficients or faces are shown.
  EXPECT_TRUE(contains(console([] { list_surfaces("s"); }),
                       "\t\tCubical environment mapping is off\n\t\t\tSampling method = Mipmap\n"
                       "\t\tShading level override is: Disabled\n"));

  s->cubical_map->enabled = 1;
  s->cubical_map->automatic = 1;
  // The dimming factor is expected in the listing only. The script block compared further down
  // goes from the reflection coefficient straight to the filter and the face image.
  s->cubical_map->dimming = 0.5f;
  // Only the back face gets an image, so it must be the only face named in either form. It is
  // written out even though the map is automatic.
  Update_Image_Assignment("rgb.tif", std::string(), 445, &s->cubical_map->faces[LX_FACE_BACK]);
  init_chrome_params(s);
  s->chrome->enabled = 1;
  init_rendermodel_params(s);
  LX_RenderModel_Params* m = s->render_model;
  // Taken while the render model exists but none of its effects is on, which gives the "none."
  // wording. The flags are set only afterwards.
  const std::string none = console([] { list_surfaces("s"); });
  EXPECT_TRUE(contains(none, "\t\tSpecial rendering models enabled: none.\n")) << none;
  m->outliner = m->outline_fill = m->extrude = m->fake_shadow = 1;
  m->delta_area = 2;
  m->vanishing_point_enabled = 1;
  // The side face is left off, and the check after the loop makes sure that it gets no line.
  m->front_face_enabled = 1;
  m->mode = LX_CODE_BOTH;
  init_reflectmap_params(s);
  s->reflection_map->enabled = 1;
  Update_Image_Assignment("rgb.tif", std::string(), 445, &s->reflection_map->image);
  const std::string listed = console([] { list_surfaces("s"); });
  // Parts that stop at an equals sign or an opening bracket leave the value open, because it is a
  // default this test does not fix. The cubical part runs on into the next heading to prove that
  // no other face is listed.
  for (const char* part : {
           "\t\tChrome environment mapping is on\n\t\t\treflection coefficient = ",
           "\t\t\tzenith colour = (",
           "\t\tCubical environment mapping is on\n\t\t\tSampling method = Mipmap\n"
           "\t\t\tReflection coefficient = 1\n\t\t\tDimming factor = 0.5\n\t\t\tType = automatic\n"
           "\t\t\tTexture image filenames:\n\t\t\t\tBack face = rgb.tif\n\t\tPlaner",
           "\t\tPlaner reflectance map is on\n\t\t\tType = image file\n\t\t\tSampling method = ",
           "\n\t\t\tDimming factor = ",
           "\t\t\tTexture image filename = rgb.tif\n\t\tSpecial rendering models enabled: \n"
           "\t\t\tZbuffer polygon outliner.\n\t\t\t\tOutline colour = (",
           "\t\t\t\tMode: Both\n\t\t\t\tDelta area = 2.\n\t\t\tPolygon extrude post-processor.\n",
           "\t\t\t\tFront face enabled.\n\t\t\t\tVanishing point is (",
           "\t\t\tFake shadow post-processor.\n",
           "\t\t\t\tZ plane shadow colour = (",
       })
    EXPECT_TRUE(contains(listed, part)) << part << "\n---\n" << listed;
  EXPECT_FALSE(contains(listed, "Side face enabled"));
  const std::string text = surface_script("s");
  EXPECT_TRUE(contains(text, "\tcubicalenvmap (\n\t\tenabled = on,\n\t\tautomatic = on,\n"
                             "\t\treflectcoeff = 1,\n\t\tfilter = Mipmap,\n\t\tback = (Tiff, \"rgb.tif\"),\n\t),\n"))
      << text;
  EXPECT_TRUE(contains(text, "\treflectmap (\n\t\tautomatic = off,\n\t\tenabled = on,\n"))
      << text;
  // The shading override follows the reflection map directly, so nothing from the chrome or render
  // model blocks is written between them.
  EXPECT_TRUE(contains(text, "\t\ttextureimage = (Tiff, \"rgb.tif\"),\n\t),\n\tshadingoverride")) << text;
  // Chrome and the render model have no script form.
  EXPECT_FALSE(contains(text, "chrome"));
}

}  // namespace listing_test
