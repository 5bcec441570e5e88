// Splitting an imported object by surface: one object per named surface
// with its own instance beside the original, part names that never read
// past the surface name, and a split that stops when an edit fails.
#include <gtest/gtest.h>

#include <cstdarg>

#include "import_io_test_support.h"
#include "toolkit/scene/surface_record.h"
#include "translator/frontend/import_io_state.h"

namespace {

using namespace import_io_test;

TEST(SplitPartName, OwnersNameThenTheSurface) {
  struct Case {
    const char* owner;
    const char* surface;
    const char* part;
  } cases[] = {
      {"box", "red", "boxred"},
      {"box", "box_red", "box_red"},
      {"box", "box red", "box_red"},
      {"box #2", "red", "box red"},
      {"box", "box", "boxbox"},     // named like its object
      {"box", "boxr", "boxboxr"},   // one character longer: nothing after the separator
      {"box", "bo", "boxbo"},
      {"#1", "s", "#1s"},           // a '#' in front is part of the name
      {"bolt#M6", "red", "bolt#M6red"},  // and so is one before anything but a number
      {"bolt#M6 #3", "red", "bolt#M6 red"},
  };
  for (const auto& c : cases) EXPECT_EQ(Import_IO_Split_Part_Name(c.owner, c.surface), c.part) << c.surface;
}

class SplitBySurface : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    Import_IO_Initialize("chairs.obj", Import_IO_Standard_Message_Callback);
    for (const char* s : {"chair wood", "metal", "crate"}) Import_IO_Add_Surface(s, nullptr, nullptr);
  }
  void TearDown() override {
    Import_IO_Split_Manipulate = Lx_Manipulate_IndexedPolygons;
    Import_IO_Test::TearDown();
  }
  static void make(const char* name, const std::vector<const char*>& surfaces) {
    fill_quads(surfaces);
    ASSERT_NE(Import_IO_Output_Indexedpolygons(1, name, 0, 0.0f), nullptr);
    Import_IO_Free_Indexedpolygons();
  }
  static std::string instance_surface(const char* name) {
    Comm_Type* i = instance(name);
    return i && LX_Instance_Of(i)->surface ? LX_Instance_Of(i)->surface->name : "";
  }
};

TEST_F(SplitBySurface, EachNamedSurfaceGetsAnObjectOfItsOwn) {
  make("chair", {"chair wood", nullptr, "default", "metal"});
  Import_IO_ExplodeObjectBySurfaceNames("chair", "chair");

  ASSERT_NE(mesh_of("chair"), nullptr);
  EXPECT_EQ(mesh_of("chair")->polygons, 1);  // the "default" polygon stays
  struct Part {
    const char* name;
    std::int32_t polygons;
    const char* surface;
  } parts[] = {{"chair_wood", 2, "chair wood"}, {"chairmetal", 1, "metal"}};
  for (const auto& p : parts) {
    ASSERT_NE(mesh_of(p.name), nullptr) << p.name;
    EXPECT_EQ(mesh_of(p.name)->polygons, p.polygons) << p.name;
    EXPECT_EQ(mesh_of(p.name)->surfaces, nullptr) << p.name;
    EXPECT_EQ(LX_Master_Of(instance(p.name)), object(p.name));
    EXPECT_EQ(parent_of(p.name), "chairs") << p.name;
    EXPECT_EQ(instance_surface(p.name), p.surface);
    EXPECT_NE(Import_IO_TranslateName(Lt_OBJECT, Import_IO_Split_Part_Name("chair", p.surface).c_str()), nullptr);
  }
}

TEST_F(SplitBySurface, OneSurfaceOrNoSurfacesLeaveTheObjectAlone) {
  make("stool", {"metal", nullptr, "metal"});
  make("plank", {nullptr, nullptr});
  make("board", {"default", "default"});
  for (const char* name : {"stool", "plank", "board"}) Import_IO_ExplodeObjectBySurfaceNames(name, name);
  EXPECT_EQ(mesh_of("stool")->polygons, 3);
  EXPECT_EQ(mesh_of("plank")->polygons, 2);
  EXPECT_EQ(mesh_of("board")->polygons, 2);
  EXPECT_EQ(object("stoolmetal"), nullptr);
}

TEST_F(SplitBySurface, ASurfaceNamedLikeItsObject) {
  make("crate", {"crate", "default"});
  Import_IO_ExplodeObjectBySurfaceNames("crate", "crate");
  ASSERT_NE(mesh_of("cratecrate"), nullptr);
  EXPECT_EQ(mesh_of("cratecrate")->polygons, 1);
  EXPECT_EQ(mesh_of("crate")->polygons, 1);
  EXPECT_EQ(instance_surface("cratecrate"), "crate");
}

// Stand-ins for the mesh edits: copies work (or fail), deletes fail.
int edits = 0;
bool copies_fail = false;

int failing_edit(const char* object, LdInt primitive, ...) {
  if (++edits > 20) return 0;  // a split that loops would run on for ever
  va_list ap;
  va_start(ap, primitive);
  const void* operation = va_arg(ap, const void*);
  const char* target = operation == Lt_COPYSUBSET ? va_arg(ap, const char*) : nullptr;
  const void* mask = operation == Lt_COPYSUBSET ? va_arg(ap, const void*) : nullptr;
  va_end(ap);
  if (operation != Lt_COPYSUBSET || copies_fail) return operation == Lt_COPYSUBSET ? -1 : 0;
  return Lx_Manipulate_IndexedPolygons(object, primitive, Lt_COPYSUBSET, target, mask, Lt_CMDEND);
}

TEST_F(SplitBySurface, AFailedEditEndsTheSplit) {
  make("chair", {"chair wood", "metal", "default"});
  for (bool copy_fails : {false, true}) {
    edits = 0;
    copies_fail = copy_fails;
    Import_IO_Split_Manipulate = failing_edit;
    Import_IO_ExplodeObjectBySurfaceNames("chair", "chair");
    EXPECT_EQ(edits, copy_fails ? 1 : 2);
    EXPECT_EQ(mesh_of("chair")->polygons, 3);
  }
}

}  // namespace
