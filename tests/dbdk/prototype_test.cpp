// Prototype chunks: the default lists of every output version, checked
// against dk_tool.py's own copy of the tables; writing and reading.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_prototype.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Checks the id lists a prototype chunk holds, from creation through writing to reading back.
// DK_VERSION and DK_NORMAL are globals that decide the default lists, so they are set before each
// DK_prototypeInitModel call. list_of() copies out one list and as_json() joins them as text,
// which is compared with the tool's output and with the chunk read back. The later tests feed the
// reader hand-made 16-bit words instead.
class Prototype : public dk_test::Dk_Test {};

// A kind without a list gives an empty vector, so callers can't tell a missing list from one of no
// ids. The count takes in the closing 0.
std::vector<std::int16_t> list_of(const DK_Prototype* p, int kind) {
  int count = 0;
  const std::int16_t* list = DK_prototypeList(p, DK_prototypeSlotOf(kind), &count);
  return list ? std::vector<std::int16_t>(list, list + count) : std::vector<std::int16_t>{};
}

// The lists as dk_tool.py prints them: {"kind": [ids], ...} in write order.
std::string as_json(const DK_Prototype* p) {
  std::ostringstream out;
  out << "{";
  bool first = true;
  for (std::int16_t kind : DK_prototypeWriteOrder) {
    const auto ids = list_of(p, kind);
    if (ids.empty()) continue;
    // The comma hangs on first rather than on the loop position, since kinds without a list are
    // skipped.
    out << (first ? "" : ", ") << "\"" << kind << "\": [";
    for (std::size_t i = 0; i < ids.size(); ++i) out << (i ? ", " : "") << ids[i];
    out << "]";
    first = false;
  }
  out << "}\n";
  return out.str();
}

TEST_F(Prototype, DefaultListsOfEveryVersionAndNormalsSwitch) {
  using L = std::vector<std::int16_t>;
  for (int version = 0; version < 8; ++version) {
    for (int normal : {0, 1}) {
      DK_VERSION = version;
      DK_NORMAL = normal;
      DK_Prototype* p = nullptr;
      ASSERT_EQ(DK_prototypeInitModel(&p, 1), 1);
      const std::string what = "version " + std::to_string(version) + " normal " + std::to_string(normal);
      EXPECT_EQ(as_json(p), tool({"prototype", std::to_string(version), std::to_string(normal)})) << what;
      const L model = list_of(p, 5);
      EXPECT_EQ(model.size(), version < 4 ? 21u : 25u) << what;
      if (version >= 5) {
        EXPECT_EQ(L(model.end() - 4, model.end()), (L{-228, 10, 11, 0})) << what;
      }
      if (version == 4) {
        EXPECT_EQ(L(model.end() - 4, model.end()), (L{10, 11, 0, 0})) << what;
      }
      const L node = list_of(p, 11);
      // The terminator goes in last: version 0 without normals expects {3, 0}, version 4 with them
      // {3, 2, 4, 0}.
      L expected_node = {3};
      if (normal == 1) expected_node.push_back(2);
      if (version >= 4) expected_node.push_back(4);
      expected_node.push_back(0);
      EXPECT_EQ(node, expected_node) << what;
      const L texture = list_of(p, 14);
      if (version == 1) {
        EXPECT_EQ(L(texture.end() - 3, texture.end()), (L{30, 31, 0}));
      }

      // Written in kind order and read back equal.
      DK_Stream s;
      DK_prototypeWrite(&s, p);
      ASSERT_GE(s.bytes.size(), 8u);
      EXPECT_EQ(std::string(s.bytes.begin(), s.bytes.begin() + 4), "PROT");
      EXPECT_EQ((std::vector<unsigned char>(s.bytes.begin() + 4, s.bytes.begin() + 6)),
                (std::vector<unsigned char>{0, 5}));
      // Reading starts past the four tag bytes, at the first kind.
      dk_seek(&s, 4);
      DK_Prototype* back = DK_prototypeRead(&s);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(as_json(back), as_json(p)) << what;
      EXPECT_EQ(dk_left(&s), 0u);
      DK_prototypeDispose(&back);
      DK_prototypeDispose(&p);
      EXPECT_EQ(p, nullptr);
    }
  }
}

TEST_F(Prototype, KindsWithoutInitialiserTravelBetweenTwentyThreeAndTwentyFour) {
  DK_Stream in;
  // Each list is a kind, a count that includes the closing 0, and the ids: 8 bytes here. The kinds
  // come in as 16, 24, 23, so the order checked below must come from the writer.
  dk_writeI16(&in, 16), dk_writeI16(&in, 2), dk_writeI16(&in, 1), dk_writeI16(&in, 0);
  dk_writeI16(&in, 24), dk_writeI16(&in, 2), dk_writeI16(&in, 4), dk_writeI16(&in, 0);
  dk_writeI16(&in, 23), dk_writeI16(&in, 2), dk_writeI16(&in, 1), dk_writeI16(&in, 0);
  dk_writeI16(&in, 0);
  dk_seek(&in, 0);
  DK_Prototype* p = DK_prototypeRead(&in);
  DK_Stream out;
  DK_prototypeWrite(&out, p);
  std::vector<std::int16_t> kinds;
  // Lists start at bytes 4, 12 and 20, after the tag. A closing two-byte 0 at 28 fails the bound
  // and isn't taken for a kind.
  for (std::size_t at = 4; at + 4 <= out.bytes.size(); at += 8) kinds.push_back(static_cast<std::int16_t>(out.bytes[at] << 8 | out.bytes[at + 1]));
  EXPECT_EQ(kinds, (std::vector<std::int16_t>{23, 16, 24}));
  DK_prototypeDispose(&p);
}

TEST_F(Prototype, DamagedChunks) {
  struct Case {
    std::vector<std::int16_t> words;
    bool fails;
    std::size_t mesh_ids;
    const char* message;
  };
  // 30000 ids would need 60,000 bytes where 4 are left. For kind 99 the count of 2 still tells the
  // reader how much to skip, so the kind 8 list behind it is read.
  const std::vector<Case> cases = {
      {{}, false, 0, ""},                                  // "PROT" and a 0: no lists
      {{8, 30000, 6, 0}, true, 0, ""},                     // more ids than bytes
      {{8, -5, 0}, false, 0, ""},                          // a negative count: no list
      {{99, 2, 1, 0, 8, 2, 6, 0, 0}, false, 2, "Error: tinyFile 1226): illegal token: 99\n"},
      {{8, 3, 6, 2, 0, 8, 2, 2, 0, 0}, false, 2, ""},     // a repeated kind replaces the list
      {{8, 2, 6, 0}, false, 2, ""},                        // the end of the file ends the chunk
  };
  for (const Case& c : cases) {
    DK_Stream s;
    for (std::int16_t w : c.words) dk_writeI16(&s, w);
    dk_seek(&s, 0);
    DK_Prototype* p = DK_prototypeRead(&s);
    // Even a failed read hands back a chunk, which the caller must dispose.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s.failed, c.fails) << c.words.size();
    EXPECT_EQ(list_of(p, 8).size(), c.mesh_ids) << c.words.size();
    EXPECT_EQ(messages(), c.message);
    DK_prototypeDispose(&p);
  }
}

}  // namespace
