// Metaballs and meta systems: the unblend pair list, groups and primitives,
// bodies driven by a prototype, and both ASCII blocks.
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_metaball.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Builds metaballs and meta systems in memory, changes their linked lists, and passes them through
// the binary and ASCII forms. Two helpers reduce the lists to something easy to compare: a number
// of unblend pairs, and the primitive names of a group in order. The round trips go from record to
// file form and back to a record, then write again and compare the output, so fields that no check
// names are covered too. Names given to a system or its groups are heap copies that go with the
// system when it is disposed.
class Metaball : public dk_test::Dk_Test {};

int pairs(const DK_MetaSystem* s) {
  int n = 0;
  for (const DK_MetaUnblend* u = s->unblends; u; u = u->next) ++n;
  return n;
}

// Gives each name followed by a space, so an empty group gives an empty string. It also checks
// that each primitive's prev link agrees with the next link leading to it, which the names alone
// wouldn't show.
std::string primitives(const DK_MetaGroup* g) {
  std::string names;
  for (const DK_MetaPrimitive* p = g->primitives; p; p = p->next) names += std::string(p->name) + " ";
  for (const DK_MetaPrimitive* p = g->primitives; p; p = p->next)
    if (p->next) EXPECT_EQ(p->next->prev, p);
  return names;
}

TEST_F(Metaball, UnblendPairsAreUnorderedAndHeldOnce) {
  DK_MetaSystem* s = DK_metaSystemAllocate();
  // The system takes over both strings, even when the pair is already held and nothing is added.
  // Blending only compares names, so literals do there.
  EXPECT_EQ(DK_metaGroupsUnblend(s, dk_strdup("a"), dk_strdup("b")), 1);
  EXPECT_EQ(DK_metaGroupsUnblend(s, dk_strdup("b"), dk_strdup("a")), 1);
  EXPECT_EQ(pairs(s), 1);
  // Blending a pair that isn't held changes nothing and still counts as success.
  EXPECT_EQ(DK_metaGroupsBlend(s, "x", "y"), 1);
  EXPECT_EQ(pairs(s), 1);
  EXPECT_EQ(DK_metaGroupsBlend(s, "b", "a"), 1);
  EXPECT_EQ(pairs(s), 0);
  // One pair is left in the list so that the disposal has something to release.
  DK_metaGroupsUnblend(s, dk_strdup("c"), dk_strdup("d"));
  DK_metaSystemDispose(&s);
  EXPECT_EQ(s, nullptr);
}

TEST_F(Metaball, GroupsAndPrimitivesKeepTheirLinks) {
  DK_MetaSystem* s = DK_metaSystemAllocate();
  DK_MetaGroup* first = DK_metaGroupAllocate(s);
  DK_MetaGroup* second = DK_metaGroupAllocate(s);
  for (const char* name : {"p1", "p2", "p3"}) DK_metaGroupAddPrimitive(first, name);
  // Taking out the middle one means p1 and p3 have to be joined in both directions, which
  // primitives() checks.
  EXPECT_EQ(DK_metaGroupRemovePrimitive(first, "p2"), 1);
  EXPECT_EQ(primitives(first), "p1 p3 ");
  EXPECT_EQ(DK_metaGroupRemovePrimitive(first, "p9"), 0);
  // A new primitive goes to the end, also after a removal.
  DK_metaGroupAddPrimitive(first, "p4");
  EXPECT_EQ(primitives(first), "p1 p3 p4 ");
  // The system is passed along because its groups pointer has to move when the first group goes.
  DK_metaGroupDispose(s, &first);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(s->groups, second);
  EXPECT_EQ(second->prev, nullptr);
  DK_MetaGroup* third = DK_metaGroupAllocate(s);
  EXPECT_EQ(second->next, third);
  DK_metaSystemDispose(&s);
}

TEST_F(Metaball, PrototypeListPicksAndOrdersTheFields) {
  DK_Prototype* proto = DK_prototypeAllocate();
  proto->count[DK_PROTO_METABALL] = 3;
  // Three zeroed 16-bit entries: two ids are filled in and the third stays zero as the end of the
  // list.
  proto->list[DK_PROTO_METABALL] = static_cast<std::int16_t*>(std::calloc(3, 2));
  proto->list[DK_PROTO_METABALL][0] = 5;
  proto->list[DK_PROTO_METABALL][1] = 4;
  DK_Metaball* m = DK_metaballAllocate();
  m->weight = 3.5;
  m->ratio = 0.25;
  m->exponent[0] = 7.0;
  m->centerMat[3][0] = 9.0f;
  DK_Stream s;
  EXPECT_EQ(DK_metaballWriteBinary(&s, m, proto), 1);
  // Two doubles of 8 bytes each. The exponent and the matrix aren't in the list and take no room.
  ASSERT_EQ(s.bytes.size(), 16u);
  dk_seek(&s, 0);
  double first = 0;
  SI_byteswap_fread(&first, 8, 1, &s);
  EXPECT_EQ(first, 3.5);  // weight before ratio
  dk_seek(&s, 0);
  DK_Metaball* back = DK_metaballReadBinary(&s, proto);
  EXPECT_EQ(back->weight, 3.5);
  EXPECT_EQ(back->ratio, 0.25);
  // Fields outside the list keep the values of a new metaball, 2.0 and 0.0 here, not the 7.0 and
  // 9.0 set on the one written.
  EXPECT_EQ(back->exponent[0], 2.0);
  EXPECT_EQ(back->centerMat[3][0], 0.0f);
  // An id the metaball doesn't write is reported at verbosity 1.
  proto->list[DK_PROTO_METABALL][1] = 2;
  DK_Stream bad;
  EXPECT_EQ(DK_metaballWriteBinary(&bad, m, proto), 1);
  EXPECT_EQ(messages(), "Error: tinyMetaball 120): illegal token: 2\n");
  DK_metaballDispose(&m);
  DK_metaballDispose(&back);
  DK_prototypeDispose(&proto);
}

DK_MetaSystem* sample_system() {
  DK_MetaSystem* s = DK_metaSystemAllocate();
  s->wfResolution = 0.25f;
  s->showSurface = 1;
  DK_MetaGroup* g = DK_metaGroupAllocate(s);
  g->name = dk_strdup("arms");
  DK_metaGroupAddPrimitive(g, "ball1");
  DK_metaGroupAddPrimitive(g, "ball2");
  // The returned group is already linked into the system, so the pointer needn't be kept.
  DK_metaGroupAllocate(s)->name = dk_strdup("legs");
  DK_metaGroupsUnblend(s, dk_strdup("arms"), dk_strdup("legs"));
  return s;
}

TEST_F(Metaball, SystemBodiesAndBlocksRoundTrip) {
  DK_Prototype* proto = nullptr;
  ASSERT_EQ(DK_prototypeInitMetaball(&proto, 1), 1);
  DK_MetaSystem* s = sample_system();
  DK_Stream bin;
  DK_metaSystemWriteBinary(&bin, s, proto);
  dk_seek(&bin, 0);
  DK_MetaSystem* back = DK_metaSystemReadBinary(&bin, proto);
  // The position at the end shows that the reader took the whole body.
  EXPECT_EQ(bin.pos, bin.bytes.size());
  DK_Stream again;
  DK_metaSystemWriteBinary(&again, back, proto);
  EXPECT_EQ(again.bytes, bin.bytes);
  EXPECT_EQ(primitives(back->groups), "ball1 ball2 ");
  EXPECT_STREQ(back->groups->next->name, "legs");
  EXPECT_EQ(pairs(back), 1);

  DK_Stream text;
  DK_metaSystemWriteAscii(&text, s, "  ");
  const std::string written = dk_text(text);
  EXPECT_NE(written.find("\n  showSurface\n"), std::string::npos);
  EXPECT_NE(written.find("\n    unblend \"arms\" \"legs\"\n"), std::string::npos);
  DK_Stream in(written);
  std::string word;
  // The block readers start behind their keyword, so it is taken off the stream first.
  dk_readWord(&in, &word);
  EXPECT_EQ(word, "metasystem");
  DK_MetaSystem* read = DK_metaSystemReadAscii(&in);
  DK_Stream text2;
  DK_metaSystemWriteAscii(&text2, read, "  ");
  EXPECT_EQ(dk_text(text2), written);

  DK_Metaball* m = DK_metaballAllocate();
  m->weight = 1.5;
  m->centerMat[0][3] = 2.0f;
  DK_Stream ball;
  DK_metaballWriteAscii(&ball, m, "");
  DK_Stream ball_in(dk_text(ball));
  dk_readWord(&ball_in, &word);
  DK_Metaball* ball_back = DK_metaballReadAscii(&ball_in);
  EXPECT_EQ(ball_back->weight, 1.5);
  EXPECT_EQ(ball_back->centerMat[0][3], 2.0f);
  // The diagonal entry wasn't set by the test: it is 1 from the allocation and must still be 1
  // after the text form.
  EXPECT_EQ(ball_back->centerMat[1][1], 1.0f);
  for (DK_MetaSystem** p : {&s, &back, &read}) DK_metaSystemDispose(p);
  DK_metaballDispose(&m);
  DK_metaballDispose(&ball_back);
  DK_prototypeDispose(&proto);
}

TEST_F(Metaball, DamagedBodiesEndInsideTheBytes) {
  // A group list that takes no bytes can't repeat the count over; a
  // block cut before its "}" stops at the end.
  DK_Prototype* proto = nullptr;
  DK_prototypeInitMetaball(&proto, 1);
  // A first id of zero makes the group list empty, so reading a group uses up no bytes.
  proto->list[DK_PROTO_METAGROUP][0] = 0;
  // The last two bytes are 32767 as a big-endian 16-bit number, a group count with nothing behind
  // it.
  const unsigned char body[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7F, 0xFF};
  DK_Stream s(body, sizeof body);
  DK_MetaSystem* sys = DK_metaSystemReadBinary(&s, proto);
  ASSERT_NE(sys, nullptr);
  DK_metaSystemDispose(&sys);
  DK_Stream cut(std::string("{ group { name \"a\" primitive \"b\""));
  sys = DK_metaSystemReadAscii(&cut);
  // Both blocks are still open when the text ends, yet what was read before that stays in the
  // system.
  EXPECT_STREQ(sys->groups->primitives->name, "b");
  DK_metaSystemDispose(&sys);
  DK_prototypeDispose(&proto);
}

}  // namespace
