// Lattice chunks and dynamics records: tag sequences, carried-over values,
// point counts against the bytes left, chunks and ASCII lines.
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Lattices and dynamics records go out as binary chunks or text and come back in, and the tests
// look at which values survive, which fall back to defaults and where the reader stops. The
// lattice readers collect values as they go and add a lattice to the chain when its points arrive,
// so one without points leaves its values to the next. The text readers stop at the first word
// they don't know and leave it for the caller: lattices in the global DK_animToken, dynamics in a
// string argument.
class Lattice : public dk_test::Dk_Test {};
class Dynamics : public dk_test::Dk_Test {};

// The first coordinate of point i is base + i, so a value tells which lattice and point it came
// from. Flags are set to 5 to show later whether they travel with the points. With a key count of
// 0 both arrays stay as the allocator left them.
DK_Lattice* lattice(short x, short y, short z, float base) {
  DK_Lattice* l = DK_latticeAllocate();
  l->active = 1;
  l->nbKeys[0] = x, l->nbKeys[1] = y, l->nbKeys[2] = z;
  l->interpolation[0] = 2;
  l->minimum[0] = base;
  const int n = x * y * z;
  if (n > 0) {
    l->points = static_cast<float(*)[3]>(std::calloc(static_cast<std::size_t>(n), 12));
    l->pointFlags = static_cast<short*>(std::calloc(static_cast<std::size_t>(n), 2));
    for (int i = 0; i < n; ++i) l->points[i][0] = base + static_cast<float>(i), l->pointFlags[i] = 5;
  }
  return l;
}

// The tags of a chunk, walking the values by the tag table.
std::vector<int> tags_of(DK_Stream s) {
  // The stream is taken by value, so rewinding and skipping here leaves the caller's position
  // alone.
  dk_seek(&s, 0);
  std::vector<int> tags;
  short keys[3] = {0, 0, 0};
  for (std::int16_t tag = 0; dk_readI16(&s, &tag);) {
    tags.push_back(tag);
    if (tag == 0) break;
    if (tag == 1) dk_skip(&s, 2);
    if (tag == 2)
      for (short& k : keys) dk_readI16(&s, &k);
    if (tag == 3) dk_skip(&s, 6);
    if (tag >= 6 && tag <= 8) dk_skip(&s, 12);
    // The points carry no length of their own. It follows from the three counts of the last tag 2,
    // which must therefore come first: 2 x 1 x 1 points of 12 bytes make 24.
    if (tag == 4) dk_skip(&s, static_cast<std::size_t>(keys[0] * keys[1] * keys[2]) * 12);
  }
  return tags;
}

TEST_F(Lattice, ChunkOfTwoLatticesReadsBackAsAChain) {
  DK_Lattice* chain = lattice(2, 1, 1, 1.0f);
  chain->next = lattice(1, 1, 2, 10.0f);
  DK_Stream s;
  EXPECT_EQ(DK_latticeBinaryWrite(&s, 2, chain), 1);
  // The end tag 0 appears once for the whole chunk, not after each lattice.
  EXPECT_EQ(tags_of(s), (std::vector<int>{1, 2, 3, 6, 7, 8, 4, 1, 2, 3, 6, 7, 8, 4, 0}));
  dk_seek(&s, 0);
  DK_Model* m = DK_modelAllocate();
  EXPECT_EQ(DK_latticeBinaryRead(&s, m, 0x10000), 1);  // low 16 bits 0: node lattices
  ASSERT_EQ(m->nbNodeLattices, 2);
  EXPECT_EQ(m->nbTreeLattices, 0);
  const DK_Lattice* second = m->nodeLattices->next;
  EXPECT_EQ(second->nbKeys[2], 2);
  EXPECT_EQ(second->points[1][0], 11.0f);
  // The flags were 5 when written. The chunk doesn't carry them, so they come back as 0.
  EXPECT_EQ(second->pointFlags[1], 0);
  EXPECT_EQ(second->minimum[0], 10.0f);
  EXPECT_EQ(second->next, nullptr);
  DK_Stream nothing;
  EXPECT_EQ(DK_latticeBinaryWrite(&nothing, 0, chain), 0);
  EXPECT_TRUE(nothing.bytes.empty());
  DK_latticeDispose(&chain);
  DK_modelDispose(&m);
}

TEST_F(Lattice, EmptyLatticeCarriesItsValuesOver) {
  DK_Lattice* chain = lattice(0, 0, 0, 4.0f);
  chain->next = lattice(1, 1, 1, 0.0f);
  chain->next->minimum[0] = 0.0f;
  DK_Stream s;
  DK_latticeBinaryWrite(&s, 2, chain);
  // The first lattice has no tag 4, and that tag is what completes a lattice. Two are written, but
  // one comes back.
  EXPECT_EQ(tags_of(s), (std::vector<int>{1, 2, 3, 6, 7, 8, 1, 2, 3, 6, 7, 8, 4, 0}));
  dk_seek(&s, 0);
  DK_Model* m = DK_modelAllocate();
  DK_latticeBinaryRead(&s, m, 1);
  ASSERT_EQ(m->nbTreeLattices, 1);
  // The second lattice states its own minimum, and this 0 replaces the 4 carried over from the
  // first.
  EXPECT_EQ(m->treeLattices->minimum[0], 0.0f);
  // With no model each lattice with points is skipped with a message.
  dk_seek(&s, 0);
  // This message goes to standard output and not to the stream that messages() reads, so it is
  // captured separately.
  testing::internal::CaptureStdout();
  EXPECT_EQ(DK_latticeBinaryRead(&s, nullptr, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "DK_LatticeBinaryRead: cannot allocate lattice or null ptr, skipping.");
  EXPECT_EQ(s.pos, s.bytes.size());
  DK_latticeDispose(&chain);
  DK_modelDispose(&m);
}

// The ASCII animation section: a lattice, an empty one (no points, so not
// rebuilt) and a third without an INTERPOLATION of its own read back as a
// chain of two; values carry over while the switch starts at 0 again.
TEST_F(Lattice, AsciiSectionReadsBackAsAChain) {
  DK_Lattice* a = lattice(2, 1, 1, 1.0f);
  DK_Lattice* empty = lattice(0, 0, 0, 7.0f);
  empty->active = 0;
  a->next = empty;
  DK_Stream out;
  EXPECT_EQ(DK_latticeWriteAsciiAnimation(&out, 0, a, nullptr), 0);
  EXPECT_TRUE(out.bytes.empty());
  ASSERT_EQ(DK_latticeWriteAsciiAnimation(&out, 2, a, nullptr), 1);
  // A hand-written third lattice with 1 x 1 x 2 = 2 points, hence six numbers. It states neither
  // switch, interpolation nor minimum, which shows what it inherits.
  dk_printf(&out, "NB_KEYS 1 1 2 KEYS 5 6 7 8 9 10 AFTER");
  const std::string text = dk_text(out);
  EXPECT_NE(text.find("ACTIVE YES "), std::string::npos) << text;
  EXPECT_NE(text.find("INTERPOLATION 2 0 0 "), std::string::npos) << text;
  EXPECT_NE(text.find("ACTIVE NO "), std::string::npos) << text;

  DK_Stream in(out.bytes.data(), out.bytes.size());
  // The reader starts from the word already in DK_animToken, so the first one has to be fetched
  // before the call.
  DK_in_animToken(&in);
  short count = 0;
  DK_Lattice* chain = nullptr;
  ASSERT_EQ(DK_latticeReadAsciiAnimation(&in, 0, &count, &chain, nullptr), 1);
  EXPECT_EQ(DK_animToken, "AFTER");
  ASSERT_EQ(count, 2);
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->active, 1);
  EXPECT_EQ(chain->nbKeys[0], 2);
  EXPECT_EQ(chain->points[1][0], 2.0f);
  EXPECT_EQ(chain->pointFlags[1], 0);
  const DK_Lattice* second = chain->next;
  EXPECT_EQ(second->active, 0);
  EXPECT_EQ(second->interpolation[0], 2);
  EXPECT_EQ(second->minimum[0], 7.0f);  // the empty lattice's values carried over
  EXPECT_EQ(second->points[1][2], 10.0f);

  // Read and dropped without a chain; a count too large for the text keeps nothing.
  DK_Stream again(out.bytes.data(), out.bytes.size());
  DK_in_animToken(&again);
  EXPECT_EQ(DK_latticeReadAsciiAnimation(&again, 0, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(DK_animToken, "AFTER");
  // 30000 cubed is 27 million million points, too many for a 32-bit product as well as for the
  // text. The count and chain from the first read must stay untouched.
  DK_Stream huge(std::string("NB_KEYS 30000 30000 30000 KEYS 1 2 3 END"));
  DK_in_animToken(&huge);
  EXPECT_EQ(DK_latticeReadAsciiAnimation(&huge, 0, &count, &chain, nullptr), 1);
  EXPECT_EQ(count, 2);
  DK_latticeDispose(&chain);
  // Frees the empty lattice too, since it hangs on a's next pointer.
  DK_latticeDispose(&a);
}

TEST_F(Lattice, PointCountIsCheckedAgainstTheBytesLeft) {
  // 32767 cubed points announced, a few bytes given: nothing is allocated.
  const unsigned char chunk[] = {0, 2, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0, 4, 0, 0, 0, 0, 0, 0};
  DK_Stream s(chunk, sizeof chunk);
  DK_Model* m = DK_modelAllocate();
  EXPECT_EQ(DK_latticeBinaryRead(&s, m, 0), 1);
  EXPECT_EQ(m->nbNodeLattices, 0);
  // The announced points would need 12 bytes apiece and six bytes follow, so the reader goes to
  // the end of the stream.
  EXPECT_TRUE(s.hitEnd);
  DK_modelDispose(&m);
}

TEST_F(Dynamics, PhysicalChunkBytesAndTaggedReading) {
  DK_DynaMatterInfo* r = DK_dynaMatterInfoAllocate();
  DK_Stream s;
  DK_dynamatterWriteBinaryChunk(&s, r);
  // Six floats and a 32-bit collision level, 7 x 4 bytes, with no ids between them.
  ASSERT_EQ(s.bytes.size(), 28u);
  dk_seek(&s, 0);
  for (float want : {0.2f, 0.9f, 0.6f, 1.0f, 0.0f, 0.3f}) {
    float v = -1;
    dk_readF32(&s, &v);
    EXPECT_EQ(v, want);
  }
  std::int32_t level = 0;
  dk_readI32(&s, &level);
  EXPECT_EQ(level, -2);
  // Tagged: id 1, an id of high byte 4 skipped as 4 bytes, id 7, id 0.
  DK_Stream t;
  dk_writeI16(&t, 1), dk_writeF32(&t, 1.5f);
  // The high byte of the id gives the size to skip, so 99 is stepped over and the next id is read
  // in the right place.
  dk_writeI16(&t, 0x0405), dk_writeI32(&t, 99);
  dk_writeI16(&t, 7), dk_writeI32(&t, 2);
  dk_writeI16(&t, 0), dk_writeI16(&t, 77);
  dk_seek(&t, 0);
  DK_DynaMatterInfo* back = DK_dynamatterReadBinaryChunk(&t, nullptr);
  EXPECT_EQ(back->density, 1.5f);
  EXPECT_EQ(back->collisionLevel, 2);
  EXPECT_EQ(back->elasticity, 0.6f);
  // Id 0 ends the record, and the 77 behind it is left for whoever reads next. Elasticity was not
  // in the chunk and keeps its default.
  EXPECT_EQ(t.pos, t.bytes.size() - 2);
  DK_dynaMatterInfoDispose(&r);
  DK_dynaMatterInfoDispose(&back);
}

TEST_F(Dynamics, AsciiLinesAndTheWordThatEndsThem) {
  DK_DynaMatterInfo* r = DK_dynaMatterInfoAllocate();
  r->collisionLevel = 2;
  DK_Stream s;
  DK_dynamatterWriteAscii(&s, r, "");
  const std::string text = dk_text(s);
  EXPECT_EQ(text.substr(0, 36), "\n  density                  0.2 \n  e");
  EXPECT_NE(text.find("node_coll_detect_level   SHAPE \n"), std::string::npos);
  // A level of 5 has no word, so the line keeps its label and ends without a value.
  r->collisionLevel = 5;
  DK_Stream five;
  DK_dynamatterWriteAscii(&five, r, "");
  EXPECT_NE(dk_text(five).find("node_coll_detect_level   \n"), std::string::npos);

  DK_Stream in(std::string("density 1.5 elasticity 0.25 userData x"));
  std::string token;
  DK_DynaMatterInfo* back = DK_dynamatterReadAscii(&in, &token);
  EXPECT_EQ(back->density, 1.5f);
  EXPECT_EQ(back->elasticity, 0.25f);
  EXPECT_EQ(back->rigidity, 1.0f);
  // The word that ends the record is consumed and handed back, so the caller can go on with it.
  // The x behind it is still unread.
  EXPECT_EQ(token, "userData");
  DK_dynaMatterInfoDispose(&back);
  DK_Stream box(std::string("node_coll_detect_level BOX end"));
  back = DK_dynamatterReadAscii(&box, &token);
  // An unknown level word is reported but doesn't end the record: the level becomes 1 and reading
  // goes on to the next word.
  EXPECT_EQ(back->collisionLevel, 1);
  EXPECT_EQ(messages(), "Error, unknown shape level token 'BOX'.");

  DK_DynaJntInfo* j = DK_dynaJntInfoAllocate();
  DK_Stream js;
  DK_dynajntpropWriteAscii(&js, j, "");
  EXPECT_EQ(dk_text(js), "\n  friction \t\t60 15 15 \n");
  // Our own output, tabs included, is fed back with a foreign word added to give the reader a
  // place to stop.
  DK_Stream jin(dk_text(js) + " other");
  DK_DynaJntInfo* jback = DK_dynajntpropReadAscii(&jin, &token);
  EXPECT_EQ(jback->friction[0], 60.0f);
  EXPECT_EQ(token, "other");
  DK_dynaJntInfoDispose(&j);
  DK_dynaJntInfoDispose(&jback);
  DK_dynaMatterInfoDispose(&r);
  DK_dynaMatterInfoDispose(&back);
}

TEST_F(Dynamics, DefaultsAndConstraintLists) {
  DK_DynaChnVar* c = DK_dynaChnVarAllocate();
  EXPECT_EQ(c->rcPosAxe[2], 1);
  EXPECT_EQ(c->rcOriAxe[2], 0);
  EXPECT_EQ(c->detectLevel, DK_LEVEL_BBOX);
  EXPECT_EQ(c->furtherFlag, 1);
  DK_dynaChnVarDispose(&c);
  EXPECT_EQ(c, nullptr);
  DK_DynaConstrInfo* head = nullptr;
  for (int i = 0; i < 3; ++i) {
    DK_DynaConstrInfo* n = DK_dynaConstrInfoAllocate();
    EXPECT_EQ(n->type, -1);
    EXPECT_EQ(n->obstacleLevel, -1);
    n->name = dk_strdup("wind");
    n->prefix = dk_strdup("p");
    // Linked in front by hand, as this allocator takes no head. Each record owns its two strings,
    // and one dispose call on the head releases the whole list.
    n->next = head;
    head = n;
  }
  DK_dynaConstrInfoDispose(&head);
  EXPECT_EQ(head, nullptr);
  // Here the address itself is null, not the pointer it leads to, and the call has to accept that
  // as well.
  DK_dynaConstrInfoDispose(nullptr);
}

}  // namespace
