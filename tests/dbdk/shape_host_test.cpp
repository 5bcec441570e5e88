// Shape files (layout, type check, what the reader replaces) and the
// stand-alone host services.
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_shape.h"
#include "tests/dbdk/dk_test_support.h"

namespace {

// Writes small mesh models as shape records and compares the bytes with a record put together from
// the header, prototype, tag and mesh writers. The records are then read into models that already
// hold other geometry, which shows what is replaced and what stays. Altered and shortened copies
// of the bytes cover the refusals. The last test checks the host services and sends a record to
// the pipe, which changes global host state that the fixture resets afterwards.
class Shape : public dk_test::Dk_Test {
 protected:
  void TearDown() override {
    DK_hostReset();
    dk_test::Dk_Test::TearDown();
  }
};

// Makes a mesh of three vertices with x in the last one, as a mark by which a test recognises the
// mesh later. The caller owns it until it is hung into a model.
DK_Mesh* quad(float x) {
  DK_Mesh* m = DK_meshAllocate();
  m->nbVertices = 3;
  m->vertices = DK_vertexAllocate(3);
  m->vertices[2].position[0] = x;
  return m;
}

// The marks tell the parts apart: 1 for the base, then 10, 11 and so on for the shapes. The model
// takes ownership of the meshes, so disposing of it is enough.
DK_Model* shaped_mesh(bool base, int shapes) {
  DK_Model* m = DK_modelAllocate();
  m->type = DK_MODEL_MESH;
  m->shapeValue = 9;
  if (base) m->definition = quad(1.0f);
  m->nbShapes = shapes;
  m->shapes = static_cast<void**>(std::calloc(static_cast<std::size_t>(shapes), sizeof(void*)));
  for (int i = 0; i < shapes; ++i) m->shapes[i] = quad(10.0f + static_cast<float>(i));
  return m;
}

// Definitions and shapes are held as void pointers; the cast is valid just for models whose
// geometry is a mesh.
float third_x(const void* mesh) { return static_cast<const DK_Mesh*>(mesh)->vertices[2].position[0]; }

TEST_F(Shape, MeshBaseAndTwoShapes) {
  DK_Model* m = shaped_mesh(true, 2);
  DK_Stream s;
  ASSERT_EQ(DK_modelWriteShapeBinaryStream(&s, m), 1);
  DK_Stream expect;
  DK_newheaderWriteBinary(&expect, DK_MAGIC_SHAPE, nullptr);
  DK_Prototype* proto = nullptr;
  DK_prototypeInitModel(&proto, 1);
  DK_prototypeWrite(&expect, proto);
  dk_writeTag(&expect, "MESH");
  // The -2 announces a base together with a shape value, and the 9 after it is that value.
  dk_writeI16(&expect, -2), dk_writeI16(&expect, 9);
  DK_meshWriteBinary(&expect, static_cast<DK_Mesh*>(m->definition), proto);
  dk_writeI16(&expect, 2);
  for (int i = 0; i < 2; ++i) DK_meshWriteBinary(&expect, static_cast<DK_Mesh*>(m->shapes[i]), proto);
  EXPECT_EQ(s.bytes, expect.bytes);

  // The target starts with a base, one shape and one curve of its own, so that replaced parts can
  // be told from kept ones.
  DK_Model* back = DK_modelAllocate();
  back->type = DK_MODEL_MESH;
  back->definition = quad(-1.0f);  // replaced and released
  back->nbShapes = 1;
  back->shapes = static_cast<void**>(std::calloc(1, sizeof(void*)));
  back->shapes[0] = quad(-2.0f);
  back->shapeFcurves = static_cast<DK_Fcurve**>(std::calloc(1, sizeof(DK_Fcurve*)));
  back->shapeFcurves[0] = DK_fcurveAllocate();
  // Writing left the position at the end, so the stream is rewound before it is read.
  dk_seek(&s, 0);
  EXPECT_EQ(DK_fdmodelReadShapeBinaryFile(&s, back), 1);
  EXPECT_EQ(back->shapeValue, 9);
  EXPECT_EQ(third_x(back->definition), 1.0f);
  ASSERT_EQ(back->nbShapes, 2);
  EXPECT_EQ(third_x(back->shapes[1]), 11.0f);
  // The curves grow with the shapes from 1 to 2: the existing curve keeps its place and the new
  // slot is null.
  EXPECT_NE(back->shapeFcurves[0], nullptr);
  EXPECT_EQ(back->shapeFcurves[1], nullptr);
  // Through a file, named by the shape name.
  ASSERT_EQ(DK_modelWriteShapeBinaryFile(path("s").c_str(), m), 1);
  // The reader takes its path from the model, so the name must be the one given to the writer.
  back->shapeName = dk_strdup(path("s").c_str());
  EXPECT_EQ(DK_modelReadShapeBinaryFile(back), 1);
  DK_modelDispose(&m);
  DK_modelDispose(&back);
  DK_prototypeDispose(&proto);
}

TEST_F(Shape, TypeAndBaseVariants) {
  // Without a base the count follows the tag; the geometry stays.
  DK_Model* m = shaped_mesh(false, 1);
  DK_Stream s;
  DK_modelWriteShapeBinaryStream(&s, m);
  DK_Model* back = shaped_mesh(true, 0);
  dk_seek(&s, 0);
  EXPECT_EQ(DK_fdmodelReadShapeBinaryFile(&s, back), 1);
  EXPECT_EQ(third_x(back->definition), 1.0f);
  EXPECT_EQ(back->nbShapes, 1);
  // A "FACE" file read into a mesh model changes nothing and answers 0.
  std::vector<unsigned char> face = s.bytes;
  // Both tags are four characters long, so one can be written over the other without moving the
  // bytes behind it.
  const std::size_t at = dk_text(s).find("MESH");
  std::memcpy(face.data() + at, "FACE", 4);
  DK_Stream fs(face.data(), face.size());
  EXPECT_EQ(DK_fdmodelReadShapeBinaryFile(&fs, back), 0);
  EXPECT_EQ(back->nbShapes, 1);
  // -1: a base without a shape value.
  std::vector<unsigned char> minus(s.bytes.begin(), s.bytes.begin() + static_cast<long>(at) + 4);
  // Replaces what follows the tag: the marker -1, a base marked 5 and a shape count of 0.
  DK_Stream tail;
  dk_writeI16(&tail, -1);
  DK_Prototype* proto = nullptr;
  DK_prototypeInitModel(&proto, 1);
  DK_Mesh* base = quad(5.0f);
  DK_meshWriteBinary(&tail, base, proto);
  dk_writeI16(&tail, 0);
  minus.insert(minus.end(), tail.bytes.begin(), tail.bytes.end());
  DK_Stream ms(minus.data(), minus.size());
  // The record brings no value, so this 4 must survive the read.
  back->shapeValue = 4;
  EXPECT_EQ(DK_fdmodelReadShapeBinaryFile(&ms, back), 1);
  EXPECT_EQ(back->shapeValue, 4);
  EXPECT_EQ(third_x(back->definition), 5.0f);
  EXPECT_EQ(back->nbShapes, 0);
  // A file cut short changes nothing.
  DK_Model* full = shaped_mesh(true, 2);
  DK_Stream whole;
  DK_modelWriteShapeBinaryStream(&whole, full);
  // Starts one byte short of the full record and goes down in steps of 5, so the end falls at many
  // places in the later part. The model still has the 0 shapes of the read before, and a partly
  // applied record would show there.
  for (std::size_t cut = whole.bytes.size() - 1; cut > 100; cut -= 5) {
    DK_Stream part(whole.bytes.data(), cut);
    EXPECT_EQ(DK_fdmodelReadShapeBinaryFile(&part, back), 0) << cut;
    EXPECT_EQ(back->nbShapes, 0);
  }
  // A metaball model: header and prototype only.
  DK_Model* ball = DK_modelAllocate();
  ball->type = DK_MODEL_METABALL;
  DK_Stream bs;
  DK_modelWriteShapeBinaryStream(&bs, ball);
  DK_Stream header_proto;
  DK_newheaderWriteBinary(&header_proto, DK_MAGIC_SHAPE, nullptr);
  DK_prototypeWrite(&header_proto, proto);
  EXPECT_EQ(bs.bytes, header_proto.bytes);
  // This mesh was written out but not hung into a model, so it needs its own disposal.
  DK_meshDispose(&base);
  for (DK_Model** p : {&m, &back, &full, &ball}) DK_modelDispose(p);
  DK_prototypeDispose(&proto);
}

TEST_F(Shape, PipedModeAndHostServices) {
  EXPECT_EQ(SI_dbtStandalone, 0);
  EXPECT_EQ(SI_standaloneRenderer, 0);
  DK_setVerbose(2);
  EXPECT_EQ(DK_Verbose, 2);
  EXPECT_EQ(SI_nselectionAllocate("sel"), nullptr);
  EXPECT_EQ(SI_dialogSaveElement(), 1);
  // Both output channels are captured, because the two calls below must print nothing in
  // stand-alone use.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  SI_error(3, "text");
  SI_statusDisplayMessage("text", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // In piped mode the shape file goes to the pipe, not to a file.
  DK_Stream pipe;
  SI_pipe = &pipe;
  SI_pipedFiles = 1;
  DK_Model* m = shaped_mesh(true, 1);
  EXPECT_EQ(DK_modelWriteShapeBinaryFile(path("p").c_str(), m), 1);
  EXPECT_FALSE(dk_test::fs::exists(path("p.shp")));
  EXPECT_GT(pipe.bytes.size(), 88u);
  DK_modelDispose(&m);
}

}  // namespace
