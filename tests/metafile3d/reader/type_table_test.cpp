// The type table and the records of objects whose types it lacks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "metafile3d/reader/view_records.h"
#include "tests/metafile3d/reader/mf3d_test_support.h"

namespace {

using namespace mf3d_test;

// Walks the table row by row and looks each row up by tag and by name, then tries lookups that
// must miss. SCOPED_TRACE puts the row's tag into failure messages from inside the loop.
TEST(MF3DTypeTable, RowsAndLookups) {
  ASSERT_EQ(gMF3D_ObjStuffTableCount, 106u);
  // Reads one element past the count on purpose: the array must hold a closing row after the
  // counted ones, with a zero type and a null name.
  const MF3DObjStuff& closing = gMF3D_ObjStuffTable[gMF3D_ObjStuffTableCount];
  EXPECT_EQ(closing.objectType, 0u);
  EXPECT_EQ(closing.name, nullptr);
  EXPECT_EQ(gMF3D_UnknownObjStuffTable.objectType, kMF3D_UnknownTag);
  std::set<std::uint32_t> tags;
  for (std::size_t i = 0; i < gMF3D_ObjStuffTableCount; ++i) {
    const MF3DObjStuff& row = gMF3D_ObjStuffTable[i];
    SCOPED_TRACE(Tag_Text(row.objectType));
    tags.insert(row.objectType);
    EXPECT_NE(row.disposer, nullptr);
    // Only the end of container has neither name nor reader: the stream makes it.
    EXPECT_EQ(row.reader == nullptr, row.objectType == MF3D_Tag("endc"));
    EXPECT_EQ(row.name == nullptr, row.objectType == MF3D_Tag("endc"));
    const MF3DObjStuff* found = nullptr;
    ASSERT_EQ(MF3D_FindObjectFromType(row.objectType, &found), 0);
    // Compares tags and not row addresses, because a tag with two rows finds just one of them.
    EXPECT_EQ(found->objectType, row.objectType);
    if (row.name) {
      std::uint32_t tag = 0;
      ASSERT_EQ(MF3D_FindObjectFromName(nullptr, row.name, std::strlen(row.name), &found, &tag), 0);
      // The FMD3 row shares its name with the 3DMF row, so looking that name up gives 3DMF for
      // both.
      EXPECT_EQ(tag, row.objectType == MF3D_Tag("FMD3") ? MF3D_Tag("3DMF") : row.objectType);
    }
  }
  // "lght" has two rows and "3DMetafile" two tags.
  EXPECT_EQ(tags.size(), 105u);
  const MF3DObjStuff* row = nullptr;
  std::uint32_t tag = 0;
  // Either name gives the tag, and letter case does not matter.
  for (const char* name : {"LightData", "light", "LIGHTDATA"}) {
    ASSERT_EQ(MF3D_FindObjectFromName(nullptr, name, std::strlen(name), &row, &tag), 0) << name;
    EXPECT_EQ(tag, MF3D_Tag("lght")) << name;
  }
  ASSERT_EQ(MF3D_FindObjectFromType(MF3D_Tag("lght"), &row), 0);
  EXPECT_STREQ(row->name, "LightData");
  // A miss returns an error but still points row at the unknown row, so a caller gets a usable row
  // either way.
  EXPECT_EQ(MF3D_FindObjectFromType(MF3D_Tag("gplh"), &row), kMF3D_UnknownType);
  EXPECT_EQ(row, &gMF3D_UnknownObjStuffTable);
  // This tag has its top bit set, so it is -3 as a signed number. It also gets the unknown row,
  // but with success instead of an error.
  EXPECT_EQ(MF3D_FindObjectFromType(0xFFFFFFFDu, &row), 0);
  EXPECT_EQ(row, &gMF3D_UnknownObjStuffTable);
  // Strings that look like numbers are refused as type names; the last one would not fit in 32
  // bits.
  for (const char* bad : {"-0", "-x", "3", "-99999999999"}) {
    EXPECT_EQ(MF3D_FindObjectFromName(nullptr, bad, std::strlen(bad), &row, &tag), kMF3D_UnknownType) << bad;
  }
  EXPECT_EQ(MF3DDisposeObject(nullptr), 0);
}

TEST(MF3DTypeTable, ObjectsOfUnknownTypesKeepTheirData) {
  const std::string head = "3DMetafile ( 1 6 Normal > )\n";
  struct Case {
    const char* name;
    std::string bytes;
    // The record's own type: the tag from a binary file, or the unknown tag for text, which
    // supplies just a name.
    std::int32_t objectType;
    const char* typeName;  // null for none
    // Text is kept as written between the outer brackets, less the leading blank. A bracket inside
    // quotes does not count and nested pairs must balance, so the second case gives 1 "(" (2) 3
    // with its trailing blank.
    std::string contents;
  };
  // The length 4 is needed because the literal starts with a zero byte; without it the string
  // would be empty. With the 12 zeros the header holds 16 bytes.
  const std::string binaryHead = Object("3DMF", std::string("\0\1\0\6", 4) + std::string(12, '\0'));
  const std::vector<Case> cases = {
      {"binary tag", binaryHead + Object("gplh", "\x01\x02\x03\x04\x05\x06\x07\x08"),
       static_cast<std::int32_t>(MF3D_Tag("gplh")), nullptr, "\x01\x02\x03\x04\x05\x06\x07\x08"},
      {"text name", head + "Splodge ( 1 \"(\" (2) 3 )\n", static_cast<std::int32_t>(kMF3D_UnknownTag), "Splodge",
       "1 \"(\" (2) 3 "},
      {"empty text", head + "Splodge ( )\n", static_cast<std::int32_t>(kMF3D_UnknownTag), "Splodge", ""},
      {"last in a container", head + "Container ( Splodge ( 1 ) )\n", static_cast<std::int32_t>(kMF3D_UnknownTag),
       "Splodge", "1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MF3DFile* stream = nullptr;
    ASSERT_EQ(MF3DOpenInputStdCFile(Write_File("unknown.3dmf", c.bytes).c_str(), &stream), 0);
    MF3DObjHeader* o = nullptr;
    std::vector<std::uint32_t> tags;
    // Any nonzero status ends the loop, so the check of the last tag below is what shows that
    // reading got far enough.
    while (MF3DReadAnObject(stream, &o) == 0) {
      tags.push_back(o->objectType);
      if (o->objectType == kMF3D_UnknownTag) {
        auto* u = reinterpret_cast<MF3DUnknownObj*>(o);
        EXPECT_EQ(u->objectType, c.objectType);
        if (c.typeName) EXPECT_STREQ(u->objectName, c.typeName);
        else EXPECT_EQ(u->objectName, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(u->contents), u->size), c.contents);
        EXPECT_EQ(u->contents == nullptr, c.contents.empty());
      }
      EXPECT_EQ(MF3DDisposeObject(o), 0);
    }
    // In the container case the closing bracket yields one more object after the unknown one.
    EXPECT_EQ(tags.back(), std::string(c.name) == "last in a container" ? MF3D_Tag("endc") : kMF3D_UnknownTag);
    EXPECT_EQ(MF3DClose(stream), 0);
  }
}

// Both names of "lght" read the same record; a short one fails alone.
TEST(MF3DTypeTable, BothLightNamesGiveLightData) {
  MF3DFile* stream = nullptr;
  const std::string path = Write_File("light.3dmf", "3DMetafile ( 1 6 Normal > )\nLight ( True 0.5 1 0 0 )\n"
                                                    "LightData ( True 0.5 1 0 0 )\nLight ( 1 2 )\nPoint ( 0 1 2 )\n");
  ASSERT_EQ(MF3DOpenInputStdCFile(path.c_str(), &stream), 0);
  MF3DObjHeader* o = nullptr;
  // The first object is the file header, which is dropped before the lights.
  ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
  MF3DDisposeObject(o);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
    EXPECT_EQ(Tag_Text(o->objectType), "lght");
    auto* light = reinterpret_cast<MF3DLightDataObj*>(o);
    EXPECT_EQ(light->on, 1);
    // 0.5 and 1 have exact float values, so plain equality is enough.
    EXPECT_EQ(light->intensity, 0.5f);
    EXPECT_EQ(light->color[0], 1.0f);
    EXPECT_EQ(light->color[2], 0.0f);
    MF3DDisposeObject(o);
  }
  EXPECT_EQ(MF3DReadAnObject(stream, &o), kMF3D_ParseError);  // no colour
  // The failed read has consumed the whole short light, so the next read starts at the point.
  ASSERT_EQ(MF3DReadAnObject(stream, &o), 0);
  EXPECT_EQ(Tag_Text(o->objectType), "pnt ");
  MF3DDisposeObject(o);
  EXPECT_EQ(MF3DReadAnObject(stream, &o), kMF3D_NoMoreObjects);
  EXPECT_EQ(MF3DClose(stream), 0);
}

TEST(MF3DTypeTable, ReferencesCannotBeResolvedInThisBuild) {
  MF3DReferenceObj reference = {{MF3D_Tag("rfrn"), nullptr}, 2};
  // Same record layout with another tag: the check goes by the tag, not by the contents.
  MF3DReferenceObj other = {{MF3D_Tag("box "), nullptr}, 2};
  MF3DFile stream;
  EXPECT_EQ(MF3DResolveReference(&stream, &reference.header, nullptr), kMF3D_ReferenceNotFound);
  EXPECT_EQ(MF3DResolveReference(&stream, &other.header, nullptr), kMF3D_NotAReference);
  EXPECT_EQ(MF3DResolveReference(nullptr, &reference.header, nullptr), kMF3D_NullParameter);
}

}  // namespace
