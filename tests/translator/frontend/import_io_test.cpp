// The Import I/O layer: unique and translated names, the root instance, the
// client's callbacks, and a fake importer run in the entry frame, which
// builds its items under one root instance and on an abort leaves nothing
// of them behind.
#include <gtest/gtest.h>

#include <cstring>

#include "import_io_test_support.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"

namespace {

using namespace import_io_test;

class ImportIONames : public Import_IO_Test {};

TEST_F(ImportIONames, RepeatedBasesAreNumberedAndTheNumberingGoesOn) {
  Import_IO_Initialize("/data/Boxes.obj", nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, "box"));
    ASSERT_EQ(Lx_Add_Empty_Node(Lt_OBJECT, names.back().c_str(), Lt_CMDEND), 0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"box", "box #2", "box #3"}));
  // The numbering goes on from the last number instead of testing "box"
  // again, which is free now; other kinds count on their own.
  Lx_Remove(Lt_OBJECT, "box", Lt_CMDEND);
  EXPECT_EQ(Import_IO_MakeNameUnique(Lt_OBJECT, "box"), "box #4");
  EXPECT_EQ(Import_IO_MakeNameUnique(Lt_INSTANCE, "box"), "box");
  EXPECT_EQ(num_saved_handle_names, 3);
  EXPECT_EQ(num_translated_handle_names, 5);
}

TEST_F(ImportIONames, BasesAreTrimmedAndRepaired) {
  Import_IO_Initialize("x.obj", Import_IO_Standard_Message_Callback);
  Lx_Add_Empty_Node(Lt_OBJECT, "crate", Lt_CMDEND);
  struct Case {
    const char* base;
    const char* unique;
  } cases[] = {
      {"crate #12", "crate #2"},  // its own number goes; "crate" is taken
      {"bolt#M6", "bolt#M6"},     // a '#' before anything but a number stays
      {"pin #A #7 ", "pin #A"},
      {"a#1#2", "a#1"},
      {" \t ", "a"},
      {"", "a #2"},  // "a" was given out just before
      {"  lid  ", "lid"},
      {"sa\"y\x01it", "sa_y_it"},
      {"\x7f" "del", "Adel"},
      // Letters above ASCII keep their bytes, UTF-8 or Latin-1, after the
      // first character; a first one goes whole, never half a character.
      {"Terraind\xe6k", "Terraind\xe6k"},
      {"Terraind\xc3\xa6k", "Terraind\xc3\xa6k"},
      {"Hard \x7f\xc3\xa6", "Hard _\xc3\xa6"},
      {"\xc3\x86" "ble", "Able"},
      {"\xe6" "bler", "Abler"},
      {"\xe2\x82\xac" "uro", "Auro"},
  };
  for (const auto& c : cases) EXPECT_EQ(Import_IO_MakeNameUnique(Lt_OBJECT, c.base), c.unique) << c.base;
  EXPECT_TRUE(messages_contain("Changing first character to 'A'"));
}

// A reader may name a whole list before it makes a handle of it (the
// surfaces of a LightWave object): a name given out is taken from then on,
// so names that clean to one ("red #2", "red #3", " a", "a") stay apart.
// Another kind, or the next import, may have it again.
TEST_F(ImportIONames, NamesGivenOutBeforeTheirHandlesStayApart) {
  Import_IO_Initialize("x.lwo", nullptr);
  std::vector<std::string> names;
  for (const char* base : {"red #2", "red #3", "red", " a", "a", "a b", "a #9"})
    names.push_back(Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, base));
  EXPECT_EQ(names, (std::vector<std::string>{"red", "red #2", "red #3", "a", "a #2", "a b", "a #3"}));
  EXPECT_STREQ(Import_IO_TranslateName(Lt_SURFACE, "red #3"), "red #2");
  EXPECT_STREQ(Import_IO_TranslateName(Lt_SURFACE, "a"), "a #2");
  EXPECT_EQ(Import_IO_MakeNameUnique(Lt_TEXTURE, "red"), "red");
  Import_IO_Cleanup();
  Import_IO_Initialize("y.lwo", nullptr);
  EXPECT_EQ(Import_IO_MakeNameUnique(Lt_SURFACE, "red #2"), "red");
}

TEST_F(ImportIONames, ValidateRepairsInPlace) {
  char blank_first[] = " name";
  EXPECT_EQ(Import_IO_Validate_Handle_Name(blank_first), 0);
  EXPECT_STREQ(blank_first, "Aname");
  char quoted[] = "a\"b\"c";
  EXPECT_EQ(Import_IO_Validate_Handle_Name(quoted), 1);
  EXPECT_STREQ(quoted, "a_b_c");
  char empty[] = "";
  EXPECT_EQ(Import_IO_Validate_Handle_Name(empty), 0);
  EXPECT_EQ(Import_IO_Validate_Handle_Name(static_cast<char*>(nullptr)), 0);
}

TEST_F(ImportIONames, TranslationGivesTheFirstUniqueName) {
  Import_IO_Initialize("x.obj", nullptr);
  Lx_Add_Empty_Node(Lt_OBJECT, "part", Lt_CMDEND);
  const std::string first = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, "part");
  Lx_Add_Empty_Node(Lt_OBJECT, first.c_str(), Lt_CMDEND);
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, "part");
  ASSERT_NE(Import_IO_TranslateName(Lt_OBJECT, "part"), nullptr);
  EXPECT_STREQ(Import_IO_TranslateName(Lt_OBJECT, "part"), "part #2");
  EXPECT_EQ(Import_IO_TranslateName(Lt_SURFACE, "part"), nullptr);
  EXPECT_EQ(Import_IO_TranslateName(Lt_OBJECT, "other"), nullptr);
  // Saving the same handle twice keeps one entry and the same copy.
  const char* a = Import_IO_SaveHandleName(Lt_OBJECT, "x");
  EXPECT_EQ(Import_IO_SaveHandleName(Lt_OBJECT, "x"), a);
  Import_IO_Cleanup();
  EXPECT_EQ(Import_IO_TranslateName(Lt_OBJECT, "part"), nullptr);
  EXPECT_EQ(num_saved_handle_names, 0);
}

TEST(ImportIORootName, LowerCasedBaseNameBeginningWithALetter) {
  EXPECT_EQ(Import_IO_Root_Name_Of("/models/Chair.Seat.DXF"), "chair");
  EXPECT_EQ(Import_IO_Root_Name_Of("3dlogo.3ds"), "f_3dlogo");
  EXPECT_EQ(Import_IO_Root_Name_Of("dir/_x.obj"), "f__x");
  EXPECT_EQ(Import_IO_Root_Name_Of(""), "f_");
}

class ImportIOCallbacks : public Import_IO_Test {};

int abort_every_time(Import_Progress_Record*) { return 1; }
std::string progress_seen;
void keep_progress(const char* text) { progress_seen = text; }
LX_Error_Handler start_seen = nullptr;
int ends_seen = 0;
void keep_start(LX_Error_Handler h) { start_seen = h; }
void count_end() { ++ends_seen; }

TEST_F(ImportIOCallbacks, EachCallbackGetsItsPart) {
  Import_Progress_Record progress{20, 10, 100, 1, 2};
  EXPECT_EQ(Import_IO_Check_For_Abort(&progress), 0);  // no abort query installed

  Import_IO_Callbacks c{24, keep_start, count_end, abort_every_time, keep_progress, keep_message};
  Import_IO_Set_Callbacks(&c);
  ends_seen = 0;
  Import_IO_Initialize("a.obj", Import_IO_Standard_Message_Callback);
  EXPECT_EQ(start_seen, &Import_IO_Standard_Message_Callback);
  EXPECT_EQ(Import_IO_Check_For_Abort(&progress), 1);
  Import_IO_Display_Info_Text("Reading");
  EXPECT_EQ(progress_seen, "Reading");
  // Long messages arrive whole.
  Import_IO_printf("%s|%d", std::string(700, 'x').c_str(), 5);
  EXPECT_EQ(messages().back(), std::string(700, 'x') + "|5");
  // Reports reach the importer's callback, which prints them.
  Import_IO_Report_Error(LX_WARNING, "odd value\n");
  EXPECT_EQ(messages().back(), "odd value\n");
  Import_IO_Cleanup();
  Import_IO_Cleanup();  // nothing more when none is active
  EXPECT_EQ(ends_seen, 1);
}

TEST_F(ImportIOCallbacks, ReportsWithoutCallbackGoToTheErrorStreamAndFatalOnesNeverReturn) {
  testing::internal::CaptureStderr();
  Import_IO_Report_Error(LX_RECOVERABLE, "100% wrong\n");
  EXPECT_THROW(Import_IO_Report_Error(LX_FATAL, "gone\n"), LX_Abort);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "100% wrong\ngone\n");
}

// --- the fake importer -------------------------------------------------------------

const float kRed[3] = {1, 0, 0};

// Reads "three boxes": a texture, a surface using it, three quads named
// "box", each with the surface; then fails when told to.
int fake_parse(const char* path, bool fail) {
  Import_IO_MakeSaveAndAttachRootInstance(path, nullptr);
  Import_IO_Add_Texture("wood", Lt_TIFF, "wood.tif", Import_IO_Input_Folder());
  Import_IO_Add_Surface("paint", kRed, "wood");
  for (int i = 0; i < 3; ++i) {
    fill_quads({"paint"});
    if (!Import_IO_Output_Indexedpolygons(1, "box", 0, 0.0f)) return 1;
    Import_IO_Free_Indexedpolygons();
  }
  if (fail) Import_IO_Report_Error(LX_FATAL, "Fatal error: the file ends inside a box.\n");
  return 0;
}

class FakeImporter : public Import_IO_Test {};

TEST_F(FakeImporter, BuildsEveryItemUnderOneRootInstance) {
  // Names the file uses are taken already: the import's items number on.
  Lx_Surface("paint", Lt_CMDEND);
  const int status = Import_IO_Run_Import("/in/Scene.dxf", Import_IO_Standard_Message_Callback,
                                          [] { return fake_parse("/in/Scene.dxf", false); });
  ASSERT_EQ(status, 0);
  EXPECT_FALSE(Import_IO_Is_Active());
  ASSERT_NE(Import_IO_Get_Root_Imported_Instance_Name(), nullptr);
  EXPECT_STREQ(Import_IO_Get_Root_Imported_Instance_Name(), "scene");
  EXPECT_EQ(parent_of("scene"), "world");
  for (const char* name : {"box", "box #2", "box #3"}) {
    LX_IndexedPolygons_Struct* mesh = mesh_of(name);
    ASSERT_NE(mesh, nullptr) << name;
    EXPECT_EQ(mesh->polygons, 1);
    EXPECT_EQ(mesh->vertices.count, 4);
    ASSERT_NE(mesh->surfaces, nullptr);
    // The file's surface name became the import's unique one.
    EXPECT_STREQ(mesh->surfaces[0]->name, "paint #2");
    EXPECT_EQ(parent_of(name), "scene") << name;
    EXPECT_EQ(LX_Master_Of(instance(name)), object(name));
  }
  EXPECT_NE(lookup_texture("wood"), nullptr);
  // Texture layers are not in the toolkit yet: the surface refuses "layer 1".
  for (const auto& r : toolkit_reports())
    EXPECT_TRUE(r.key == "ERR_BAD_TOKEN2" && r.text.find("texture") != std::string::npos) << r.key << r.text;
}

TEST_F(FakeImporter, AnAbortRemovesEverythingItCreated) {
  Lx_Add_Empty_Node(Lt_OBJECT, "box", Lt_CMDEND);  // not the import's: stays
  const int status = Import_IO_Run_Import("Scene.dxf", Import_IO_Standard_Message_Callback,
                                          [] { return fake_parse("Scene.dxf", true); });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(Import_IO_Is_Active());
  EXPECT_TRUE(messages_contain("the file ends inside a box"));
  // Instances newest first, then objects, then the surface, then the texture.
  EXPECT_EQ(deleted(), (std::vector<std::string>{"instance box #3", "instance box #2", "instance box",
                                                 "instance scene", "object box #4", "object box #3",
                                                 "object box #2", "surface paint", "texture wood"}));
  EXPECT_NE(object("box"), nullptr);
  EXPECT_EQ(instance("scene"), nullptr);
}

TEST_F(FakeImporter, AToolkitAbortAndAnOpenDefinitionAreCleanedUpToo) {
  const int status = Import_IO_Run_Import("t.obj", Import_IO_Standard_Message_Callback, [] {
    Import_IO_MakeSaveAndAttachRootInstance("t.obj", nullptr);
    Import_IO_Lx_Object_Define("half");
    // A fatal toolkit report inside the definition leaves the parse.
    Lx_Object_Define("nested", Lt_CMDEND);
    return 0;
  });
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(curr_scene->inside_object_definition);
  EXPECT_EQ(object("half"), nullptr);
  EXPECT_EQ(instance("t"), nullptr);
}

TEST_F(FakeImporter, AnAbortRequestAndAShortageLeaveTheImportAlike) {
  std::string closed;
  EXPECT_EQ(Import_IO_Run_Import("a.obj", Import_IO_Standard_Message_Callback, [] {
    Import_IO_MakeSaveAndAttachRootInstance("a.obj", nullptr);
    Import_IO_Abort_Import("user abort");
    return 0;
  }, [&] { closed = "closed"; }), 1);
  EXPECT_EQ(closed, "closed");
  EXPECT_EQ(instance("a"), nullptr);
  EXPECT_EQ(Import_IO_Run_Import("b.obj", Import_IO_Standard_Message_Callback, []() -> int {
    Import_IO_MakeSaveAndAttachRootInstance("b.obj", nullptr);
    throw std::bad_alloc();
  }), 1);
  EXPECT_EQ(instance("b"), nullptr);
  // Said once, as every shortage is.
  EXPECT_EQ(vx_reports::count("FATAL_OUT_OF_MEMORY"), 1);
}

TEST_F(FakeImporter, ObjectsJoinAnEmptyRootObject) {
  Import_IO_Initialize("room.obj", nullptr);
  std::string root_object;
  Import_IO_MakeSaveAndAttachRootObject("room.obj", &root_object);
  EXPECT_EQ(root_object, "room");
  Import_IO_Set_Root_Imported_Instance_Name("room");
  fill_quads({nullptr});
  ASSERT_STREQ(Import_IO_Output_Indexedpolygons(1, "wall", 0, 0.0f), "wall");
  EXPECT_EQ(parent_of("wall"), "room");
  EXPECT_EQ(search_for_parent(instance("wall")), object("room"));
}

TEST_F(FakeImporter, WrappersTakeTheFilesNames) {
  Import_IO_Initialize("w.obj", nullptr);
  Lx_Add_Empty_Node(Lt_OBJECT, "leg", Lt_CMDEND);
  Import_IO_MakeSaveAndAttachRootInstance("w.obj", nullptr);
  ASSERT_EQ(Import_IO_Lx_Add_Empty_Node(Lt_OBJECT, "leg"), 0);  // "leg #2"
  ASSERT_EQ(Import_IO_Lx_Add_Instance(Lt_INSTANCE, "leg", Lt_OBJECT, "leg"), 0);
  EXPECT_EQ(LX_Master_Of(instance("leg")), object("leg #2"));
  ASSERT_EQ(Import_IO_Lx_Attach(Lt_INSTANCE, "leg", Lt_INSTANCE, "world"), 0);
  EXPECT_EQ(parent_of("leg"), "world");
  EXPECT_STREQ(Import_IO_Get_Root_Imported_Instance_Name(), "leg");
  EXPECT_EQ(Import_IO_Lx_Attach(Lt_INSTANCE, "never made", Lt_INSTANCE, "world"), 1);
  Import_IO_Add_Surface("gloss", nullptr, "no such texture");
  ASSERT_EQ(Import_IO_Lx_Surfacelink(Lt_SURFACE, "gloss", Lt_INSTANCE, "leg"), 0);
  EXPECT_STREQ(LX_Instance_Of(instance("leg"))->surface->name, "gloss");
  EXPECT_EQ(Import_IO_Remove(Lt_INSTANCE, "leg"), 0);
  EXPECT_EQ(instance("leg"), nullptr);
}

}  // namespace
