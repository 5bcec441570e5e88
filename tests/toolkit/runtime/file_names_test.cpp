// File-name string tools, "~" expansion, image types from extensions and the
// confinement of names that come from input files.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/filenames.h"

namespace {

using rt_test::Capture;
using rt_test::ScopedEnv;

// The conversion works in place, so the input is copied to stay available for the failure message.
std::string normal(const std::string& in) {
  std::string s = in;
  Lx_Convert_Pathname(s);
  return s;
}

TEST(Pathnames, NormalForm) {
  ScopedEnv home("HOME", "/home/tester");
  const std::pair<const char*, const char*> cases[] = {
      {"a\\b//c", "a/b/c"},
      {"\\\\server\\share", "\\\\server/share"},
      {"\\\\", "\\\\"},
      {"//x///y/", "/x/y/"},
      {"~/x", "/home/tester/x"},
      {"~", "/home/tester"},
      {"plain", "plain"},
  };
  // Two leading backslashes are kept as the start of a share name, while two leading slashes
  // shrink to one like any other run.
  for (const auto& [in, out] : cases) EXPECT_EQ(normal(in), out) << in;
  std::string unix_form = "c:\\dir\\\\f.txt";
  // Unlike the conversion above, this form also drops the drive letter: "c:\dir" becomes "/dir".
  Lx_Convert_To_UNIX_Pathname(unix_form);
  EXPECT_EQ(unix_form, "/dir/f.txt");
}

TEST(Pathnames, EmptyPathIsFatalReport) {
  // With true, the capture turns a fatal report into an LX_Abort exception, which is how the test
  // gets out of the call.
  Capture capture(true);
  std::string empty;
  EXPECT_THROW(Lx_Convert_Pathname(empty), LX_Abort);
  ASSERT_EQ(capture.all().size(), 1u);
  EXPECT_EQ(capture.all()[0].key, "FATAL_FN_LEN0");
}

TEST(Pathnames, TildeFailuresGoStraightToTheHandler) {
  Capture capture;
  {
    // HOME unset and HOME empty count alike: each gives one report and leaves the path as it was.
    // With the unknown user that makes three reports.
    ScopedEnv no_home("HOME", nullptr);
    std::string path = "~/notes.txt";
    LX_Expand_Filename(path);
    EXPECT_EQ(path, "~/notes.txt");
  }
  {
    ScopedEnv empty_home("HOME", "");
    std::string path = "~/notes.txt";
    LX_Expand_Filename(path);
    EXPECT_EQ(path, "~/notes.txt");
  }
  std::string path = "~nosuchuser_vx/a";
  LX_Expand_Filename(path);
  EXPECT_EQ(path, "~nosuchuser_vx/a");
  ASSERT_EQ(capture.all().size(), 3u);
  EXPECT_EQ(capture.all()[0].type, LX_FATAL);
  EXPECT_EQ(capture.all()[0].key, "");
  EXPECT_EQ(capture.all()[0].text, "expand_filename(): No HOME directory set in environment. Can't expand filename.\n");
  EXPECT_EQ(capture.all()[2].type, LX_RECOVERABLE);
  EXPECT_EQ(capture.all()[2].text, "expand_filename(): Cannot expand tilda-prefixed directory 'nosuchuser_vx'.\n");

  std::string root = "~root/x";
  // The home of a named user comes from the system's user records, not from HOME, so this check
  // needs root's home to be /root.
  LX_Expand_Filename(root);
  EXPECT_EQ(root, "/root/x");
}

TEST(Pathnames, PartsAndJoins) {
  // Leading blanks are skipped before the test. A drive letter or a tilde counts as absolute too,
  // and null as not absolute.
  EXPECT_EQ(LX_Check_Filename_Abs_Rel("  /a"), 1);
  EXPECT_EQ(LX_Check_Filename_Abs_Rel("c:x"), 1);
  EXPECT_EQ(LX_Check_Filename_Abs_Rel("~u"), 1);
  EXPECT_EQ(LX_Check_Filename_Abs_Rel("a/b"), 0);
  EXPECT_EQ(LX_Check_Filename_Abs_Rel(nullptr), 0);

  std::string out;
  LX_Build_File_Path("f.obj", "dir\\sub", out);
  EXPECT_EQ(out, "dir/sub/f.obj");
  // An absolute name makes the directory irrelevant, and an empty directory below adds no slash,
  // which would turn a relative name into an absolute one.
  LX_Build_File_Path("/abs/f.obj", "dir", out);
  EXPECT_EQ(out, "/abs/f.obj");
  LX_Build_File_Path("f.obj", "", out);
  EXPECT_EQ(out, "f.obj");

  Lx_AppendPathSeparator(0, "dir", out);
  EXPECT_EQ(out, "dir/");
  // A trailing backslash already counts as a separator, so nothing is added; with a first argument
  // of 0 it is also not rewritten.
  Lx_AppendPathSeparator(0, "dir\\", out);
  EXPECT_EQ(out, "dir\\");
  Lx_AppendPathSeparator(1, "", out);
  EXPECT_EQ(out, "");
  Lx_ConcatenatePathAndFilename(1, "a\\\\b", "c", out);
  EXPECT_EQ(out, "a/b/c");
  EXPECT_EQ(Lx_FilePath_Remove_Trailing_Directory_Separator("a/b/", out), 1);
  EXPECT_EQ(out, "a/b");
  EXPECT_EQ(Lx_FilePath_Remove_Trailing_Directory_Separator("", out), 0);

  Lx_ExtractBaseFilePath("a\\b/c.d", out);
  EXPECT_EQ(out, "a\\b/");
  Lx_ExtractBaseFilePath("c.d", out);
  EXPECT_EQ(out, "");
  // The result is where the name begins, 4 for the text after "dir/". The last argument asks for
  // the extension to go, and it is cut at the first dot, so ".tar.gz" goes whole.
  EXPECT_EQ(Lx_ExtractBaseFileName("dir/x.tar.gz", out, 1), 4);
  EXPECT_EQ(out, "x");
  EXPECT_EQ(LastName("a\\b.c", out, 0), 0);  // '\' does not count here
  EXPECT_EQ(out, "a\\b.c");
}

TEST(Pathnames, Extensions) {
  std::string out;
  // Only a dot after the last slash starts an extension. In "dir.v2/scene" the dot belongs to the
  // folder, so the new extension is added at the end.
  Lx_Check_File_Extension("dir.v2/scene.obj", out, ".bak");
  EXPECT_EQ(out, "dir.v2/scene.bak");
  Lx_Check_File_Extension("dir.v2/scene", out, ".3ds");
  EXPECT_EQ(out, "dir.v2/scene.3ds");
  EXPECT_EQ(Lx_Check_For_File_Extension("A.DXF", ".dxf"), 1);
  EXPECT_EQ(Lx_Check_For_File_Extension("A.DXF", ""), 0);
  EXPECT_EQ(Lx_Check_For_File_Extension("x", ".dxf"), 0);
  EXPECT_EQ(Lx_Strip_Specific_File_Extension("m.Wrl", ".wrl", out), 1);
  EXPECT_EQ(out, "m");
  // When the extension does not match, the result is 0 and the output still receives the whole
  // name, so callers can use it either way.
  EXPECT_EQ(Lx_Strip_Specific_File_Extension("m.obj", ".wrl", out), 0);
  EXPECT_EQ(out, "m.obj");
}

TEST(Pathnames, UniquenessSuffix) {
  const std::pair<const char*, const char*> cases[] = {
      {"Box#12", "Box"}, {"Box#A", "Box#A"}, {"Box#12 ", "Box#12"}, {"#3", "a"}, {"  Cone# ", "Cone#"}, {"Cyl#", "Cyl"},
  };
  std::string out;
  // Only a "#" with nothing but digits after it, up to the very end, is cut. A trailing blank
  // therefore protects the suffix and is itself removed: "Box#12 " gives "Box#12". If nothing is
  // left, as with "#3", the name becomes "a".
  for (const auto& [in, expected] : cases) {
    Lx_StripSuffixFromBasename(in, out);
    EXPECT_EQ(out, expected) << in;
  }
}

TEST(Pathnames, SequenceNumbers) {
  struct Case {
    const char* name;
    int number, digits;
    const char* text;
    const char* expected;
  } cases[] = {
      {"frame.rib", 7, 3, "_", "frame_007.rib"},
      {"frame.rib", 1234, 3, nullptr, "frame999.rib"},
      {"frame.rib", -5, 4, nullptr, "frame0005.rib"},
      {"frame.rib", 42, 9, nullptr, "frame0042.rib"},
      {"frame.rib", 12345, 4, "-", "frame-12345.rib"},
      {"out.d/frame", 3, 4, nullptr, "out.d/frame0003"},
  };
  std::string out;
  // A number too large for 3 digits is held at 999, but with 4 digits 12345 is written in full.
  // The sign of -5 is dropped, 9 digits are reduced to 4, and without an extension the number goes
  // at the end.
  for (const Case& c : cases) {
    Lx_Insert_Filename_Sequence_Number(c.name, out, c.number, c.digits, c.text);
    EXPECT_EQ(out, c.expected) << c.name << " " << c.number;
  }
}

TEST(ImageTypes, FromExtensions) {
  struct Case {
    const char* name;
    int code;
  } codes[] = {{"a.TIF", 445}, {"a.tiff", 445}, {"a.targa", 543}, {"a.jpeg", 791}, {"a.flic", 644},
               {"a.rgba", 840}, {"a.img", 842},  {"a.lbm", 809},   {"a.pic", 821}};
  for (const Case& c : codes) {
    std::int16_t code = 0;
    EXPECT_EQ(LX_Determine_File_Type(c.name, &code), 0) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
  Capture capture;
  std::int16_t code = 0;
  // Here 0 means success and 1 an unknown extension, which is also reported once.
  EXPECT_EQ(LX_Determine_File_Type("a.xyz", &code), 1);
  EXPECT_EQ(capture.count("ERR_BAD_FILETYPE"), 1);

  struct TokenCase {
    const char* name;
    LdToken token;
    int result;
  } tokens[] = {{"x.DIB", Lt_BMP, 0},   {"x.jp", Lt_JPEG, 0},   {"xy.j", Lt_JPEG, 0}, {"x.j", Lt_TIFF, 1},
                {"x.tiff", Lt_TIFF, 0}, {"x.JPEG", Lt_JPEG, 0}, {"x.targa", Lt_TARGA, 0}, {"x.sgi", Lt_SGIIMG, 0},
                {"x.png", Lt_TIFF, 1}, {"x.cel", Lt_FLIC, 0}, {"x.obj", Lt_TIFF, 1}};
  for (const TokenCase& c : tokens) {
    // Starts as null to show that a token is written in every case: on failure the result is 1 and
    // the token is Lt_TIFF. "xy.j" is accepted as JPEG, while the shorter "x.j" is not.
    LdToken token = nullptr;
    EXPECT_EQ(Lx_Determine_Image_File_Type(c.name, &token), c.result) << c.name;
    EXPECT_EQ(token, c.token) << c.name;
  }
}

TEST(Confinement, NamesFromInputFiles) {
  const std::pair<std::string_view, bool> cases[] = {
      {"tex/wood.tga", true},   {"wood.tga", true},  {"a..b/c", true},       {"/etc/passwd", false},
      {"\\share\\x", false},     {"~/x", false},      {"~root/x", false},     {"../x", false},
      {"a/../../x", false},      {"a\\..\\x", false}, {"c:x", false},         {"", false},
      {std::string_view("a\0/../x", 7), false},      {"  /x", false},        {"..", false},
  };
  // Any ".." step is refused, with slashes or backslashes, but dots within a name such as "a..b"
  // are allowed. The length of 7 given with one case keeps the characters after its zero byte;
  // read as a C string it would be just "a" and pass.
  for (const auto& [name, ok] : cases) EXPECT_EQ(LX_Is_Confined_Name(name), ok) << name;
  Capture capture;
  // The sense is the reverse of the function above: 1 means refused. The report quotes the name,
  // and an accepted name gives none.
  EXPECT_EQ(LX_Check_Confined_Name("Import()", "../../etc/x"), 1);
  EXPECT_EQ(LX_Check_Confined_Name("Import()", "ok.txt"), 0);
  ASSERT_EQ(capture.all().size(), 1u);
  EXPECT_EQ(capture.all()[0].key, "ERR_UNSAFE_FILE_NAME");
  EXPECT_NE(capture.all()[0].text.find("'../../etc/x'"), std::string::npos);
}

}  // namespace
