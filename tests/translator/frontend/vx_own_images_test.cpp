// An image a run made from one source, in one form, is that image for the
// rest of the run. Three inputs in three folders (a/a.obj, b/b.obj,
// c/c.obj) name the same two images, ../shared/tex.tga and
// ../shared/wood.tif: every writer that converts or copies images makes
// each once, backs none of them up under -backupfiles, passes over none of
// them for the next name, and every model names the image made. So does a
// batch of more than a thousand inputs. An image an earlier run made is no
// file of this run: it is replaced, once, with its backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/run_together.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

namespace {

const char* const kInputs[] = {"a", "b", "c"};

// A 4 by 4 Targa image of one colour.
std::string targa() {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 4;
  t[14] = 4;
  t[16] = 24;
  for (int i = 0; i < 16; ++i) t += "\x20\x40\xC0";
  return t;
}

// Each input in its own folder, two triangles, one for each shared image.
void write_input(const fs::path& folder, const std::string& name, const std::string& shared) {
  fs::create_directories(folder);
  Write_File(folder / (name + ".mtl"),
             "newmtl m\nmap_Kd " + shared + "/tex.tga\nnewmtl w\nmap_Kd " + shared + "/wood.tif\n");
  Write_File(folder / (name + ".obj"), "mtllib " + name +
                                           ".mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                           "usemtl m\nf 1/1 2/2 3/3\nusemtl w\nf 2/2 4/4 3/3\n");
}

void write_shared(const fs::path& folder) {
  fs::create_directories(folder);
  Write_File(folder / "tex.tga", targa());
  fs::copy_file(std::string(VX_FIXTURES_DIR) + "/images/rgb.tif", folder / "wood.tif");
}

struct Writer_Case {
  const char* name;
  const char* keyword;
  std::vector<std::string> options;
  std::vector<std::string> images;  // what the run makes beside the models
  std::vector<std::string> named;   // what each model's files name of them
};

const Writer_Case kWriters[] = {
    // The TIFF is named where it is.
    {"wave", "wave", {"-out-wave-convert-texture-bitmaps=on"}, {"tex.tif"}, {"tex.tif"}},
    // Converted (the Targa) and copied (the TIFF, under its short name).
    {"3ds", "3ds", {}, {"TEX.TIF", "WOOD.TIF"}, {"TEX.TIF", "WOOD.TIF"}},
    {"lw", "lw", {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.tif"}, {"tex.tif"},
     {"tex.tif"}},
    {"xof", "xof", {"-out-xof-convert-texture-bitmaps=on", "-out-xof-binary-output=off"}, {"tex.bmp", "wood.bmp"},
     {"tex.bmp", "wood.bmp"}},
    {"rw", "rw", {}, {"tex.bmp", "wood.bmp"}, {"tex.bmp", "wood.bmp"}},
    {"rw_copied", "rw", {"-out-rw-bitmap-file-extention=.tga"}, {"wood.tga"}, {"wood.tga"}},
    // A Softimage picture is named without its extension.
    {"soft", "soft", {}, {"tex.pic", "wood.pic"}, {"/tex", "/wood"}},
    {"flt", "flt", {}, {"tex.rgb", "tex.rgb.attr", "wood.rgb", "wood.rgb.attr"}, {"tex.rgb", "wood.rgb"}},
};

bool is_model_of_input(const std::string& file) {
  for (const char* input : kInputs)
    if (file.rfind(std::string(input) + ".", 0) == 0 || file.rfind(std::string(input) + " ", 0) == 0) return true;
  return false;
}

std::string stem_before_last_dot(const std::string& file) { return file.substr(0, file.rfind('.')); }

// The files of `folder` that are no model: what the run made beside them.
std::set<std::string> made_beside(const fs::path& folder) {
  std::set<std::string> made;
  for (const auto& e : fs::directory_iterator(folder))
    if (!is_model_of_input(e.path().filename().string())) made.insert(e.path().filename().string());
  return made;
}

class VxOwnImages : public vx_test_support::Toolkit_Test {
 protected:
  vx_test_support::Scratch_Dir dir;
};

TEST_F(VxOwnImages, EveryWriterMakesEachImageOnceAndBacksUpNoneOfItsOwn) {
  vx_test_support::Write_Empty_Option_Files(dir);
  write_shared(dir / "shared");
  for (const char* input : kInputs) write_input(dir / input, input, "../shared");
  const std::vector<std::string> environment = vx_test::Vx_Environment(dir.path);
  // Each writer with and without backups; with them, a second run into the
  // same folder, where the first run's files are no longer the run's own.
  const std::size_t cases = 2 * std::size(kWriters);
  const auto runs = vx_test::Run_Together(cases, [&](std::size_t i) {
    const Writer_Case& w = kWriters[i / 2];
    const bool backups = i % 2 == 1;
    std::vector<std::string> arguments{"-o=" + std::string(w.keyword), "-od=out/" + std::string(w.name) +
                                                                           (backups ? "_backups" : ""),
                                       std::string("-backupfiles=") + (backups ? "on" : "off")};
    arguments.insert(arguments.end(), w.options.begin(), w.options.end());
    for (const char* input : kInputs) arguments.push_back(std::string(input) + "/" + input + ".obj");
    std::vector<Run_Result> results{vx_test_support::Run_Vx(arguments, dir.path, environment)};
    if (backups) results.push_back(vx_test_support::Run_Vx(arguments, dir.path, environment));
    return results;
  });
  for (std::size_t i = 0; i < cases; ++i) {
    const Writer_Case& w = kWriters[i / 2];
    const bool backups = i % 2 == 1;
    SCOPED_TRACE(std::string(w.name) + (backups ? " with backups" : ""));
    const std::vector<Run_Result>& results = runs[i];
    ASSERT_EQ(results[0].status, 0) << results[0].out << results[0].err;
    const fs::path out = dir / "out" / (std::string(w.name) + (backups ? "_backups" : ""));
    const std::set<std::string> images(w.images.begin(), w.images.end());
    if (!backups) {
      EXPECT_EQ(made_beside(out), images);
    } else {
      // The second run kept each file of the first under one backup name.
      ASSERT_EQ(results[1].status, 0) << results[1].out << results[1].err;
      std::set<std::string> expected = images;
      for (const std::string& image : images) expected.insert(stem_before_last_dot(image) + ".bak");
      EXPECT_EQ(made_beside(out), expected);
    }
    for (const char* input : kInputs) {
      std::string written;
      for (const auto& e : fs::directory_iterator(out)) {
        const std::string file = e.path().filename().string();
        if (file.rfind(std::string(input) + ".", 0) == 0 || file.rfind(std::string(input) + " ", 0) == 0)
          if (e.path().extension() != ".bak") written += Read_File(e.path());
      }
      for (const std::string& name : w.named)
        EXPECT_NE(written.find(name), std::string::npos) << input << " names no " << name;
    }
  }
}

// A nightly batch of more than a thousand parts sharing one image: the one
// image, no backup of it, every export whole.
TEST_F(VxOwnImages, ABatchOfMoreThanAThousandInputsMakesItsImageOnce) {
  vx_test_support::Write_Empty_Option_Files(dir);
  write_shared(dir / "shared");
  std::vector<std::string> arguments{"-quiet=on", "-o=wave", "-od=out", "-backupfiles=on",
                                     "-out-wave-convert-texture-bitmaps=on"};
  constexpr int kParts = 1003;
  for (int i = 0; i < kParts; ++i) {
    const std::string name = "p" + std::to_string(i);
    write_input(dir / "parts" / name, name, "../../shared");
    arguments.push_back("parts/" + name + "/" + name + ".obj");
  }
  const Run_Result r = vx_test_support::Run_Vx(arguments, dir.path, vx_test::Vx_Environment(dir.path));
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> beside;
  std::size_t models = 0;
  for (const auto& e : fs::directory_iterator(dir / "out")) {
    const std::string file = e.path().filename().string();
    if (file[0] == 'p' && (e.path().extension() == ".obj" || e.path().extension() == ".mtl"))
      ++models;
    else
      beside.insert(file);
  }
  EXPECT_EQ(models, 2u * kParts);
  EXPECT_EQ(beside, std::set<std::string>{"tex.tif"});
  EXPECT_NE(Read_File(dir / "out" / ("p" + std::to_string(kParts - 1) + ".mtl")).find("map_Kd tex.tif"),
            std::string::npos);
}

}  // namespace
