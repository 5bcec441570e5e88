// Shared parts of the object and primitive API: the table of primitive kinds
// with their keywords, the user-defined primitive's record, the count of
// primitives of the open definition, and the tessellation settings of NURB
// patches. The kinds whose constructors live in the geometry library
// (procedural primitives, NURB patches) are reached through its seam
// (geometry_services.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

class LX_Arg_List;
struct Comm_Type;
struct LX_Prim_Node;

// The data record of a user-defined primitive (kind 263): the client's
// callback and two words, handed back whenever the toolkit needs the
// primitive's geometry.
struct LX_UserDefinedPrim_Struct {
  void* callback;
  std::int32_t word1;
  std::int32_t word2;
  std::int16_t initialised;  // 0 until the callback's first initialisation
};

// Keyword of a primitive kind code (Lt_POLYGON for 302, ...); Lt_SURFACE for
// a surface change; null for a code that is no primitive kind.
LdToken LX_Prim_Kind_Token(std::int16_t code);
// True for the kinds Lx_Primitive makes through the procedural constructors.
bool LX_Is_Procedural_Kind(LdToken kind);

// One more primitive in the open definition; the count only has to tell
// whether the object received anything, so it stops short of wrapping.
void LX_Count_Primitive();

// Primitive number n (from 0, every entry counted) of the object, or null.
LX_Prim_Node* LX_Nth_Primitive(Comm_Type* object, std::int64_t n);
// The object's box (its own, else the union of its primitives' boxes):
// 1 with box filled, 0 when there is none.
int LX_Object_Box(Comm_Type* object, float box[8]);
// A primitive's box: 1 with box filled, 0 when there is none.
int LX_Prim_Box(LX_Prim_Node* prim, float box[8]);

// New tessellation settings of a NURB patch, as Lx_Modify_Primitive read
// them; a field not given keeps the patch's value.
struct LX_NurbPatch_Settings {
  bool has_subdiv_type = false, has_surface_deviation = false, has_curve_deviation = false;
  bool has_usubdiv = false, has_vsubdiv = false;
  std::int16_t subdiv_type = 0;  // 489 disabled, 836 uniform, 837 adaptive
  float surface_deviation = 0, curve_deviation = 0;
  std::int16_t usubdiv = 0, vsubdiv = 0;
};

// Lx_Primitive and Lx_Polygon_Data over a list cursor: 0 done, 1 after a report.
int LX_Primitive_List(const void* kind_word, LX_Arg_List& list);
int LX_Polygon_Data_List(const char* caller, const void* keyword_word, LX_Arg_List& list);
// The items of one kind, read after the kind keyword; 0 when the primitive
// was made, 1 after a report (nothing made).
int LX_Polygon_Primitive(const char* caller, LX_Arg_List& list);
int LX_Mesh_Primitive(const char* caller, LX_Arg_List& list);

// The common start of the primitive inquiry and modification: the keyword
// must be Lt_OBJECT, the object must exist and hold a primitive number n.
// The primitive, or null after a report.
LX_Prim_Node* LX_Addressed_Primitive(const char* caller, LdToken object_keyword, const char* name, LdInt n);

// The NURB sub-list of Lx_Inquire_Primitive for a primitive that is no NURB
// patch: every entry answers the value such a primitive has. It runs to the
// end of the list; the step code (LX_LIST_END, or LX_LIST_FAILED).
int LX_Default_NurbPatch_Inquiry(const char* caller, LX_Arg_List& list);
