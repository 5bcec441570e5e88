// Every text file vx reads, read by the real program with a UTF-8
// byte-order mark before its first line and without one: the two imports
// write the same OBJ and MTL (comments aside) with the same messages, and
// no mark shows in what the program prints (a script's echo included).
// Saved as UTF-16 instead, with or without its mark, each is refused by
// name: an input with status 1 and no output, a file an input names (a
// material library, an Imagine object) with the input read without it.
// vx finds each format by its contents or its extension, but for 3DMF and
// Lumscript, which are named with "-i".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"
#include "tests/support/utf16_text.h"
#include "tests/translator/importers/dem/dem_test_files.h"

namespace {

namespace fs = std::filesystem;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

const std::string kMark = "\xEF\xBB\xBF";

std::string fixture(const std::string& name) { return Read_File(fs::path(VX_FIXTURES_DIR) / name); }

// The lines of a text without its comment lines (the OBJ writer's header
// names the date).
std::string without_comments(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text[at] != '#') out.append(text, at, end - at);
    at = end;
  }
  return out;
}

struct Text_Case {
  const char* format;
  std::vector<std::pair<std::string, std::string>> files;  // name and content
  std::string marked;                                      // the file given the mark
  std::vector<std::string> arguments;
};

struct Imported {
  vx_test_support::Run_Result run;
  std::string obj, mtl;
};

// The case's files in `folder` (the marked one with its mark when asked),
// read by vx into out/<stem>.obj.
Imported import_in(const fs::path& folder, const Text_Case& c, bool mark) {
  fs::create_directories(folder);
  vx_test_support::Write_Empty_Option_Files(folder);
  for (const auto& [name, content] : c.files) Write_File(folder / name, (mark && name == c.marked ? kMark : "") + content);
  Imported got;
  got.run = vx_test_support::Run_Vx(c.arguments, folder,
                                    {"LM_SEARCHPATH_DEFAULT=" + folder.string(), "LM_SEARCHPATH_OBJECTS=."});
  const std::string stem = fs::path(c.files.front().first).stem().string();
  if (fs::exists(folder / "out" / (stem + ".obj"))) got.obj = without_comments(Read_File(folder / "out" / (stem + ".obj")));
  if (fs::exists(folder / "out" / (stem + ".mtl"))) got.mtl = without_comments(Read_File(folder / "out" / (stem + ".mtl")));
  return got;
}

std::vector<std::string> wave_of(const std::string& input, std::vector<std::string> before = {}) {
  before.insert(before.end(), {"-o=wave", "-od=out", input});
  return before;
}

std::vector<Text_Case> text_cases() {
  const std::string stl =
      "solid plate\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
      "  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n   vertex 1 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n"
      "  endloop\n endfacet\nendsolid plate\n";
  const std::string obj =
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nmtllib t.mtl\nusemtl red\nf 1 2 3 4\nusemtl blue\nf 2 5 3\n";
  const std::string mtl = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
  const std::string nff = "p 3\n0 0 0\n1 0 0\n0 1 0\np 4\n1 0 0\n2 0 0\n2 1 0\n1 1 0\n";
  const std::string script =
      "define object sq {\n  polygon vertex -1 -1 0 1 -1 0 1 1 0 -1 1 0 end\n}\n"
      "add instance (sq1, sq);\nattach (childinstance = sq1);\n";
  dem_test_files::Gtopo30 gtopo;
  gtopo.samples.assign(6, std::vector<int>(6, 100));
  gtopo.samples[2][3] = 150;
  const std::string hdr = gtopo.header();
  return {
      {"ASCII STL", {{"t.stl", stl}}, "t.stl", wave_of("t.stl")},
      {"SLP", {{"t.slp", fixture("slp/mixed.slp")}}, "t.slp", wave_of("t.slp")},
      {"OBJ", {{"t.obj", obj}, {"t.mtl", mtl}}, "t.obj", wave_of("t.obj")},
      {"MTL", {{"t.obj", obj}, {"t.mtl", mtl}}, "t.mtl", wave_of("t.obj")},
      {"NFF", {{"t.nff", nff}}, "t.nff", wave_of("t.nff")},
      {"LightWave scene", {{"s.lws", "LWSC\n1\n\nLoadObject cube.lwo\n"}, {"cube.lwo", fixture("lightwave/cube.lwo")}},
       "s.lws", wave_of("s.lws")},
      {"Lightscape", {{"t.lsa", fixture("lsa/all_kinds.lsa")}}, "t.lsa", wave_of("t.lsa")},
      {"text 3DMF", {{"t.3dmf", fixture("3dmf/importer_text.3dmf")}}, "t.3dmf", wave_of("t.3dmf", {"-i=3dmf"})},
      {"IGES", {{"t.igs", fixture("iges/box.igs")}}, "t.igs", wave_of("t.igs")},
      {"USGS DEM", {{"t.dem", dem_test_files::Usgs_Dem{}.text()}}, "t.dem", wave_of("t.dem")},
      {"GTOPO30 header",
       {{"t.dem", gtopo.grid()}, {"t.hdr", hdr}, {"t.stx", gtopo.statistics()}, {"t.prj", gtopo.projection()}},
       "t.hdr",
       wave_of("t.dem")},
      {"Imagine text object",
       {{"extr_text.iob", fixture("imagine/extr_text.iob")}, {"crate.tdd", fixture("imagine/crate.tdd")}},
       "crate.tdd",
       wave_of("extr_text.iob")},
      {"DXF", {{"t.dxf", fixture("dxf/drawing_lf.dxf")}}, "t.dxf", wave_of("t.dxf")},
      {"Lumscript", {{"s.scr", script}}, "s.scr", wave_of("s.scr", {"-i=lm_scr"})},
      {"option file", {{"t.stl", stl}, {"setup.ini", "-o = wave\n-od = out\n"}}, "setup.ini", {"t.stl"}},
      {"response file", {{"t.stl", stl}, {"opts.rsp", "-o=wave -od=out\n"}}, "opts.rsp", {"@opts.rsp", "t.stl"}},
  };
}

TEST(VxTextRules, EveryTextFormatReadsAlikeWithAByteOrderMark) {
  vx_test_support::Scratch_Dir dir;
  const std::vector<Text_Case> cases = text_cases();
  // Every import in a folder of its own, all started together: the plain
  // file of each case, then the marked one.
  const std::vector<Imported> imports = vx_test::Run_Together(2 * cases.size(), [&](std::size_t i) {
    const Text_Case& c = cases[i / 2];
    const bool mark = i % 2 == 1;
    return import_in(dir / (std::string(c.format) + (mark ? "/marked" : "/plain")), c, mark);
  });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Text_Case& c = cases[i];
    SCOPED_TRACE(c.format);
    const Imported& plain = imports[2 * i];
    const Imported& marked = imports[2 * i + 1];
    ASSERT_EQ(plain.run.status, 0) << plain.run.out << plain.run.err;
    ASSERT_NE(plain.obj.find("\nf "), std::string::npos) << plain.obj;
    EXPECT_EQ(marked.run.status, 0) << marked.run.out << marked.run.err;
    EXPECT_EQ(marked.obj, plain.obj);
    EXPECT_EQ(marked.mtl, plain.mtl);
    EXPECT_EQ(marked.run.err, plain.run.err);
    EXPECT_EQ(marked.run.out.find(kMark), std::string::npos) << marked.run.out;
  }
}

// Saved as UTF-16, with its byte-order mark or without one (little- and
// big-endian), every text file is refused by name: an input fails with no
// output, a file an input names is passed over. Detection gives each input
// to its reader by its extension; the runs start together.
TEST(VxTextRules, EveryTextReaderRefusesUTF16ByName) {
  const std::string said = "' failed: it is UTF-16 text, which is not read (save it as UTF-8 or ASCII).";
  vx_test_support::Scratch_Dir dir;
  struct Run {
    const Text_Case* c;
    bool input;
    fs::path folder;
    std::vector<std::string> arguments, refused;
  };
  const std::vector<Text_Case> cases = text_cases();
  std::vector<Run> runs;
  for (const Text_Case& c : cases) {
    // Option and response files are the command line's, no input's.
    const std::string format = c.format;
    if (format == "option file" || format == "response file") continue;
    const bool input = c.marked == c.files.front().first;
    // An input in every form in one run; a file an input names, one run each.
    for (const vx_test::UTF16_Form& named : vx_test::kUTF16_Forms) {
      Run run{&c, input, dir / format / named.name, {c.arguments.begin(), c.arguments.end() - 1}, {}};
      fs::create_directories(run.folder);
      vx_test_support::Write_Empty_Option_Files(run.folder);
      for (const auto& [name, content] : c.files) {
        if (name != c.marked) {
          Write_File(run.folder / name, content);
        } else if (!input) {
          Write_File(run.folder / name, vx_test::UTF16(content, named));
          run.refused.push_back(name);
        } else {
          for (const vx_test::UTF16_Form& form : vx_test::kUTF16_Forms) {
            const std::string copy = std::string(form.name) + "_" + name;
            Write_File(run.folder / copy, vx_test::UTF16(content, form));
            run.arguments.push_back(copy);
            run.refused.push_back(copy);
          }
        }
      }
      if (!input) run.arguments.push_back(c.arguments.back());
      runs.push_back(std::move(run));
      if (input) break;
    }
  }
  const std::vector<vx_test_support::Run_Result> results = vx_test::Run_Together(runs.size(), [&](std::size_t i) {
    return vx_test_support::Run_Vx(runs[i].arguments, runs[i].folder,
                                   {"LM_SEARCHPATH_DEFAULT=" + runs[i].folder.string(), "LM_SEARCHPATH_OBJECTS=."});
  });
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    const std::string format = run.c->format;
    SCOPED_TRACE(run.folder.string());
    const std::string printed = results[i].out + results[i].err;
    for (const std::string& name : run.refused)
      EXPECT_NE(printed.find(name + said), std::string::npos) << name << "\n" << printed;
    // A grid cannot be read without its header; an OBJ or an Imagine
    // object goes on without its library or a part.
    if (run.input || format == "GTOPO30 header") {
      EXPECT_EQ(results[i].status, 1) << printed;
      // A script refused reads nothing, and nothing is written for it.
      EXPECT_FALSE(fs::exists(run.folder / "out")) << printed;
    } else {
      EXPECT_EQ(results[i].status, 0) << printed;
      const std::string stem = fs::path(run.c->files.front().first).stem().string();
      EXPECT_TRUE(fs::exists(run.folder / "out" / (stem + ".obj"))) << printed;
    }
  }
}

// The file's first bytes tell UTF-16, not its first line, which may be
// one character (a bare "#") or, big-endian, none: an OBJ whose first
// line is short is refused by name as any other, and so is its library.
TEST(VxTextRules, AShortFirstLineTellsUTF16AsAnyOther) {
  vx_test_support::Scratch_Dir dir;
  const fs::path objs = dir / "objs", libraries = dir / "libraries";
  std::vector<std::string> obj_arguments{"-o=wave", "-od=out"}, library_arguments = obj_arguments, wide_objs,
      wide_libraries;
  const std::string body = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n";
  const std::string library = "newmtl red\nKd 1 0 0\n";
  int n = 0;
  for (const char* first : {"#", "g", ""})
    for (const vx_test::UTF16_Form& form : vx_test::kUTF16_Forms) {
      const std::string stem = std::string(form.name) + "_" + std::to_string(n++);
      Write_File(objs / (stem + ".obj"), vx_test::UTF16(std::string(first) + "\n" + body, form));
      obj_arguments.push_back(stem + ".obj");
      wide_objs.push_back(stem + ".obj");
      Write_File(libraries / (stem + ".obj"), "mtllib " + stem + ".mtl\n" + body);
      Write_File(libraries / (stem + ".mtl"), vx_test::UTF16(std::string(first) + "\n" + library, form));
      library_arguments.push_back(stem + ".obj");
      wide_libraries.push_back(stem + ".mtl");
    }
  const struct {
    fs::path folder;
    const std::vector<std::string>& arguments;
    const std::vector<std::string>& refused;
    int status;
  } runs[] = {{objs, obj_arguments, wide_objs, 1}, {libraries, library_arguments, wide_libraries, 0}};
  for (const auto& run : runs) vx_test_support::Write_Empty_Option_Files(run.folder);
  const std::vector<vx_test_support::Run_Result> results = vx_test::Run_Together(
      std::size(runs), [&](std::size_t i) { return vx_test_support::Run_Vx(runs[i].arguments, runs[i].folder); });
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    const std::string printed = results[i].out + results[i].err;
    EXPECT_EQ(results[i].status, runs[i].status) << printed;
    for (const std::string& name : runs[i].refused)
      EXPECT_NE(printed.find(name + "' failed: it is UTF-16 text, which is not read"), std::string::npos)
          << name << "\n" << printed;
  }
  EXPECT_FALSE(fs::exists(objs / "out"));
  for (const std::string& name : wide_objs)
    EXPECT_TRUE(fs::exists(libraries / "out" / (fs::path(name).stem().string() + ".obj"))) << name;
}

// The option files and a response file, saved as UTF-16 (either order,
// with its mark or without one) or holding a NUL byte, are refused by name
// before anything is read or written: an option lost in silence would
// change what the run writes. The NUL is said with its line. The runs
// start together, each in a folder of its own with an old error log.
TEST(VxTextRules, OptionAndResponseFilesVxCannotReadStopTheRun) {
  const std::string options = "-o = stl\n-od = out\n";
  struct Form {
    std::string name, content, why;
  };
  std::vector<Form> forms;
  for (const vx_test::UTF16_Form& form : vx_test::kUTF16_Forms)
    forms.push_back({form.name, vx_test::UTF16(options, form), "it is UTF-16 text, which is not read (save it as UTF-8 or ASCII)"});
  forms.push_back({"nul", std::string("-o = stl\n\0\n-od = out\n", 21), "line 2 holds a NUL byte, which no text does"});
  const char* files[] = {"setup.ini", "envvar.ini", "opts.rsp"};
  vx_test_support::Scratch_Dir dir;
  struct Run {
    fs::path folder;
    std::string file;
    const Form* form;
  };
  std::vector<Run> runs;
  for (const char* file : files)
    for (const Form& form : forms) {
      Run run{dir / (std::string(file) + "." + form.name), file, &form};
      fs::create_directories(run.folder);
      vx_test_support::Write_Empty_Option_Files(run.folder);
      Write_File(run.folder / "t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
      Write_File(run.folder / "errors.log", "old log\n");
      Write_File(run.folder / file, form.content);
      runs.push_back(run);
    }
  const std::vector<vx_test_support::Run_Result> results = vx_test::Run_Together(runs.size(), [&](std::size_t i) {
    std::vector<std::string> arguments{"-o=wave", "-od=out", "t.obj"};
    if (runs[i].file == "opts.rsp") arguments.insert(arguments.begin(), "@opts.rsp");
    return vx_test_support::Run_Vx(arguments, runs[i].folder, {"LM_SEARCHPATH_DEFAULT=" + runs[i].folder.string()});
  });
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = runs[i];
    SCOPED_TRACE(run.folder.string());
    const std::string printed = results[i].out + results[i].err;
    EXPECT_EQ(results[i].status, 1) << printed;
    EXPECT_NE(printed.find(run.file + "' failed: " + run.form->why + ".\n"), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(run.folder / "out")) << printed;
    EXPECT_EQ(Read_File(run.folder / "errors.log"), "old log\n");
  }
}

}  // namespace
