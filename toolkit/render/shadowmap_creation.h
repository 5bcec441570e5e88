// Making shadow maps: the depth pass (the Z-scanline renderer in render
// mode shadowmap, whose row hooks keep the midpoint between the nearest
// caster and the next receiver behind it in a 32-row strip filed as tiles)
// and its driver, which renders the scene from each shadow-casting light.
#pragma once
#include <cstdint>

struct LX_Shadowmap_Node;

// The creation under way: the node whose faces the pass fills and the face
// the pass writes (0, or 0 to 5 for a point light's six faces).
struct LX_Shadowmap_Creation {
  bool in_progress = false;
  LX_Shadowmap_Node* node = nullptr;
  int face_index = 0;
  bool aborted = false;  // the pass was abandoned; nothing is written
};
extern LX_Shadowmap_Creation Lv_Shadowmap_Creation;

// The depth pass's hooks (called by the Z-scanline renderer in mode 487).
void Z_Shadow_Alloc();
void Z_Shadow_Dealloc();
void ZShowInit();
void ZShow();
int ZShowClose();

// Makes one map of a light (the node is made when missing): 0, or 1 when
// nothing could be made.
int Lx_Create_Shadowmap(const char* light, const char* map);
