// The slots of the mesh record and its effective index arrays.
#include "toolkit/scene/mesh_record.h"

namespace {

// Translates a mesh slot number into its attribute, attribute code, keyword token and display
// name, and decides which index array an attribute really uses. The three tables run parallel in
// slot order, so a new slot needs an entry at the same position in each. The functions read them
// without a range check, so callers pass 0 to 6.
constexpr LX_IP_Attribute LX_IndexedPolygons_Struct::* kSlots[LX_IP_SLOTS] = {
    &LX_IndexedPolygons_Struct::vertices,  &LX_IndexedPolygons_Struct::normals,
    &LX_IndexedPolygons_Struct::colors,    &LX_IndexedPolygons_Struct::textures,
    &LX_IndexedPolygons_Struct::utangents, &LX_IndexedPolygons_Struct::vtangents,
    &LX_IndexedPolygons_Struct::opacities};

constexpr std::int16_t kCodes[LX_IP_SLOTS] = {LX_IP_CODE_VERTEX,   LX_IP_CODE_NORMAL,   LX_IP_CODE_COLOR,
                                              LX_IP_CODE_TEXTURE,  LX_IP_CODE_UTANGENT, LX_IP_CODE_VTANGENT,
                                              LX_IP_CODE_OPACITY};

constexpr const char* kNames[LX_IP_SLOTS] = {"vertices",   "normals",    "colors",   "texture",
                                             "U tangents", "V tangents", "opacities"};

}  // namespace

LX_IP_Attribute* LX_IP_Slot_Of(LX_IndexedPolygons_Struct* mesh, int slot) { return &(mesh->*kSlots[slot]); }
const LX_IP_Attribute* LX_IP_Slot_Of(const LX_IndexedPolygons_Struct* mesh, int slot) {
  return &(mesh->*kSlots[slot]);
}

// Slot 1 gives 1, slot 3 gives 4 and slot 6 gives 32; the shift is one less than the slot because
// vertices take no bit.
std::int32_t LX_IP_Share_Bit(int slot) { return slot <= 0 ? 0 : std::int32_t{1} << (slot - 1); }

std::int16_t LX_IP_Slot_Code(int slot) { return kCodes[slot]; }

int LX_IP_Code_Slot(std::int16_t code) {
  for (int s = 0; s < LX_IP_SLOTS; ++s)
    if (kCodes[s] == code) return s;
  // Code 415 gives slot 3, while 264 matches nothing; test for -1 before using the result as a
  // slot.
  return -1;
}

LdToken LX_IP_Slot_Token(int slot) {
  switch (slot) {
    case LX_IP_VERTICES: return Lt_VERTEX;
    case LX_IP_NORMALS: return Lt_NORMAL;
    case LX_IP_COLORS: return Lt_COLOR;
    case LX_IP_TEXTURES: return Lt_TEXTURE;
    case LX_IP_UTANGENTS: return Lt_UTANGENT;
    case LX_IP_VTANGENTS: return Lt_VTANGENT;
    default: return Lt_OPACITY;
  }
}

const char* LX_IP_Slot_Name(int slot) { return kNames[slot]; }

// --- effective index arrays ---------------------------------------------------

std::int32_t* LX_IP_Effective_Indices(const LX_IndexedPolygons_Struct* mesh, int slot) {
  const LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, slot);
  if (slot == LX_IP_VERTICES) return a->indices;
  // This test comes before the next one because an absent attribute also has a null array and
  // would otherwise be given the vertex indices.
  if (a->count == 0) return nullptr;
  // A null array counts as shared even when the flag is 0. Several attributes can thus return the
  // same array, which the mesh still owns.
  if (a->shared || !a->indices) return mesh->vertices.indices;
  return a->indices;
}

void LX_GetIndexedPolyIndicePtrs(const LX_IndexedPolygons_Struct* mesh, std::int32_t** normals,
                                 std::int32_t** colors, std::int32_t** textures, std::int32_t** utangents,
                                 std::int32_t** vtangents, std::int32_t** opacities) {
  // Entries follow slot order; position 0 is only a filler, as the loop starts at 1.
  std::int32_t** out[LX_IP_SLOTS] = {nullptr, normals, colors, textures, utangents, vtangents, opacities};
  for (int s = 1; s < LX_IP_SLOTS; ++s)
    if (out[s]) *out[s] = LX_IP_Effective_Indices(mesh, s);
}
