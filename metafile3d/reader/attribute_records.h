// Records of attribute sets, attributes, attribute set lists and caps.
// AttributeSet, Set and the ten attributes are read into one static record
// each: every object of the type hands out the same address, overwritten
// by the next one, and disposing it releases nothing.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

struct MF3DAttributeSetObj { MF3DObjHeader header; };
struct MF3DSetObj { MF3DObjHeader header; };
struct MF3DAmbientCoefficientObj { MF3DObjHeader header; float coefficient; };
struct MF3DDiffuseColorObj { MF3DObjHeader header; float color[3]; };
struct MF3DHighlightStateObj { MF3DObjHeader header; std::int32_t state; };
struct MF3DNormalObj { MF3DObjHeader header; float normal[3]; };
struct MF3DShadingUVObj { MF3DObjHeader header; float uv[2]; };
struct MF3DSpecularColorObj { MF3DObjHeader header; float color[3]; };
struct MF3DSpecularControlObj { MF3DObjHeader header; float control; };
struct MF3DSurfaceTangentObj { MF3DObjHeader header; float uTangent[3]; float vTangent[3]; };
struct MF3DSurfaceUVObj { MF3DObjHeader header; float uv[2]; };
struct MF3DTransparencyColorObj { MF3DObjHeader header; float color[3]; };

extern MF3DAttributeSetObj qd3d_attribute_set_obj;
extern MF3DSetObj qd3d_set_obj;
extern MF3DAmbientCoefficientObj qd3d_ambient_coeff_obj;
extern MF3DDiffuseColorObj qd3d_diffuse_color_obj;
extern MF3DHighlightStateObj qd3d_highlight_state_obj;
extern MF3DNormalObj qd3d_normal_obj;
extern MF3DShadingUVObj qd3d_shading_uv_obj;
extern MF3DSpecularColorObj qd3d_specular_color_obj;
extern MF3DSpecularControlObj qd3d_specular_control_obj;
extern MF3DSurfaceTangentObj qd3d_surface_tangent_obj;
extern MF3DSurfaceUVObj qd3d_surface_uv_obj;
extern MF3DTransparencyColorObj qd3d_transparency_color_obj;

// Face, geometry and vertex attribute set lists.
struct MF3DAttributeSetListObj {
  MF3DObjHeader header;
  std::uint32_t nObjects;
  std::int32_t packing;  // 0 the indices have a set, 1 they have none
  std::uint32_t nIndices;
  std::uint32_t* indices;  // null when nIndices is 0
};
using MF3DFaceAttributeSetListObj = MF3DAttributeSetListObj;
using MF3DGeometryAttributeSetListObj = MF3DAttributeSetListObj;
using MF3DVertexAttributeSetListObj = MF3DAttributeSetListObj;

struct MF3DCapsObj { MF3DObjHeader header; std::uint32_t flags; };
// Mark the attribute set that follows as a cap's.
struct MF3DCapAttributeSetObj { MF3DObjHeader header; };
using MF3DBottomCapAttributeSetObj = MF3DCapAttributeSetObj;
using MF3DFaceCapAttributeSetObj = MF3DCapAttributeSetObj;
using MF3DTopCapAttributeSetObj = MF3DCapAttributeSetObj;
