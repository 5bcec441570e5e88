// The dispatcher of the 3DMF importer and its group hierarchy: every object
// but a Reference goes to QD3D_Handle_Object, which follows the Containers,
// keeps geometry, lights and cameras pending until their Container ends,
// folds transforms into the current level's matrix, and keeps one
// hierarchy level per group; each level names the instance its objects
// hang under.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"
#include "toolkit/runtime/lumora.h"

inline constexpr int kQD3D_TextureNameSize = 300;

struct QD3D_Hier_Element {
  char* name;              // owned; the instance the level's objects hang under
  std::int32_t group_type;  // tag of the group object, -1 none, 0 the base level
  LdMatrix matrix;
  char texture_name[kQD3D_TextureNameSize];
  // Default attributes of the level (flags: bit k for attribute kind k).
  std::int32_t attr_flags;
  float ambient_coefficient;
  float diffuse_colour[3];
  float specular_colour[3];
  float transparency_colour[3];
  std::int32_t highlight_state;
  float specular_control;
  float normal[3];
  float uv[3];
  float u_tangent[3];
  float v_tangent[3];
};

void QD3D_Handle_Object(MF3DObjHeader* object, std::uint32_t tag, std::int64_t offset, std::int32_t spare);
void OutputObject(MF3DObjHeader* object, std::int32_t depth);
void QD3D_Begin_Group(std::int32_t group_tag, std::int32_t depth);

QD3D_Hier_Element* QD3D_NewStackElement();
void QD3D_DeleteStackElement(QD3D_Hier_Element* element);
int QD3D_PushStack(const QD3D_Hier_Element* element);
QD3D_Hier_Element* QD3D_PopStack();
QD3D_Hier_Element* QD3D_GetStackTop();
void QD3D_FreeHierarchyStack();
// Levels in use.
std::uint16_t QD3D_StackDepth();
