// Voxel grids over the triangles of one primitive or a merged group of
// primitives: building (with lazily built sub-grids of crowded cells), the
// triangle-in-cell test and the 3D-DDA walk of a ray through the cells.
#pragma once
#include <atomic>
#include <cstdint>

#include "toolkit/raytrace/rt_types.h"

LX_Voxel_Grid* LX_RT_Init_VoxelGrid(LX_RT_PrimNode_Info* list);
void LX_RT_Add_Prims_To_VoxelGrid(LX_Voxel_Grid* grid, LX_RT_PrimNode_Info* list);
// Numbers the grid's primitive records (the table cell entries refer to).
void LX_RT_Grid_Number_Records(LX_Voxel_Grid* grid);
// 1 when the grid got its sizes, 0 when it is not built. With a cell, a
// sub-grid over that cell's entries.
int LX_RT_Prim_Create_Voxel_Grid(LX_Voxel_Grid* grid, const LX_Voxel_List* list);
// A main grid's build shared by the threads that need the grid at once: the
// builder enters the triangles in chunks, which the others may take too
// (LX_RT_Grid_Job_Help) while they wait for the grid. The chunks' entries
// are joined in order, so the grid is the one a single thread builds.
struct LX_RT_Grid_Job {
  static constexpr int kOver = 4;
  // 0 being set up; 1 chunks of triangles to enter; 2 ranges of cells to
  // count; 3 ranges of cells to fill; kOver: the build has ended.
  std::atomic<int> stage{0};
  // The tasks of stages 1, 2 and 3: the next to take, those done, how many.
  struct Tasks {
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    int count = 0;
  } tasks[3];
  // A task of a helper failed (memory ran short): what it was to make is
  // not there.
  std::atomic<bool> broken{false};
  bool drained = false;  // no task is taken any more (the builder's)
  void* work = nullptr;  // the build's lists
  int users = 0;         // helpers inside, counted by the caller under its lock
  // The build's scratch, freed with the job: after the grid is out, not
  // while every worker waits for it.
  void* leftover = nullptr;
  void (*release)(void*) = nullptr;
  LX_RT_Grid_Job() = default;
  LX_RT_Grid_Job(const LX_RT_Grid_Job&) = delete;
  LX_RT_Grid_Job& operator=(const LX_RT_Grid_Job&) = delete;
  ~LX_RT_Grid_Job() {
    if (release) release(leftover);
  }
};
int LX_RT_Prim_Create_Main_Grid(LX_Voxel_Grid* grid, LX_RT_Grid_Job* job);
// Takes part in the job's stages until the build has no task left to share.
void LX_RT_Grid_Job_Help(LX_RT_Grid_Job* job);
void LX_RT_Grid_Tighten_Bbox(LX_Voxel_Cells* grid, const LX_Voxel_List* list);
int LX_RT_Triangle_In_Voxel(const float* p0, const float* p1, const float* p2, int axis, float x, float y, float z);
int clip3d_test(const float* p0, const float* p1, int planes, const float (*normals)[3], const float* offsets);
int LX_RT_Primitive_Voxel_Walk(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Grid* grid);
int LX_RT_Primitive_Voxel_Walk2(LX_Ray* ray, LX_RT_Hit_Record* hit, LX_Voxel_Grid* grid);
int LX_RT_Primitive_Check_Voxel(LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t cell, LX_Voxel_Grid* grid);
int LX_RT_Primitive_Check_Voxel2(LX_Ray* ray, LX_RT_Hit_Record* hit, std::int32_t cell, LX_Voxel_Grid* grid);
void LX_Delete_RayTrace_VoxelGrid_Info(LX_Voxel_Grid* grid, int free_primitives);
// Frees what a record owns; the record itself goes with the frame's
// record blocks.
void LX_Delete_RayTrace_PrimNode_Info(LX_RT_PrimNode_Info* record);
// Whether the record's instance casts shadows (attribute bit 1).
bool LX_RT_Casts_Shadow(const LX_RT_PrimNode_Info* record);
// Box union and half surface area of 8-float boxes.
void LX_RT_Bbox_Union(float* result, const float* a, const float* b);
float LX_RT_Bbox_Area(const float* box);
