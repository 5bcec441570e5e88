// Named nodes in the scene's lists and name tables: list order, lookup,
// renaming, freeing, handle-name rules, the find and check functions, and
// data lists with their tail cache.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/scene/name_table.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"

using namespace scene_test;

// Builds small scenes with the helper makers and the public calls, then inspects curr_scene
// directly: list order through list_names, name tables through lookup_name. Refusals are collected
// by reports() under a key, so the table-driven loops clear it before each case and count() then
// speaks for that case alone. The last tests call the allocators themselves, which work on
// whatever the globals curr_data_ptr_ptr and curr_scene->curr_object select. Those tests set the
// globals back to null at the end, so that no pointer to their own data stays behind.
class Nodes : public SceneTest {};

TEST_F(Nodes, ObjectsGoToTheHeadInstancesToTheTail) {
  for (const char* n : {"a", "b", "c"}) make_object(n);
  for (const char* n : {"a", "b", "c"}) make_instance(n, "a");
  // Each new object becomes the head, so a, b, c reads back as c b a. The instance list already
  // starts with the built-in world, which stays first.
  EXPECT_EQ(list_names(curr_scene->objects), "c b a ");
  EXPECT_EQ(list_names(curr_scene->instances), "world a b c ");
  // Walking back twice from the tail of three nodes has to reach the head, which checks the prev
  // links that the forward listing does not touch.
  EXPECT_EQ(curr_scene->objects.tail->prev->prev, curr_scene->objects.head);
  EXPECT_STREQ(curr_scene->instances.tail->name, "c");
  // All three instances were made from "a", so its record counts 3.
  EXPECT_EQ(LX_Object_Of(lookup_name(&curr_scene->objects, "a"))->instance_count, 3);
}

TEST_F(Nodes, NamesAreFoundThroughTheTablesAndRenamed) {
  make_object("x");
  make_instance("inst", "x");
  EXPECT_EQ(LX_Name_Table_Size(curr_scene->instances.table), 2u);  // world and inst
  ASSERT_NE(find_instance("inst"), nullptr);
  EXPECT_EQ(find_instance("ins"), nullptr);  // a prefix is another name
  EXPECT_EQ(count("ERR_FIND_INST"), 1);
  // The report quotes the name that was searched for, not the similar one that exists.
  EXPECT_NE(reports().back().text.find("ins"), std::string::npos);

  EXPECT_EQ(Lx_Rename(Lt_INSTANCE, "inst", "renamed", Lt_CMDEND), 0);
  // The table entry has to move along with the name: the old key must miss and the new key must
  // find the node.
  EXPECT_EQ(lookup_name(&curr_scene->instances, "inst"), nullptr);
  Comm_Type* n = lookup_name(&curr_scene->instances, "renamed");
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ(n->name, "renamed");

  // Renaming with the node's own text as the old name.
  EXPECT_EQ(Lx_Rename(Lt_INSTANCE, n->name, "again", Lt_CMDEND), 0);
  EXPECT_NE(lookup_name(&curr_scene->instances, "again"), nullptr);
}

TEST_F(Nodes, RenameRefusesBuiltInAndTakenNames) {
  make_object("o");
  make_object("p");
  struct Case {
    LdToken kind;
    const char* from;
    const char* to;
    const char* key;
  };
  // An object's own current name counts as taken, as the "o" to "o" row shows. The built-in nodes
  // have a key per kind, and the inherited surface marker shares the key of the default surface.
  // The "none" rows fail in the search for the old name.
  const Case cases[] = {
      {Lt_INSTANCE, "world", "w2", "ERR_RENAME_WORLD"},
      {Lt_OBJECT, "o", "o", "ERR_EXISTS_OBJ"},
      {Lt_OBJECT, "o", "p", "ERR_EXISTS_OBJ"},
      {Lt_LIGHT, "defaultambient", "amb", "ERR_RENAME_DEFAMB"},
      {Lt_CAMERA, "default", "cam", "ERR_RENAME_DEFCAM"},
      {Lt_TEXTURE, "default", "tex", "ERR_RENAME_DEFTXTR"},
      {Lt_SURFACE, "default", "s", "ERR_RENAME_DEFSURF"},
      {Lt_SURFACE, "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER", "s", "ERR_RENAME_DEFSURF"},
      {Lt_OBJECT, "none", "q", "ERR_FIND_OBJ"},
      {Lt_GROUP, "none", "q", "ERR_FIND_GRP"},
  };
  for (const Case& c : cases) {
    reports().clear();
    EXPECT_NE(Lx_Rename(c.kind, c.from, c.to, Lt_CMDEND), 0) << c.from;
    EXPECT_EQ(count(c.key), 1) << c.from << " -> " << c.to << ": " << keys();
  }
  EXPECT_NE(lookup_name(&curr_scene->objects, "o"), nullptr);
}

TEST_F(Nodes, FreedNodesLeaveListAndTable) {
  make_object("o");
  for (const char* n : {"a", "b", "c"}) make_instance(n, "o");
  // Takes a node out of the middle, where both neighbours have to be relinked; removing "c" below
  // covers the tail.
  Lx_Remove(Lt_INSTANCE, "b", Lt_CMDEND);
  EXPECT_EQ(list_names(curr_scene->instances), "world a c ");
  EXPECT_EQ(lookup_name(&curr_scene->instances, "b"), nullptr);
  Lx_Remove(Lt_INSTANCE, "c", Lt_CMDEND);
  // The tail has to fall back to "a", because the next append hangs its node on whatever tail
  // points to.
  EXPECT_STREQ(curr_scene->instances.tail->name, "a");
  make_instance("d", "o");  // appended after the new tail
  EXPECT_EQ(list_names(curr_scene->instances), "world a d ");
}

TEST_F(Nodes, HandleNamesAndFileNames) {
  // A nonzero file selects the rules for file names, and a null key means that no report may
  // appear.
  struct Case {
    const char* text;
    int file;
    int valid;
    const char* key;
  };
  // The position of a quote decides the key: in front it gives ERR_BAD_NAME2, further on
  // ERR_BAD_NAME3. A blank is fine inside a handle name or a plain file name, but the URL row with
  // a blank is refused. A first byte outside ASCII is treated like a leading blank.
  const Case cases[] = {
      {"#box", 0, 1, nullptr},
      {"a b", 0, 1, nullptr},
      {"x", 0, 1, nullptr},
      {" lead", 0, 0, "ERR_BAD_NAME2"},
      {"\"q", 0, 0, "ERR_BAD_NAME2"},
      {"a\"b", 0, 0, "ERR_BAD_NAME3"},
      {"", 0, 0, "ERR_BAD_NAME4"},
      {"\xe9t\xe9", 0, 0, "ERR_BAD_NAME2"},
      {"my file.txt", 1, 1, nullptr},
      {"HTTP://host/a b", 1, 0, "ERR_BAD_NAME7"},
      {"ftp://host/dir/f-1.obj", 1, 1, nullptr},
      {"\\\\server\\share\\a;b", 1, 0, "ERR_BAD_NAME7"},
  };
  for (const Case& c : cases) {
    reports().clear();
    // Starting at -1 makes a result that was never written differ from both 0 and 1.
    int valid = -1;
    Lx_Verify_Handle_Name(c.text, c.file, &valid);
    EXPECT_EQ(valid, c.valid) << c.text;
    if (c.key) EXPECT_EQ(count(c.key), 1) << c.text << ": " << keys();
    else EXPECT_TRUE(reports().empty()) << c.text << ": " << keys();
  }
  reports().clear();
  int valid = -1;
  Lx_Verify_Handle_Name(nullptr, 0, &valid);
  EXPECT_EQ(count("ERR_BAD_NAME1"), 1);
  // The token itself is refused, while equal characters at another address pass below, so keywords
  // are recognised by address and not by content.
  Lx_Verify_Handle_Name(Lt_OBJECT, 0, &valid);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(count("ERR_BAD_NAME5"), 1);
  // The same text in other storage is a name, not the keyword.
  char own[] = "object";
  Lx_Verify_Handle_Name(own, 0, &valid);
  EXPECT_EQ(valid, 1);
}

TEST_F(Nodes, BadNamesAreRefusedByTheCommands) {
  make_object("o");
  make_instance("i", "o");
  EXPECT_NE(Lx_Rename(Lt_INSTANCE, "i", " i", Lt_CMDEND), 0);
  EXPECT_NE(Lx_Rename(Lt_INSTANCE, "i", "i\"2", Lt_CMDEND), 0);
  EXPECT_NE(Lx_Rename(Lt_INSTANCE, "i", Lt_INSTANCE, Lt_CMDEND), 0);
  // The three calls break three different rules, hence the sum over the three keys.
  EXPECT_EQ(count("ERR_BAD_NAME2") + count("ERR_BAD_NAME3") + count("ERR_BAD_NAME5"), 3) << keys();
  EXPECT_NE(lookup_name(&curr_scene->instances, "i"), nullptr);

  // The calls that make nodes refuse the same names and make nothing.
  const struct {
    const char* what;
    int (*call)();
    const char* key;
  } makers[] = {
      {"object, leading blank", [] { return Lx_Object_Define(" o2", Lt_CMDEND); }, "ERR_BAD_NAME2"},
      {"object, quote inside", [] { return Lx_Object_Define("o\"2", Lt_CMDEND); }, "ERR_BAD_NAME3"},
      {"object, keyword", [] { return Lx_Object_Define(static_cast<const char*>(Lt_OBJECT), Lt_CMDEND); },
       "ERR_BAD_NAME5"},
      {"instance, quote first", [] { return Lx_Add_Instance(Lt_INSTANCE, "\"i2", Lt_OBJECT, "o", Lt_CMDEND); },
       "ERR_BAD_NAME2"},
      {"instance of a bad object name", [] { return Lx_Add_Instance(Lt_INSTANCE, "i2", Lt_OBJECT, " o", Lt_CMDEND); },
       "ERR_BAD_NAME2"},
      {"empty node, keyword", [] { return Lx_Add_Empty_Node(Lt_INSTANCE, static_cast<const char*>(Lt_WORLD), Lt_CMDEND); },
       "ERR_BAD_NAME5"},
  };
  for (const auto& m : makers) {
    reports().clear();
    EXPECT_NE(m.call(), 0) << m.what;
    EXPECT_EQ(count(m.key), 1) << m.what << ": " << keys();
    // A refused define must not leave the definition open, since the next Lx_Object_Define would
    // then be a fatal nested call.
    EXPECT_EQ(curr_scene->inside_object_definition, 0) << m.what;
  }
  EXPECT_EQ(list_names(curr_scene->objects), "o ");
  EXPECT_EQ(list_names(curr_scene->instances), "world i ");
}

TEST_F(Nodes, FindAndCheckFunctions) {
  // The world instance is already in the list here, so it does not count as an instance for this
  // check.
  EXPECT_EQ(check_for_instances("walk"), 1);
  EXPECT_EQ(count("ERR_NO_INST_DEF"), 1);
  EXPECT_EQ(check_for_groups(&curr_scene->groups), 1);
  EXPECT_EQ(count("ERR_NO_GROUPS"), 1);
  EXPECT_EQ(check_for_nodes(&curr_scene->objects), 1);
  make_instance("i");
  EXPECT_EQ(check_for_instances("walk"), 0);
  EXPECT_EQ(find_anim_channel("c"), nullptr);
  EXPECT_NE(reports().back().text.find("animation channel"), std::string::npos);
  EXPECT_EQ(find_camera("nope"), nullptr);
  EXPECT_EQ(reports().back().key, "ERR_FIND_CAMERA");
  EXPECT_EQ(reports().back().type, LX_RECOVERABLE);
}

TEST_F(Nodes, OneCharacterNamesInUnindexedLists) {
  // "g" is a prefix of "gg", so the list search has to compare whole names, even when the name is
  // a single character.
  Comm_Type* g = alloc_node(&curr_scene->groups, "g", false);
  alloc_node(&curr_scene->groups, "gg", false);
  EXPECT_EQ(lookup_name(&curr_scene->groups, "g"), g);
  EXPECT_EQ(find_node_end(g)->name, std::string("gg"));
  while (curr_scene->groups.head) delete_group(curr_scene->groups.head);
}

TEST_F(Nodes, DataListsAppendInOrderForTwoPrimitivesAlternately) {
  // The records live on the stack and own lists that are freed by hand at the end of the test.
  LX_Data_List_Record a{nullptr}, b{nullptr};
  for (int i = 0; i < 4; ++i) {
    // The allocators append to the list this pointer selects. Switching it before every call means
    // that a tail remembered for one list must not be used for the other.
    curr_data_ptr_ptr = &a;
    alloc_vertex(float(i), 0, 0, 0);
    curr_data_ptr_ptr = &b;
    alloc_normal(0, float(i + 1), 0);
  }
  LdMatrix* m = nullptr;
  // curr_data_ptr_ptr still selects b, so the matrix lands behind the four normals and a keeps
  // nothing but vertices.
  alloc_data_ctm(&m);
  ASSERT_NE(m, nullptr);
  Data_Type* cursor = a.head;
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->kind, LX_DATA_VERTEX);
    float t[4];
    // get_tuple moves the cursor on to the next node itself, which is why it is null after four
    // rounds.
    get_tuple(t, &cursor);
    EXPECT_EQ(t[0], float(i));
    // The vertices were added with 0 as their fourth value, yet it reads back as 1.
    EXPECT_EQ(t[3], 1.0f);
  }
  EXPECT_EQ(cursor, nullptr);
  int normals = 0;
  for (Data_Type* d = b.head; d; d = d->next) {
    if (d->kind == LX_DATA_NORMAL) {
      // The normals went in with lengths 1 to 4 along y, and all of them have to come out with
      // length 1.
      EXPECT_FLOAT_EQ(d->values[1], 1.0f);  // normalised
      ++normals;
    }
  }
  EXPECT_EQ(normals, 4);
  EXPECT_EQ(find_datanode_end(b.head)->kind, LX_DATA_MATRIX);

  // Deleting any node resets the cache; appending then walks to the end.
  delete_data_node(a.head->next, &a.head);
  curr_data_ptr_ptr = &a;
  alloc_vertex(9, 0, 0, 0);
  EXPECT_EQ(find_datanode_end(a.head)->values[0], 9.0f);
  delete_all_data_nodes(a.head);
  delete_all_data_nodes(b.head);
  // a and b go out of scope here, so the global must not keep pointing at one of them.
  curr_data_ptr_ptr = nullptr;
}

TEST_F(Nodes, PolygonsWidenTheObjectsBox) {
  Comm_Type* o = add_object("p");
  // The opening call passes 1 ahead of the vertices; the closing one passes 0 and the vertex count
  // 2.
  alloc_polygon(1, 0, 0);
  alloc_vertex(0, 0, 0, 1);
  alloc_vertex(1, 1, 1, 1);
  alloc_polygon(0, 2, 0);
  alloc_polygon(1, 0, 0);
  alloc_vertex(2, 2, 2, 1);
  alloc_vertex(3, 3, 3, 1);
  alloc_polygon(0, 2, 0);
  const float* box = LX_Object_Of(o)->bbox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box[0], 0.0f);
  // The first polygon alone would give 1 here; 3 shows that the second one widened the existing
  // box instead of replacing it.
  EXPECT_EQ(box[6], 3.0f);
  EXPECT_EQ(box[7], 1.0f);
  curr_scene->curr_object = nullptr;
}
