// Random meshes (holes, shared and own attribute arrays, missing values,
// per-polygon surfaces) through random sequences of operations: after each
// one the mesh keeps every invariant and every surface counts exactly the
// references that meshes and objects hold. Also: the validator itself
// catches broken meshes, and every report key of the library has a text.
#include <filesystem>
#include <fstream>
#include <random>
#include <cctype>
#include <set>
#include <sstream>

#include "mesh_test_support.h"
#include "toolkit/runtime/messages.h"

using namespace mesh_test;

namespace {

// Surface names shared by the generator, the link operation and the reference count; a name is
// looked up again wherever the surface itself is needed.
const char* const kSurfaces[] = {"s0", "s1", "s2"};

// Describes one random mesh in the client's form: indices count from 1 and -999 separates a hole
// from the outer ring. The result depends on the order of the draws, so an added or moved pick
// changes all later meshes of the same seed.
Spec random_spec(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Spec s;
  const int vertices = pick(4, 30);
  for (int i = 0; i < vertices; ++i)
    // Coarse coordinates: welding finds equal and near values.
    s.vertices.push_back({pick(0, 4) * 0.5f, pick(0, 4) * 0.5f, pick(0, 2) * 0.25f + (pick(0, 3) == 0 ? 1e-5f : 0)});
  const int polygons = pick(1, 25);
  for (int p = 0; p < polygons; ++p) {
    // One or two corners are allowed, and corners may repeat a vertex, so degenerate polygons
    // reach the library too.
    const int outer = pick(1, 6);
    int n = 0;
    for (int k = 0; k < outer; ++k, ++n) s.indices.push_back(pick(1, vertices));
    if (outer >= 3 && pick(0, 4) == 0) {
      s.indices.push_back(-999);
      const int hole = pick(3, 4);
      for (int k = 0; k < hole; ++k) s.indices.push_back(pick(1, vertices));
      // The marker takes an entry of its own in the polygon's size: an outer ring of 4 with a hole
      // of 3 gives n = 4 + 1 + 3 = 8.
      n += 1 + hole;
    }
    s.vpp.push_back(n);
  }
  Attr* attrs[] = {&s.normals, &s.colors, &s.textures, &s.utangents, &s.vtangents, &s.opacities};
  for (Attr* a : attrs) {
    const int form = pick(0, 3);  // absent, shared, own, own with missing values
    if (form == 0) continue;
    // A shared array is read through the vertex indices, so it needs one value per vertex; an own
    // array may have any length, as its indices are drawn from 1 to count.
    const int count = form == 1 ? vertices : pick(1, 6);
    for (int i = 0; i < count; ++i) a->values.push_back({static_cast<float>(pick(0, 2)), 1, static_cast<float>(pick(0, 1))});
    // Leaving the index list empty is what makes build() set the share bit for this attribute.
    if (form == 1) continue;
    std::size_t at = 0;
    for (int n : s.vpp) {
      // Drawn once per polygon, so a polygon lacks the attribute at all its corners or at none.
      const bool missing = form == 3 && pick(0, 2) == 0;
      // Own indices run parallel to the vertex indices, with at counting across polygons. Hole
      // markers must stand at the same entries, hence -999 is tested before the missing value -1.
      for (int k = 0; k < n; ++k, ++at) a->indices.push_back(s.indices[at] == -999 ? -999 : missing ? -1 : pick(1, count));
    }
  }
  if (pick(0, 1)) {
    for (std::size_t p = 0; p < s.vpp.size(); ++p) s.surfaces.push_back(pick(0, 3) == 0 ? nullptr : kSurfaces[pick(0, 2)]);
  }
  return s;
}

// Every reference to the test surfaces held by meshes and objects.
void expect_exact_references() {
  for (const char* name : kSurfaces) {
    Surface_Type* s = lookup_surface(name);
    std::int32_t held = 0;
    for (Comm_Type* o = curr_scene->objects.head; o; o = o->next) {
      LX_Object_Struct* rec = LX_Object_Of(o);
      // The comparison adds 0 or 1; an object's own surface is one reference, apart from those of
      // its meshes.
      held += rec->surface == s;
      for (LX_Prim_Node* p = rec->primitives; p; p = p->next) {
        if (p->kind != LX_PRIM_INDEXEDPOLYGONS || !p->data) continue;
        auto* m = static_cast<LX_IndexedPolygons_Struct*>(p->data);
        if (!m->surfaces) continue;
        // Each polygon entry counts separately, so a mesh with five polygons on one surface holds
        // five references.
        for (std::int32_t q = 0; q < m->polygons; ++q) held += m->surfaces[q] == s;
      }
    }
    // Equality catches both directions: a count too high means a reference was not released, one
    // too low means it was released too often or never taken.
    EXPECT_EQ(s->user_count, held) << name;
  }
}

}  // namespace

TEST_F(MeshTest, RandomMeshesKeepEveryInvariantThroughEveryOperation) {
  // The surfaces must exist before the first check, because expect_exact_references dereferences
  // the lookup result without a null test.
  for (const char* name : kSurfaces) surface(name);
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const LdToken attributes[] = {Lt_ALL, Lt_VERTEX, Lt_NORMAL, Lt_COLOR, Lt_TEXTURE, Lt_UTANGENT, Lt_VTANGENT, Lt_OPACITY};
  int operations = 0;
  for (int round = 0; round < 60; ++round) {
    Spec spec = random_spec(rng);
    const std::string object = "r" + std::to_string(round);
    LX_IndexedPolygons_Struct* built = build(spec, object.c_str());
    ASSERT_NE(built, nullptr) << problems();
    EXPECT_VALID_MESH(built);
    for (int step = 0; step < 12; ++step) {
      // Fetched anew at each step, since an operation may replace or remove the record and a
      // pointer kept from the step before could dangle.
      LX_IndexedPolygons_Struct* m = mesh_of(object.c_str());
      if (!m) break;  // welded or deleted away
      // Sized by the present polygon count, which earlier steps may have changed; the operations
      // read one flag or mask per polygon.
      std::vector<unsigned char> flags(static_cast<std::size_t>(m->polygons));
      for (auto& f : flags) f = static_cast<unsigned char>(pick(0, 1));
      std::vector<std::int32_t> masks(static_cast<std::size_t>(m->polygons));
      for (auto& k : masks) k = pick(0, 3);
      float value = pick(0, 3) * 0.25f;
      float angle = static_cast<float>(pick(0, 120));
      const int op = pick(0, 12);
      SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step) + " op " + std::to_string(op));
      const char* o = object.c_str();
      switch (op) {
        case 0: Lx_Manipulate_IndexedPolygons(o, 0, Lt_COMBINE, attributes[pick(0, 7)], &value, Lt_CMDEND); break;
        case 1: Lx_Manipulate_IndexedPolygons(o, 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND); break;
        case 2: Lx_Manipulate_IndexedPolygons(o, 0, Lt_CALCNORMALS, Lt_BITMASKS, masks.data(), Lt_CMDEND); break;
        case 3: Lx_Manipulate_IndexedPolygons(o, 0, Lt_UNIFYORIENTATION, Lt_CMDEND); break;
        // Lt_CMDSEP chains two commands in one call, so the second works on what the first left
        // behind.
        case 4: Lx_Manipulate_IndexedPolygons(o, 0, Lt_FLIPALLNORMALS, Lt_CMDSEP, Lt_FLIPNORMALSOUTWARD, Lt_CMDEND); break;
        case 5: Lx_Manipulate_IndexedPolygons(o, 0, Lt_REMOVEDBLSIDED, &value, Lt_CMDEND); break;
        case 6: Lx_Manipulate_IndexedPolygons(o, 0, Lt_DELETESUBSET, flags.data(), Lt_CMDSEP, Lt_UNIFYORIENTATION, Lt_CMDEND); break;
        // Half of the copies go back into the source object. The others use one target name for
        // all rounds, so that object meets subsets of many different meshes.
        case 7: Lx_Manipulate_IndexedPolygons(o, 0, Lt_COPYSUBSET, pick(0, 1) ? o : "shared_target", flags.data(), Lt_CMDEND); break;
        case 8: Lx_Manipulate_IndexedPolygons(o, 0, Lt_SURFACELINK, kSurfaces[pick(0, 2)], flags.data(), Lt_CMDEND); break;
        case 9: Lx_Manipulate_IndexedPolygons(o, 0, Lt_CLEARALLSURFACES, Lt_CMDEND); break;
        case 10: {
          LX_Prim_Node* prim = primitive(o);
          auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(prim->data);
          // The call takes the address of the pointer and may put another record there, so the
          // result is stored back into the primitive before anything else reads it.
          EXPECT_EQ(LX_IndexedPolygons_CombineToSingleIndiceArray(&mesh), 0);
          prim->data = mesh;
          if (mesh->vertices.count >= 2) {
            for (int s = 1; s < LX_IP_SLOTS; ++s) EXPECT_EQ(LX_IP_Slot_Of(mesh, s)->indices, nullptr);
          }
          break;
        }
        case 11: {
          LdInt* groups = nullptr;
          EXPECT_EQ(Lx_Compute_Smoothing_Groups(o, 0, &groups), 0);
          Lx_Free_Memory(groups);
          break;
        }
        default: {
          LX_IndexedPolygons_Struct* copy = nullptr;
          // The copy belongs to no object. It is freed here because the reference count below
          // walks objects only and would miss any surface it still held.
          if (LX_Copy_Flagged_IndexedPolygons_Variation2(m, &copy, flags.data(), 1, 1)) {
            EXPECT_VALID_MESH(copy);
            LX_Free_IndexedPolygons_Record(copy);
          }
        }
      }
      ++operations;
      // All objects are checked, not just the one operated on, as a subset copy also changes its
      // target.
      for (Comm_Type* n = curr_scene->objects.head; n; n = n->next) {
        for (LX_Prim_Node* p = LX_Object_Of(n)->primitives; p; p = p->next) {
          if (p->kind != LX_PRIM_INDEXEDPOLYGONS) continue;
          EXPECT_EQ(LX_Check_IndexedPolygons(static_cast<LX_IndexedPolygons_Struct*>(p->data)), "") << n->name;
        }
      }
      expect_exact_references();
      // Stops at the first bad state, so the trace names the operation that caused it and later
      // steps don't run on a broken mesh.
      if (HasFailure()) return;
    }
  }
  // At most 60 * 12 = 720 steps can run; the bound fails the test if too many meshes vanish early
  // for it to mean much.
  EXPECT_GT(operations, 400);
  for (const auto& r : reports()) EXPECT_LT(r.type, LX_FATAL) << r.key;
}

TEST_F(MeshTest, TheValidatorCatchesBrokenMeshes) {
  struct Case {
    const char* what;
    void (*breaks)(LX_IndexedPolygons_Struct*);
  };
  // Each entry breaks one rule of the mesh built below, which has 6 vertices, 3 normals and two
  // quads with 8 indices. Vertex index 9 and normal index 4 are out of range, and a size of 5
  // makes the sizes add up to 9.
  const Case cases[] = {
      {"vertex index", [](LX_IndexedPolygons_Struct* m) { m->vertices.indices[2] = 9; }},
      {"first marker", [](LX_IndexedPolygons_Struct* m) { m->vertices.indices[0] = -999; }},
      {"size", [](LX_IndexedPolygons_Struct* m) { m->vertices_per_polygon[1] = 5; }},
      {"normal index", [](LX_IndexedPolygons_Struct* m) { m->normals.indices[1] = 4; }},
      {"shared with array", [](LX_IndexedPolygons_Struct* m) { m->normals.shared = 1; }},
      {"hole flag", [](LX_IndexedPolygons_Struct* m) { m->flags[1] = LX_IP_FLAG_HOLES; }},
      {"flags", [](LX_IndexedPolygons_Struct* m) { std::free(m->flags), m->flags = nullptr; }},
  };
  for (const Case& c : cases) {
    Spec s = grid(2, 1);
    s.normals.values = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    s.normals.indices = {1, 2, 3, 1, 2, 3, 1, 2};
    LX_IndexedPolygons_Struct* m = build(s, c.what);
    ASSERT_NE(m, nullptr);
    // The mesh must pass before it is broken, otherwise the later complaint could have another
    // cause.
    EXPECT_VALID_MESH(m);
    c.breaks(m);
    EXPECT_NE(LX_Check_IndexedPolygons(m), "") << c.what;
    delete_indexedpolygons(m);
  }
}

TEST(MeshMessages, EveryKeyTheLibraryReportsHasABuiltInText) {
  namespace fs = std::filesystem;
  std::set<std::string> keys;
  for (const auto& f : fs::directory_iterator(fs::path(VX_SOURCE_DIR) / "toolkit/geometry")) {
    std::ifstream in(f.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Quoted upper-case words with a report prefix.
    for (std::size_t at = s.find('"'); at != std::string::npos; at = s.find('"', at + 1)) {
      std::size_t end = at + 1;
      // The cast matters: isupper and isdigit are undefined for negative char values, which bytes
      // outside ASCII can give.
      while (end < s.size() && (std::isupper(static_cast<unsigned char>(s[end])) ||
                                std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '_'))
        ++end;
      // Not a plain key, so the search resumes at the next quote, which may be this string's
      // closing one.
      if (end >= s.size() || s[end] != '"') continue;
      const std::string word = s.substr(at + 1, end - at - 1);
      for (const char* prefix : {"ERR_", "FATAL_", "INFO_", "YACC_"})
        if (word.rfind(prefix, 0) == 0) keys.insert(word);
      // Moves to the closing quote so that it isn't taken for the start of another word.
      at = end;
    }
  }
  // Guards against a scan that finds next to nothing, with which the loop below would pass without
  // testing much.
  EXPECT_GT(keys.size(), 50u);
  for (const std::string& k : keys) EXPECT_NE(LX_Builtin_Message(k.c_str()), nullptr) << k;
}
