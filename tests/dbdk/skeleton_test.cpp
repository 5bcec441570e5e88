// Skeleton records: chunk sizes, vertex order, values taken from the
// parent chain, curve data counts, and the "actor_data" block.
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_skeleton.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Checks skeleton records in their binary and text forms by writing them, reading them back and
// comparing sizes, order and values. The binary reader takes tagged fields when it gets no
// prototype and a fixed layout when it gets one. The text tests hand an "actor_data" block to the
// reader without its keyword and look at the token on which it stopped.
class Skeleton : public dk_test::Dk_Test {};

// Joins the indexes of the first envelope's vertices in list order without separators, so the
// result is clear for one-digit indexes: 7, 8, 9 gives "789". The data must have an envelope.
std::string vertex_order(const DK_EnvelopData* e) {
  std::string order;
  for (const DK_EnvelopVert* v = e->envelopes->vertices; v; v = v->next) order += std::to_string(v->vertexIndex);
  return order;
}

TEST_F(Skeleton, ChunkSizes) {
  DK_InvKin* k = DK_invKinAllocate();
  DK_Stream s;
  DK_invKinWriteBinaryChunk(&s, k);
  EXPECT_EQ(s.bytes.size(), 20u);
  // A null record writes no bytes, not even an empty chunk.
  DK_Stream none;
  DK_invKinWriteBinaryChunk(&none, nullptr);
  EXPECT_TRUE(none.bytes.empty());
  DK_EnvelopData* e = DK_envelopDataAllocate(0, nullptr);
  DK_Stream env;
  DK_envelopWriteBinaryChunk(&env, e);
  // 102 bytes is the size without vertices or curve data. The tests below build on it for offsets
  // and for larger sizes.
  EXPECT_EQ(env.bytes.size(), 102u);
  DK_invKinDispose(&k);
  DK_envelopDataDispose(&e);
}

TEST_F(Skeleton, VerticesComeInReverseAndGoOutAsHeld) {
  DK_Prototype* proto = nullptr;
  DK_prototypeInitModel(&proto, 1);
  // Tagged envelope: id 10 with three tagged vertices 7, 8, 9.
  DK_Stream s;
  dk_writeI16(&s, 10);
  dk_writeI32(&s, 3);
  // Inside a vertex, tag 2 brings the vector, tag 1 the index and tag 5 a matrix, and 0 closes the
  // vertex.
  for (int v : {7, 8, 9}) {
    dk_writeI16(&s, 2);
    const float vec[3] = {1, 2, 3};
    SI_Vector_fwrite(vec, 12, 1, &s);
    dk_writeI16(&s, 1), dk_writeI32(&s, v);
    // Vertex 8 alone gets a matrix, so its neighbours show what a vector looks like when no matrix
    // follows.
    if (v == 8) {
      dk_writeI16(&s, 5);
      const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
      SI_Matrix_fwrite(m, 64, 1, &s);
    }
    dk_writeI16(&s, 0);
  }
  dk_writeI16(&s, 0);
  dk_seek(&s, 0);
  // With no prototype the reader expects the tagged form built above.
  DK_EnvelopData* e = DK_envelopReadBinaryChunk(&s, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(vertex_order(e), "987");
  // The list runs 9, 8, 7, so the one after the head is vertex 8.
  const DK_EnvelopVert* eight = e->envelopes->vertices->next;
  EXPECT_EQ(eight->vector[0], 0.0f);  // the matrix came after the vector
  EXPECT_EQ(eight->transform[0][0], 2.0f);
  EXPECT_EQ(e->envelopes->vertices->vector[2], 3.0f);
  DK_Stream out;
  DK_envelopWriteBinaryChunk(&out, e);
  // The envelope count is the last 2 bytes of the 102, at offset 100. The vertex count and the
  // first vertex's index follow directly.
  dk_seek(&out, 102 - 2);
  std::int16_t envelopes = 0;
  std::int32_t count = 0, first = 0;
  dk_readI16(&out, &envelopes);
  dk_readI32(&out, &count);
  dk_readI32(&out, &first);
  EXPECT_EQ(envelopes, 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(first, 9);
  // Read back by the default lists, the order stays as held.
  dk_seek(&out, 0);
  DK_EnvelopData* again = DK_envelopReadBinaryChunk(&out, nullptr, proto);
  // The stream holds 9, 8, 7 and reading turns the order round once more, which restores the 7, 8,
  // 9 of the first stream.
  EXPECT_EQ(vertex_order(again), "789");
  DK_envelopDataDispose(&e);
  DK_envelopDataDispose(&again);
  DK_prototypeDispose(&proto);
}

TEST_F(Skeleton, InitialValuesComeFromTheChain) {
  DK_Model* root = DK_modelAllocate();
  root->skeletonRole = 2;
  root->scaling[0] = 3.0f;
  root->translation[1] = 4.0f;
  DK_Model* leaf = DK_modelAllocate();
  leaf->skeletonRole = 3;
  leaf->rotation[2] = 0.5f;
  DK_modelCreateParentship(root, leaf);
  DK_Stream s;
  // At this level tag 5 is the joint area, while inside a vertex the same number announces a
  // matrix. The closing 0 ends the chunk, so the other values checked below must come from the
  // models.
  dk_writeI16(&s, 5), dk_writeF32(&s, 0.75f), dk_writeI16(&s, 0);
  dk_seek(&s, 0);
  DK_EnvelopData* e = DK_envelopReadBinaryChunk(&s, leaf, nullptr);
  // Scaling and translation come from the parent with role 2, and the rotation from the leaf that
  // was passed in.
  EXPECT_EQ(e->initialRootScaling[0], 3.0f);
  EXPECT_EQ(e->initialRootTranslation[1], 4.0f);
  EXPECT_EQ(e->initialRotation[2], 0.5f);
  EXPECT_EQ(e->jointArea, 0.75f);
  DK_envelopDataDispose(&e);
  // The leaf was joined below the root, so it gets no disposal of its own.
  DK_modelDispose(&root);
}

TEST_F(Skeleton, CurveDataKeepsItsOwnCount) {
  // 3 values, not 200: written with 3, read back with 3; a count of -1 is none.
  DK_EnvelopData* e = DK_envelopDataAllocate(0, nullptr);
  e->inner.data = static_cast<float*>(std::calloc(3, sizeof(float)));
  e->inner.count = 3;
  e->inner.data[2] = 5.0f;
  DK_Stream s;
  DK_envelopWriteBinaryChunk(&s, e);
  // Three floats of 4 bytes add 12 to the size without curves.
  EXPECT_EQ(s.bytes.size(), 102u + 12u);
  DK_Prototype* proto = nullptr;
  DK_prototypeInitModel(&proto, 1);
  dk_seek(&s, 0);
  DK_EnvelopData* back = DK_envelopReadBinaryChunk(&s, nullptr, proto);
  EXPECT_EQ(back->inner.count, 3);
  EXPECT_EQ(back->inner.data[2], 5.0f);
  EXPECT_EQ(back->outer.data, nullptr);
  DK_Model* m = DK_modelAllocate();
  m->type = DK_MODEL_MESH;
  // The model owns the envelope from here on, so back is not disposed of separately.
  m->envelope = back;
  DK_Stream text;
  DK_modelActorDataWriteAscii(&text, m, "");
  const std::string written = dk_text(text);
  EXPECT_NE(written.find("inner_curve_nbpts    3 "), std::string::npos);
  EXPECT_NE(written.find("outer_curve_nbpts    0 "), std::string::npos);
  // The reader is called after the keyword has been taken, so its 10 characters are skipped. The
  // brace gives it a token to stop on.
  DK_Stream in(written.substr(written.find("actor_data") + 10) + " }");
  DK_Model* read = DK_modelAllocate();
  std::string token;
  DK_modelActorDataReadAscii(&in, read, &token);
  EXPECT_EQ(token, "}");
  ASSERT_NE(read->envelope, nullptr);
  EXPECT_EQ(read->envelope->inner.count, 3);
  EXPECT_EQ(read->envelope->inner.data[2], 5.0f);
  EXPECT_EQ(read->envelope->outer.data, nullptr);
  DK_Stream minus(std::string("inner_curve_nbpts -1 inner_curve_data 1 2 end"));
  // After a count of -1 no curve data is expected, so the data keyword is not consumed with its
  // numbers but handed back as the token that ended the read.
  DK_EnvelopData* none = envelopReadAscii(&minus, &token);
  EXPECT_EQ(none->inner.data, nullptr);
  EXPECT_EQ(token, "inner_curve_data");
  DK_envelopDataDispose(&none);
  DK_envelopDataDispose(&e);
  DK_modelDispose(&m);
  DK_modelDispose(&read);
  DK_prototypeDispose(&proto);
}

TEST_F(Skeleton, RoleWordsBothWays) {
  DK_Model* m = DK_modelAllocate();
  m->skeletonRole = 2;
  DK_Stream s;
  DK_modelActorDataWriteAscii(&s, m, "");
  EXPECT_EQ(dk_text(s), "\nactor_data\n  articulated_chain    chain_root \n  envelope_type        0\n\n");
  // Skips the newline and the keyword, 1 + 10 characters.
  DK_Stream in(dk_text(s).substr(11) + "}");
  std::string token;
  DK_Model* back = DK_modelAllocate();
  DK_modelActorDataReadAscii(&in, back, &token);
  // The role does not come back as it went out: 2 is written as chain_root, and that word is read
  // as 1.
  EXPECT_EQ(back->skeletonRole, 1);
  EXPECT_EQ(token, "}");
  // Role 11: the following word is taken as the role word and dropped.
  m->skeletonRole = 11;
  m->envelopeType = 4;
  DK_Stream eleven;
  DK_modelActorDataWriteAscii(&eleven, m, "");
  DK_Stream in11(dk_text(eleven).substr(11));
  // A 9 beforehand shows that the reader really sets the role to 0 and does not just leave it
  // alone.
  back->skeletonRole = 9;
  DK_modelActorDataReadAscii(&in11, back, &token);
  EXPECT_EQ(back->skeletonRole, 0);
  // The word envelope_type was used up as the role word, so its number 4 is left over as a token
  // the reader does not know.
  EXPECT_EQ(token, "4");
  // A mesh node whose only skeleton data is its envelope type.
  DK_Model* mesh = DK_modelAllocate();
  mesh->type = DK_MODEL_MESH;
  mesh->envelopeType = 2;
  DK_Stream ms;
  DK_modelActorDataWriteAscii(&ms, mesh, "");
  EXPECT_EQ(dk_text(ms), "\nactor_data\n  envelope_type        2\n\n");
  // A joint, and everything a node can carry.
  mesh->type = DK_MODEL_JOINT;
  mesh->dynaRoot = DK_dynaChnVarAllocate();
  mesh->physical = DK_dynaMatterInfoAllocate();
  mesh->physical->density = 2.5f;
  mesh->joint = DK_dynaJntInfoAllocate();
  mesh->invKin = DK_invKinAllocate();
  mesh->invKin->nbJoints = 3;
  mesh->envelope = DK_envelopDataAllocate(0, nullptr);
  mesh->envelope->envelopes = DK_envelopListVertAllocate(0);
  mesh->envelope->envelopes->vertices = DK_envelopVertAllocate();
  mesh->envelope->envelopes->vertices->vertexIndex = 12;
  DK_Stream all;
  DK_modelActorDataWriteAscii(&all, mesh, "  ");
  // With the indent of two spaces the newline and keyword take 1 + 2 + 10 = 13 characters.
  DK_Stream all_in(dk_text(all).substr(13) + " }");
  DK_Model* full = DK_modelAllocate();
  DK_modelActorDataReadAscii(&all_in, full, &token);
  EXPECT_EQ(token, "}");
  EXPECT_EQ(full->type, DK_MODEL_JOINT);
  EXPECT_EQ(full->skeletonRole, 1);
  ASSERT_TRUE(full->dynaRoot && full->physical && full->joint && full->invKin && full->envelope);
  EXPECT_EQ(full->physical->density, 2.5f);
  EXPECT_EQ(full->invKin->nbJoints, 3);
  EXPECT_EQ(full->envelope->envelopes->vertices->vertexIndex, 12);
  DK_Stream again;
  DK_modelActorDataWriteAscii(&again, full, "  ");
  // Writing the model that was read must give the same text, which also covers the fields not
  // compared one by one above.
  EXPECT_EQ(dk_text(again), dk_text(all));
  for (DK_Model** p : {&m, &back, &mesh, &full}) DK_modelDispose(p);
}

TEST_F(Skeleton, EndOfFileInsideActorData) {
  // The texts break off after a keyword that needs a value. The first also claims 2147483647
  // vertices, the largest 32-bit count, so the reader has to stop at the end of the input and not
  // trust the number.
  for (const char* text : {"flexible_envelope nb_envelopes 3 nb_vertices 2147483647 { vert_index",
                           "inverse_kinematics ik_type", "physical_properties density"}) {
    // The braces matter: with round brackets this line would declare a function taking a string.
    DK_Stream in{std::string(text)};
    DK_Model* m = DK_modelAllocate();
    // Filled beforehand, so that an empty token afterwards must come from the reader, which
    // reports the end of the input that way.
    std::string token = "x";
    DK_modelActorDataReadAscii(&in, m, &token);
    EXPECT_EQ(token, "") << text;
    DK_modelDispose(&m);
  }
}

}  // namespace
