// Opening and reading whole 3DMF files: one scene in every form and behind
// a MacBinary header made by macstream, the checks at open, tables of
// contents and labels, containers and groups, and files that are broken or
// built to exhaust the reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "metafile3d/reader/file_access.h"
#include "tests/metafile3d/reader/mf3d_test_support.h"

namespace {

using namespace mf3d_test;
namespace fs = std::filesystem;

const char kSceneTags[] = "3DMF cntr box  kdif endc cntr bgng trng endg endc ? ? ukbn rfrn";

// `macstream` of macutils wraps a file in a MacBinary header. It writes
// the name it is given as the Mac file name, which holds 63 characters:
// the file is named from its own folder, wherever the checkout lies.
std::string wrap(const std::string& path, const std::string& name, bool typed) {
  const std::string out = Scratch(name);
  const fs::path file(path);
  const std::string command = "cd '" + file.parent_path().string() + "' && macstream -d " + (typed ? "-t 3DMF " : "") +
                              "'" + file.filename().string() + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

// The values of the scene's objects that every form gives alike.
void check_scene_values(const std::string& path, bool text) {
  SCOPED_TRACE(path);
  MF3DFile* stream = nullptr;
  ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), 0);
  MF3DObjHeader* o = nullptr;
  int unknowns = 0;
  while (MF3DReadAnObject(stream, &o) == 0) {
    switch (o->objectType) {
      case MF3D_Tag("3DMF"): {
        auto* m = reinterpret_cast<MF3DMetafileObj*>(o);
        EXPECT_EQ(m->majorVersion, 1);
        EXPECT_EQ(m->minorVersion, 6);
        EXPECT_EQ(m->flags, 0u);
        EXPECT_EQ(m->refSeed, 3u);
        EXPECT_EQ(m->typeSeed, -4);
        break;
      }
      case MF3D_Tag("bgng"): {
        auto* g = reinterpret_cast<MF3DBeginGroupObj*>(o);
        if (text) {
          EXPECT_EQ(g->groupObject, nullptr);
        } else {
          ASSERT_NE(g->groupObject, nullptr);
          EXPECT_EQ(g->groupObject->objectType, MF3D_Tag("dspg"));
          ASSERT_NE(g->groupState, nullptr);
          EXPECT_EQ(g->groupState->objectType, MF3D_Tag("dgst"));
        }
        break;
      }
      case MF3D_Tag("ukbn"): {
        auto* u = reinterpret_cast<MF3DUnknownBinaryObj*>(o);
        EXPECT_EQ(u->objectType, -5);
        EXPECT_EQ(u->byteOrder, 0);
        ASSERT_EQ(u->size, 4u);
        EXPECT_EQ(std::memcmp(u->contents, "\x0A\x0B\x0C\x0D", 4), 0);
        break;
      }
      case MF3D_Tag("rfrn"):
        EXPECT_EQ(reinterpret_cast<MF3DReferenceObj*>(o)->refID, 2u);
        break;
      case kMF3D_UnknownTag: {
        auto* u = reinterpret_cast<MF3DUnknownObj*>(o);
        if (unknowns++ == 0) {
          EXPECT_EQ(u->objectType, -3);
          EXPECT_STREQ(u->objectName, "Wibble");
        } else if (text) {
          EXPECT_EQ(u->objectType, static_cast<std::int32_t>(kMF3D_UnknownTag));
          EXPECT_STREQ(u->objectName, "Splodge");
          EXPECT_EQ(std::string(reinterpret_cast<char*>(u->contents), u->size), "1 2 3 ");
        } else {
          EXPECT_EQ(static_cast<std::uint32_t>(u->objectType), MF3D_Tag("gplh"));
          EXPECT_EQ(u->objectName, nullptr);
          ASSERT_EQ(u->size, 12u);
          // Kept as stored: big-endian 1.0 in the binary form, reversed in the swapped one.
          const bool swapped = stream->form == kMF3D_Swapped;
          EXPECT_EQ(std::memcmp(u->contents, swapped ? "\x00\x00\x80\x3f" : "\x3f\x80\x00\x00", 4), 0);
        }
        break;
      }
      default:
        break;
    }
    MF3DDisposeObject(o);
  }
  EXPECT_EQ(unknowns, 2);
  MF3DClose(stream);
}

TEST(MF3DStream, EveryFormAndWrapperGivesTheSameObjects) {
  ASSERT_TRUE(fs::exists("/usr/bin/macstream")) << "macutils is needed (scripts/install-deps.sh)";
  struct Case {
    std::string path;
    bool text;
  };
  const std::vector<Case> cases = {
      {Fixture("scene_binary.3dmf"), false},
      {Fixture("scene_swapped.3dmf"), false},
      {Fixture("scene_text.3dmf"), true},
      {wrap(Fixture("scene_binary.3dmf"), "wrapped_binary.3dmf", true), false},
      {wrap(Fixture("scene_swapped.3dmf"), "wrapped_swapped.3dmf", true), false},
      {wrap(Fixture("scene_text.3dmf"), "wrapped_text.3dmf", false), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Read_Result r = Read_All(c.path);
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(Tags(r.objects), kSceneTags);
    EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
    EXPECT_EQ(r.again, kMF3D_NoMoreObjects);
    EXPECT_EQ(r.close, 0);
    ASSERT_GE(r.objects.size(), 2u);
    EXPECT_EQ(r.objects[1].refID, 2u);
    EXPECT_EQ(r.objects[1].refName, c.text ? "mesh1" : "");
    check_scene_values(c.path, c.text);
  }
}

TEST(MF3DStream, MacBinaryPositionsCountFromTheData) {
  ASSERT_TRUE(fs::exists("/usr/bin/macstream")) << "macutils is needed (scripts/install-deps.sh)";
  const std::string path = wrap(Fixture("scene_swapped.3dmf"), "positions.3dmf", true);
  // macstream pads the data fork with zeros to a multiple of 128 bytes.
  ASSERT_EQ(fs::file_size(path) % 128, 0u);
  MF3DFile* stream = nullptr;
  ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), 0);
  EXPECT_EQ(stream->form, kMF3D_Swapped);
  MF3DPosition p{9, 9};
  ASSERT_EQ(MF3DTellPosition(stream, &p), 0);
  EXPECT_EQ(p.high, 0u);
  EXPECT_EQ(p.low, 0u);
  ASSERT_EQ(MF3DSeekPosition(stream, 0, 44), 0);
  EXPECT_EQ(MF3DStdCFileOffset(stream->handle), 128u + 44u);
  ASSERT_EQ(MF3DSeekPosition(stream, 0, 0), 0);
  EXPECT_EQ(MF3DStdCFileOffset(stream->handle), 128u);
  EXPECT_EQ(MF3DClose(stream), 0);
}

TEST(MF3DStream, ZeroPaddingAfterTheLastObjectEndsTheObjects) {
  for (std::size_t zeros : {1u, 4u, 7u, 100u}) {
    const std::string path =
        Write_File("padded.3dmf", Read_File(Fixture("scene_binary.3dmf")) + std::string(zeros, '\0'));
    const Read_Result r = Read_All(path);
    EXPECT_EQ(Tags(r.objects), kSceneTags) << zeros;
    EXPECT_EQ(r.last, kMF3D_NoMoreObjects) << zeros;
    EXPECT_EQ(r.again, kMF3D_NoMoreObjects) << zeros;
  }
}

std::string binary_header(std::uint16_t major, std::uint16_t minor, std::uint32_t toc = 0) {
  std::string data = {static_cast<char>(major >> 8), static_cast<char>(major), static_cast<char>(minor >> 8),
                      static_cast<char>(minor)};
  return Object("3DMF", data + BE32(0) + BE32(0) + BE32(toc));
}

TEST(MF3DStream, OpenChecksTheVersionAndWhatTheFileHolds) {
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t open;
    std::int32_t first;  // the first read, when the open succeeds
  };
  const std::string text_header = "3DMetafile ( 1 6 Normal > )\n";
  const std::vector<Case> cases = {
      {"1.6 binary", binary_header(1, 6), 0, 0},
      {"0.9 binary", binary_header(0, 9), kMF3D_VersionTooOld, 0},
      {"2.0 binary", binary_header(2, 0), kMF3D_VersionTooNew, 0},
      {"0.9 text", "3DMetafile ( 0 9 Normal > )", 0, kMF3D_VersionTooOld},
      {"2.0 text", "3DMetafile ( 2 0 Normal > )", 0, kMF3D_VersionTooNew},
      {"short complete text", "3DMetafile(1 6 Normal >)", 0, 0},
      {"comments only", "# nothing\n  # but comments\n\n", kMF3D_NoObjects, 0},
      {"empty file", "", kMF3D_EndOfFile, 0},
      {"header shorter than its fields", std::string("3DMF") + BE32(4) + BE32(0), kMF3D_ParseError, 0},
      {"missing ')'", text_header + "Container ( Box ( )\n", kMF3D_ParseError, 0},
      {"')' at top level", text_header + "Box ( ) )\n", kMF3D_ParseError, 0},
      {"two labels", text_header + "a: b: Box ( )\n", kMF3D_DuplicateLabel, 0},
      {"overlong name", text_header + std::string(1024, 'n') + " ( )\n", kMF3D_UnknownType, 0},
      {"overlong label", text_header + std::string(1024, 'n') + ": Box ( )\n", kMF3D_UnknownType, 0},
      {"word before '('", text_header + "Box Cone ( )\n", kMF3D_UnknownType, 0},
      {"unclosed string", text_header + "CString ( \"a) )\n", kMF3D_ParseError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write_File("open.3dmf", c.bytes);
    MF3DFile* stream = reinterpret_cast<MF3DFile*>(1);
    EXPECT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), c.open);
    if (c.open) {
      EXPECT_EQ(stream, nullptr);
      continue;
    }
    MF3DObjHeader* o = nullptr;
    EXPECT_EQ(MF3DReadAnObject(stream, &o), c.first);
    MF3DDisposeObject(o);
    EXPECT_EQ(MF3DClose(stream), 0);
  }
}

TEST(MF3DStream, TextLabelsBecomeReferenceIDsThroughTheTablesOfContents) {
  const std::string path = Write_File("labels.3dmf",
                                      "3DMetafile ( 1 6 Normal toc> )\n"
                                      "MESH1: Box\x1a( )   # listed, in other case; byte 26 is a space\n"
                                      "stray: Box ( )   # listed nowhere\n"
                                      "a:b ( 7 )        # one name, not a label\n"
                                      "toc: TableOfContents ( > 3 -1 0 12 1 2 mesh1> )\n");
  const Read_Result r = Read_All(path);
  ASSERT_EQ(r.open, 0);
  EXPECT_EQ(Tags(r.objects), "3DMF box  box  ?");
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
  ASSERT_EQ(r.objects.size(), 4u);
  EXPECT_EQ(r.objects[1].refID, 2u);
  EXPECT_EQ(r.objects[1].refName, "mesh1");
  EXPECT_EQ(r.objects[2].refID, 0u);
  EXPECT_EQ(r.objects[3].unknownName, "a:b");
}

TEST(MF3DStream, ChainedTablesOfContentsAreMerged) {
  for (const char* form : {"binary", "swapped", "text"}) {
    SCOPED_TRACE(form);
    const std::string path = Fixture(std::string("chained_toc_") + form + ".3dmf");
    MF3DFile* stream = nullptr;
    ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), 0);
    ASSERT_EQ(stream->refTable.size(), 2u);
    EXPECT_EQ(stream->refTable[0].refID, 1u);
    EXPECT_EQ(stream->refTable[1].refID, 4u);
    EXPECT_EQ(stream->refSeed, 5u);
    EXPECT_EQ(stream->typeSeed, -2);
    EXPECT_EQ(MF3DClose(stream), 0);
    const Read_Result r = Read_All(path);
    EXPECT_EQ(Tags(r.objects), "3DMF rfrn rfrn");
    ASSERT_EQ(r.objects.size(), 3u);
    EXPECT_EQ(r.objects[1].refID, 1u);
    EXPECT_EQ(r.objects[2].refID, 4u);
  }
}

TEST(MF3DStream, PositionsWithExchangedHalvesAreMended) {
  // The table of contents at 24, its position written as 24 << 32.
  const std::string toc = Object("toc ", BE32(0) + BE32(0) + BE32(3) + BE32(0xFFFFFFFF) + BE32(0) + BE32(12) +
                                             BE32(1) + BE32(2) + BE32(72) + BE32(0));
  std::string header = Object("3DMF", std::string("\0\1\0\6", 4) + BE32(0) + BE32(24) + BE32(0));
  const std::string path = Write_File("halves.3dmf", header + toc + Object("rfrn", BE32(7)));
  MF3DFile* stream = nullptr;
  ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), 0);
  ASSERT_EQ(stream->refTable.size(), 1u);
  MF3DClose(stream);
  const Read_Result r = Read_All(path);
  EXPECT_EQ(Tags(r.objects), "3DMF rfrn");
  ASSERT_EQ(r.objects.size(), 2u);
  EXPECT_EQ(r.objects[1].refID, 2u);
}

TEST(MF3DStream, ClosingInsideAContainer) {
  const struct {
    const char* fixture;
    std::int32_t close;
  } cases[] = {{"scene_binary.3dmf", kMF3D_DataStillOpen}, {"scene_text.3dmf", 0}};
  for (const auto& c : cases) {
    MF3DFile* stream = nullptr;
    ASSERT_EQ(MF3DOpenInputStdCFile(Fixture(c.fixture).c_str(), &stream), 0);
    MF3DObjHeader* o = nullptr;
    std::uint32_t tag = 0;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
      tag = o->objectType;
      MF3DDisposeObject(o);
    }
    EXPECT_EQ(tag, MF3D_Tag("cntr"));
    EXPECT_EQ(MF3DClose(stream), c.close) << c.fixture;
  }
}

TEST(MF3DStream, TextContainersCloseWhereverTheirParenthesisIs) {
  const std::string path = Write_File("containers.3dmf",
                                      "3DMetafile ( 1 6 Normal > )\n"
                                      "Container ( Container ( ) Splodge ( (nested) \")\" ) )\n"
                                      "Container ( )\n");
  const Read_Result r = Read_All(path);
  EXPECT_EQ(Tags(r.objects), "3DMF cntr cntr endc ? endc cntr endc");
  EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
}

TEST(MF3DStream, TypeDeclarations) {
  const std::string head = "3DMetafile ( 1 6 Normal > )\n";
  {
    const Read_Result r = Read_All(Write_File("type.3dmf", head + "Type ( -3 \"A\" ) Type ( -3 \"B\" )\n"));
    EXPECT_EQ(Tags(r.objects), "3DMF");
    EXPECT_EQ(r.last, kMF3D_BadUserType);
  }
  {
    const Read_Result r = Read_All(Write_File("type.3dmf", head + "Type ( 3 \"A\" )\n"));
    EXPECT_EQ(r.last, kMF3D_BadUserType);
  }
  // The lowest type number leaves the seed at the lowest value, not above it.
  MF3DFile* stream = nullptr;
  const std::string path = Write_File("type.3dmf", head + "Type ( -2147483648 \"Low\" )\n-2147483648 ( )\n");
  ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), 0);
  MF3DObjHeader* o = nullptr;
  ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
  MF3DDisposeObject(o);
  ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
  auto* u = reinterpret_cast<MF3DUnknownObj*>(o);
  EXPECT_EQ(u->objectType, INT32_MIN);
  EXPECT_STREQ(u->objectName, "Low");
  EXPECT_EQ(u->size, 0u);
  EXPECT_EQ(stream->typeSeed, INT32_MIN);
  MF3DDisposeObject(o);
  MF3DClose(stream);
}

TEST(MF3DStream, BinaryBeginGroupReadsOnlyItsOwnData) {
  const std::string group = Object("dspg", "") + Object("dgst", BE32(1));
  const std::string wrapped =  // the group object and state inside a container of the BeginGroup
      Object("cntr", Object("dspg", "") + Object("dgst", BE32(1)) + Object("pnt ", std::string(12, '\0')));
  struct Case {
    const char* name;
    std::string body;
    const char* tags;
    std::int32_t last;
  };
  const std::vector<Case> cases = {
      {"group and state", Object("cntr", Object("bgng", group) + Object("box ", "") + Object("endg", "")),
       "3DMF cntr bgng box  endg endc", kMF3D_NoMoreObjects},
      {"in a container of its own", Object("bgng", wrapped) + Object("box ", "") + Object("endg", ""),
       "3DMF bgng box  endg", kMF3D_NoMoreObjects},
      {"empty", Object("bgng", "") + Object("endg", ""), "3DMF bgng endg", kMF3D_NoMoreObjects},
      {"inside its own data", Object("bgng", Object("bgng", group)) + Object("box ", ""), "3DMF",
       kMF3D_NestedBeginGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read_Result r = Read_All(Write_File("group.3dmf", binary_header(1, 6) + c.body));
    EXPECT_EQ(Tags(r.objects), c.tags);
    EXPECT_EQ(r.last, c.last);
  }
  // The state found inside the container is the group's.
  MF3DFile* stream = nullptr;
  const std::string path = Write_File("group.3dmf", binary_header(1, 6) + Object("bgng", wrapped));
  ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), 0);
  MF3DObjHeader* o = nullptr;
  ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
  MF3DDisposeObject(o);
  ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
  auto* g = reinterpret_cast<MF3DBeginGroupObj*>(o);
  ASSERT_NE(g->groupObject, nullptr);
  EXPECT_EQ(g->groupObject->objectType, MF3D_Tag("dspg"));
  ASSERT_NE(g->groupState, nullptr);
  EXPECT_EQ(g->groupState->objectType, MF3D_Tag("dgst"));
  EXPECT_EQ(stream->containerDepth, 0);
  MF3DDisposeObject(o);
  EXPECT_EQ(MF3DClose(stream), 0);
}

TEST(MF3DStream, SizesCountsAndChainsFromTheFileAreChecked) {
  struct Case {
    const char* name;
    std::string bytes;
    std::int32_t open;
    std::int32_t last;
  };
  const std::string toc_at_16 =  // a table of contents whose next table is itself
      Object("toc ", BE32(0) + BE32(16) + BE32(1) + BE32(0xFFFFFFFF) + BE32(0) + BE32(12) + BE32(0));
  const std::string huge_count = Object("toc ", BE32(0) + BE32(0) + BE32(1) + BE32(0xFFFFFFFF) + BE32(0) +
                                                    BE32(12) + BE32(0x10000000) + BE32(0) + BE32(0) + BE32(0));
  const std::vector<Case> cases = {
      {"object larger than the file", binary_header(1, 6) + BE32(MF3D_Tag("box ")) + BE32(0xFFFFFFF0), 0,
       kMF3D_EndOfFile},
      {"object past its container", binary_header(1, 6) + Object("cntr", BE32(MF3D_Tag("box ")) + BE32(64)), 0,
       kMF3D_ObjectPastParent},
      {"data not read exactly", binary_header(1, 6) + Object("rfrn", BE32(1) + BE32(2)), 0,
       kMF3D_ReadSizeMismatch},
      {"table of contents naming itself", binary_header(1, 6, 24) + toc_at_16, kMF3D_ParseError, 0},
      {"table of contents count past its data", binary_header(1, 6, 24) + huge_count, kMF3D_ParseError, 0},
      {"position holding no table of contents", binary_header(1, 6, 24) + Object("box ", ""), kMF3D_ParseError, 0},
      {"40-digit integer", "3DMetafile ( 1 6 Normal > ) Reference ( 1234567890123456789012345678901234567890 )", 0,
       kMF3D_ParseError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read_Result r = Read_All(Write_File("checked.3dmf", c.bytes));
    EXPECT_EQ(r.open, c.open);
    if (!c.open) {
      EXPECT_EQ(r.last, c.last);
    }
  }
}

TEST(MF3DStream, DeeplyNestedContainersAreReadWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string binary = Object("pnt ", std::string(12, '\0'));
  // Outermost first: container i from the inside holds the point and i
  // container heads.
  std::string heads;
  for (int i = kDepth - 1; i >= 0; --i)
    heads += std::string("cntr") + BE32(static_cast<std::uint32_t>(binary.size() + 8 * static_cast<std::size_t>(i)));
  std::string text = "3DMetafile ( 1 6 Normal > )\n";
  for (int i = 0; i < kDepth; ++i) text += "Container(\n";
  text += "Point ( 0 0 0 )";
  text += std::string(kDepth, ')');
  for (const std::string& bytes : {binary_header(1, 6) + heads + binary, text}) {
    const Read_Result r = Read_All(Write_File("deep.3dmf", bytes));
    ASSERT_EQ(r.open, 0);
    EXPECT_EQ(r.objects.size(), 2u + 2u * kDepth);
    EXPECT_EQ(r.last, kMF3D_NoMoreObjects);
  }
}

TEST(MF3DStream, EveryTruncationOfTheScenesEndsWithACode) {
  for (const char* name : {"scene_binary.3dmf", "scene_swapped.3dmf", "scene_text.3dmf", "chained_toc_binary.3dmf",
                           "chained_toc_text.3dmf"}) {
    const std::string whole = Read_File(Fixture(name));
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const Read_Result r = Read_All(Write_File("cut.3dmf", whole.substr(0, n)));
      // Complete objects before the cut are still read; the cut itself
      // gives a code, never an object made of missing bytes.
      EXPECT_TRUE(r.open != 0 || r.last != 0) << name << " cut at " << n;
      if (r.open == 0) {
        EXPECT_TRUE(r.close == 0 || r.close == kMF3D_DataStillOpen) << name << " " << n;
      }
    }
  }
}

}  // namespace
