// Attribute values of the 3DMF importer: the nine attribute kinds, the
// working record of an attribute-set list, the filing of every attribute
// object the dispatcher passes on, the surfaces made from attribute values,
// and the names recorded for references; the list record, the surface
// lookup and the name calls are declared in output_state.h.
#pragma once
#include <cstdint>

#include "metafile3d/importer/qd3d_import.h"

// Kind k owns bit 1 << k of every flags word (kinds: output_state.h).
constexpr std::uint32_t QD3D_Attr_Flag(int kind) { return std::uint32_t{1} << kind; }
// Bytes of one value of each kind (floats; the highlight state is a 32-bit
// integer; a tangent is u then v).
inline constexpr long kQD3D_AttrSize[QD3D_NUM_ATTR_KINDS] = {12, 12, 4, 12, 4, 12, 4, 24, 12};
inline constexpr long kQD3D_ElementsPerBlock = 256;

QD3D_Attr_List* QD3D_New_Vertex_Attr_List(MF3DObjHeader* list_object);
QD3D_Attr_List* QD3D_New_Face_Attr_List(MF3DObjHeader* list_object);
QD3D_Attr_List* QD3D_New_Corner_List(MF3DObjHeader* list_object);
void QD3D_Free_Vertex_Attr_Lists();
void QD3D_Free_Face_Attr_Lists();
void QD3D_Free_Corner_Lists();

void QD3D_Handle_Attribute_Object(MF3DObjHeader* object, std::uint32_t tag, std::int32_t depth, std::int32_t spare);
void QD3D_Note_Attribute_Index(std::uint32_t list_tag, int kind);

