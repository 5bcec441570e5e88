// Clusters: model-file fields of face clusters, the ".cls" file layout,
// what its reader replaces, and damaged files.
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_prototype.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Builds small models in memory, writes their clusters as a binary chunk, as model text and as an
// animation file, and compares the output with hand-built bytes or with what the readers give
// back. A model's type is set before its clusters are added or read, because the type decides how
// many indices a cluster vertex takes. The animation reader also looks for a cluster of the stored
// name in the model it fills. Other cases feed shortened input and counts that disagree with the
// arrays.
class Cluster : public dk_test::Dk_Test {};

DK_Kluster* add_cluster(DK_Model* m, const char* name, int ncvs) {
  DK_Kluster* k = DK_klusterAppend(m);
  k->name = dk_strdup(name);
  k->ncvs = ncvs;
  // A face stores two indices per vertex, so ncvs 3 gives 6 ints there, while a mesh with ncvs 5
  // gets 5.
  const int n = m->type == DK_MODEL_FACE ? 2 * ncvs : ncvs;
  k->vertices = static_cast<int*>(std::calloc(static_cast<std::size_t>(n), sizeof(int)));
  // Counting up from 10 makes a misplaced index visible: slot 5 must hold 15.
  for (int i = 0; i < n; ++i) k->vertices[i] = 10 + i;
  return k;
}

TEST_F(Cluster, FaceClusterCarriesTwoIndicesPerVertex) {
  DK_Model* m = DK_modelAllocate();
  m->type = DK_MODEL_FACE;
  add_cluster(m, "rim", 3)->state = 0;
  DK_Stream s;
  DK_clustersWriteBinaryChunk(&s, m);
  // The six indices take 24 of the 36 bytes; an array sized by ncvs alone would give only 12.
  EXPECT_EQ(s.bytes.size(), 4u + 4 + 6 * 4 + 4);
  DK_Prototype* proto = nullptr;
  DK_prototypeInitModel(&proto, 1);
  dk_seek(&s, 0);
  DK_Model* back = DK_modelAllocate();
  back->type = DK_MODEL_FACE;
  DK_clustersReadBinaryChunk(&s, back, proto);
  ASSERT_EQ(DK_clusterCount(back), 1);
  EXPECT_EQ(back->clusters->ncvs, 3);
  EXPECT_EQ(back->clusters->vertices[5], 15);
  EXPECT_EQ(back->clusters->state, 0);

  DK_Stream text;
  DK_clustersWriteAscii(&text, m, "");
  EXPECT_EQ(dk_text(text),
            "\nDK_clusters\n{\n  DK_cluster_name \"rim\"\n  DK_cluster_ncvs 3\n  DK_cluster_vertices\n  {\n    "
            "10 11 12 13 14 15 \n  }\n  DK_cluster_state 0\n}\n");
  // The 13 characters cut off are the leading newline, the 11 of DK_clusters and its newline, so
  // the reader starts at the opening brace.
  DK_Stream in(dk_text(text).substr(13));
  DK_Model* read = DK_modelAllocate();
  read->type = DK_MODEL_FACE;
  EXPECT_EQ(DK_clustersReadAscii(&in, read), 0);
  ASSERT_NE(DK_klusterFindByName(read, "rim"), nullptr);
  EXPECT_EQ(read->clusters->vertices[5], 15);
  // A longer name that merely begins with a stored one must not match.
  EXPECT_EQ(DK_klusterFindByName(read, "rims"), nullptr);
  // Vertices cut short by "}" and the end of the file keep ncvs in step.
  DK_Stream cut(std::string("{ DK_cluster_name \"c\" DK_cluster_ncvs 4 DK_cluster_vertices { 1 2 } "
                            "DK_cluster_name \"d\" DK_cluster_ncvs 2147483647 DK_cluster_vertices { 5"));
  DK_Model* damaged = DK_modelAllocate();
  damaged->type = DK_MODEL_MESH;
  DK_clustersReadAscii(&cut, damaged);
  // Two of the four promised indices were present; the count stays at 4 and the rest read as zero.
  EXPECT_EQ(damaged->clusters->ncvs, 4);
  EXPECT_EQ(damaged->clusters->vertices[3], 0);
  // The huge count comes with a single index and no closing brace, and the cluster ends up with no
  // vertices.
  EXPECT_EQ(damaged->clusters->next->ncvs, 0);
  // A model that becomes a face after its clusters were read: the writers
  // give only the vertices the arrays hold.
  damaged->type = DK_MODEL_FACE;
  // The first cluster holds 4 ints, which as a face make 2 pairs, so the writer must give 2 and
  // not the stored 4; going by ncvs would read 8 ints.
  DK_Stream face_text, face_binary;
  DK_clustersWriteAscii(&face_text, damaged, "");
  EXPECT_NE(dk_text(face_text).find("DK_cluster_ncvs 2\n"), std::string::npos);
  DK_clustersWriteBinaryChunk(&face_binary, damaged);
  for (DK_Model** p : {&m, &back, &read, &damaged}) DK_modelDispose(p);
  DK_prototypeDispose(&proto);
}

// The keys are linked by hand through a pointer to the last next field, which keeps them in order;
// nbKeys therefore has to be set by hand too. Each key has 5 vertices of 3 floats, and its last
// float, values[14], carries the key's number from 1 up.
DK_Model* animated_mesh(int keys) {
  DK_Model* m = DK_modelAllocate();
  m->type = DK_MODEL_MESH;
  DK_Kluster* k = add_cluster(m, "lid", 5);
  k->data = DK_clusterDataAllocate();
  k->data->active = 1;
  k->data->interpolation = DK_CLUSTER_CARDINAL;
  DK_ClusterKey** tail = &k->data->keys;
  for (int i = 0; i < keys; ++i) {
    *tail = DK_clusterKeyAllocate(5, DK_MODEL_MESH);
    (*tail)->values[14] = static_cast<float>(i + 1);
    tail = &(*tail)->next;
  }
  k->data->nbKeys = keys;
  m->clusterAnimation = DK_clusterAllocate();
  m->clusterAnimation->active = 6;
  return m;
}

// The expected file is spelled out field by field, so a change in tag order or field width shows
// up here even if reader and writer change together.
TEST_F(Cluster, AnimationFileLayout) {
  DK_Model* m = animated_mesh(2);
  DK_Stream s;
  ASSERT_EQ(DK_clusterWriteBinaryAnimationStream(&s, m, m->clusters), 1);
  DK_Stream expect;
  DK_newheaderWriteBinary(&expect, DK_MAGIC_CLS, nullptr);
  dk_writeTag(&expect, "PROT"), dk_writeI16(&expect, 0);
  dk_writeI16(&expect, 2), DK_stringWriteBinary(&expect, "lid");
  // The key count precedes the keys; each key then repeats its own tag 4 and vertex count.
  dk_writeI16(&expect, 3), dk_writeI32(&expect, 2);
  for (int key = 1; key <= 2; ++key) {
    dk_writeI16(&expect, 4), dk_writeI32(&expect, 5);
    for (int i = 0; i < 15; ++i) dk_writeF32(&expect, i == 14 ? static_cast<float>(key) : 0.0f);  // 60 bytes
  }
  dk_writeI16(&expect, 5), dk_writeI32(&expect, 1);
  dk_writeI16(&expect, 6), dk_writeI16(&expect, 1);
  // The 6 is the active value animated_mesh gives the model's clusterAnimation, not the one in the
  // cluster's own data.
  dk_writeI16(&expect, 7), dk_writeI32(&expect, 6);
  dk_writeI16(&expect, 0);
  EXPECT_EQ(s.bytes, expect.bytes);

  DK_Model* back = DK_modelAllocate();
  back->type = DK_MODEL_MESH;
  // The target needs a cluster named lid, since the reader attaches the data by name.
  add_cluster(back, "lid", 5);
  dk_seek(&s, 0);
  EXPECT_EQ(DK_clusterReadBinaryAnimationStream(&s, back), 1);
  // Writing the model again and comparing bytes checks every stored field at once.
  DK_Stream again;
  DK_clusterWriteBinaryAnimationStream(&again, back, back->clusters);
  EXPECT_EQ(again.bytes, s.bytes);
  // Through a file.
  const std::string base = path("lid");
  // The base name has no extension; the writer adds .cls itself.
  ASSERT_EQ(DK_clusterWriteBinaryAnimation(base.c_str(), m, m->clusters), 1);
  EXPECT_EQ(dk_test::read_file(base + ".cls"), s.bytes);
  EXPECT_EQ(DK_clusterReadBinaryAnimation(base.c_str(), back), 1);
  DK_modelDispose(&m);
  DK_modelDispose(&back);
}

TEST_F(Cluster, AnimationFileEdges) {
  // No weight data: header, empty prototype, end. No DK_Cluster: tag 7 is 0.
  DK_Model* m = animated_mesh(1);
  DK_Kluster* plain = add_cluster(m, "plain", 1);
  DK_Stream s;
  DK_clusterWriteBinaryAnimationStream(&s, m, plain);
  // 88 bytes of header, 4 of PROT, its 2-byte zero and the 2-byte end tag.
  EXPECT_EQ(s.bytes.size(), 88u + 4 + 2 + 2);
  DK_clusterDispose(&m->clusterAnimation);
  DK_Stream no_record;
  DK_clusterWriteBinaryAnimationStream(&no_record, m, m->clusters);
  // The last 6 bytes are the 4-byte value of tag 7 and the 2-byte end tag, so this lands on the
  // value.
  dk_seek(&no_record, no_record.bytes.size() - 6);
  // Starting at -1 keeps a failed read from passing as the expected 0.
  std::int32_t active = -1;
  dk_readI32(&no_record, &active);
  EXPECT_EQ(active, 0);
  // A name that matches no cluster: 1, clusters unchanged, record replaced.
  DK_Model* other = DK_modelAllocate();
  other->type = DK_MODEL_MESH;
  add_cluster(other, "brow", 5);
  other->clusterAnimation = DK_clusterAllocate();
  other->clusterAnimation->active = 3;
  dk_seek(&no_record, 0);
  EXPECT_EQ(DK_clusterReadBinaryAnimationStream(&no_record, other), 1);
  EXPECT_EQ(other->clusters->data, nullptr);
  EXPECT_EQ(other->clusterAnimation->active, 0);
  // Without clusters: 0, the file not even opened.
  DK_Model* bare = DK_modelAllocate();
  EXPECT_EQ(DK_clusterReadBinaryAnimation(path("missing").c_str(), bare), 0);
  // No key is made for a metasystem model, nor for zero vertices.
  EXPECT_EQ(DK_clusterKeyAllocate(3, DK_MODEL_METASYSTEM), nullptr);
  EXPECT_EQ(DK_clusterKeyAllocate(0, DK_MODEL_MESH), nullptr);
  // Cut anywhere, the reader stops inside the bytes.
  DK_Stream full;
  DK_Model* two = animated_mesh(2);
  DK_clusterWriteBinaryAnimationStream(&full, two, two->clusters);
  // An odd step makes the cuts fall inside the 2- and 4-byte fields as well as between them. The
  // reader's result is ignored; the point is that it returns and that the model can still be
  // disposed of.
  for (std::size_t cut = 0; cut < full.bytes.size(); cut += 7) {
    DK_Stream part(full.bytes.data(), cut);
    DK_Model* reader = DK_modelAllocate();
    reader->type = DK_MODEL_MESH;
    add_cluster(reader, "lid", 5);
    DK_clusterReadBinaryAnimationStream(&part, reader);
    DK_modelDispose(&reader);
  }
  for (DK_Model** p : {&m, &other, &bare, &two}) DK_modelDispose(p);
}

TEST_F(Cluster, WeightCurvesFollowTheirArray) {
  DK_ClusterData* d = DK_clusterDataAllocate();
  EXPECT_EQ(DK_clusterWeightFcurveAllocate(d, 3), 1);
  d->nbKeys = 3;
  // Curves hang in both arrays and at different positions, so releasing them has to go through
  // each array in full.
  d->weightCurves[2] = DK_fcurveAllocate();
  d->weightSlots[1].fcurve = DK_fcurveAllocate();
  d->interpolationCurve = DK_fcurveAllocate();
  // A count of 0 releases the arrays and still reports 1; the dispose call after it then finds
  // nothing and gives 0.
  EXPECT_EQ(DK_clusterWeightFcurveAllocate(d, 0), 1);
  EXPECT_EQ(d->weightCurves, nullptr);
  EXPECT_EQ(DK_clusterWeightFcurveDispose(d), 0);
  DK_clusterWeightFcurveAllocate(d, 2);
  d->weightCurves[1] = DK_fcurveAllocate();
  d->nbKeys = 40;  // a key count the arrays don't have
  // Disposal must go by the two slots allocated, as 40 steps would run past the arrays.
  EXPECT_EQ(DK_clusterDataDispose(&d), 1);
  EXPECT_EQ(DK_clusterDataDispose(&d), 0);
}

}  // namespace
