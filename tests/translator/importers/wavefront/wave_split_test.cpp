// The split built straight from the parsed tables leaves the same scene as
// the split that copies each name's faces out of the whole file's object:
// every object with its mesh (values, effective indices, corner counts,
// surface list, polygon flags, box), surface and local axes, and every
// instance with its object, parent and surface, in list order, whether
// one worker or several fill the objects. Without a
// split, the whole file's object made from the tables is the one copied
// through the Import I/O record.
#include <cstdio>
#include <sstream>

#include "tests/support/thread_services.h"
#include "tests/translator/importers/wavefront/wave_test_support.h"

namespace wave_test {
namespace {

// A null surface prints as "-", so an object, instance or polygon without one still leaves a mark
// in the text and can't be mistaken for one that has a surface.
std::string surface_text(const Surface_Type* s) { return s ? s->name : "-"; }

// Floats are written with %a, whose hexadecimal digits give the value exactly, so two scenes match
// only if their floats do, down to the sign of zero: -0 prints as -0x0p+0 and 0 as 0x0p+0. Decimal
// output with few digits would hide small differences.
void put_floats(std::ostringstream& out, const float* f, int n) {
  char buffer[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buffer, sizeof buffer, " %a", static_cast<double>(f[i]));
    out << buffer;
  }
}

// Writes one mesh as text in a fixed order, so that two meshes can be compared as strings. Absent
// arrays get marks of their own, which makes a missing array differ from one filled with default
// values.
void put_mesh(std::ostringstream& out, const LX_IndexedPolygons_Struct* m) {
  out << "  mesh " << m->polygons << " polygons " << m->indices << " entries\n  sizes";
  for (std::int32_t p = 0; p < m->polygons; ++p) out << ' ' << m->vertices_per_polygon[p];
  out << "\n  flags";
  // A mesh without a flags array prints -1 for each polygon, so it doesn't read the same as a mesh
  // whose flags are all 0.
  for (std::int32_t p = 0; p < m->polygons; ++p) out << ' ' << (m->flags ? int{m->flags[p]} : -1);
  out << "\n  surfaces";
  // "none" stands for a missing surface list, while "-" within a list stands for one polygon whose
  // entry is null.
  if (!m->surfaces) out << " none";
  else
    for (std::int32_t p = 0; p < m->polygons; ++p) out << ' ' << surface_text(m->surfaces[p]);
  out << '\n';
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(m, s);
    out << "  slot " << s << ' ' << a->count << ':';
    // Passes the address of x and reads three floats from there, so it relies on the value's
    // components lying next to each other in memory.
    for (std::int32_t v = 0; v < a->count; ++v) put_floats(out, &a->values[v].x, 3);
    if (a->count > 0) {
      out << " /";
      // The effective indices are compared, not the way they are stored, so two meshes may keep
      // their indices differently and still match. There is one index per corner entry, and they
      // are asked for only when the slot holds values.
      const std::int32_t* e = LX_IP_Effective_Indices(m, s);
      for (std::int32_t i = 0; i < m->indices; ++i) out << ' ' << e[i];
    }
    out << '\n';
  }
}

// The scene the import left, as text.
std::string scene_text() {
  std::ostringstream out;
  // Objects are written in list order without sorting, so a split that makes the right objects in
  // another order fails the comparison.
  for (Comm_Type* o = curr_scene->objects.head; o; o = o->next) {
    const LX_Object_Struct* rec = LX_Object_Of(o);
    out << "object " << o->name << " surface " << surface_text(rec->surface) << " axes " << rec->axes->axes_valid
        << rec->axes->origin_valid << '\n';
    for (LX_Prim_Node* p = rec->primitives; p; p = p->next) {
      out << " primitive " << p->kind << " box";
      // The box is eight floats; a primitive without one prints the bare word "box".
      if (p->bbox) put_floats(out, p->bbox, 8);
      out << '\n';
      if (p->kind == LX_PRIM_INDEXEDPOLYGONS) put_mesh(out, static_cast<const LX_IndexedPolygons_Struct*>(p->data));
    }
  }
  for (Comm_Type* i = curr_scene->instances.head; i; i = i->next) {
    const LX_Instance_Struct* rec = LX_Instance_Of(i);
    out << "instance " << i->name << " of " << (rec->master ? rec->master->name : "-") << " under "
        << parent_of(i->name) << " surface " << surface_text(rec->surface) << '\n';
  }
  return out.str();
}

class Wave_Split : public Wave_Test {
 protected:
  void TearDown() override {
    // Puts the global switch back to its default, so that a test which turned it off can't change
    // the path taken by later tests. The calls written as Wave_Test::TearDown() inside the tests
    // bypass this override and leave the switch as it is.
    wave_split_from_tables = true;
    Wave_Test::TearDown();
  }
  // The scene of each split, in a fresh toolkit each, and whether the
  // tables' split ran.
  struct Scenes {
    std::string copied, from_tables, on_workers;
    bool took_tables;
  };
  // Imports the same text three times and returns the three scenes as text. The toolkit of the
  // last import is still up on return, so the caller has to tear it down before starting another
  // case.
  Scenes both(const std::string& name, const std::string& text, const char* method) {
    Scenes s;
    wave_split_from_tables = false;
    EXPECT_EQ(import(name, text, {{"splitting_method", method}}), 0);
    s.copied = scene_text();
    Wave_Test::TearDown();
    Wave_Test::SetUp();
    wave_split_from_tables = true;
    // The counter is compared with its value before the import because nothing here resets it;
    // earlier cases may already have raised it.
    const long before = wave_splits_from_tables;
    EXPECT_EQ(import(name, text, {{"splitting_method", method}}), 0);
    s.from_tables = scene_text();
    s.took_tables = wave_splits_from_tables > before;
    // The names' objects filled on several workers, one name a job.
    Wave_Test::TearDown();
    Wave_Test::SetUp();
    // The switch is still on from the second import, so this run differs from it only in having
    // workers. They are uninstalled once the scene has been read, which keeps them out of the next
    // case.
    test_threads::install(4);
    EXPECT_EQ(import(name, text, {{"splitting_method", method}}), 0);
    s.on_workers = scene_text();
    test_threads::uninstall();
    return s;
  }
};

// Nine points in three rows of three, with five texture coordinates and three normals, shared by
// the cases of both tests. Face "1 2 5 4" is thus the first square, and vertex 99, normal 9 and
// texture index 9 are out of range. The raised fifth point, the -0 and the normals not of unit
// length make changes in values show up.
const char kGrid[] =
    "mtllib grid.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 1 1 0.5\nv 2 1 0\nv 0 2 0\nv 1 2 -0\nv 2 2 0\n"
    "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvt 0.5 0.5\n"
    "vn 0 0 2\nvn 0 1 1\nvn 1 0 1\n";

TEST_F(Wave_Split, FromTheTablesAsFromTheCopies) {
  write_file(file("grid.mtl"), "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
  struct Case {
    const char* what;
    const char* method;
    std::string faces;
    bool from_tables;  // the file fits the tables' split
  };
  // The last three cases expect the tables' split to stand aside: group a returns after b, a face
  // comes before any group, or the first face has no material. Their scenes must still match the
  // copied ones.
  const Case cases[] = {
      {"groups of one material, every index repeated", "split_by_group_name",
       "g a\nusemtl red\nf 1/1/1 2/2/2 5/5/3 4/4/1\ng b\nusemtl blue\nf 2/2/2 3/3/3 6/4/3 5/5/2\nf 4/1/1 5/2/2 8/3/3\n",
       true},
      {"a group changing material, faces without normals or coordinates", "split_by_group_name",
       "g a\nusemtl red\nf 1/1/2 2/2/1 5/3/3\nusemtl blue\nf 2 3 6 5\nusemtl red\nf 4//1 5//3 8//2\n"
       "g b\nf 5/5 6/4 9/3 8/2\n",
       true},
      {"a face dropped, a bad normal, a group inheriting the last material", "split_by_group_name",
       "g a\nusemtl blue\nf 1/1/1 2/2/2 5/5/3\nf 1 2 99\nf 2/1/9 3/2/2 6/3/1\ng b\nf 4/1/1 5/2/2 8/3/3 7/4/1\n"
       "g c\nusemtl red\nf 5 6 9\n",
       true},
      {"a group inheriting a material and changing it", "split_by_group_name",
       "g a\nusemtl blue\nf 1 2 5 4\ng b\nf 2 3 6 5\nusemtl red\nf 4 5 8 7\n", true},
      {"by material", "split_by_material_name",
       "usemtl red\nf 1 2 5 4\nf 2 3 6\nusemtl blue\nf 4 5 8 7\nf 5 6 9 8\n", true},
      {"by smoothing number", "split_by_smoothing_number",
       "usemtl red\ns 1\nf 1/1/1 2/2/2 5/5/3\ns 2\nf 2/2/2 3/3/3 6/4/3\nf 5//1 6//2 9//3 8//1\n", true},
      {"a group named as the file", "split_by_group_name",
       "g grid\nusemtl red\nf 1 2 5 4\ng grid_1\nf 2 3 6 5\n", true},
      {"a name coming back", "split_by_group_name",
       "g a\nusemtl red\nf 1 2 5 4\ng b\nf 2 3 6 5\ng a\nf 4 5 8 7\n", false},
      {"faces of no group", "split_by_group_name", "usemtl red\nf 1 2 5 4\ng b\nf 2 3 6 5\n", false},
      {"no material on the first face", "split_by_group_name",
       "g a\nf 1 2 5 4\ng b\nusemtl red\nf 2 3 6 5\n", false},
  };
  for (const Case& c : cases) {
    // The file name matters to the case whose groups are called grid and grid_1, since the first
    // equals the file's base name.
    const Scenes s = both("grid.obj", std::string(kGrid) + c.faces, c.method);
    EXPECT_EQ(s.from_tables, s.copied) << c.what;
    EXPECT_EQ(s.on_workers, s.copied) << c.what;
    EXPECT_EQ(s.took_tables, c.from_tables) << c.what;
    // Two empty scenes would compare equal, so this makes sure that the import left something to
    // compare.
    EXPECT_NE(s.copied.find("instance"), std::string::npos) << c.what;
    Wave_Test::TearDown();
    Wave_Test::SetUp();
    write_file(file("grid.mtl"), "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
  }
}

}  // namespace
}  // namespace wave_test

namespace wave_test {
namespace {

// Without a split, the whole file's object made from arrays the mesh keeps
// is the object copied through the Import I/O record.
class Wave_Whole : public Wave_Test {
 protected:
  void TearDown() override {
    // Restores the default for later tests, whichever pass of the loop ran last.
    wave_whole_from_tables = true;
    Wave_Test::TearDown();
  }
};

TEST_F(Wave_Whole, FromTheTablesAsFromTheRecord) {
  struct Case {
    const char* what;
    std::string faces;
    bool from_tables;
  };
  const Case cases[] = {
      {"one normal for every corner, as assimp writes", "usemtl red\nf 1//1 2//1 5//1\nf 1//1 5//1 4//1\n", true},
      {"every index repeated", "usemtl red\nf 1/1/1 2/2/2 5/5/3\nf 2/2/2 3/3/3 6/4/3 5/5/2\n", true},
      {"materials changing, faces without normals or coordinates",
       "usemtl red\nf 1/1/2 2/2/1 5/3/3\nusemtl blue\nf 2 3 6 5\nf 4//1 5//3 8//2\nusemtl red\nf 5/5 6/4 9/3 8/2\n",
       true},
      {"a face dropped, a bad normal, a bad texture index",
       "usemtl blue\nf 1/1/1 2/2/2 5/5/3\nf 1 2 99\nf 2/1/9 3/2/2 6/3/1\nf 4/9/1 5/2/2 8/3/3 7/4/1\n", true},
      {"no material on the first face", "f 1 2 5 4\nusemtl red\nf 2 3 6 5\n", true},
      {"normal indices repeating the vertex indices, some out of range",
       "usemtl red\nf 1//1 2//2 3//3\nf 7//7 8//8 9//9\n", true},
      {"averaged normals of smoothing numbers", "usemtl red\ns 1\nf 1 2 5\nf 2 6 5\ns off\nf 5 6 9\n", true},
      {"smoothing numbers beside a face's own normals and texture coordinates",
       "usemtl red\ns 1\nf 1/1 2/2 5/3\nf 2 6 5\ns 2\nf 4//1 5//2 8//3\nf 5 8 9\ns off\nf 5 6 9\n", true},
      {"smoothing numbers with a face dropped", "s 1\nf 1 2 5\nf 1 2 99\nf 2 6 5\ns 2\nf 5 6 9 8\n", true},
  };
  // Each case is imported with the switch off, then on. The loop variable doubles as the switch
  // and the array index, so scenes[0] comes from the record and scenes[1] from the tables.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string(kGrid) + c.faces;
    std::string scenes[2];
    long took[2] = {0, 0};
    for (int from_tables = 0; from_tables < 2; ++from_tables) {
      // Written again on each pass, because the fixture was torn down and set up after the
      // previous import.
      write_file(file("grid.mtl"), "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
      wave_whole_from_tables = from_tables == 1;
      const long before = wave_wholes_from_tables;
      EXPECT_EQ(import("grid.obj", text, {{"splitting_method", "dont_split"}}), 0);
      scenes[from_tables] = scene_text();
      took[from_tables] = wave_wholes_from_tables - before;
      // Leaves a fresh toolkit for the next pass; after the last one, it is what the fixture's own
      // TearDown takes down.
      Wave_Test::TearDown();
      Wave_Test::SetUp();
    }
    EXPECT_EQ(scenes[1], scenes[0]);
    EXPECT_NE(scenes[0].find("mesh"), std::string::npos);
    // With the switch off the counter must not move; otherwise both scenes could come from the
    // same path and their match would prove nothing. With it on, one import counts exactly once.
    EXPECT_EQ(took[0], 0);
    EXPECT_EQ(took[1], c.from_tables ? 1 : 0);
  }
}

}  // namespace
}  // namespace wave_test
