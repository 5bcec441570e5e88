// Model hierarchy files: the node record field by field, user data by
// output version, ASCII blocks, file names and forms, damaged nodes, and
// trees too deep or too long for any recursion.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_metaball.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_skeleton.h"
#include "dbdk/dk_spline.h"
#include "tests/dbdk/dk_test_support.h"
#include "tests/support/thread_stack.h"

namespace {

// Writes model trees as binary and ASCII hierarchy files, reads them back and compares bytes, text
// or single nodes. The fixture's helpers wrap the writers and the stream reader, which takes
// either form through the same call. What binary() puts out depends on the global DK_VERSION, so a
// test sets it before writing. Trace walks the raw records on its own, without the model reader,
// and full_tree() supplies nodes with many kinds of records attached. Further tests cut, damage or
// greatly enlarge the input, where a null tree can be the right answer. Trees belong to the test
// that built or read them.
class ModelFile : public dk_test::Dk_Test {
 protected:
  DK_Model* node(const char* name) {
    DK_Model* m = DK_modelAllocate();
    m->name = dk_strdup(name);
    return m;
  }
  std::vector<unsigned char> binary(const DK_Model* root) {
    DK_Stream s;
    EXPECT_EQ(DK_fdmodelWriteBinaryFile(&s, root), 1);
    return s.bytes;
  }
  std::string ascii(const DK_Model* root) {
    DK_Stream s;
    EXPECT_EQ(DK_modelWriteAsciiStream(&s, root), 1);
    return dk_text(s);
  }
  DK_Model* read(const std::vector<unsigned char>& bytes) {
    DK_Stream s(bytes.data(), bytes.size());
    return DK_modelReadStream(&s);
  }
  DK_Model* read(const std::string& text) {
    DK_Stream s(text);
    return DK_modelReadStream(&s);
  }
};

// Walks the node records of a binary file of null nodes by its prototype:
// "name:id" for every field, in file order.
struct Trace {
  // Read from front to back just once, by the constructor and the record() calls it starts.
  DK_Stream s;
  DK_Prototype* proto = nullptr;
  std::vector<std::string> fields;
  std::vector<std::int32_t> custom;  // length and count of each -228 field

  // Takes the chunks in file order: header, prototype, the HRCH tag, then the root's record, which
  // holds the rest of the tree. The record can only be walked once the prototype is read, because
  // its list gives the fields and their order.
  explicit Trace(const std::vector<unsigned char>& bytes) : s(bytes.data(), bytes.size()) {
    EXPECT_EQ(DK_headerReadBinary(&s, nullptr, nullptr), DK_tag("PROT"));
    proto = DK_prototypeRead(&s);
    std::int32_t tag = 0;
    dk_readI32(&s, &tag);
    EXPECT_EQ(tag, DK_tag("HRCH"));
    record();
    // If record() had a wrong width for some field, the walk would not end exactly at the last
    // byte.
    EXPECT_EQ(s.pos, s.bytes.size());
  }
  ~Trace() { DK_prototypeDispose(&proto); }

  // Gives 0 when the read fails, which record() takes as a flag that nothing follows.
  std::int16_t i16() {
    std::int16_t v = 0;
    dk_readI16(&s, &v);
    return v;
  }
  // Goes through the model list and moves over each field by its width. Fields 10 and 11 hold a
  // flag, and when it is set another record follows on the spot: the child for 10, the sibling for
  // 11. The walk therefore calls itself there and afterwards goes on with the remaining fields of
  // the outer node.
  void record() {
    int count = 0;
    const std::int16_t* list = DK_prototypeList(proto, DK_PROTO_MODEL, &count);
    std::string name;
    // The list ends at its zero or at its count, whichever comes first.
    for (int i = 0; i < count && list[i] != 0; ++i) {
      const std::int16_t id = list[i];
      switch (id) {
        // The name is the first field, so it is known before any other field of the node is noted
        // under it.
        case 1: {
          char* n = DK_stringReadBinary(&s);
          name = n;
          std::free(n);
          break;
        }
        // These take no bytes in a null node, though they still count as fields of the list.
        case 3: case 13: case 15: break;
        case 4: case 5: case 6: dk_skip(&s, 12); break;
        case 17: i16(), i16(); break;
        case -228: {
          std::int32_t v = 0;
          dk_readI32(&s, &v), custom.push_back(v);
          dk_readI32(&s, &v), custom.push_back(v);
          break;
        }
        case 10:
        case 11: {
          // Noted before going into the nested record, so the order in fields shows where that
          // record lies. The continue then keeps the field from being noted a second time.
          const std::int16_t flag = i16();
          fields.push_back(name + ":" + std::to_string(id) + "=" + std::to_string(flag));
          if (flag) record();
          continue;
        }
        default: i16();
      }
      fields.push_back(name + ":" + std::to_string(id));
    }
  }
  // The colon is part of the prefix compared, so a name can't match a longer one that begins with
  // it.
  std::string of(const std::string& name) const {
    std::string ids;
    for (const std::string& f : fields)
      if (f.rfind(name + ":", 0) == 0) ids += f.substr(name.size() + 1) + " ";
    return ids;
  }
};

TEST_F(ModelFile, NodeFieldsByOutputVersion) {
  DK_Model* root = node("root");
  DK_modelCreateParentship(root, node("A"));
  DK_modelCreateParentship(root, node("B"));
  DK_VERSION = 7;
  {
    Trace t(binary(root));
    EXPECT_EQ(t.of("root"), "1 2 3 12 4 5 6 7 8 9 14 16 17 18 19 20 21 22 23 24 25 -228 10=1 11=0 ");
    EXPECT_EQ(t.of("A"), "1 2 3 12 4 5 6 7 8 9 14 16 17 18 19 20 21 22 23 24 25 -228 10=0 11=1 ");
    EXPECT_EQ(t.of("B"), "1 2 3 12 4 5 6 7 8 9 14 16 17 18 19 20 21 22 23 24 25 -228 10=0 11=0 ");
    // A's record (with B's inside it) comes between the root's 10 and 11.
    EXPECT_EQ(t.fields[22], "root:10=1");
    EXPECT_EQ(t.fields.back(), "root:11=0");
    // The length of 4 covers just the count behind it, which is 0 as the node has no user data.
    EXPECT_EQ(t.custom[0], 4);
    EXPECT_EQ(t.custom[1], 0);
  }
  // Version 4 has no -228 field, and version 2 below also lacks 23, 24 and 25.
  DK_VERSION = 4;
  EXPECT_EQ(Trace(binary(root)).of("root"), "1 2 3 12 4 5 6 7 8 9 14 16 17 18 19 20 21 22 23 24 25 10=1 11=0 ");
  DK_VERSION = 2;
  EXPECT_EQ(Trace(binary(root)).of("root"), "1 2 3 12 4 5 6 7 8 9 14 16 17 18 19 20 21 22 10=1 11=0 ");
  DK_modelDispose(&root);
}

// The size leaves out the closing zero of the copy, so it is the number of bytes of data proper.
DK_UserData* entry(const char* name, const char* data) {
  DK_UserData* e = DK_userDataAllocate();
  e->name = dk_strdup(name);
  e->size = static_cast<int>(std::strlen(data));
  e->data = reinterpret_cast<unsigned char*>(dk_strdup(data));
  return e;
}

// Takes the data by its size, since the size and not a closing zero says where it ends.
std::string names(const DK_Model* m) {
  std::string all;
  for (const DK_UserData* e = m->userData; e; e = e->next)
    all += std::string(e->name) + "=" + std::string(reinterpret_cast<char*>(e->data), e->size) + " ";
  return all;
}

TEST_F(ModelFile, UserDataByOutputVersion) {
  DK_Model* root = node("root");
  root->userData = entry("CUSB", "b");
  root->userData->next = entry("_ABCD", "xy");
  root->userData->next->next = entry("_ABCDEF", "long");
  // The version index, the entries expected back, and whether the short name's entry must appear
  // in the layout of field 22.
  const struct {
    int version;
    const char* read;
    bool abcdInField22;
  } cases[] = {
      {4, "CUSB=b _ABCD=xy ", true},               // 3.0: "_ABCDEF" not written at all
      {5, "CUSB=b _ABCD=xy _ABCDEF=long ", true},  // 3.4909: long names in custom chunks
      {6, "CUSB=b _ABCD=xy _ABCDEF=long ", false},
      {7, "CUSB=b _ABCD=xy _ABCDEF=long ", false},
  };
  for (const auto& c : cases) {
    DK_VERSION = c.version;
    const std::vector<unsigned char> bytes = binary(root);
    const std::string text(bytes.begin(), bytes.end());
    // The ten bytes are the tag without its underscore, a 32-bit size of 2 and the data. The
    // length has to be given because the zeros in the size would otherwise end the string.
    EXPECT_EQ(text.find(std::string("ABCD\0\0\0\2xy", 10)) != std::string::npos, c.abcdInField22) << c.version;
    DK_Model* back = read(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(names(back), c.read) << c.version;
    DK_modelDispose(&back);
  }
  // A 3.7 file keeps a plain tag as it is.
  DK_VERSION = 7;
  // The old entries are released first, because the next line overwrites the only pointer to them.
  DK_userDataDispose(&root->userData);
  root->userData = entry("ABCD", "z");
  DK_Model* back = read(binary(root));
  EXPECT_EQ(names(back), "ABCD=z ");
  DK_modelDispose(&back);
  DK_modelDispose(&root);
}

TEST_F(ModelFile, AsciiRotationIsDegreesOnFile) {
  const std::string text =
      "HRCH: Zarudiraz 4A Zuzodera Raderedarov v3.70\n\nmodel\n{\n  name \"r\"\n  rotation 90 0 0\n"
      "  model\n  {\n    name \"c1\"\n  }\n  model\n  {\n    name \"c2\"\n  }\n}\n";
  DK_Model* m = read(text);
  ASSERT_NE(m, nullptr);
  // 90 degrees is half of pi, about 1.5707963; the record holds radians and the writer turns them
  // back.
  EXPECT_NEAR(m->rotation[0], 1.5707963f, 1e-6f);
  ASSERT_NE(m->child, nullptr);
  // The first nested block becomes the child and the next one its sibling, in the order of the
  // text.
  EXPECT_STREQ(m->child->name, "c1");
  EXPECT_STREQ(m->child->sibling->name, "c2");
  EXPECT_EQ(m->child->sibling->parent, m);
  EXPECT_NE(ascii(m).find("  rotation     90.000 0.000 0.000\n"), std::string::npos);
  DK_modelDispose(&m);
}

TEST_F(ModelFile, FileNamesAndForms) {
  EXPECT_EQ(DK_modelFilePath("a"), "a.hrc");
  EXPECT_EQ(DK_modelFilePath("x.hrc"), "x.hrc");
  // A name that is nothing but the ending still gets one added.
  EXPECT_EQ(DK_modelFilePath(".hrc"), ".hrc.hrc");
  DK_Model* root = node("root");
  // The last argument picks the form: 1 is binary and 0 is ASCII. The 2 tried below is refused.
  ASSERT_EQ(DK_modelWriteFile(path("a").c_str(), root, 1), 1);
  ASSERT_EQ(DK_modelWriteFile(path("t").c_str(), root, 0), 1);
  EXPECT_EQ(DK_modelWriteFile(path("z").c_str(), root, 2), 0);
  EXPECT_EQ(DK_modelWriteFile(path("none/a").c_str(), root, 1), 0);
  DK_Model* a = DK_modelReadFile(path("a").c_str());
  ASSERT_NE(a, nullptr);
  // The node remembers the path with its ending, although the call gave it without.
  EXPECT_EQ(std::string(a->fileName), path("a.hrc"));
  // Nothing tells the reader that this file is ASCII; it finds the form from the contents.
  DK_Model* t = DK_modelReadFile(path("t.hrc").c_str());
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "root");
  // A material file's magic is refused by the file reader, not by the stream reader.
  std::vector<unsigned char> bytes = dk_test::read_file(path("a.hrc"));
  // Changes only the last byte of the four at the start; the rest of the file stays as written.
  bytes[3] = 0x40;
  { std::ofstream(path("m.hrc"), std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), bytes.size()); }
  EXPECT_EQ(DK_modelReadFile(path("m").c_str()), nullptr);
  DK_Stream s(bytes.data(), bytes.size());
  DK_Model* m = DK_fdmodelReadBinaryFile(&s);
  EXPECT_NE(m, nullptr);
  // A node without a name can't be written: no file.
  DK_Model* nameless = DK_modelAllocate();
  DK_Stream out;
  EXPECT_EQ(DK_modelWriteBinary(&out, nameless, nullptr, 0), 1);  // no list: no fields
  DK_Prototype* proto = nullptr;
  DK_prototypeInitModel(&proto, 1);
  EXPECT_EQ(DK_modelWriteBinary(&out, nameless, proto, 0), 0);
  EXPECT_EQ(out.bytes.size(), 1u);
  // The write fails partway through the node, and the check below makes sure that no file is left
  // under the name.
  EXPECT_EQ(DK_modelWriteFile(path("n").c_str(), nameless, 1), 0);
  EXPECT_FALSE(dk_test::fs::exists(path("n.hrc")));
  for (DK_Model** p : {&root, &a, &t, &m, &nameless}) DK_modelDispose(p);
  DK_prototypeDispose(&proto);
}

// A tree with every record of the kit's own on its nodes.
DK_Model* full_tree() {
  // Type and definition go together on each node: the definition has no type of its own, so the
  // node's type decides how it is read, written and disposed.
  DK_Model* root = DK_modelAllocate();
  root->name = dk_strdup("root");
  root->rotation[1] = 0.5f;
  root->userData = entry("CUSA", "abc");
  // The short name fits a four-letter tag once its underscore is off. The longer one doesn't, and
  // needs a version index of 5 or more in binary.
  root->userData->next = entry("_note", "x");
  root->userData->next->next = entry("_longer_name", "yz");
  root->skeletonRole = 2;

  DK_Model* mesh = DK_modelAllocate();
  mesh->name = dk_strdup("mesh");
  mesh->type = DK_MODEL_MESH;
  DK_Mesh* me = DK_meshAllocate();
  me->nbVertices = 4;
  me->vertices = DK_vertexAllocate(4);
  for (int i = 0; i < 4; ++i) me->vertices[i].position[0] = static_cast<float>(i), me->vertices[i].position[1] = i * 0.5f;
  me->nbPolygons = 1;
  me->polygons = DK_polygonAllocate(1);
  DK_polygonInitializeVertex(&me->polygons[0], 4, 0, 1, 2, 3);
  mesh->definition = me;
  DK_Kluster* k = DK_klusterAppend(mesh);
  k->name = dk_strdup("corner");
  k->ncvs = 2;
  // The zeroed array makes the first index 0, so the cluster holds vertices 0 and 3.
  k->vertices = static_cast<int*>(std::calloc(2, sizeof(int)));
  k->vertices[1] = 3;
  mesh->physical = DK_dynaMatterInfoAllocate();
  mesh->physical->density = 1.5f;
  mesh->envelopeType = 2;
  mesh->envelope = DK_envelopDataAllocate(0, nullptr);
  mesh->envelope->envelopes = DK_envelopListVertAllocate(0);
  mesh->envelope->envelopes->vertices = DK_envelopVertAllocate();
  mesh->envelope->envelopes->vertices->vertexIndex = 2;
  // Allocated zeroed, so apart from this one scaling value the transforms are all 0.
  mesh->initialTransforms = static_cast<DK_InitialTransforms*>(std::calloc(1, sizeof(DK_InitialTransforms)));
  mesh->initialTransforms->scaling[0] = 2.0f;

  DK_Model* spline = DK_modelAllocate();
  spline->name = dk_strdup("path");
  spline->type = DK_MODEL_SPLINE;
  DK_Spline* sp = DK_splineAllocate();
  sp->name = dk_strdup("curve");
  sp->nbKeys = 2;
  sp->keys = DK_splineKeyAllocate(2);
  sp->keys[1].position[2] = 4.0f;
  spline->definition = sp;

  DK_Model* joint = DK_modelAllocate();
  joint->name = dk_strdup("joint");
  joint->type = DK_MODEL_JOINT;
  joint->invKin = DK_invKinAllocate();
  joint->invKin->nbJoints = 2;
  joint->joint = DK_dynaJntInfoAllocate();
  joint->dynaRoot = DK_dynaChnVarAllocate();

  DK_Model* meta = DK_modelAllocate();
  meta->name = dk_strdup("meta");
  meta->type = DK_MODEL_METASYSTEM;
  DK_MetaSystem* sys = DK_metaSystemAllocate();
  DK_MetaGroup* g = DK_metaGroupAllocate(sys);
  g->name = dk_strdup("g");
  // The name is that of the metaball node placed under the system's node below.
  DK_metaGroupAddPrimitive(g, "ball");
  meta->definition = sys;
  DK_Model* ball = DK_modelAllocate();
  ball->name = dk_strdup("ball");
  ball->type = DK_MODEL_METABALL;
  DK_Metaball* mb = DK_metaballAllocate();
  mb->weight = 1.25;
  ball->definition = mb;

  // Children are added at the end, so the root gets mesh, path and meta in that order. The
  // round-trip test finds the joint and the metaball by following these links.
  DK_modelCreateParentship(root, mesh);
  DK_modelCreateParentship(root, spline);
  DK_modelCreateParentship(mesh, joint);
  DK_modelCreateParentship(root, meta);
  DK_modelCreateParentship(meta, ball);
  return root;
}

TEST_F(ModelFile, EveryRecordRoundTripsInBothForms) {
  for (int version : {2, 4, 7}) {
    DK_VERSION = version;
    DK_Model* tree = full_tree();
    // Below index 5 binary files have no place for long "_" names.
    if (version < 5) DK_userDataDispose(&tree->userData->next->next);
    const std::vector<unsigned char> first = binary(tree);
    DK_Model* back = read(first);
    ASSERT_NE(back, nullptr) << version;
    // Equal bytes from the tree read back cover the fields that the test doesn't name.
    EXPECT_EQ(binary(back), first) << version;
    const std::string text = ascii(tree);
    DK_Model* from_text = read(text);
    ASSERT_NE(from_text, nullptr);
    // The tree from the text also goes through binary before it is written as text again, so a
    // field that only one form carries would be missed here.
    DK_Model* through_binary = read(binary(from_text));
    ASSERT_NE(through_binary, nullptr);
    EXPECT_EQ(ascii(through_binary), text) << version;
    EXPECT_EQ(through_binary->child->child->type, DK_MODEL_JOINT);
    EXPECT_EQ(static_cast<DK_Metaball*>(through_binary->child->sibling->sibling->child->definition)->weight, 1.25);
    for (DK_Model** p : {&tree, &back, &from_text, &through_binary}) DK_modelDispose(p);
  }
}

// 10,000 siblings and 10,000 nested children, in both forms, written and
// read on a thread of 256 KB: a writer or reader that recursed once per
// sibling or level would overflow it.
TEST_F(ModelFile, LongChainsAndDeepNesting) {
  constexpr long kChain = 10000;
  DK_Model* root = node("root");
  DK_Model* first = node("s");
  DK_Model* last = first;
  // The new node is stored in the sibling link first and then becomes last, so the chain grows at
  // its end.
  for (long i = 1; i < kChain; ++i) last = last->sibling = node("s");
  DK_modelCreateParentship(root, first);
  DK_Model* deep = node("d");
  // The nested chain hangs under the second sibling, so one tree has both shapes. Its child and
  // parent links are set by hand, and both are needed to walk down and back up.
  root->child->sibling->child = deep;
  deep->parent = root->child->sibling;
  for (long i = 1; i < kChain; ++i) {
    DK_Model* c = node("d");
    c->parent = deep;
    deep->child = c;
    deep = c;
  }
  // 256 << 10 is 262144 bytes, about 26 for each of 10,000 levels, which is less than a call frame
  // needs. The copies are disposed inside as well, so disposal is held to the same limit.
  vx_test::Run_On_Stack(256 << 10, [this, root] {
    auto count = [](const DK_Model* m) {
      // Steps from node to node with a loop, so that counting itself needs no depth of stack.
      long n = 0;
      for (; m; m = DK_modelNextNode(m)) ++n;
      return n;
    };
    const std::vector<unsigned char> bytes = binary(root);
    DK_Model* back = read(bytes);
    ASSERT_NE(back, nullptr);
    // 10,000 siblings, 10,000 nested nodes and the root make 20,001.
    EXPECT_EQ(count(back), 2 * kChain + 1);
    const std::string text = ascii(root);
    DK_Model* from_text = read(text);
    ASSERT_NE(from_text, nullptr);
    EXPECT_EQ(count(from_text), 2 * kChain + 1);
    EXPECT_EQ(binary(from_text), bytes);
    for (DK_Model** p : {&back, &from_text}) DK_modelDispose(p);
  });
  DK_modelDispose(&root);
}

// A tagged node record (no prototype chunk) around the given fields.
std::vector<unsigned char> tagged_file(const std::function<void(DK_Stream*)>& fields) {
  DK_Stream s;
  DK_headerWriteBinary(&s, nullptr);
  dk_writeTag(&s, "HRCH");
  // Field 1, the name, comes first because a node can't do without one. The fields under test
  // follow as an id and its data, and the zero at the end closes the record.
  dk_writeI16(&s, 1);
  DK_stringWriteBinary(&s, "n");
  fields(&s);
  dk_writeI16(&s, 0);
  return s.bytes;
}

TEST_F(ModelFile, DamagedNodes) {
  // Flagged material and texture entries are read and not counted.
  DK_Model* m = read(tagged_file([](DK_Stream* s) {
    // Field 7 announces two materials, each with a flag that isn't zero, 1 and 3, before its name.
    dk_writeI16(s, 7), dk_writeI16(s, 2);
    dk_writeI16(s, 1), DK_stringWriteBinary(s, "red");
    dk_writeI16(s, 3), DK_stringWriteBinary(s, "blue");
    dk_writeI16(s, 8), dk_writeI16(s, 1), dk_writeI16(s, 1), DK_stringWriteBinary(s, "wood");
    // Read behind the flagged entries, so the 9 comes out right only if their names were taken off
    // the stream.
    dk_writeI16(s, 23), dk_writeI16(s, 9);
  }));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->nbMaterials, 0);
  EXPECT_EQ(m->nbTextures, 0);
  EXPECT_EQ(m->attribute23, 9);
  DK_modelDispose(&m);
  // A type changed after its geometry: the geometry goes with the old type.
  m = read(tagged_file([](DK_Stream* s) {
    // The type is set to 4, field 3 brings a mesh for it, and then the type becomes 6. Keeping the
    // mesh would leave a definition that the new type takes for something else.
    dk_writeI16(s, 2), dk_writeI16(s, 4);
    dk_writeI16(s, 3), dk_writeI16(s, 0);  // an empty tagged mesh
    dk_writeI16(s, 2), dk_writeI16(s, 6);
  }));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, 6);
  EXPECT_EQ(m->definition, nullptr);
  DK_modelDispose(&m);
  // Lengths and sizes past their chunk or the file.
  const std::vector<std::function<void(DK_Stream*)>> bad = {
      [](DK_Stream* s) { dk_writeI16(s, -228), dk_writeI32(s, 20), dk_writeI32(s, 1), dk_writeI32(s, 0x7FFFFFFF); },
      [](DK_Stream* s) { dk_writeI16(s, -228), dk_writeI32(s, 0x7FFFFFF0), dk_writeI32(s, 1); },
      // The count fills the chunk: an entry read after it is past its end.
      [](DK_Stream* s) {
        // The length of 4 is used up by the count of 5, so the size and the tag behind it lie
        // outside the chunk.
        dk_writeI16(s, -228), dk_writeI32(s, 4), dk_writeI32(s, 5), dk_writeI32(s, 0x7FFFFFF0), dk_writeTag(s, "name");
      },
      [](DK_Stream* s) {
        // The length of 14 is made up of the count, an empty 32-bit field, a 16-bit one and the
        // 32-bit 1000: 4 + 4 + 2 + 4. The 1000 bytes it announces can't be inside.
        dk_writeI16(s, -228), dk_writeI32(s, 14), dk_writeI32(s, 1), dk_writeI32(s, 0), dk_writeI16(s, 0),
            dk_writeI32(s, 1000);
      },
      [](DK_Stream* s) { dk_writeI16(s, 22), dk_writeI16(s, 1), dk_writeTag(s, "ABCD"), dk_writeI32(s, 0x7FFFFFFF); },
      [](DK_Stream* s) { dk_writeI16(s, 2), dk_writeI16(s, 50), dk_writeI16(s, 3), dk_writeI32(s, -1); },
      [](DK_Stream* s) { dk_writeI16(s, 13), dk_writeI16(s, 7), dk_writeI32(s, 1 << 30); },
      [](DK_Stream* s) { dk_writeI16(s, 21), dk_writeI16(s, 32767); },
      [](DK_Stream* s) { dk_writeI16(s, 10), dk_writeI16(s, 1); },
      [](DK_Stream* s) { dk_writeI16(s, 17), dk_writeI16(s, 1), dk_writeI16(s, 1), dk_writeI16(s, 10), dk_writeI32(s, -1); },
      [](DK_Stream* s) { dk_writeI16(s, 0x0012); },
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    const std::vector<unsigned char> bytes = tagged_file(bad[i]);
    DK_Model* d = read(bytes);
    // A null tree is accepted. If one does come back, both writers have to cope with whatever the
    // reader kept.
    if (d) {
      DK_Stream again;
      DK_fdmodelWriteBinaryFile(&again, d);
      DK_modelWriteAsciiStream(&again, d);
    }
    DK_modelDispose(&d);
    // Cut short anywhere, too.
    for (std::size_t cut = 88; cut < bytes.size(); ++cut) {
      DK_Model* c = read(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
      DK_modelDispose(&c);
    }
  }
  // Actor data that makes a geometry node a null node: the geometry goes.
  m = read(std::string("HRCH: v3.70\nmodel { metasystem { group { name \"g\" } unblend \"g\" \"h\" } "
                       "actor_data articulated_chain chain_root }"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->type, DK_MODEL_NULL);
  EXPECT_EQ(m->definition, nullptr);
  DK_modelDispose(&m);
  // The end of the file inside an ASCII block: the file is cut short.
  m = read(std::string("HRCH: v3.70\nmodel { name \"a\" model { name \"b\" actor_data physical_properties density"));
  EXPECT_EQ(m, nullptr);
}

// A file that ends before its tree does gives no tree, in either form: no
// rule says which part of it could stand without the rest. The reader
// notes why, for the message that names the file.
TEST_F(ModelFile, AFileCutShortGivesNoTree) {
  DK_VERSION = 7;
  DK_Model* tree = full_tree();
  const std::vector<unsigned char> bytes = binary(tree);
  const std::string text = ascii(tree);
  DK_modelDispose(&tree);
  // Clears the note, which outlives a single read; otherwise an earlier failure could be taken for
  // one of this read.
  DK_streamNoteReadFailure(nullptr);
  DK_Model* whole = read(bytes);
  ASSERT_NE(whole, nullptr);
  DK_modelDispose(&whole);
  // A read that succeeds leaves the note empty.
  EXPECT_EQ(DK_streamReadFailure(), "");
  int noted = 0;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    DK_streamNoteReadFailure(nullptr);
    DK_Model* m = read(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    EXPECT_EQ(m, nullptr) << cut << " of " << bytes.size();
    DK_modelDispose(&m);
    // Adds 1 when the note has exactly this wording.
    noted += DK_streamReadFailure() == "it ends before the data it declares";
  }
  // Cut anywhere in the tree, the reader says so.
  EXPECT_GT(noted, static_cast<int>(bytes.size()) / 2);
  // One past the last brace, the one that closes the root. Each shorter piece tried below lacks at
  // least that brace.
  const std::size_t closed = text.rfind('}') + 1;
  for (std::size_t cut = 0; cut < closed; ++cut) {
    DK_Model* m = read(text.substr(0, cut));
    EXPECT_EQ(m, nullptr) << cut << " of " << text.size();
    DK_modelDispose(&m);
  }
  // Only what follows the last brace may go.
  whole = read(text.substr(0, closed));
  EXPECT_NE(whole, nullptr);
  DK_modelDispose(&whole);
}

TEST_F(ModelFile, DisposalFreesEveryRootAndRecord) {
  // ASan reports anything not freed: three chained roots, nodes of types 3
  // and 5 with everything hung on them.
  DK_Model* root = full_tree();
  // The roots hang together by nextRoot, so the single disposal at the end has to follow that
  // chain too.
  root->nextRoot = full_tree();
  root->nextRoot->nextRoot = DK_modelAllocate();
  DK_Model* bare = root->nextRoot->nextRoot;
  bare->type = DK_MODEL_PMESH;
  bare->clusterAnimation = DK_clusterAllocate();
  bare->nodeLattices = DK_latticeAllocate();
  bare->treeLattices = DK_latticeAllocate();
  bare->dynaConstraints = DK_dynaConstrInfoAllocate();
  bare->dynaConstraints->name = dk_strdup("floor");
  bare->pathSpline = DK_splineAllocate();
  // Both shape pointers and the first curve stay null, so the disposal has to go through the count
  // and pass over empty entries.
  bare->nbShapes = 2;
  bare->shapes = static_cast<void**>(std::calloc(2, sizeof(void*)));
  bare->shapeFcurves = static_cast<DK_Fcurve**>(std::calloc(2, sizeof(DK_Fcurve*)));
  bare->shapeFcurves[1] = DK_fcurveAllocate();
  DK_modelDispose(&root);
  EXPECT_EQ(root, nullptr);
  // The first call set root to null, so this one gets a pointer to null and the next gets no
  // pointer at all. Both must do nothing.
  DK_modelDispose(&root);
  DK_modelDispose(nullptr);
}

}  // namespace

namespace {

TEST_F(ModelFile, ToolDumpsOurNodesAndEncodesTheSameBytes) {
  // dk_tool.py reads our binary files node by node from the record tables
  // and writes them again; we read its files and write the same bytes.
  for (int version : {2, 4, 7}) {
    DK_VERSION = version;
    DK_Model* tree = full_tree();
    const std::string file = path("ours.hrc");
    ASSERT_EQ(DK_modelWriteFile(file.c_str(), tree, 1), 1);
    const std::string listing = tool({"hrc-dump", file});
    // Checked first so that a tool that gave no listing is noticed here and not as a difference in
    // bytes further down.
    ASSERT_NE(listing.find("\"fields\""), std::string::npos) << version;
    // The unnamed stream is closed at the end of the statement, so the listing is complete on disk
    // before the tool opens it.
    std::ofstream(path("listing.json")) << listing;
    tool({"hrc-write", path("listing.json"), path("again.hrc")});
    EXPECT_EQ(dk_test::read_file(path("again.hrc")), dk_test::read_file(file)) << version;
    DK_modelDispose(&tree);
  }
  tool({"hrc-seeds", path("hrc"), path("sc")});
  const std::vector<unsigned char> theirs = dk_test::read_file(path("hrc/seed-hrc-binary"));
  DK_Model* m = read(theirs);
  ASSERT_NE(m, nullptr);
  // Written with the version index of 7 that the last pass of the loop left in DK_VERSION; another
  // index would give other fields and other bytes.
  EXPECT_EQ(binary(m), theirs);
  DK_modelDispose(&m);
}

}  // namespace
