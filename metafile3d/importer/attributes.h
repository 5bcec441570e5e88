// Attribute values of the 3DMF importer: the nine attribute kinds, the
// working record of an attribute-set list, the filing of every attribute
// object the dispatcher passes on, the surfaces made from attribute values,
// and the names recorded for references.
#pragma once
#include <cstdint>

#include "metafile3d/importer/qd3d_import.h"

// Kind k owns bit 1 << k of every flags word.
enum QD3D_Attr_Kind : int {
  kQD3D_Normal = 0,
  kQD3D_UV = 1,
  kQD3D_AmbientCoefficient = 2,
  kQD3D_DiffuseColour = 3,
  kQD3D_HighlightState = 4,
  kQD3D_SpecularColour = 5,
  kQD3D_SpecularControl = 6,
  kQD3D_SurfaceTangent = 7,
  kQD3D_TransparencyColour = 8,
};
constexpr std::int32_t QD3D_Attr_Flag(int kind) { return std::int32_t{1} << kind; }
// Bytes of one value of each kind (floats; the highlight state is a 32-bit
// integer; a tangent is u then v).
inline constexpr long kQD3D_AttrSize[kQD3D_AttrKinds] = {12, 12, 4, 12, 4, 12, 4, 24, 12};
inline constexpr long kQD3D_ElementsPerBlock = 256;

struct QD3D_Attr_List {
  MF3DObjHeader* list_object;  // the 3DMF list object while it is held, else null
  Import_Element_Array* values[kQD3D_AttrKinds];
  Import_Element_Array* elements[kQD3D_AttrKinds];  // std::int32_t element numbers
  std::int32_t count[kQD3D_AttrKinds];
  std::int32_t position;  // the current AttributeSet within the list, from 0
  QD3D_Attr_List* next;   // the older list of the same chain
};

QD3D_Attr_List* QD3D_New_Vertex_Attr_List(MF3DObjHeader* list_object);
QD3D_Attr_List* QD3D_New_Face_Attr_List(MF3DObjHeader* list_object);
QD3D_Attr_List* QD3D_New_Corner_List(MF3DObjHeader* list_object);
void QD3D_Free_Vertex_Attr_Lists();
void QD3D_Free_Face_Attr_Lists();
void QD3D_Free_Corner_Lists();

void QD3D_Handle_Attribute_Object(MF3DObjHeader* object, std::uint32_t tag, std::int32_t depth, std::int32_t spare);
void QD3D_Note_Attribute_Index(std::uint32_t list_tag, int kind);

const char* QD3D_LookupOrAdd_UniqueSurfaceName(const char* texture_name, const float* ambient_coefficient,
                                               const float* diffuse_colour, const std::int32_t* highlight_state,
                                               const float* specular_colour, const float* specular_control,
                                               const float* transparency_colour, const std::int32_t* flags);
void qd3d_free_surface_list();

void QD3D_Add_Object_List_Name(const char* object_name);
void QD3D_Add_Object_Surf_Name(const char* surface_name);
void QD3D_Add_ObjectSpec_List_Name(std::uint32_t cap_tag, const char* object_name);
void QD3D_Add_ObjectSpec_Surf_Name(std::uint32_t cap_tag, const char* surface_name);

void QD3D_Clamp_Colour(float* colour);
int QD3D_String_Contains(const char* text, const char* piece);
