// Shader references: the body of each file version, absent shaders, the
// ASCII block.
#include <string>
#include <vector>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_udf.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Writes shader references as binary bodies and ASCII blocks, compares them with expected bytes or
// text, and reads shaders back from both forms. The fixture supplies a prototype with a shader
// list, without which the binary writer writes nothing. The binary reader picks its layout from
// the global SI_versionInput, so that must be set before a read.
class Udf : public dk_test::Dk_Test {
 protected:
  void SetUp() override {
    Dk_Test::SetUp();
    DK_prototypeInitUDF(&proto_, 1);
  }
  void TearDown() override {
    DK_prototypeDispose(&proto_);
    Dk_Test::TearDown();
  }
  // Owned by the fixture: made after the base set-up and released before the base tear-down.
  DK_Prototype* proto_ = nullptr;
};

TEST_F(Udf, BodiesEqualTheToolsAndAbsentShadersReadBackAbsent) {
  DK_Udf* u = DK_udfAllocate();
  u->name = dk_strdup("marble_v2");
  u->active = 1;
  u->internal = 0;
  u->order = 3;
  DK_Stream out;
  ASSERT_EQ(DK_udfWriteBinary(&out, proto_, u), 1);
  EXPECT_EQ(out.bytes, tool_write(R"({"pieces": [{"udf": {"name": "marble_v2", "active": 1, "order": 3}}]})"));
  // Selects the newer body form, the one the writer has just produced.
  SI_versionInput = 3.0f;
  DK_Stream in(out.bytes.data(), out.bytes.size());
  DK_Udf* back = DK_udfReadBinary(&in, nullptr);
  ASSERT_TRUE(back);
  EXPECT_STREQ(back->name, "marble_v2");
  EXPECT_EQ(back->active, 1);
  EXPECT_EQ(back->order, 3);
  DK_udfDispose(&back);

  // A null shader is an empty name and three zero words.
  DK_Stream none;
  DK_udfWriteBinary(&none, proto_, nullptr);
  EXPECT_EQ(none.bytes, std::vector<unsigned char>(13, 0));
  EXPECT_EQ(none.bytes, tool_write(R"({"pieces": [{"udf": null}]})"));
  // The old name is freed before its pointer is overwritten, as nothing else holds it.
  std::free(u->name);
  // The name NULL marks an absent shader too, even though active and order are still set.
  u->name = dk_strdup("NULL");
  DK_Stream null_name;
  DK_udfWriteBinary(&null_name, proto_, u);
  for (DK_Stream* s : {&none, &null_name}) {
    DK_Stream r(s->bytes.data(), s->bytes.size());
    EXPECT_EQ(DK_udfReadBinary(&r, proto_), nullptr);
    // The three words must be consumed even when no shader results, or whatever follows in the
    // file would be read from the wrong place.
    EXPECT_EQ(dk_left(&r), 0u);
  }
  // No shader list: nothing written.
  DK_Prototype* empty = DK_prototypeAllocate();
  DK_Stream nothing;
  EXPECT_EQ(DK_udfWriteBinary(&nothing, empty, u), 0);
  EXPECT_TRUE(nothing.bytes.empty());
  DK_prototypeDispose(&empty);
  DK_udfDispose(&u);
}

TEST_F(Udf, FileVersionPicksTheBodyForm) {
  // The older form: three strings, a 16-bit and a 32-bit word.
  const std::vector<unsigned char> old_body = {'a', 0, 'b', 0, 0, 0, 1, 0, 0, 0, 2, 'X'};
  // The name s with its terminator, then three big-endian 32-bit words: active 1, a zero, order 7.
  // The X stands for the data that follows and must be the one byte left over.
  const std::vector<unsigned char> new_body = {'s', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 'X'};
  struct Case {
    float version;
    bool old;
  } cases[] = {{2.66f, true}, {2.7f, true}, {2.95f, true}, {2.68f, false}, {3.0f, false}, {3.7f, false}};
  // The choice is not a simple threshold: 2.68 takes the newer form while 2.7 and 2.95 take the
  // older one.
  for (const Case& c : cases) {
    SI_versionInput = c.version;
    const std::vector<unsigned char>& body = c.old ? old_body : new_body;
    DK_Stream s(body.data(), body.size());
    DK_Udf* u = DK_udfReadBinary(&s, proto_);
    // An older body gives no shader, but its 11 bytes are still skipped.
    EXPECT_EQ(u == nullptr, c.old) << c.version;
    EXPECT_EQ(dk_left(&s), 1u) << c.version;
    if (u) {
      EXPECT_STREQ(u->name, "s");
      EXPECT_EQ(u->active, 1);
      EXPECT_EQ(u->order, 7);
    }
    DK_udfDispose(&u);
  }
}

TEST_F(Udf, AsciiBlock) {
  DK_Udf* u = DK_udfAllocate();
  DK_Stream none;
  // A missing name and an empty one both mean there is no block to write.
  EXPECT_EQ(DK_udfWriteAscii(&none, u, "", "mat_shader"), 0);
  u->name = dk_strdup("");
  EXPECT_EQ(DK_udfWriteAscii(&none, u, "", "mat_shader"), 0);
  EXPECT_TRUE(none.bytes.empty());
  std::free(u->name);
  u->name = dk_strdup("glow");
  u->active = 1;
  u->order = 2;
  DK_Stream s;
  ASSERT_EQ(DK_udfWriteAscii(&s, u, "  ", "vol_shader"), 1);
  // The indent goes before every line, and active is a bare word with no value.
  EXPECT_EQ(dk_text(s), "\n  vol_shader\n  {\n    name\t\t\"glow\"\n    active\n    order         2\n  }\n");
  DK_udfDispose(&u);

  // Fields may come in any order, the unknown word odd is passed over, and the quotes keep the
  // blank inside the name. Reading starts at the brace, without the block's title.
  DK_Stream in(std::string("{ order -4 odd internal name \"g l\" active } tail"));
  DK_Udf* r = DK_udfReadAscii(&in);
  ASSERT_TRUE(r);
  EXPECT_STREQ(r->name, "g l");
  EXPECT_EQ(r->order, -4);
  EXPECT_EQ(r->internal, 1);
  EXPECT_EQ(r->active, 1);
  DK_udfDispose(&r);
}

}  // namespace
