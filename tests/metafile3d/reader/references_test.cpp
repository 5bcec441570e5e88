// Reference resolution read through the stream: an object read again from
// its place in the same file, an unknown ID, a reference inside a container
// whose data must survive, a group referencing itself, and external files
// (one naming itself). Each Reference is resolved as the importer does.
#include <gtest/gtest.h>

#include "metafile3d/reader/mf3d.h"
#include "metafile3d/reader/reference_tracker.h"
#include "metafile3d/reader/references.h"
#include "metafile3d/reader/shading_records.h"
#include "tests/metafile3d/reader/mf3d_test_support.h"

namespace {

using namespace mf3d_test;

std::string header(std::uint32_t toc) {
  return Object("3DMF", std::string("\0\1\0\6", 4) + BE32(0) + BE32(0) + BE32(toc));
}

// A table of contents of (ID, position) entries.
std::string toc(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
  std::string data = BE32(0) + BE32(0) + BE32(16) + BE32(0xFFFFFFFF) + BE32(0) + BE32(12) +
                     BE32(static_cast<std::uint32_t>(entries.size()));
  for (auto [id, at] : entries) data += BE32(id) + BE32(0) + BE32(at);
  return Object("toc ", data);
}

std::string path_string(const std::string& path) {
  std::string s = path + '\0';
  while (s.size() % 4) s += '\0';
  return s;
}

struct Resolved {
  std::string tags;
  std::vector<std::int32_t> codes;  // of each resolution
  std::int32_t last = 0;
};

// Reads a file as the importer's loop does: a Reference right after a
// Container takes the next object as its storage.
Resolved Resolve_All(const std::string& path) {
  Resolved r;
  MF3DFile* s = nullptr;
  EXPECT_EQ(MF3DOpenInputStdCFile(path.c_str(), &s), 0);
  if (!s) return r;
  bool after_container = false;
  for (int n = 0; n < 200; ++n) {
    MF3DObjHeader* o = nullptr;
    r.last = MF3DReadAnObject(s, &o);
    if (r.last) break;
    r.tags += (r.tags.empty() ? "" : " ") + Tag_Text(o->objectType);
    if (o->objectType == MF3D_Tag("rfrn")) {
      MF3DObjHeader* storage = nullptr;
      if (after_container) {
        EXPECT_EQ(MF3DReadAnObject(s, &storage), 0);
      }
      r.codes.push_back(MF3DResolveReference(s, o, storage));
      MF3DDisposeObject(storage);
    }
    after_container = o->objectType == MF3D_Tag("cntr");
    MF3DDisposeObject(o);
  }
  EXPECT_EQ(MF3DClose(s), 0);
  return r;
}

TEST(MF3DReferences, ATopLevelObjectIsReadAgainThenTheFileGoesOn) {
  // header 0..24, box (ID 4) at 24, table at 32 (48 bytes), Reference 4 at
  // 80, cone at 92.
  const std::string bytes = header(32) + Object("box ", "") + toc({{4, 24}}) + Object("rfrn", BE32(4)) +
                            Object("cone", "");
  const Resolved r = Resolve_All(Write_File("again.3dmf", bytes));
  EXPECT_EQ(r.tags, "3DMF box  rfrn box  cone");
  EXPECT_EQ(r.codes, std::vector<std::int32_t>{0});
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
}

// An ID that two entries carry resolves to the first of them, in either
// form (and a later ID to its own object).
TEST(MF3DReferences, AnIDListedTwiceResolvesToItsFirstObject) {
  // header 0..24, box at 24, cone at 32, disk at 40, table at 48 (72
  // bytes), References 4 and 6 at 120.
  const std::string bytes = header(48) + Object("box ", "") + Object("cone", "") + Object("disk", "") +
                            toc({{4, 24}, {4, 32}, {6, 40}}) + Object("rfrn", BE32(4)) + Object("rfrn", BE32(6));
  const std::string text = "3DMetafile ( 1 6 Normal > )\nb: Box ( )\nc: Cone ( )\nd: Disk ( )\n"
                           "Reference ( 4 )\nReference ( 6 )\n"
                           "TableOfContents ( > 7 -1 0 12 3 4 b> 4 c> 6 d> )\n";
  for (const std::string& path : {Write_File("twice.3dmf", bytes), Write_File("twice_text.3dmf", text)}) {
    SCOPED_TRACE(path);
    const Resolved r = Resolve_All(path);
    EXPECT_EQ(r.tags, "3DMF box  cone disk rfrn box  rfrn disk");
    EXPECT_EQ(r.codes, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
  }
}

TEST(MF3DReferences, AnUnknownIDIsNotFoundAndTheNextObjectReads) {
  const std::string bytes = header(32) + Object("box ", "") + toc({{4, 24}}) + Object("rfrn", BE32(9)) +
                            Object("cone", "");
  const Resolved r = Resolve_All(Write_File("unknown.3dmf", bytes));
  EXPECT_EQ(r.tags, "3DMF box  rfrn cone");
  EXPECT_EQ(r.codes, std::vector<std::int32_t>{kMF3D_ReferenceNotFound});
}

TEST(MF3DReferences, InsideAContainerTheOuterDataSurvives) {
  const std::string bytes = header(32) + Object("box ", "") + toc({{4, 24}}) +
                            Object("cntr", Object("cone", "") + Object("rfrn", BE32(4)) + Object("disk", ""));
  const Resolved r = Resolve_All(Write_File("inside.3dmf", bytes));
  EXPECT_EQ(r.tags, "3DMF box  cntr cone rfrn box  disk endc");
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
}

TEST(MF3DReferences, AReferencedContainerIsReadToItsEnd) {
  // A container (ID 2) of a box and a cone, then Reference 2.
  const std::string container = Object("cntr", Object("box ", "") + Object("cone", ""));
  const std::string bytes = header(24 + static_cast<std::uint32_t>(container.size())) + container +
                            toc({{2, 24}}) + Object("rfrn", BE32(2)) + Object("disk", "");
  const Resolved r = Resolve_All(Write_File("container.3dmf", bytes));
  // The container was recorded: the Reference is the importer's to play
  // back (this library alone plays nothing) and is not read again.
  EXPECT_EQ(r.tags, "3DMF cntr box  cone endc rfrn disk");
  EXPECT_EQ(r.codes, std::vector<std::int32_t>{0});
  MF3D_FreeReferenceLists();
}

TEST(MF3DReferences, AGroupReferencingItselfIsRefusedOnce) {
  // BeginGroup (ID 5) holding Reference 5, then EndGroup.
  const std::string group = Object("bgng", Object("grop", ""));
  const std::uint32_t toc_at = 24 + static_cast<std::uint32_t>(group.size()) + 12 + 8;
  const std::string bytes = header(toc_at) + group + Object("rfrn", BE32(5)) + Object("endg", "") +
                            toc({{5, 24}}) + Object("cone", "");
  const Resolved r = Resolve_All(Write_File("self_group.3dmf", bytes));
  EXPECT_EQ(r.tags, "3DMF bgng rfrn bgng rfrn endg endg cone");
  EXPECT_EQ(r.codes, (std::vector<std::int32_t>{0, 12034}));
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
}

TEST(MF3DReferences, AChainOfReferencesComingBackIsRefused) {
  // Reference 8 at 24 and Reference 7 at 36, each ID naming the other's
  // place: every Reference read again is a Reference, so only the chain's
  // return to an ID being resolved ends it.
  const std::string bytes = header(48) + Object("rfrn", BE32(8)) + Object("rfrn", BE32(7)) +
                            toc({{7, 24}, {8, 36}}) + Object("cone", "");
  const Resolved r = Resolve_All(Write_File("chain.3dmf", bytes));
  EXPECT_EQ(r.tags, "3DMF rfrn rfrn rfrn rfrn rfrn rfrn cone");
  EXPECT_EQ(r.codes, (std::vector<std::int32_t>{0, 0, 12034, 0, 0, 12034}));
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
}

TEST(MF3DReferences, AnExternalFileIsReadWholeThenTheOuterGoesOn) {
  const std::string b = Write_File("b.3dmf", header(0) + Object("box ", "") + Object("cone", ""));
  const std::string a = Write_File(
      "a.3dmf", header(0) + Object("cntr", Object("rfrn", BE32(0)) + Object("alis", path_string(b))) +
                    Object("disk", ""));
  const Resolved r = Resolve_All(a);
  EXPECT_EQ(r.tags, "3DMF cntr rfrn 3DMF box  cone endc disk");
  EXPECT_EQ(r.codes, std::vector<std::int32_t>{0});
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
}

TEST(MF3DReferences, FilesNamingThemselvesOrEachOtherAreRefused) {
  const std::string self = Scratch("self.3dmf");
  Write_File("self.3dmf", header(0) + Object("cntr", Object("rfrn", BE32(0)) + Object("alis", path_string(self))) +
                              Object("disk", ""));
  Resolved r = Resolve_All(self);
  EXPECT_EQ(r.tags, "3DMF cntr rfrn endc disk");
  EXPECT_EQ(r.codes, std::vector<std::int32_t>{12034});

  const std::string p = Scratch("p.3dmf"), q = Scratch("q.3dmf");
  auto naming = [](const std::string& other) {
    return header(0) + Object("cntr", Object("rfrn", BE32(0)) + Object("alis", path_string(other)));
  };
  Write_File("p.3dmf", naming(q));
  Write_File("q.3dmf", naming(p));
  r = Resolve_All(p);
  EXPECT_EQ(r.tags, "3DMF cntr rfrn 3DMF cntr rfrn endc endc");
  EXPECT_EQ(r.codes, (std::vector<std::int32_t>{0, 12034}));
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
}

TEST(MF3DReferences, EveryFormResolvesAlike) {
  // make_3dmf.py's references case: an object read again from inside a
  // container, a recorded container (played back by the importer, so not
  // read again here), an unknown ID, and a group that references itself.
  for (const char* form : {"binary", "swapped", "text"}) {
    SCOPED_TRACE(form);
    const Resolved r = Resolve_All(Fixture(std::string("references_") + form + ".3dmf"));
    EXPECT_EQ(r.tags, "3DMF box  cntr cone rfrn box  endc cntr box  endc rfrn rfrn bgng rfrn bgng rfrn endg endg");
    EXPECT_EQ(r.codes, (std::vector<std::int32_t>{0, 0, kMF3D_ReferenceNotFound, 0, 12034}));
    EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
    MF3D_FreeReferenceLists();
  }
}

TEST(MF3DReferences, IDZeroWithoutStorageAndNullArguments) {
  MF3DFile stream;
  MF3DReferenceObj zero{{MF3D_Tag("rfrn"), nullptr}, 0};
  EXPECT_EQ(MF3DResolveReference(&stream, &zero.header, nullptr), kMF3D_BadReferenceID);
  EXPECT_EQ(MF3DResolveReference(nullptr, &zero.header, nullptr), kMF3D_NullParameter);
  MF3DContainerObj box{{MF3D_Tag("box "), nullptr}};
  EXPECT_EQ(MF3DResolveReference(&stream, &box.header, nullptr), kMF3D_NotAReference);
}

}  // namespace
