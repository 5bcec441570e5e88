// Splits of one mesh into many subsets in a subset run: every copy is what
// it is without the run (values, indices, sizes, surfaces), and a copy told
// where its flagged polygons lie reads no flag outside them, so that a split
// into n parts costs the mesh once and not n times.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/toolkit/geometry/mesh_test_support.h"

namespace mesh_test {
namespace {

// Polygons of three, four and five corners in turn along x, each with its
// own normal and texture entries, in blocks of three surfaces; names only
// where the surface changes (a compressed list).
Spec strip(int polygons) {
  Spec s;
  const char* names[] = {"red", "green", "blue"};
  for (int p = 0; p < polygons; ++p) {
    const int corners = 3 + p % 3;
    const auto first = static_cast<std::int32_t>(s.vertices.size()) + 1;
    for (int c = 0; c < corners; ++c) {
      s.vertices.push_back({static_cast<float>(p) + 0.1f * c, static_cast<float>(c % 2), 0.0f});
      s.indices.push_back(first + c);
      s.normals.values.push_back({0.0f, 0.0f, c % 2 ? 1.0f : -1.0f});
      s.normals.indices.push_back(static_cast<std::int32_t>(s.normals.values.size()));
      s.textures.values.push_back({0.1f * c, 0.2f * p, 0.0f});
      s.textures.indices.push_back(static_cast<std::int32_t>(s.textures.values.size()));
    }
    s.vpp.push_back(corners);
    s.surfaces.push_back(p % 7 == 0 ? names[(p / 7) % 3] : nullptr);
  }
  return s;
}

// Everything a copy holds, as text.
std::string contents(const char* object) {
  const LX_IndexedPolygons_Struct* m = mesh_of(object);
  if (!m) return "none";
  std::string out = std::to_string(m->polygons) + " polygons:";
  for (std::int32_t p = 0; p < m->polygons; ++p) {
    out += " [" + polygon_points(m, p) + "]";
    if (m->surfaces) out += m->surfaces[p] ? m->surfaces[p]->name : "-";
  }
  for (int slot : {LX_IP_NORMALS, LX_IP_TEXTURES}) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(m, slot);
    out += " |";
    for (std::int32_t v = 0; v < a->count; ++v)
      out += " " + std::to_string(a->values[v].x) + "," + std::to_string(a->values[v].y);
    if (const std::int32_t* idx = LX_IP_Effective_Indices(m, slot))
      for (std::int32_t i = 0; i < m->indices; ++i) out += " " + std::to_string(idx[i]);
  }
  Comm_Type* node = lookup_name(&curr_scene->objects, object);
  const Surface_Type* own = node ? LX_Object_Of(node)->surface : nullptr;
  return out + " object surface " + (own ? own->name : "-");
}

TEST_F(MeshTest, ASplitInASubsetRunCopiesWhatASplitWithoutOneCopies) {
  for (const char* name : {"red", "green", "blue"}) surface(name);
  Spec s = strip(40);
  ASSERT_NE(build(s, "source"), nullptr);
  // Parts of one to four polygons, and the last part two far apart.
  std::vector<std::pair<int, int>> parts;
  for (int p = 0, size = 1; p < 36; p += size, size = size % 4 + 1) parts.emplace_back(p, std::min(p + size, 36));
  std::vector<unsigned char> flags(40, 0);
  for (bool in_run : {false, true}) {
    std::optional<LX_IP_Subset_Run> run;
    if (in_run) run.emplace();
    for (std::size_t i = 0; i <= parts.size(); ++i) {
      const auto [first, end] = i < parts.size() ? parts[i] : std::pair<int, int>{36, 40};
      std::fill(flags.begin(), flags.end(), 0);
      for (int p = first; p < end; ++p) flags[static_cast<std::size_t>(p)] = 1;
      if (i == parts.size()) flags[37] = flags[38] = 0;
      if (run) run->Expect(first, end);
      const std::string target = std::string(in_run ? "run" : "plain") + std::to_string(i);
      EXPECT_GT(Lx_Manipulate_IndexedPolygons("source", 0, Lt_COPYSUBSET, target.c_str(), flags.data(), Lt_CMDEND),
                0);
      EXPECT_VALID_MESH(mesh_of(target.c_str()));
    }
  }
  for (std::size_t i = 0; i <= parts.size(); ++i)
    EXPECT_EQ(contents(("run" + std::to_string(i)).c_str()), contents(("plain" + std::to_string(i)).c_str()))
        << "part " << i;
  EXPECT_VALID_MESH(mesh_of("source"));
}

// The flags of a mesh of three pages of polygons in three pages of memory,
// the first and the last of which cannot be read.
TEST_F(MeshTest, ACopyToldWhereItsPolygonsLieReadsNoOtherFlag) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const int polygons = static_cast<int>(3 * page);
  Spec s;
  for (int p = 0; p < polygons; ++p) {
    for (int c = 0; c < 3; ++c) s.vertices.push_back({static_cast<float>(p), static_cast<float>(c), 0.0f});
    for (int c = 1; c <= 3; ++c) s.indices.push_back(3 * p + c);
    s.vpp.push_back(3);
  }
  ASSERT_NE(build(s, "source"), nullptr);
  EXPECT_EXIT(
      {
        void* memory = ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        auto* flags = static_cast<unsigned char*>(memory);
        const int first = static_cast<int>(page) + 10;
        flags[first] = flags[first + 2] = 1;
        ::mprotect(flags, page, PROT_NONE);
        ::mprotect(flags + 2 * page, page, PROT_NONE);
        LX_IP_Subset_Run run;
        run.Expect(first, first + 3);
        const int copied = Lx_Manipulate_IndexedPolygons("source", 0, Lt_COPYSUBSET, "part", flags, Lt_CMDEND);
        const std::string x = std::to_string(first + 2);
        std::exit(copied == 2 && polygon_points(mesh_of("part"), 1) == x + " 0 0|" + x + " 1 0|" + x + " 2 0" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mesh_test
