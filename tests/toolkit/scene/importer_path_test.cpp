// The road of imported geometry end to end: an object defined with one
// indexed-polygon mesh from a client record, an instance of it, attached
// under the world, and a walk that finds the instance with its mesh; and
// the empty nodes an importer hangs its hierarchy on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/geometry/indexed_polygons.h"

using namespace scene_test;

namespace {

struct Seen {
  std::string path;
  const LX_IndexedPolygons_Struct* mesh = nullptr;
};

std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}

void record(LX_Walk_Tree_Info* info, int*) {
  if (info->node->state == -1) return;  // object pseudo-nodes
  Seen s{info->name};
  if (Comm_Type* object = LX_Master_Of(info->node)) {
    const LX_Prim_Node* prim = LX_Object_Of(object)->primitives;
    if (prim && prim->kind == LX_PRIM_INDEXEDPOLYGONS)
      s.mesh = static_cast<const LX_IndexedPolygons_Struct*>(prim->data);
  }
  seen().push_back(s);
}

// A unit cube as an importer hands it over: 8 vertices, 6 quads, indices
// from 0 with an index offset of 1.
struct Cube {
  LdVector vertices[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  LdInt indices[24] = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7};
  LdInt per_polygon[6] = {4, 4, 4, 4, 4, 4};
  LdIndexedPolygons record{};
  Cube() {
    record.vertices = vertices;
    record.vertex_indices = indices;
    record.vertices_per_polygon = per_polygon;
    record.num_polygons = 6;
    record.num_indices = 24;
    record.num_vertices = 8;
  }
};

}  // namespace

class ImporterPath : public SceneTest {};

TEST_F(ImporterPath, MeshObjectInstanceAttachAndWalk) {
  Cube cube;
  const LdInt one = 1;
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_INSTANCE, "import_root", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "import_root", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Object_Define("cube", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_DATA, &cube.record, Lt_CMDSEP, Lt_INDICEOFFSET, &one, Lt_CMDEND),
            0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Add_Instance(Lt_INSTANCE, "cube#1", Lt_OBJECT, "cube", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "cube#1", Lt_INSTANCE, "import_root", Lt_CMDEND), 0);
  EXPECT_EQ(keys(), "");

  seen().clear();
  int count = 0;
  Lx_Walk_Tree(&count, 0, 0, record, Lt_CMDEND);
  ASSERT_EQ(seen().size(), 3u);
  EXPECT_EQ(seen()[0].path, "world");
  EXPECT_EQ(seen()[1].path, "import_root");
  EXPECT_EQ(seen()[1].mesh, nullptr);
  EXPECT_EQ(seen()[2].path, "cube#1");
  const LX_IndexedPolygons_Struct* mesh = seen()[2].mesh;
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->polygons, 6);
  EXPECT_EQ(mesh->indices, 24);
  EXPECT_EQ(mesh->vertices.count, 8);
  // Stored indices count from 1: the offset was applied once.
  for (int i = 0; i < 24; ++i) EXPECT_EQ(mesh->vertices.indices[i], cube.indices[i] + 1) << i;

  // The instance copied the object's local axes, which the end computed
  // from the box: centre (0.5, 0.5, 0.5), scale 0.9.
  const LdAxes* axes = LX_Instance_Of(find_instance("cube#1"))->axes;
  EXPECT_FLOAT_EQ(axes->axes.m[3][0], 0.5f);
  EXPECT_FLOAT_EQ(axes->axes.m[3][2], 0.5f);
  EXPECT_FLOAT_EQ(axes->scale, 0.9f);
  EXPECT_EQ(LX_Object_Of(find_object("cube"))->instance_count, 1);
}

TEST_F(ImporterPath, InstanceCreationFailuresCreateNothing) {
  const struct {
    const char* what;
    int (*call)();
    const char* key;
  } cases[] = {
      {"missing object", [] { return Lx_Add_Instance(Lt_INSTANCE, "i", Lt_OBJECT, "nothing", Lt_CMDEND); },
       "ERR_FIND_OBJ"},
      {"keywords swapped", [] { return Lx_Add_Instance(Lt_OBJECT, "i", Lt_INSTANCE, "o", Lt_CMDEND); },
       "ERR_WRONG_TOKEN"},
      {"no end", [] { return Lx_Add_Instance(Lt_INSTANCE, "i", Lt_OBJECT, "o", Lt_CMDSEP); },
       "ERR_CMDEND_EXPECTED2"},
      {"name taken", [] { return Lx_Add_Instance(Lt_INSTANCE, "taken", Lt_OBJECT, "o", Lt_CMDEND); },
       "ERR_EXISTS_INST"},
      {"empty node of a wrong kind", [] { return Lx_Add_Empty_Node(Lt_LIGHT, "i", Lt_CMDEND); },
       "ERR_WRONG_TOKEN_2"},
      {"empty object name taken", [] { return Lx_Add_Empty_Node(Lt_OBJECT, "o", Lt_CMDEND); }, "ERR_EXISTS_OBJ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    Lv_Error_Handler = capture;
    make_object("o");
    make_instance("taken", "o");
    reports().clear();
    EXPECT_EQ(c.call(), 1);
    EXPECT_EQ(count(c.key), 1) << keys();
    EXPECT_EQ(find_instance("i") == nullptr, true);
    EXPECT_EQ(LX_Object_Of(find_object("o"))->instance_count, 1);
  }
}

TEST_F(ImporterPath, EmptyNodesByKeywordOrText) {
  ASSERT_EQ(Lx_Add_Empty_Node("instance", "group", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Add_Empty_Node(Lt_OBJECT, "holder", Lt_CMDEND), 0);
  const Comm_Type* group = find_instance("group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(LX_Master_Of(group), nullptr);
  EXPECT_EQ(LX_Instance_Of(group)->attributes->flags, LX_ATTR_CASTS_SHADOWS | LX_ATTR_SHADOWED);
  const Comm_Type* holder = find_object("holder");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(LX_Object_Of(holder)->primitives, nullptr);
  // An empty object does not become the object being defined.
  EXPECT_NE(curr_scene->curr_object, holder);
}
