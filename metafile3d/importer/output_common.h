// What the 3DMF outputs share: reading the attribute-set lists, the
// instance of an object under the current hierarchy level, and the end of
// every indexed-polygon output (object, instance, surface, reference).
#pragma once
#include <cstdint>
#include <string>

#include "metafile3d/importer/output_state.h"

namespace qd3d_out {

inline constexpr std::int32_t kHole = -999;  // opens a contour in the vertex indices
inline constexpr const char* kInheritedSurface = "LUMORA___SPECIAL_INHERITED_SURFACE_MARKER";

// Value i of a kind (the layout of its kind) and element number i.
const float* value_at(const QD3D_Attr_List* list, int kind, std::uint32_t i);
std::uint32_t element_at(const QD3D_Attr_List* list, int kind, std::uint32_t i);
// Values of a kind over a chain, and over the lists before `stop`.
std::uint32_t chain_total(const QD3D_Attr_List* head, int kind);

// The level's instance (the root instance, else "world") and matrix.
const char* level_instance(const QD3D_Hier_Element* level);
LdMatrix level_matrix(const QD3D_Hier_Element* level);

// An instance from `base` of `object` under the level, with its matrix.
std::string add_instance(const char* base, const char* object, const QD3D_Hier_Element* level,
                         const LdMatrix& matrix);

// The filled record (bounding box already set) as object and instance from
// `base`; the default surface linked; the names recorded for a reference.
void finish_indexed_object(const char* base, const QD3D_Hier_Element* level);

// Warning that an object is skipped (severity 3).
void skip_warning(const std::string& text);

}  // namespace qd3d_out
