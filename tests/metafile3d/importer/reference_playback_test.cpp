// Recording names for a reference and playing it back: a mesh made while a
// recorded container closes keeps its object name, and a later Reference to
// the container instances that object again.
#include "metafile3d/importer/register_seams.h"
#include "metafile3d/reader/mf3d.h"
#include "metafile3d/reader/references.h"
#include "tests/metafile3d/importer/output_test_support.h"

namespace {

using namespace qd3d_test;

using Reference_Playback = Output_Test;

TEST_F(Reference_Playback, ARecordedMeshIsInstancedAgain) {
  MF3D_BeginRecording(MF3D_Tag("cntr"), 3, 0);
  MF3D_BeginFeeding();
  MF3D_AttachObjectToRefRoot(0, MF3D_Tag("mesh"));
  MF3D_StopFeeding();
  // The name to record is not known until the mesh has been output, so these calls leave check
  // action 5 pending. The mesh output below stores its object name in the tracker's last object
  // and puts the action back to 0.
  ASSERT_EQ(MF3D_GetReferenceCheckAction(), 5);

  std::vector<float> p = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::uint32_t idx[] = {0, 1, 2};
  MF3DMeshFace face{3, idx};
  // The record borrows its storage: it points into p, idx and face, which must stay alive until
  // the mesh is output. The flat floats are viewed as rows of three, so nine floats make three
  // points.
  MF3DMeshObj mesh{{MF3D_Tag("mesh"), nullptr}, 3, reinterpret_cast<float(*)[3]>(p.data()), 1, 0, &face};
  ASSERT_EQ(QD3D_OutputMeshToRenderer(&mesh), 1);
  EXPECT_EQ(MF3D_GetReferenceCheckAction(), 0);
  ASSERT_NE(gMF3D_referenceTracker.lastObject, nullptr);
  ASSERT_NE(gMF3D_referenceTracker.lastObject->customData, nullptr);
  EXPECT_STREQ(gMF3D_referenceTracker.lastObject->customData->objectName, "mesh");

  // The stream is left without any data because the reference is resolved from its ID alone, the 3
  // under which the container was recorded.
  MF3DFile stream;
  MF3DReferenceObj reference{{MF3D_Tag("rfrn"), nullptr}, 3};
  // An unchanged object count shows that playback adds an instance of the existing master and does
  // not copy the mesh.
  const int objects_before = objects();
  ASSERT_EQ(MF3DResolveReference(&stream, &reference.header, nullptr), 0);
  ASSERT_NE(instance("mesh #2"), nullptr);
  EXPECT_EQ(LX_Instance_Of(instance("mesh #2"))->master, object("mesh"));
  EXPECT_EQ(objects(), objects_before);
  // The tracker is global state, so the recordings are released here and the emptied root list is
  // checked.
  MF3D_FreeReferenceLists();
  EXPECT_EQ(gMF3D_referenceTracker.rootsHead, nullptr);
}

// Two containers recorded under one ID: a Reference plays back the first;
// once the recordings are released the ID names none.
TEST_F(Reference_Playback, AnIDRecordedTwicePlaysBackTheFirstContainer) {
  std::vector<float> p = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::uint32_t idx[] = {0, 1, 2};
  MF3DMeshFace face{3, idx};
  MF3DMeshObj mesh{{MF3D_Tag("mesh"), nullptr}, 3, reinterpret_cast<float(*)[3]>(p.data()), 1, 0, &face};
  // Both rounds record under ID 3 and output the same mesh, which gives the objects "mesh" and
  // "mesh #2". The playback below therefore names its instance "mesh #3", and only its master
  // tells which container was played.
  for (int i = 0; i < 2; ++i) {
    MF3D_BeginRecording(MF3D_Tag("cntr"), 3, 0);
    MF3D_BeginFeeding();
    MF3D_AttachObjectToRefRoot(0, MF3D_Tag("mesh"));
    MF3D_StopFeeding();
    ASSERT_EQ(QD3D_OutputMeshToRenderer(&mesh), 1);
  }
  ASSERT_NE(object("mesh #2"), nullptr);
  MF3DFile stream;
  MF3DReferenceObj reference{{MF3D_Tag("rfrn"), nullptr}, 3};
  ASSERT_EQ(MF3DResolveReference(&stream, &reference.header, nullptr), 0);
  ASSERT_NE(instance("mesh #3"), nullptr);
  EXPECT_EQ(LX_Instance_Of(instance("mesh #3"))->master, object("mesh"));
  MF3D_FreeReferenceLists();
  EXPECT_EQ(MF3D_FindReferenceRoot(3), nullptr);
}

// The root is opened but no object is attached to it. Resolving ID 8 must still succeed with code
// 0 and leave the number of instances as it was.
TEST_F(Reference_Playback, ARootWithoutNamesPlaysNothing) {
  MF3D_BeginRecording(MF3D_Tag("cntr"), 8, 0);
  MF3DFile stream;
  MF3DReferenceObj reference{{MF3D_Tag("rfrn"), nullptr}, 8};
  const int instances_before = instances();
  EXPECT_EQ(MF3DResolveReference(&stream, &reference.header, nullptr), 0);
  EXPECT_EQ(instances(), instances_before);
  MF3D_FreeReferenceLists();
}

}  // namespace
