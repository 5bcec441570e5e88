// Binary scene file codes: every table entry round-trips; a code from a
// file outside a table fails the conversion with a report instead of
// ending the program; the anti-alias packets are taken only by their
// reader and written in their order.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/lumora.h"

namespace {

using vx_reports::Capture;

// Calls LX_Init_Tokens before each test, so the tokens compared below, such as Lt_OFF, are set up
// whichever test runs first or alone. In a run of the whole suite it is called again in the same
// process, and has to stand that.
class BdfCodes : public ::testing::Test {
 protected:
  void SetUp() override { LX_Init_Tokens(); }
};

TEST_F(BdfCodes, SamplingNeverFails) {
  // The file code is the index in this array: 453 is written as 2, and 2 reads back as 453.
  // Reordering the entries would change what the test takes a file to mean.
  const std::int16_t codes[] = {452, 456, 453, 457};
  for (std::int16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Convert_SamplingMethod_To_BDF_Token(codes[i]), i);
    EXPECT_EQ(Convert_SamplingMethod_From_BDF_Token(i), codes[i]);
  }
  EXPECT_EQ(Convert_SamplingMethod_To_BDF_Token(489), 4);  // disabled
  EXPECT_EQ(Convert_SamplingMethod_From_BDF_Token(4), 489);
  EXPECT_EQ(Convert_SamplingMethod_From_BDF_Token(-3), 489);
  EXPECT_EQ(Convert_SamplingMethod_From_BDF_Token(99), 489);
}

TEST_F(BdfCodes, TablesRoundTripAndRefuseCodesOutsideThem) {
  Capture reports(true);
  for (std::int16_t file_code = 0; file_code < 14; ++file_code) {
    std::int16_t token_code = 0;
    ASSERT_EQ(Convert_ImageFileType_From_BDF_Token(file_code, &token_code), 0);
    EXPECT_EQ(Convert_ImageFileType_To_BDF_Token(token_code), file_code);
  }
  for (std::int16_t file_code = 0; file_code < 4; ++file_code) {
    std::int16_t token_code = 0;
    ASSERT_EQ(Convert_CullingType_From_BDF_Token(file_code, &token_code), 0);
    EXPECT_EQ(Convert_CullingType_To_BDF_Token(token_code), file_code);
  }
  for (std::int16_t file_code = 0; file_code < 11; ++file_code) {
    LdToken token = nullptr;
    ASSERT_EQ(Convert_TYPEx_From_BDF_Token(file_code, &token), 0);
    EXPECT_EQ(Convert_TYPEx_To_BDF_Token(token), file_code);
  }
  LdToken off = nullptr;
  Convert_TYPEx_From_BDF_Token(10, &off);
  EXPECT_EQ(off, Lt_OFF);
  EXPECT_TRUE(reports.all().empty());

  // 77 and Lt_ON mark the outputs, so the checks can tell an untouched one from a written one: a
  // refused code leaves the short at 77 but sets the token to null. The codes tried lie just
  // outside the tables: 14 follows 13, -1 precedes 0 and 11 follows 10.
  std::int16_t code = 77;
  LdToken token = Lt_ON;
  EXPECT_EQ(Convert_ImageFileType_From_BDF_Token(14, &code), 1);
  EXPECT_EQ(Convert_CullingType_From_BDF_Token(-1, &code), 1);
  EXPECT_EQ(Convert_TYPEx_From_BDF_Token(11, &token), 1);
  EXPECT_EQ(code, 77);
  EXPECT_EQ(token, nullptr);
  EXPECT_EQ(reports.count("ERR_BDF_BADCODE"), 3);
  EXPECT_EQ(vx_reports::severity_of("ERR_BDF_BADCODE"), LX_RECOVERABLE);

  // Writing a value the scene should never hold is the program's fault.
  EXPECT_THROW(Convert_ImageFileType_To_BDF_Token(12345), LX_Abort);
}

TEST_F(BdfCodes, AntiAliasPackets) {
  std::vector<unsigned char> bytes;
  {
    // There is no Flush here, so the block must close, and end the writer, before the bytes are
    // opened for reading.
    LX_BDF_Writer w(&bytes);
    const LX_BDF_AntiAlias aa{1, 3, 5};
    ASSERT_EQ(LX_BDF_Write_Common_AntiAlias_Params(&w, &aa), 0);
    const std::int16_t other = 9;
    LX_FileWritePacket_Short(&w, 1, 2399, &other);
  }
  LX_BDF_Reader r;
  r.Open_Memory(bytes.data(), bytes.size());
  LX_BDF_AntiAlias read{0, 0, 0};
  std::vector<std::uint16_t> order;
  for (int i = 0; i < 4; ++i) {
    std::uint16_t op;
    std::int32_t len;
    ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, "f", &op, &len), 0);
    order.push_back(op);
    const std::uint64_t before = r.Offset();
    // An opcode that is not an anti-alias one gives -1 and leaves the offset at the payload, so
    // another reader can still take the packet. 2399 is written last, so its unread payload is not
    // mistaken for a further header.
    const int taken = LX_BDF_Read_Common_AntiAlias_Param(&r, op, &read);
    EXPECT_EQ(taken, op == 2399 ? -1 : 0);
    if (taken < 0) {
      EXPECT_EQ(r.Offset(), before);
    }
  }
  EXPECT_EQ(order, (std::vector<std::uint16_t>{13, 2161, 2162, 2399}));
  EXPECT_EQ(read.enabled, 1);
  EXPECT_EQ(read.oversample_x, 3);
  EXPECT_EQ(read.oversample_y, 5);
}

}  // namespace
