// Every exporter on hierarchies deeper than a 16-bit depth holds, and on a
// thread whose small stack a walk or writer recursing once per level of
// the hierarchy would overflow.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/thread_stack.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"

namespace fs = std::filesystem;

namespace {

using exporter_test::Option;

class DeepHierarchy : public exporter_test::Exporter_Test {
 protected:
  // A chain of `levels` empty instances c0 (under the world) .. c<levels-1>;
  // below each of the levels in `with_triangle` an instance t<level> of a
  // triangle at x = level.
  void chain(int levels, const std::vector<int>& with_triangle) {
    std::string parent = "world";
    std::size_t next = 0;
    for (int i = 0; i < levels; ++i) {
      const std::string name = "c" + std::to_string(i);
      ASSERT_EQ(Lx_Add_Empty_Node(Lt_INSTANCE, name.c_str(), Lt_CMDEND), 0);
      ASSERT_EQ(Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, parent.c_str(), Lt_CMDEND), 0);
      if (next < with_triangle.size() && with_triangle[next] == i) {
        const std::string object = "o" + std::to_string(i), instance = "t" + std::to_string(i);
        const float x = static_cast<float>(i);
        exporter_test::define_object(object.c_str(), {{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, {{1, 2, 3}}, {}, {}, {}});
        exporter_test::add_instance(instance.c_str(), object.c_str(), name.c_str());
        ++next;
      }
      parent = name;
    }
  }
  std::vector<std::string> lines_starting(const std::string& name, const std::string& start) {
    std::istringstream in(read(name));
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find_first_not_of(" \t");
      if (at != std::string::npos && line.compare(at, start.size(), start) == 0) found.push_back(line.substr(at));
    }
    return found;
  }
};

// Triangles 32,767 and more levels down reach the STL and Wavefront files
// beside one near the top: depths pass the walk and the writers whole. (On
// a stack of 64 MB, which even a walk recursing per level would not
// overflow here.)
TEST_F(DeepHierarchy, DeeperThanSixteenBitsIntoStlAndWavefront) {
  constexpr int kLevels = 32800;
  chain(kLevels, {0, 32766, 32767, kLevels - 1});
  static int written = -1;
  const std::string stl = file("deep.stl"), obj = file("deep.obj");
  vx_test::Run_On_Stack(64 << 20, [stl] {
    written = exporter_test::run_exporter(LX_Export_STL_SLP_File, stl, {Option{"output_stl_file", 1}});
  });
  ASSERT_EQ(written, 0);
  std::vector<std::string> x;
  for (const std::string& line : lines_starting("deep.stl", "vertex "))
    x.push_back(line.substr(7, line.find(' ', 7) - 7));
  EXPECT_EQ(x, (std::vector<std::string>{"0", "1", "0", "32766", "32767", "32766", "32767", "32768", "32767", "32799",
                                         "32800", "32799"}));
  vx_test::Run_On_Stack(64 << 20,
                        [obj] { written = exporter_test::run_exporter(LX_Export_Wavefront_File, obj, {}); });
  ASSERT_EQ(written, 0);
  EXPECT_EQ(lines_starting("deep.obj", "f ").size(), 4u);
  EXPECT_EQ(lines_starting("deep.obj", "v ").size(), 12u);
}

// A chain of 2,000 levels, a triangle below every hundredth, through every
// writer on a 256 KB stack.
TEST_F(DeepHierarchy, EveryWriterOnASmallStack) {
  std::vector<int> some;
  for (int i = 99; i < 2000; i += 100) some.push_back(i);
  chain(2000, some);
  struct Writer {
    const char* file;
    exporter_test::Entry entry;
    std::vector<Option> options;
  };
  const std::vector<Writer> writers = {
      {"chain.stl", LX_Export_STL_SLP_File, {Option{"output_stl_file", 1}}},
      {"chain.slp", LX_Export_STL_SLP_File, {Option{"output_stl_file", 0}}},
      {"chain.obj", LX_Export_Wavefront_File, {}},
      {"chain.3ds", LX_Export_3D_Studio_File, {}},
      {"chain.x", LX_Export_DirectX_File, {}},
      {"chain.wrl", LX_Export_VRML_File, {}},
      {"chain.lws", LX_Export_Lightwave_File, {Option{"create_export_directory", 0}}},
      {"chain.flt", LX_Export_MultiGen_FLT_File, {}},
      {"chain.rwx", LX_Export_Renderware_File, {}},
      {"chain.hrc", LX_Export_SoftImage_File, {Option{"output_scene_file", 0}, Option{"create_export_directory", 0}}},
      {"chain.c4d", LX_Export_Cinema4D_File, {Option{"create_export_directory", 0}}},
      {"chain.det", LX_Export_Detailer_File, {}},
  };
  static std::vector<int> results;
  results.assign(writers.size(), -1);
  const std::vector<Writer>* all = &writers;
  const std::string folder = dir.path.string();
  vx_test::Run_On_Stack(256 << 10, [all, folder] {
    for (std::size_t i = 0; i < all->size(); ++i)
      results[i] = exporter_test::run_exporter((*all)[i].entry, folder + "/" + (*all)[i].file, (*all)[i].options);
  });
  for (std::size_t i = 0; i < writers.size(); ++i) {
    SCOPED_TRACE(writers[i].file);
    EXPECT_EQ(results[i], 0);
    EXPECT_TRUE(fs::exists(dir / writers[i].file));
  }
  EXPECT_EQ(lines_starting("chain.stl", "facet normal").size(), some.size());
  EXPECT_EQ(lines_starting("chain.obj", "f ").size(), some.size());
}

}  // namespace
