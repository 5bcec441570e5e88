// Lumscript inputs of the real vx program: the echoed script on standard
// output, "quit", a script with errors as a failed input that is still
// exported, and a script's setenv, which cannot move the error log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Vx;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class VxScript : public ::testing::Test {
 protected:
  vx_test_support::Run_Result run(const std::vector<std::string>& arguments) {
    return Run_Vx(arguments, dir.path, {"LM_SEARCHPATH_DEFAULT=" + dir.path.string()});
  }
  Scratch_Dir dir;
};

TEST_F(VxScript, QuitEndsTheProgramWithSuccess) {
  Write_File(dir / "q.scr", "printf((1 + 2) * 3);\nquit;\n");
  auto r = run({"-i=lm_scr", "-o=stl", "q.scr"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.out, "1> printf((1 + 2) * 3);\n\tAnswer = 9\n2> quit;\n")) << r.out;
  EXPECT_TRUE(contains(r.err, "'Quit' command found in script file 'q.scr'. Now terminating program.\n")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "q.stl"));
}

TEST_F(VxScript, AScriptWithErrorsIsAFailedInputThatIsStillExported) {
  Write_File(dir / "e.scr", "printf(2-1);\nprintf(4);\n");
  auto r = run({"-i=lm_scr", "-o=stl", "e.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "found near line 1, column 9 of script file 'e.scr'. Cause:\n--> parse error.\n"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "Was not expecting: -1\n"));
  EXPECT_TRUE(contains(r.out, "\tAnswer = 4\n"));
  EXPECT_TRUE(contains(r.err, "Script file 'e.scr' was read with errors.\n"));
  EXPECT_FALSE(contains(r.out, "loaded successfully"));
  // The export step runs for the scene the script built.
  EXPECT_TRUE(std::filesystem::exists(dir / "e.stl"));

  Write_File(dir / "good.scr", "printf(4);\n");
  auto good = run({"-i=lm_scr", "-o=stl", "good.scr"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_TRUE(contains(good.out, "Script file 'good.scr' loaded successfully.\n"));
}

// A script that read nothing (refused as UTF-16 or as no script, every
// statement failed, or cut inside its only definition) writes nothing:
// the user's model in the output folder stays. One cut inside a later
// definition names the file and the line where it ends, and what the
// script built before is written. Each case in one run, all together.
TEST_F(VxScript, AScriptThatReadNothingWritesNothing) {
  std::string utf16;
  for (const char c : std::string("define object x {\n sphere();\n}\n")) utf16 += std::string{c, '\0'};
  std::string binary;
  for (int i = 0; i < 1024; ++i) binary += static_cast<char>(i % 256);
  const struct {
    const char* name;
    std::string content;
    bool written;
    const char* said;
  } cases[] = {
      {"wide", utf16, false, "it is UTF-16 text, which is not read"},
      {"binary", binary, false, "parse error"},
      {"bad", "foo bar;\nbaz 1 2;\n", false, "found near line 2, column 1 of script file 'bad.scr'"},
      {"cut", "define object x {\n", false,
       "found near line 2, column 1 of script file 'cut.scr'. Cause:\n--> the file ends inside the definition of "
       "object 'x'."},
      {"cut_later", "define object y {\n sphere();\n}\ndefine object x {", true,
       "found near line 4, column 18 of script file 'cut_later.scr'. Cause:\n--> the file ends inside the "
       "definition of object 'x'."},
  };
  std::vector<fs::path> folders;
  for (const auto& c : cases) {
    const fs::path folder = dir / c.name;
    fs::create_directories(folder / "old");
    vx_test_support::Write_Empty_Option_Files(folder);
    Write_File(folder / (std::string(c.name) + ".scr"), c.content);
    Write_File(folder / "old" / (std::string(c.name) + ".obj"), "v 0 0 0\n");
    folders.push_back(folder);
  }
  const std::vector<vx_test_support::Run_Result> results = vx_test::Run_Together(std::size(cases), [&](std::size_t i) {
    return Run_Vx({"-i=lm_scr", "-o=wave", "-od=old", std::string(cases[i].name) + ".scr"}, folders[i]);
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string printed = results[i].out + results[i].err;
    EXPECT_EQ(results[i].status, 1) << printed;
    EXPECT_TRUE(contains(printed, c.said)) << printed;
    EXPECT_FALSE(contains(printed, "loaded successfully")) << printed;
    const std::string model = Read_File(folders[i] / "old" / (std::string(c.name) + ".obj"));
    if (c.written) {
      EXPECT_NE(model, "v 0 0 0\n");
      EXPECT_TRUE(contains(printed, "Script file '" + std::string(c.name) + ".scr' was read with errors.")) << printed;
    } else {
      EXPECT_EQ(model, "v 0 0 0\n");
      EXPECT_TRUE(contains(printed, "Script file '" + std::string(c.name) +
                                        ".scr' was not read: none of its statements could be read."))
          << printed;
      EXPECT_FALSE(contains(printed, "is written without any")) << printed;
    }
  }
}

// A script cut just after a declared count (an interrupted copy) is said
// as cut where it ends, and the next input is translated.
TEST_F(VxScript, AScriptCutAfterACountIsSaidAndTheNextInputIsTranslated) {
  Write_File(dir / "cut.scr", "define object g {\n  indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 3,");
  Write_File(dir / "good.scr", "define object good { sphere(); }\nadd instance (i, good);\nattach (childinstance = i);\n");
  const auto r = run({"-i=lm_scr", "-o=stl", "cut.scr", "good.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "found near line 2, column 68 of script file 'cut.scr'. Cause:\n--> the file ends "
                              "inside the definition of object 'g'."))
      << r.err;
  EXPECT_FALSE(contains(r.out + r.err, "FATAL")) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Script file 'good.scr' loaded successfully.\n")) << r.out;
  EXPECT_TRUE(fs::exists(dir / "good.stl"));
}

TEST_F(VxScript, QuitAfterAnErrorIsNoSuccess) {
  Write_File(dir / "q.scr", "printf(1 2);\nquit;\n");
  auto r = run({"-i=lm_scr", "-o=stl", "q.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "'Quit' command found in script file 'q.scr'"));
}

TEST_F(VxScript, SetenvCannotMoveTheErrorLog) {
  const std::filesystem::path elsewhere = dir / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  Write_File(dir / "s.scr", "setenv(LM_WORKING_DIR, \"" + elsewhere.string() + "\");\nprintf(!undefined);\n");
  auto r = run({"-i=lm_scr", "-o=stl", "s.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(Read_File(dir / "errors.log"), "variable 'undefined' is not defined"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "errors.log"));
}

}  // namespace

namespace {

// A number after a label in a program's listing ("Faces:   12"), or -1.
long long number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  std::size_t p = at + label.size();
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == ':')) ++p;
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return -1;
  return std::stoll(text.substr(p));
}

// The unit cube as indexed polygons, with commas or with blanks, and as
// the generator's own OBJ file.
constexpr const char* kCubeScript =
    "define object cube {\n"
    "  indexedpolygons(numpolygons = 6, numindices = 24, numvertices = 8,\n"
    "    vertices = ((0,0,0), (1,0,0), (1,1,0), (0,1,0), (0,0,1), (1,0,1), (1,1,1), (0,1,1)),\n"
    "    indices = (4, (1,4,3,2), 4, (5,6,7,8), 4, (1,2,6,5), 4, (2,3,7,6), 4, (3,4,8,7), 4, (4,1,5,8)));\n"
    "}\n"
    "add instance(cube_1, cube);\nattach(childinstance = cube_1);\n";
constexpr const char* kBlankCubeScript =
    "define object cube {\n"
    "  indexedpolygons(numpolygons = 6, numindices = 24, numvertices = 8,\n"
    "    vertices 0 0 0  1 0 0  1 1 0  0 1 0  0 0 1  1 0 1  1 1 1  0 1 1\n"
    "    indices 4 1 4 3 2, 4 5 6 7 8, 4 1 2 6 5, 4 2 3 7 6, 4 3 4 8 7, 4 4 1 5 8);\n"
    "}\n"
    "add instance(cube_1, cube);\nattach(childinstance = cube_1);\n";
constexpr const char* kCubeObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

}  // namespace

TEST_F(VxScript, ScriptedCubesReachStlAndObjReaders) {
  Write_File(dir / "own.obj", kCubeObj);
  auto own = vx_test_support::Run_Program("/usr/bin/assimp", {"info", "own.obj"}, dir.path);
  ASSERT_EQ(own.status, 0) << own.err;
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {{"comma", kCubeScript}, {"blank", kBlankCubeScript},
               {"box", "define object b { box(); }\nadd instance(b1, b);\nattach(childinstance = b1);\n"}};
  // One vx run a format reads every script, each an input of its own.
  std::vector<std::string> scripts;
  for (const Case& c : cases) {
    scripts.push_back(std::string(c.name) + ".scr");
    Write_File(dir / scripts.back(), c.script);
  }
  for (const char* format : {"-o=stl", "-o=wave"}) {
    std::vector<std::string> arguments = {"-i=lm_scr", format};
    arguments.insert(arguments.end(), scripts.begin(), scripts.end());
    const auto r = run(arguments);
    ASSERT_EQ(r.status, 0) << format << r.err;
  }
  for (const Case& c : cases) {
    auto a = vx_test_support::Run_Program("/usr/bin/admesh", {std::string(c.name) + ".stl"}, dir.path);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(number_after(a.out, "Number of facets"), 12) << c.name << a.out;
    auto i = vx_test_support::Run_Program("/usr/bin/assimp", {"info", std::string(c.name) + ".obj"}, dir.path);
    ASSERT_EQ(i.status, 0) << i.err;
    // A box is made with a corner for each face (its normals are flat).
    for (const char* label : {"Meshes:", "Vertices:", "Faces:"})
      if (std::string(c.name) != "box" || std::string(label) != "Vertices:")
        EXPECT_EQ(number_after(i.out, label), number_after(own.out, label)) << c.name << label << i.out;
  }
}

// The fatal end leaves nothing behind for the sanitizer's leak check: the
// script's files (the one given, and one it reads that holds the fatal
// statement) are closed as the program ends.
TEST_F(VxScript, FatalChecksEndTheProgramAfterTheRecovery) {
  struct Case {
    const char* key;
    std::string primitive;
    bool nested;  // in a script that the given one reads
  };
  std::string long_list = "indexedpolygons(numpolygons = 1, numindices = 201, numvertices = 3, "
                          "vertices = ((0,0,0),(1,0,0),(0,1,0)), indices = (201, (1";
  for (int i = 0; i < 200; ++i) long_list += ",2";
  long_list += ")));";
  const std::string at_limit = vx_test_support::Read_File(fs::path(VX_SOURCE_DIR) /
                                                          "tests/fuzz/corpus/lumscript/fault-index-at-int-limit.scr");
  ASSERT_FALSE(at_limit.empty());
  const std::vector<Case> cases = {
      {"at least 3 vertices", "polygon (vertex = (0,0,0), vertex = (1,0,0));", false},
      {"does not have the 3 entries", "indexedpolygons(numpolygons = 1, numindices = 3, numvertices = 3, "
                                      "vertices = ((0,0,0),(1,0,0),(0,1,0)), indices = (3, (1,2,3,1)));", false},
      {"at most 200 indices", long_list, false},
      // 2^31 - 1 reads as the float 2^31: refused, not converted (the
      // fuzz corpus's own case, read as it is).
      {"must be a finite whole number from -2147483648 to 2147483647", "", false},
      {"at least 3 vertices", "polygon (vertex = (0,0,0), vertex = (1,0,0));", true},
  };
  const auto runs = vx_test::Run_Together(cases.size(), [&](std::size_t i) {
    const Case& c = cases[i];
    const fs::path folder = dir / std::to_string(i);
    fs::create_directories(folder);
    const std::string object = c.primitive.empty() ? at_limit : "define object o {\n  " + c.primitive + "\n}\n";
    if (c.nested) {
      Write_File(folder / "inner.scr", object);
      Write_File(folder / "f.scr", "read \"inner.scr\";\nprintf(7);\n");
    } else {
      Write_File(folder / "f.scr", object + "printf(7);\n");
    }
    return Run_Vx({"-i=lm_scr", "-o=stl", "f.scr"}, folder,
                  {"LM_SEARCHPATH_DEFAULT=" + folder.string(), vx_test::Asan_Options("detect_leaks=1")});
  });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const auto& r = runs[i];
    EXPECT_EQ(r.status, 1) << c.key;
    EXPECT_TRUE(contains(r.err, c.key)) << r.err;
    EXPECT_TRUE(contains(r.err, "the definition of object 'o' was not completed")) << c.key << r.err;
    EXPECT_FALSE(contains(r.out, "\tAnswer = 7\n")) << c.key;
    EXPECT_FALSE(contains(r.err, "LeakSanitizer")) << c.key << r.err;
  }
}

TEST_F(VxScript, AScriptWritesOnlyInsideItsFolderAndRunsNothing) {
  std::filesystem::create_directory(dir / "work");
  Write_File(dir / "work" / "u.scr",
             std::string(kCubeScript) +
                 "exec(\"touch x\");\nsh;\n"
                 "export(wavefront, filename = \"../escape.obj\");\n"
                 "export(wavefront, filename = \"" + (dir / "absolute.obj").string() + "\");\n"
                 "list filename \"~/listing.txt\";\n"
                 "export(wavefront, filename = inside.obj);\n"
                 "chdir(\"..\");\nlist filename \"outside.txt\";\n");
  auto r = run({"-i=lm_scr", "-o=stl", "work/u.scr"});
  EXPECT_TRUE(contains(r.err, "a script may only write below its own folder")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "work" / "x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.obj"));
  EXPECT_FALSE(std::filesystem::exists(dir / "absolute.obj"));
  EXPECT_FALSE(std::filesystem::exists(dir / "outside.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "work" / "inside.obj")) << r.err;
}

namespace {

// The surface each face of an OBJ file is drawn with ("" before any usemtl).
std::vector<std::string> face_surfaces(const std::string& obj) {
  std::vector<std::string> out;
  std::string current;
  std::size_t at = 0;
  while (at < obj.size()) {
    std::size_t end = obj.find('\n', at);
    if (end == std::string::npos) end = obj.size();
    const std::string line = obj.substr(at, end - at);
    if (line.rfind("usemtl ", 0) == 0) current = line.substr(7);
    if (line.rfind("f ", 0) == 0) out.push_back(current);
    at = end + 1;
  }
  return out;
}

}  // namespace

// Polygons of an object merged into one mesh keep the surface they were
// defined under: the one before the first switch is the object's own.
TEST_F(VxScript, PolygonsBeforeTheFirstSurfaceSwitchKeepTheDefault) {
  Write_File(dir / "s.scr",
             "surface red ( colour = (1, 0, 0) );\n"
             "surface blue ( colour = (0, 0, 1) );\n"
             "define object a {\n"
             "  polygon vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 end\n"
             "  surface = red;\n"
             "  polygon vertex 0 0 1 vertex 1 0 1 vertex 1 1 1 end\n"
             "  surface = blue;\n"
             "  polygon vertex 0 0 2 vertex 1 0 2 vertex 1 1 2 end\n"
             "  polygon vertex 0 0 3 vertex 1 0 3 vertex 1 1 3 end\n"
             "}\n"
             "add instance (ia, a);\nattach (childinstance = ia);\n"
             "define object b {\n"
             "  polygon vertex 0 0 4 vertex 1 0 4 vertex 1 1 4 end\n"
             "  polygon vertex 0 0 5 vertex 1 0 5 vertex 1 1 5 end\n"
             "}\n"
             "add instance (ib, b);\nattach (childinstance = ib);\n");
  auto r = run({"-i=lm_scr", "-o=wave", "s.scr"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(face_surfaces(Read_File(dir / "s.obj")),
            (std::vector<std::string>{"default", "red", "blue", "blue", "default", "default"}));
}

namespace {

// A warning is said and is no failure: the script is read and exported with
// status 0; an error beside it makes the run fail.
TEST_F(VxScript, WarningsAreNoFailures) {
  const std::string object =
      "define object a {\n"
      "  surface = nosuch;\n"
      "  polygon vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 end\n"
      "}\n"
      "add instance (ia, a);\nattach (childinstance = ia);\n";
  Write_File(dir / "w.scr", object);
  const auto warned = run({"-i=lm_scr", "-o=stl", "w.scr"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_TRUE(contains(warned.err, "[WARNING]:")) << warned.err;
  EXPECT_TRUE(contains(warned.err, "'nosuch'")) << warned.err;
  EXPECT_FALSE(contains(warned.err, "read with errors")) << warned.err;
  EXPECT_TRUE(contains(warned.out, "Script file 'w.scr' loaded successfully.\n"));
  EXPECT_TRUE(contains(Read_File(dir / "w.stl"), "facet normal"));

  Write_File(dir / "e.scr", object + "printf(1 2);\n");
  const auto failed = run({"-i=lm_scr", "-o=stl", "e.scr"});
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_TRUE(contains(failed.err, "Script file 'e.scr' was read with errors.\n")) << failed.err;
}

}  // namespace
