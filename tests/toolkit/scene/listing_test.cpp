// The scene listings: golden texts of the attachment tree and of the option
// listing (record sizes left out), listings written only to their file, the
// per-kind listings, extents, and paths from scripts kept below the
// working folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scene_test_support.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/scene_listing.h"

using namespace scene_test;

namespace {

// Checks what the listing calls print by capturing it or by reading back the file they wrote.
// Console output is caught by pointing the global handle Lv_more_printf_file_handle at a temporary
// file while a callback runs. File output lands in a per-process folder that the fixture makes the
// working folder, so relative names such as "inst.txt" resolve there. Tests of file listings use
// both ways at once: the captured console text has to stay empty while the file holds the listing.
template <typename F>
std::string printed(F&& print) {
  std::FILE* out = std::tmpfile();
  std::FILE* saved = Lv_more_printf_file_handle;
  Lv_more_printf_file_handle = out;
  print();
  // The old handle goes back before the temporary file is closed, so later output cannot reach a
  // closed stream.
  Lv_more_printf_file_handle = saved;
  // C requires a reposition between writing and reading the same stream, and the writes left the
  // position at the end.
  std::rewind(out);
  std::string text;
  // c is an int so that EOF stays distinct from a 0xFF byte; the cast to char comes after that
  // test.
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

// A file that cannot be opened yields an empty string, so a listing that was never written shows
// up as a failed text comparison in the caller.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The listing without its record-size lines, which depend on the build.
std::string without_sizes(std::string text) {
  // Cuts from the line break through the closing bracket and searches again from the start, so
  // "a\n\t(Size of a X = 12)\nb" becomes "a\nb". Taking the leading line break along leaves no
  // blank line behind.
  for (std::size_t at; (at = text.find("\n\t(Size of a")) != std::string::npos;)
    text.erase(at, text.find(')', at) + 1 - at);
  return text;
}

class Listing : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // The process id keeps test processes that run at the same time out of one another's folders.
    dir_ = std::filesystem::temp_directory_path() / ("vx_listing_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The working folder is switched back before the removal, since some platforms refuse to
    // delete the current folder and later tests need one that exists.
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
    SceneTest::TearDown();
  }
  std::filesystem::path dir_, saved_;
};

TEST_F(Listing, ChildrenOfAFreshSceneAndOfATree) {
  EXPECT_EQ(printed([] { list_children(nullptr); }), "\nChildren attached to the world:\n\n\t---> None\n");

  make_object("cube");
  make_instance("a", "cube");
  make_instance("g");
  make_instance("b", "cube");
  ASSERT_EQ(attach("a", "world"), 0);
  ASSERT_EQ(attach("g", "world"), 0);
  // b hangs below g rather than below the world, so its arrow is indented one level further. g was
  // made without an object and therefore gets no line in round brackets. The closing note about
  // brackets is missing from the empty listing above.
  ASSERT_EQ(attach("b", "g"), 0) << keys();
  EXPECT_EQ(printed([] { list_children(nullptr); }),
            "\nChildren attached to the world:\n\n"
            "\tworld\n\t  +-> a\n"
            "              --> (cube)\n"
            "\tworld\n\t  +-> g\n"
            "              +-> b\n"
            "                  --> (cube)\n"
            "\nNames surrounded with round brackets are object names. The name to\n"
            "the left is an instance of this object, and the name(s) to the right\n"
            "are instances attached to this object.\n");
}

TEST_F(Listing, TheOptionListing) {
  const std::string text = without_sizes(printed(show_options));
  // rfind with position 0 can match only at the very start, so this is a starts-with test.
  EXPECT_EQ(text.rfind("\nCurrent option defaults:\n", 0), 0u);
  for (const char* line : {"\n\tShading type: smooth, each pixel shaded individually",
                           "\n\tResolution of output device (if no camera override): X = -1, Y = -1",
                           "\n\t\tSphere: u = 6, v = 6", "\n\tFog option disabled.",
                           "\n\tRendering level is Z-Scanline hidden surface removal",
                           "\n\t\tTexture filter override = Disabled", "\n\tConfirm overwrites is on"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // A size note laid out differently from what without_sizes looks for would survive the cut and
  // fail here.
  EXPECT_EQ(text.find("(Size of a"), std::string::npos);

  const float near = 1, far = 9;
  // The call does not set a type, so "Linear" below is what the listing shows without one.
  ASSERT_EQ(Lx_Atmosphere(Lt_FOG, Lt_ENABLED, Lt_ON, Lt_NEARDISTANCE, &near, Lt_FARDISTANCE, &far, Lt_CMDEND), 0);
  const std::string fogged = printed(show_options);
  EXPECT_NE(fogged.find("\n\tFog options:\n\t\tType = Linear\n\t\tEnabled = on"), std::string::npos);
  EXPECT_NE(fogged.find("\n\t\tFar distance = 9"), std::string::npos);
}

TEST_F(Listing, OneInstanceToAFileAndNothingToTheConsole) {
  make_object("cube");
  make_instance("i", "cube");
  make_instance("other", "cube");
  const std::string console = printed([] { EXPECT_EQ(list_data(281, "i", "inst.txt"), 0); });
  EXPECT_EQ(console, "");
  const std::string text = read_file(dir_ / "inst.txt");
  EXPECT_EQ(text.rfind("\ti : cube\n", 0), 0u) << text;
  EXPECT_NE(text.find("\t\t\tInstance casts shadows.\n"), std::string::npos);
  // The second instance exists so that a listing of the whole scene instead of the named item
  // would be noticed.
  EXPECT_EQ(text.find("other"), std::string::npos);

  // A path alone names the item.
  EXPECT_EQ(list_data(281, nullptr, "other"), 0);
  EXPECT_EQ(read_file(dir_ / "other").rfind("\tother : cube\n", 0), 0u);
}

TEST_F(Listing, PathsFromScriptsStayBelowTheWorkingFolder) {
  EXPECT_NE(list_all_data("/tmp/vx_listing_escape.txt", true), 0);
  EXPECT_NE(list_data(281, "x", "../up.txt", true), 0);
  // A nonzero result is not enough: the refusal has to come before the file is created.
  EXPECT_FALSE(std::filesystem::exists("/tmp/vx_listing_escape.txt"));
  // The same flag with a plain relative name is accepted, so it limits where files go and does not
  // forbid them.
  EXPECT_EQ(list_children("tree.txt", true), 0);
  EXPECT_EQ(read_file(dir_ / "tree.txt"), "\nChildren attached to the world:\n\n\t---> None\n");
}

TEST_F(Listing, ObjectsGroupsNamesAndExtents) {
  make_object("empty", false);
  make_instance("e", "empty");
  const std::string objects = printed([] { list_objects(nullptr); });
  EXPECT_NE(objects.find("\t\"empty\" : 1 instance\n"), std::string::npos);
  EXPECT_NE(objects.find("\t\tNo primitives defined for this object\n"), std::string::npos);
  EXPECT_EQ(printed([] { list_groups(nullptr); }), "\nNo groups defined.\n");
  // The leading :: picks the function of the global namespace over a list_names that the using
  // directive may bring in.
  const std::string names = printed([] { ::list_names(); });
  EXPECT_NE(names.find("\t\"empty\" : 1\n"), std::string::npos);
  EXPECT_NE(names.find("\t\"e\" : \"empty\"\n"), std::string::npos);
  EXPECT_NE(names.find("\nNo groups have been defined yet\n"), std::string::npos);
  EXPECT_EQ(printed([] { dimen_object("empty"); }), "No primitives defined for this object\n");
  // The captured text is dropped here; for an instance the missing primitives arrive as a report,
  // while dimen_object above prints a sentence.
  printed([] { dimen_instance("e"); });
  EXPECT_EQ(count("ERR_DIMEN_NO_PRIM"), 1);
  EXPECT_EQ(printed([] { dimen_object("nobody"); }), "");
}

TEST_F(Listing, TheDiagnosticListRequestWritesEverythingToItsFile) {
  make_object("cube");
  // The items are handled in order: the listing is written in full, then Lt_SHADING is rejected as
  // an unknown item, which gives the result 1 and the single report.
  const std::string console =
      printed([] { EXPECT_EQ(Lx_Unsupported(Lt_LIST, "all.txt", Lt_CMDSEP, Lt_SHADING, Lt_CMDEND), 1); });
  EXPECT_EQ(console, "");
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
  const std::string text = read_file(dir_ / "all.txt");
  EXPECT_EQ(text.rfind("\nCurrent option defaults:\n", 0), 0u);
  EXPECT_NE(text.find("Master object names and number of associated instances:\n\t\"cube\" : 0\n"),
            std::string::npos);
  EXPECT_NE(text.find("\nChildren attached to the world:\n"), std::string::npos);
  // Without Lt_CMDSEP after the file name, the same keyword is reported as a missing separator and
  // not as a bad token.
  EXPECT_NE(Lx_Unsupported(Lt_LIST, "again.txt", Lt_SHADING, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_CMDSEP_EXPECTED"), 1);
}

TEST_F(Listing, ListingsOfLibrariesNotInThisBuildSaySo) {
  // The call still returns 0, so a listing that the build lacks is reported but does not count as
  // a failure.
  const std::string text = printed([] { EXPECT_EQ(list_data(410, nullptr, nullptr), 0); });
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 1);
  list_data(344, nullptr, nullptr);
  EXPECT_EQ(count("ERR_CAD3D_NAME"), 1);
}

}  // namespace
