// Binary scene file packets: every payload type reads back as written in
// both byte orders, doubles stand in for floats where the precision code
// says so, the packed arrays take the runs and sizes the format gives, and
// the bounded reader refuses what a damaged file claims (lengths, counts,
// nesting, reads past a packet) with a report, failing from then on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/lifecycle.h"

namespace {

using vx_reports::Capture;

// Picks whichever order the host does not use, so tests that loop over both orders exercise
// swapped data on either kind of machine.
std::int16_t other_order() { return Lv_Machine_EndianMode == LX_ENDIAN_BIG ? LX_ENDIAN_LITTLE : LX_ENDIAN_BIG; }

// Bytes written by a writer of the given order, read back by a reader told
// the same order.
struct Round_Trip {
  // Members are built in the order they are declared, so bytes must stay above writer, which is
  // given its address. They are destroyed in reverse, so the vector also outlives the writer.
  explicit Round_Trip(std::int16_t order) : order(order), writer(&bytes, order) {}
  // Call this once everything is written: it hands over the address and size the vector has at
  // that moment. The flush comes first so that bytes the writer still holds are counted in that
  // size.
  LX_BDF_Reader& read() {
    writer.Flush();
    reader.Open_Memory(bytes.data(), bytes.size());
    reader.byte_order = order;
    return reader;
  }
  std::int16_t order;
  std::vector<unsigned char> bytes;
  LX_BDF_Writer writer;
  LX_BDF_Reader reader;
};

// A failed ASSERT in a helper leaves only the helper, so the calling test carries on with its next
// line. Blocks are expected with a length of -1, since their end is marked by a packet of its own
// and not by a byte count.
void expect_header(LX_BDF_Reader& r, std::uint16_t opcode, std::int32_t length) {
  std::uint16_t op = 0;
  std::int32_t len = 0;
  ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, "f.bdf", &op, &len), 0);
  EXPECT_EQ(op, opcode);
  EXPECT_EQ(len, length);
}

TEST(BdfPackets, EveryPayloadReadsBackInBothByteOrders) {
  for (const std::int16_t order : {Lv_Machine_EndianMode, other_order()}) {
    SCOPED_TRACE(order);
    Round_Trip t(order);
    LX_BDF_Writer* w = &t.writer;
    const std::int16_t shorts[] = {1, -2, 32767};
    const std::int32_t longs[] = {-70000, 0x12345678};
    const float floats[] = {1.5f, -0.1f};
    const double doubles[] = {3.141592653589793, -1e30};
    const LdQuaternion quats[] = {{0.1, 0.2, 0.3, 0.9}, {-1, 0, 0, 1e-9}};
    const LX_RGBA colours[] = {{0.25f, 0.5f, 0.75f, 1.0f}};
    const float vertices[] = {1, 2, 3, -4, -5, -6.5f};
    LdMatrix m{};
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(i) * 0.5f;
    // The fourth and eighth values are 1 because the packet has no room for them: it is expected
    // at 28 bytes, while eight floats take 32. The reader has to put them back for the comparison
    // of all eight to hold.
    const float box[8] = {-1, -2, -3, 1, 4, 5, 6, 1};
    ASSERT_EQ(LX_FileWrite_BlockBegin(w, 1000), 0);
    ASSERT_EQ(LX_FileWritePacket_Short(w, 3, 20, shorts), 0);
    ASSERT_EQ(LX_FileWritePacket_Long(w, 2, 21, longs), 0);
    ASSERT_EQ(LX_FileWritePacket_Float(w, 2, 22, floats), 0);
    ASSERT_EQ(LX_FileWritePacket_Double(w, 2, 23, doubles), 0);
    ASSERT_EQ(LX_FileWritePacket_Quaternion(w, 2, 24, quats), 0);
    ASSERT_EQ(LX_FileWritePacket_Color(w, 1, 25, colours), 0);
    ASSERT_EQ(LX_FileWritePacket_Vertex(w, 2, 26, vertices), 0);
    ASSERT_EQ(LX_FileWritePacket_Matrix(w, 27, &m), 0);
    ASSERT_EQ(LX_FileWritePacket_BBox(w, box), 0);
    ASSERT_EQ(LX_FileWritePacket_String(w, 9, "wheel#2"), 0);
    ASSERT_EQ(LX_FileWritePacket_Raw(w, 3, 28, "\x01\x00\xff"), 0);
    ASSERT_EQ(LX_FileWrite_BlockEnd(w, 1000), 0);

    LX_BDF_Reader& r = t.read();
    expect_header(r, 1000, -1);
    // Reading the header is what opens the block, so the depth is already 1 here. It falls back to
    // 0 when the end header, opcode 1001 for block 1000, is read.
    EXPECT_EQ(r.Depth(), 1);
    std::int16_t s[3];
    std::int32_t l[2];
    float f[2];
    double d[2];
    LdQuaternion q[2];
    LX_RGBA c[1];
    float v[6];
    LdMatrix mr{};
    float* b = nullptr;
    std::string text;
    std::vector<unsigned char> raw;
    expect_header(r, 20, 6);
    ASSERT_EQ(LX_FileRead_Short(&r, 3, s), 0);
    // packet_bytes counts the payload taken since the header, here three shorts of two bytes. It
    // should match the header's length once a packet is read.
    EXPECT_EQ(r.packet_bytes, 6);
    expect_header(r, 21, 8);
    ASSERT_EQ(LX_FileRead_Long(&r, 2, l), 0);
    expect_header(r, 22, 8);
    ASSERT_EQ(LX_FileRead_Float(&r, 2, f), 0);
    expect_header(r, 23, 16);
    ASSERT_EQ(LX_FileRead_Double(&r, 2, d), 0);
    expect_header(r, 24, 64);
    ASSERT_EQ(LX_FileRead_Quaternion(&r, 2, q), 0);
    expect_header(r, 25, 16);
    ASSERT_EQ(LX_FileRead_Color(&r, 1, c), 0);
    // A precision code of two bytes comes before the coordinates: 2 + 6 * 4 = 26. The matrix below
    // has the same prefix, 2 + 16 * 4 = 66.
    expect_header(r, 26, 26);
    ASSERT_EQ(LX_FileRead_Vertex(&r, 2, v), 0);
    expect_header(r, 27, 66);
    ASSERT_EQ(LX_FileRead_Matrix(&r, &mr), 0);
    expect_header(r, 2, 28);
    ASSERT_EQ(LX_FileRead_BBox(&r, &b), 0);
    // A text is a two-byte count and its characters with no terminator, 2 + 7 = 9. Raw bytes have
    // a four-byte count instead, so the three bytes below make 4 + 3 = 7.
    expect_header(r, 9, 9);
    ASSERT_EQ(LX_FileRead_String(&r, &text), 0);
    expect_header(r, 28, 7);
    ASSERT_EQ(LX_FileRead_Raw(&r, &raw), 0);
    expect_header(r, 1001, -1);
    EXPECT_EQ(r.Depth(), 0);

    EXPECT_EQ(std::vector<std::int16_t>(s, s + 3), std::vector<std::int16_t>(shorts, shorts + 3));
    EXPECT_EQ(l[0], longs[0]);
    EXPECT_EQ(l[1], longs[1]);
    EXPECT_EQ(f[1], floats[1]);
    EXPECT_EQ(d[0], doubles[0]);
    EXPECT_EQ(d[1], doubles[1]);
    EXPECT_EQ(q[0].w, 0.9);
    EXPECT_EQ(q[1].w, 1e-9);
    EXPECT_EQ(c[0].b, 0.75f);
    // Comparing memory asks for the same bits, which is stricter than comparing floats by value.
    EXPECT_EQ(std::memcmp(v, vertices, sizeof v), 0);
    EXPECT_EQ(std::memcmp(&mr, &m, sizeof m), 0);
    EXPECT_EQ(std::memcmp(b, box, sizeof box), 0);
    // LX_FileRead_BBox hands back a box that the caller owns and must release with free, not
    // delete.
    std::free(b);
    EXPECT_EQ(text, "wheel#2");
    EXPECT_EQ(raw, (std::vector<unsigned char>{1, 0, 255}));
    EXPECT_FALSE(r.Failed());
  }
}

TEST(BdfPackets, BytesOfTheOtherOrderAreSwapped) {
  Round_Trip t(LX_ENDIAN_BIG);
  const std::int16_t value = 0x0102;
  LX_FileWritePacket_Short(&t.writer, 1, 0x0A0B, &value);
  t.writer.Flush();
  // The header takes six bytes, the opcode in two and the payload length in four, and the value
  // follows. The expected bytes are spelled out because a round trip alone would also pass if
  // writer and reader shared the same wrong order.
  EXPECT_EQ(t.bytes, (std::vector<unsigned char>{0x0A, 0x0B, 0, 0, 0, 2, 0x01, 0x02}));
}

TEST(BdfPackets, DoublesStandInWhereThePrecisionIsNotFour) {
  Round_Trip t(Lv_Machine_EndianMode);
  const std::int16_t precision = 8;
  const double xyz[] = {0.5, -2.25, 1e10};
  double matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = i + 0.125;
  // These are bare values without packet headers, so the payload can be given a precision code of
  // 8 followed by doubles. The readers must look at that code to know how wide the numbers after
  // it are.
  LX_FileWrite_Short(&t.writer, 1, &precision);
  LX_FileWrite_Double(&t.writer, 3, xyz);
  LX_FileWrite_Short(&t.writer, 1, &precision);
  LX_FileWrite_Double(&t.writer, 16, matrix);
  LX_BDF_Reader& r = t.read();
  float v[3];
  LdMatrix m{};
  ASSERT_EQ(LX_FileRead_Vertex(&r, 1, v), 0);
  ASSERT_EQ(LX_FileRead_Matrix(&r, &m), 0);
  EXPECT_EQ(v[1], -2.25f);
  EXPECT_EQ(v[2], 1e10f);
  EXPECT_EQ(m.m[3][3], 15.125f);
  // The offset shows that doubles were really taken: a code and three doubles, then a code and
  // sixteen, 156 bytes in all. With floats it would stop at 2 + 12 + 2 + 64 = 80.
  EXPECT_EQ(r.Offset(), 2 + 24 + 2 + 128u);
}

TEST(BdfPackets, NullTextsAndBoxes) {
  Round_Trip t(Lv_Machine_EndianMode);
  ASSERT_EQ(LX_FileWritePacket_String(&t.writer, 9, nullptr), 0);
  ASSERT_EQ(LX_FileWritePacket_BBox(&t.writer, nullptr), 0);
  LX_BDF_Reader& r = t.read();
  // A null text still makes a packet, a six-byte header and a two-byte count of zero. Those are
  // all the 8 bytes there are, so a null box writes nothing, not even a header.
  EXPECT_EQ(t.bytes.size(), 8u);
  expect_header(r, 9, 2);
  // Filled beforehand, so that reading back an empty string proves the terminator was written.
  char buffer[4] = "xyz";
  ASSERT_EQ(LX_FileRead_String(&r, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

// --- packed arrays -------------------------------------------------------------

std::vector<unsigned char> packed_shorts(const std::vector<std::int16_t>& values, std::int32_t* measured) {
  std::vector<unsigned char> bytes;
  LX_BDF_Writer w(&bytes, LX_ENDIAN_LITTLE);
  // With 1 as the fourth argument the call only measures: the size goes to measured and nothing is
  // written. Had it written as well, the bytes returned below would hold the array twice and fail
  // the callers' comparisons.
  EXPECT_EQ(LX_FileWrite_CompressedShortArray(&w, static_cast<std::int32_t>(values.size()), values.data(), 1, measured), 0);
  EXPECT_TRUE(bytes.empty());
  std::int32_t after = -1;
  EXPECT_EQ(LX_FileWrite_CompressedShortArray(&w, static_cast<std::int32_t>(values.size()), values.data(), 0, &after), 0);
  // A writing call sets the size to 0, replacing the -1, so the size must be taken from a
  // measuring call.
  EXPECT_EQ(after, 0);
  w.Flush();
  return bytes;
}

TEST(BdfPacked, ShortRunsAsTheFormatGivesThem) {
  std::int32_t size = 0;
  // After the four-byte count come runs led by a signed byte. A negative n repeats the next value
  // 1 - n times: 0xFE is -2, so 1 comes three times, and 0xFF is -1, so 3 comes twice. 0x00 leads
  // a single literal, the 2. The size is 4 + 3 * 3 = 13.
  EXPECT_EQ(packed_shorts({1, 1, 1, 2, 3, 3}, &size),
            (std::vector<unsigned char>{6, 0, 0, 0, 0xFE, 1, 0, 0x00, 2, 0, 0xFF, 3, 0}));
  EXPECT_EQ(size, 13);

  const std::vector<unsigned char> bytes = packed_shorts(std::vector<std::int16_t>(300, 7), &size);
  ASSERT_EQ(bytes.size(), 13u);
  // Bytes 4, 7 and 10 lead the three runs, each three bytes long. The writer ends a run at 128
  // values, which is -127, and the 44 left over give 1 - 44 = -43.
  EXPECT_EQ(static_cast<signed char>(bytes[4]), -127);
  EXPECT_EQ(static_cast<signed char>(bytes[7]), -127);
  EXPECT_EQ(static_cast<signed char>(bytes[10]), -43);  // 128 + 128 + 44

  // A lone value left over from a long repeat is a literal of one.
  const std::vector<unsigned char> odd = packed_shorts(std::vector<std::int16_t>(129, 7), &size);
  EXPECT_EQ(odd, (std::vector<unsigned char>{129, 0, 0, 0, 0x81, 7, 0, 0x00, 7, 0}));

  packed_shorts({}, &size);
  EXPECT_EQ(size, 4);
}

TEST(BdfPacked, ShortsAndVerticesReadBackInBothOrders) {
  std::vector<std::int16_t> shorts;
  std::vector<float> vertices;
  for (int i = 0; i < 1000; ++i) {
    // Mixes threes of the value 5 with stretches of changing values, so both repeats and literals
    // occur. In the vertices x stays the same for 200 entries, longer than one run can hold, y
    // changes at each entry and z never does.
    shorts.push_back(static_cast<std::int16_t>(i % 7 < 3 ? 5 : i));
    vertices.insert(vertices.end(), {static_cast<float>(i / 200), static_cast<float>(i) * 0.5f, -1.0f});
  }
  for (const std::int16_t order : {Lv_Machine_EndianMode, other_order()}) {
    Round_Trip t(order);
    ASSERT_EQ(LX_FileWritePacket_CompressedShortArray(&t.writer, 1000, 40, shorts.data()), 0);
    ASSERT_EQ(LX_FileWritePacket_CompressedVertexArray(&t.writer, 1000, 41, vertices.data()), 0);
    LX_BDF_Reader& r = t.read();
    std::vector<std::int16_t> s;
    std::vector<float> v;
    std::int32_t count = 0;
    std::uint16_t op = 0;
    std::int32_t length = 0;
    ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, "f", &op, &length), 0);
    ASSERT_EQ(LX_FileRead_CompressedShortArray(&r, &s, &count), 0);
    // The writer has to put the packed length in the header before the data. Matching it against
    // the bytes really taken shows that the measured and the written size agree.
    EXPECT_EQ(r.packet_bytes, length);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(s, shorts);
    ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, "f", &op, &length), 0);
    ASSERT_EQ(LX_FileRead_CompressedVertexArray(&r, &v, &count), 0);
    EXPECT_EQ(r.packet_bytes, length);
    EXPECT_EQ(v, vertices);
  }
  // Empty arrays, whose data may be null: the count (and precision) alone.
  std::int32_t size = 0;
  std::vector<unsigned char> none;
  LX_BDF_Writer w(&none);
  ASSERT_EQ(LX_FileWrite_CompressedVertexArray(&w, 0, nullptr, 1, &size), 0);
  EXPECT_EQ(size, 6);
  ASSERT_EQ(LX_FileWritePacket_CompressedVertexArray(&w, 0, 41, nullptr), 0);
  ASSERT_EQ(LX_FileWritePacket_CompressedShortArray(&w, 0, 40, nullptr), 0);
  w.Flush();
  // Two packets of a six-byte header each: the vertices add a count of four bytes and a precision
  // code of two, the shorts add the count alone.
  EXPECT_EQ(none.size(), 6u + 6u + 6u + 4u);
  LX_BDF_Reader r;
  r.Open_Memory(none.data(), none.size());
  std::uint16_t op;
  std::int32_t length;
  // The vectors start with one element and the count at -1, so the checks show that reading an
  // empty array clears and sets them instead of leaving them alone.
  std::vector<float> v{1.0f};
  std::vector<std::int16_t> s{1};
  std::int32_t count = -1;
  ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, "f", &op, &length), 0);
  ASSERT_EQ(LX_FileRead_CompressedVertexArray(&r, &v, &count), 0);
  EXPECT_TRUE(v.empty());
  ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, "f", &op, &length), 0);
  ASSERT_EQ(LX_FileRead_CompressedShortArray(&r, &s, &count), 0);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(count, 0);
}

// A packed payload made by hand: the count, then the bytes given.
std::vector<unsigned char> little_packet(std::uint16_t opcode, std::vector<unsigned char> payload) {
  std::vector<unsigned char> bytes;
  LX_BDF_Writer w(&bytes, LX_ENDIAN_LITTLE);
  // The length is the payload's true size, so any false claim in a test lies inside the payload.
  // Put passes those bytes on as given, so callers must spell their numbers in little-endian
  // order.
  LX_FileWrite_PacketHeader(&w, opcode, static_cast<std::int32_t>(payload.size()));
  w.Put(payload.data(), payload.size());
  w.Flush();
  return bytes;
}

struct Little_Reader {
  // The bytes are moved into a member first, and that member is what gets opened, so the memory
  // lasts as long as the reader does. bytes must stay declared above r to be destroyed after it.
  explicit Little_Reader(std::vector<unsigned char> b) : bytes(std::move(b)) {
    r.Open_Memory(bytes.data(), bytes.size());
    r.byte_order = LX_ENDIAN_LITTLE;
  }
  std::vector<unsigned char> bytes;
  LX_BDF_Reader r;
};

TEST(BdfPacked, RunsPastTheCount) {
  Capture reports;
  {
    // -128 stands for 129 values; the count is 129.
    Little_Reader in(little_packet(40, {129, 0, 0, 0, 0x80, 9, 0}));
    std::uint16_t op;
    std::int32_t len;
    LX_Read_BDF_PacketHeader(&in.r, "f", &op, &len);
    std::vector<std::int16_t> s;
    std::int32_t count = 0;
    // 0x80 is -128, and 1 + 128 = 129 fills the count exactly, so this is a valid run although the
    // writer itself stops at 128.
    ASSERT_EQ(LX_FileRead_CompressedShortArray(&in.r, &s, &count), 0);
    EXPECT_EQ(s, std::vector<std::int16_t>(129, 9));
  }
  {
    // Three values promised, four given: kept to three, reported, read.
    Little_Reader in(little_packet(40, {3, 0, 0, 0, 0xFD, 9, 0}));
    std::uint16_t op;
    std::int32_t len;
    LX_Read_BDF_PacketHeader(&in.r, "f", &op, &len);
    std::vector<std::int16_t> s;
    std::int32_t count = 0;
    // 0xFD is -3, a repeat of four. The surplus value is dropped and reported, but the call still
    // succeeds, unlike the vertex case that follows.
    ASSERT_EQ(LX_FileRead_CompressedShortArray(&in.r, &s, &count), 0);
    EXPECT_EQ(s, std::vector<std::int16_t>(3, 9));
    EXPECT_EQ(reports.count("ERR_BDF_UNCSHORT"), 1);
  }
  {
    // Two vertices promised, a plane run of three: the read fails.
    Little_Reader in(little_packet(41, {2, 0, 0, 0, 4, 0, 0xFE, 0, 0, 0x80, 0x3F, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0}));
    std::uint16_t op;
    std::int32_t len;
    LX_Read_BDF_PacketHeader(&in.r, "f", &op, &len);
    std::vector<float> v;
    std::int32_t count = 0;
    // After the count and the precision code 4, 0xFE repeats 1.0 three times in the first plane,
    // one more than the two vertices allow. The later planes, each led by 0xFF for two values, are
    // correct, so only the first can cause the failure.
    EXPECT_EQ(LX_FileRead_CompressedVertexArray(&in.r, &v, &count), 1);
    EXPECT_EQ(vx_reports::severity_of("ERR_BDF_UNCVERTEX2"), LX_RECOVERABLE);
    EXPECT_TRUE(in.r.Failed());
  }
}

// --- the bounded reader ------------------------------------------------------------

struct Bad_Case {
  const char* name;
  // The whole input, header included. Its opcode picks the reader in the loop below: 28 for raw
  // bytes, 9 for a text, 40 for packed shorts and anything else for packed vertices.
  std::vector<unsigned char> bytes;
  const char* key;
};

TEST(BdfReader, RefusesWhatADamagedFileClaims) {
  auto header = [](std::uint16_t op, std::int32_t length) {
    std::vector<unsigned char> b;
    LX_BDF_Writer w(&b, LX_ENDIAN_LITTLE);
    LX_FileWrite_PacketHeader(&w, op, length);
    w.Flush();
    return b;
  };
  auto join = [](std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The first three cases fail in the header, the others in the payload. A packed count may exceed
  // the bytes left, since three bytes can stand for up to 129 shorts, but 2^31-1 is beyond any
  // such run and must be refused as a count. In the last case five values could fit in three bytes
  // as one repeat, so the count passes and it is the runs that give out.
  const Bad_Case cases[] = {
      {"length -7", header(9, -7), "ERR_BDF_BADLEN"},
      {"length 2^31-1", join(header(9, 0x7fffffff), {1, 2, 3}), "ERR_BDF_BADLEN"},
      {"cut header", {9, 0, 0}, "ERR_BDF_PREEOF"},
      {"raw count above packet", little_packet(28, {200, 0, 0, 0, 1, 2, 3}), "ERR_BDF_BADCOUNT"},
      {"raw count negative", little_packet(28, {0xFF, 0xFF, 0xFF, 0xFF}), "ERR_BDF_BADCOUNT"},
      {"string count above packet", little_packet(9, {10, 0, 'a'}), "ERR_BDF_BADCOUNT"},
      {"packed count 2^31-1", little_packet(40, {0xFF, 0xFF, 0xFF, 0x7F, 0x80, 1, 0}), "ERR_BDF_BADCOUNT"},
      {"packed vertex count 2^31-1", little_packet(41, {0xFF, 0xFF, 0xFF, 0x7F, 4, 0, 0x80, 0, 0, 0, 0}),
       "ERR_BDF_BADCOUNT"},
      {"packed runs end early", little_packet(40, {5, 0, 0, 0, 0x01, 1, 0}), "ERR_BDF_PREEOF"},
  };
  for (const Bad_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capture reports;
    Little_Reader in(c.bytes);
    std::uint16_t op = 0;
    std::int32_t len = 0;
    int failed = LX_Read_BDF_PacketHeader(&in.r, "f", &op, &len);
    // When the header itself is refused, op and len mean nothing, so no payload reader is tried
    // and the failure stands as the result.
    if (!failed) {
      if (op == 28) {
        std::vector<unsigned char> raw;
        failed = LX_FileRead_Raw(&in.r, &raw);
      } else if (op == 9) {
        std::string s;
        failed = LX_FileRead_String(&in.r, &s);
      } else if (op == 40) {
        std::vector<std::int16_t> s;
        std::int32_t n;
        failed = LX_FileRead_CompressedShortArray(&in.r, &s, &n);
      } else {
        std::vector<float> v;
        std::int32_t n;
        failed = LX_FileRead_CompressedVertexArray(&in.r, &v, &n);
      }
    }
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(reports.count(c.key)) << vx_reports::key_list(vx_reports::Join::blank_between);
    // Sticky: nothing more is read from a reader that failed.
    std::int16_t s;
    // Asking for zero values succeeds even on a failed reader, as no bytes are needed. The header
    // read after it does need bytes and returns 1.
    EXPECT_EQ(LX_FileRead_Short(&in.r, 0, &s), 0);
    EXPECT_EQ(LX_Read_BDF_PacketHeader(&in.r, "f", &op, &len), 1);
  }
}

TEST(BdfReader, TypedReadsStopAtThePacketsEnd) {
  Capture reports;
  Round_Trip t(Lv_Machine_EndianMode);
  const std::int16_t two[] = {1, 2};
  LX_FileWritePacket_Short(&t.writer, 2, 20, two);
  // A second packet follows so that the file has bytes enough for a third short. Only the limit of
  // the first packet, four bytes, can stop the read of six.
  LX_FileWritePacket_Short(&t.writer, 2, 21, two);
  LX_BDF_Reader& r = t.read();
  expect_header(r, 20, 4);
  std::int16_t three[3];
  EXPECT_EQ(LX_FileRead_Short(&r, 3, three), 1);
  EXPECT_EQ(reports.count("ERR_BDF_PASTEND"), 1);
}

TEST(BdfReader, TextsLongerThanTheBufferAreRefused) {
  Capture reports;
  Round_Trip t(Lv_Machine_EndianMode);
  LX_FileWritePacket_String(&t.writer, 9, "twelve chars");
  LX_BDF_Reader& r = t.read();
  expect_header(r, 9, 14);
  // The text has exactly twelve characters, so with its terminator it needs thirteen. This is the
  // largest buffer that must still be refused.
  char small[12];
  EXPECT_EQ(LX_FileRead_String(&r, small, sizeof small), 1);
  EXPECT_EQ(reports.count("ERR_BDF_LONGSTR"), 1);
}

TEST(BdfReader, SkipsNestedBlocksAndUnknownPacketsWithTheirWarnings) {
  Capture reports;
  Round_Trip t(Lv_Machine_EndianMode);
  LX_BDF_Writer* w = &t.writer;
  const std::int16_t one = 1;
  LX_FileWrite_BlockBegin(w, 1000);
  LX_FileWritePacket_Short(w, 1, 77, &one);  // unknown
  LX_FileWritePacket_Short(w, 1, 1, &one);   // unknown, never warned about
  LX_FileWrite_BlockBegin(w, 5000);          // unknown block with blocks inside
  LX_FileWrite_BlockBegin(w, 5000);
  LX_FileWritePacket_String(w, 9, "inside");
  LX_FileWrite_BlockEnd(w, 5000);
  LX_FileWritePacket_Short(w, 1, 12, &one);
  LX_FileWrite_BlockEnd(w, 5000);
  LX_FileWritePacket_Short(w, 1, 12, &one);  // read, but only half
  LX_FileWritePacket_Short(w, 1, 13, &one);
  LX_FileWrite_BlockEnd(w, 1000);
  LX_BDF_Reader& r = t.read();
  expect_header(r, 1000, -1);
  // Records which packets reach the handler. What lies inside the unknown block 5000 is skipped
  // without asking it, so neither "inside" nor the inner 12 shows up in the list.
  std::vector<std::uint16_t> handled;
  const int result = LX_BDF_Read_Block(&r, "f.bdf", 1000, [&](std::uint16_t op, std::int32_t) {
    handled.push_back(op);
    std::int16_t value = 0;
    if (op == 13) return LX_FileRead_Short(&r, 1, &value) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
    if (op == 12) {
      // Takes one of the two payload bytes and still claims the packet was read. The block reader
      // notices the difference, reports ERR_BDF_BADCNT and stops with 1, which is why 13 never
      // appears among the handled opcodes.
      const unsigned char* half = r.Take(1);
      return half ? LX_BDF_PACKET_READ : LX_BDF_PACKET_FAILED;
    }
    return LX_BDF_PACKET_UNKNOWN;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(handled, (std::vector<std::uint16_t>{77, 1, 5000, 12}));
  EXPECT_EQ(vx_reports::key_list(vx_reports::Join::blank_between),
            "ERR_BDF_BADOPCODE ERR_BDF_BADBLKOPCODE ERR_BDF_BADCNT");
}

TEST(BdfReader, NestingBeyondTheCapFailsWithoutRecursion) {
  Capture reports;
  Round_Trip t(Lv_Machine_EndianMode);
  for (int i = 0; i < 10000; ++i) LX_FileWrite_BlockBegin(&t.writer, 5000);
  for (int i = 0; i < 10000; ++i) LX_FileWrite_BlockEnd(&t.writer, 5000);
  LX_BDF_Reader& r = t.read();
  expect_header(r, 5000, -1);
  // The skip starts inside the block whose header was just read and must follow the nesting
  // inwards to find its end. It gives up at the cap with a single report, however many levels
  // remain.
  EXPECT_EQ(LX_Read_BDF_SkipPacket(&r, "f", 5000, -1, 0), 1);
  EXPECT_EQ(reports.count("ERR_BDF_DEPTH"), 1);

  // Nesting within the cap is skipped whole.
  Round_Trip ok(Lv_Machine_EndianMode);
  // The outermost block, opened by reading its header, counts towards the depth too, so this
  // nesting reaches the cap exactly and must pass.
  for (int i = 0; i < LX_BDF_MAX_DEPTH; ++i) LX_FileWrite_BlockBegin(&ok.writer, 5000);
  for (int i = 0; i < LX_BDF_MAX_DEPTH; ++i) LX_FileWrite_BlockEnd(&ok.writer, 5000);
  LX_BDF_Reader& r2 = ok.read();
  expect_header(r2, 5000, -1);
  EXPECT_EQ(LX_Read_BDF_SkipPacket(&r2, "f", 5000, -1, 0), 0);
  // Nothing is left, so the skip also took the end packet of the block it started in.
  EXPECT_EQ(r2.Remaining(), 0u);
}

TEST(BdfReader, CheckForOpcode) {
  Capture reports;
  Round_Trip t(Lv_Machine_EndianMode);
  LX_FileWrite_BlockBegin(&t.writer, 1000);
  LX_FileWrite_BlockBegin(&t.writer, 1002);
  LX_BDF_Reader& r = t.read();
  EXPECT_EQ(LX_Check_For_Opcode(&r, "f", 1000), 0);
  // The next block is 1002, so asking for 1001 returns 1 with one report, while the match above
  // adds none.
  EXPECT_EQ(LX_Check_For_Opcode(&r, "f", 1001), 1);
  EXPECT_EQ(reports.count("ERR_BDF_BADOP"), 1);
}

TEST(BdfReader, ReadsAFileInPiecesAndSkipsLargePacketsWithoutHoldingThem) {
  // The process id keeps test runs going on at the same time from writing to each other's file.
  const std::string path = ::testing::TempDir() + "bdf-reader-large-" + std::to_string(::getpid()) + ".bin";
  {
    std::vector<unsigned char> bytes;
    LX_BDF_Writer w(&bytes);
    std::vector<float> big(3 * 400000, 1.25f);
    LX_FileWritePacket_Float(&w, static_cast<std::int32_t>(big.size()), 30, big.data());
    LX_FileWritePacket_Vertex(&w, 400000, 31, big.data());
    // The pending bytes must reach the vector before its size is used for the file, and the file
    // must be closed before the reader opens it, or its end could still be in the stream's buffer.
    w.Flush();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  LX_BDF_Reader r;
  ASSERT_TRUE(r.Open_File(path.c_str()));
  std::uint16_t op;
  std::int32_t len;
  ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, path.c_str(), &op, &len), 0);
  // The skip has to pass exactly 1200000 * 4 = 4800000 bytes. If it were off by even one, the next
  // header would be read from the wrong place.
  ASSERT_EQ(LX_Read_BDF_SkipPacket(&r, path.c_str(), op, len, 0), 0);
  ASSERT_EQ(LX_Read_BDF_PacketHeader(&r, path.c_str(), &op, &len), 0);
  std::vector<float> v(3 * 400000);
  ASSERT_EQ(LX_FileRead_Vertex(&r, 400000, v.data()), 0);
  EXPECT_EQ(v.back(), 1.25f);
  EXPECT_EQ(r.Remaining(), 0u);
  std::remove(path.c_str());
}

}  // namespace
