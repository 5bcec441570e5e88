// Import I/O string, path and element-array utilities.
#include <gtest/gtest.h>

#include <cstring>

#include "toolkit/runtime/api/lx_memory.h"
#include "translator/frontend/import_io_utils.h"

namespace {

// Checks the Import I/O helpers that trim, split, case-fold and copy strings, then the linked
// array that hands out elements block by block. The string tests compare each result with a
// literal. The array tests fill a list through its head pointer, read it back through the relative
// and absolute calls, and free it through the same pointer.
TEST(ImportIOStrings, StripWhitespace) {
  struct Case {
    const char* in;
    // Spaces and tabs go from both ends, but line ends only from the tail: "\n abc" keeps its
    // leading newline.
    const char* out;
  } cases[] = {{"  \tabc \t\r\n", "abc"}, {" \t \t", ""}, {"\n abc", "\n abc"}, {"a b", "a b"}, {"", ""}};
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(Import_IO_Strip_Whitespace(s), std::strlen(c.out));
    EXPECT_EQ(s, c.out);
    // Stripping works in place, so the literal is copied with its terminator into writable memory.
    std::vector<char> buffer(c.in, c.in + std::strlen(c.in) + 1);
    EXPECT_EQ(Import_IO_Strip_Whitespace(buffer.data()), std::strlen(c.out));
    EXPECT_STREQ(buffer.data(), c.out);
  }
}

TEST(ImportIOStrings, BaseNamesAndDirectories) {
  struct Case {
    const char* path;
    const char* base;
    const char* directory;
  } cases[] = {
      {"/models/chair.v2.dxf", "chair", "/models/"},
      {"dir\\sub\\Wood.TGA", "Wood", "dir\\sub\\"},
      {"plain", "plain", ""},
      {"a:b.obj", "a:b", ""},
      {"trailing/", "", "trailing/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Import_IO_ExtractBaseFileName(c.path), c.base) << c.path;
    EXPECT_EQ(Import_IO_ExtractBaseFilePath(c.path), c.directory) << c.path;
  }
  EXPECT_EQ(Import_IO_ExtractBaseFilePath(nullptr), "");
}

TEST(ImportIOStrings, CaseSearchAndCopies) {
  char text[] = "MiXed-09";
  EXPECT_EQ(Import_IO_String_To_Lower(text, text), 8);
  EXPECT_STREQ(text, "mixed-09");
  char upper[16];
  Import_IO_String_To_Upper("abc", upper);
  EXPECT_STREQ(upper, "ABC");
  EXPECT_EQ(Import_IO_In_String("the mesh name", "mesh"), 1);
  EXPECT_EQ(Import_IO_In_String("me", "mesh"), 0);

  char* owned = nullptr;
  Import_IO_Copy_String(&owned, "first");
  // Source and destination are the same buffer here, so the old text must not be released before
  // it has been copied.
  Import_IO_Copy_String(&owned, owned);  // a copy of itself
  EXPECT_STREQ(owned, "first");
  Import_IO_Copy_String(&owned, nullptr);
  EXPECT_EQ(owned, nullptr);
}

struct Element {
  int index;
  double value;
};

TEST(ImportIOArrays, ElementsStayPutAndReadBackInOrder) {
  Import_Element_Array* head = nullptr;
  EXPECT_EQ(Import_IO_Compute_Array_Memory_Usage(&head), 0);
  std::vector<Element*> handed_out;
  // 45 elements at 20 to a block fill two blocks and put 5 in a third.
  for (int i = 0; i < 45; ++i) {
    auto* e = static_cast<Element*>(Import_IO_Get_Element(&head, sizeof(Element), 20));
    e->index = i;
    e->value = i * 0.5;
    handed_out.push_back(e);
  }
  for (int i = 0; i < 45; ++i) EXPECT_EQ(handed_out[i]->index, i);  // nothing moved
  for (int i = 0; i < 45; ++i) {
    // A nonzero first argument restarts at the first element; zero steps on from the last one
    // read.
    auto* e = static_cast<Element*>(Import_IO_Retrieve_Element_Rel(i == 0, head));
    ASSERT_EQ(e, handed_out[i]);
  }
  // Indices count from 0, so 20 is the first element of the second block.
  EXPECT_EQ(Import_IO_Retrieve_Element_Abs(20, head), handed_out[20]);
  EXPECT_EQ(Import_IO_Retrieve_Element_Rel(0, head), handed_out[21]);  // continues after it
  // Each block counts 32 bytes of header, but only elements handed out are counted, not the 15
  // free places.
  EXPECT_EQ(Import_IO_Compute_Array_Memory_Usage(&head), 3 * 32 + 45 * static_cast<long long>(sizeof(Element)));
  Import_IO_Free_Array(&head);
  EXPECT_EQ(head, nullptr);
}

TEST(ImportIOArrays, TwentyOneElementsCountTwoHeaders) {
  Import_Element_Array* head = nullptr;
  // The 21st element opens a second block: 64 + 168 = 232 bytes.
  for (int i = 0; i < 21; ++i) Import_IO_Get_Element(&head, 8, 20);
  EXPECT_EQ(Import_IO_Compute_Array_Memory_Usage(&head), 2 * 32 + 21 * 8);
  Import_IO_Free_Array(&head);
}

TEST(ImportIOArrays, ReadingPastTheEndIsFatal) {
  Import_Element_Array* head = nullptr;
  for (int i = 0; i < 3; ++i) Import_IO_Get_Element(&head, 4, 20);
  testing::internal::CaptureStderr();
  // Three reads use up the three elements, so the next relative read must throw.
  Import_IO_Retrieve_Element_Rel(1, head);
  Import_IO_Retrieve_Element_Rel(0, head);
  Import_IO_Retrieve_Element_Rel(0, head);
  EXPECT_THROW(Import_IO_Retrieve_Element_Rel(0, head), Import_IO_Fatal_Error);
  EXPECT_THROW(Import_IO_Retrieve_Element_Abs(3, head), Import_IO_Fatal_Error);
  EXPECT_THROW(Import_IO_Retrieve_Element_Abs(-1, head), Import_IO_Fatal_Error);
  EXPECT_THROW(Import_IO_Retrieve_Element_Rel(1, nullptr), Import_IO_Fatal_Error);
  EXPECT_THROW(Import_IO_Get_Element(&head, 0, 20), Import_IO_Fatal_Error);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Internal error! An array retrieval was made past the end of the linked list.\n"),
            std::string::npos);
  // The failed calls leave the list intact, and it still has to be freed.
  Import_IO_Free_Array(&head);
}

}  // namespace
