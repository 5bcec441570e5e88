// Lx_Manipulate_IndexedPolygons: the token list through which importers and
// the translator's polygon processing edit an object's mesh primitive
// (normals, welding, subsets, orientation, per-polygon surfaces).
//
// Operations that replace the mesh update the primitive's payload; an
// operation that removes the primitive (or the object) ends the call, and
// one that replaces the primitive hands the following tokens the
// replacement, so no token ever works on freed memory.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

const char* const kCaller = "Lx_Manipulate_IndexedPolygons()";

// Counts from 0 along the object's list: number 2 takes two steps. A number past the end gives
// null, which the caller must test.
LX_Prim_Node* primitive_number(Comm_Type* object, int number) {
  LX_Prim_Node* prim = LX_Object_Of(object)->primitives;
  for (int i = 0; prim && i < number; ++i) prim = prim->next;
  return prim;
}

// Removes a primitive whose mesh is gone, and the object when it was its
// last primitive. True when the object went too.
bool drop_primitive(Comm_Type* object, LX_Prim_Node* prim) {
  // The node leaves the object's list before its contents and then the node itself are freed, so
  // the list never leads to freed memory. The emptiness test below also relies on it being
  // unlinked.
  LX_Unlink_Prim(object, prim);
  delete_primitive_subdata(prim, 1, 1);
  std::free(prim);
  if (LX_Object_Of(object)->primitives) return false;
  delete_object(object);
  return true;
}

// Gives the surface to each polygon whose flag byte is not 0 and returns how many there were. The
// flags must hold one byte per polygon; none set gives 0, which the caller still counts as
// success.
int link_surface(LX_IndexedPolygons_Struct* mesh, Surface_Type* surface, const unsigned char* flags) {
  if (!mesh->surfaces) {
    mesh->surfaces = static_cast<Surface_Type**>(
        LX_Alloc_Mem(kCaller, 1, 0, static_cast<std::int64_t>(mesh->polygons) * sizeof(Surface_Type*)));
  }
  // This has to come before the loop, which uses the list with one entry per polygon.
  expand_ip_surface_list(mesh);
  int linked = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (!flags[p]) continue;
    // References are counted per polygon, not per mesh: three flagged polygons give up three old
    // links and take three references to the new surface.
    LX_Surface_Unref(mesh->surfaces[p]);
    mesh->surfaces[p] = surface;
    LX_Surface_Ref(surface);
    ++linked;
  }
  // When the list is reported as not needed, the pointer is cleared along with the memory, because
  // null is how a mesh without surfaces is recognised, here and in the listings.
  if (optimize_ip_surface_list(mesh->surfaces, mesh->polygons)) {
    Lx_Free_Memory(mesh->surfaces);
    mesh->surfaces = nullptr;
  }
  return linked;
}

// Raw client arrays (flags, masks) come only from compiled callers.
bool parse_array(LX_Arg_List& list, LdToken param, const void** out) {
  return LX_Parse_Raw_Address(kCaller, list, list.next(), out, param) == 0;
}

}  // namespace

// Carries out the tokens in order on one primitive and returns the result of the last operation
// that ran, or -1 when none did. A token whose values fail to parse ends the call, but the
// operations before it stay done and their result is what is returned.
int Lx_Manipulate_IndexedPolygons(const char* object_name, LdInt primitive, ...) {
  LX_Init_Lx_Function(kCaller);
  if (!LX_Check_Name(kCaller, object_name, 0)) return -1;
  Comm_Type* object = find_object(object_name);
  if (!object) return -1;
  LX_Object_Struct* rec = LX_Object_Of(object);
  // Only the low 16 bits count, so 65536 means primitive 0, and -1 becomes 65535, which is
  // normally past the end of the list and reported below.
  const int number = static_cast<std::uint16_t>(primitive);
  if (!rec->primitives) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_MANIP_IP_NO_PRIM", kCaller, object_name);
    return -1;
  }
  LX_Prim_Node* prim = primitive_number(object, number);
  if (!prim) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_MANIP_IP_BAD_NUM", kCaller, number, object_name);
    return -1;
  }
  // The loop casts prim->data to a mesh without asking again, so both conditions must hold before
  // it starts.
  if (prim->kind != LX_PRIM_INDEXEDPOLYGONS || !prim->data) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_MANIP_IP_NO_IP_PRIMS", kCaller, number, object_name);
    return -1;
  }

  va_list ap;
  va_start(ap, primitive);
  LX_Arg_List list(ap);
  int result = -1;
  bool object_gone = false;
  // Every way out of the loop is a break, never a return, so that va_end and the display callback
  // below are reached.
  for (;;) {
    LdToken token = nullptr;
    if (LX_Next_Option(kCaller, list, &token) != LX_LIST_MORE) break;
    // Fetched anew for each token, since the one before may have replaced the mesh or the
    // primitive.
    auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(prim->data);

    if (token == Lt_CALCNORMALS) {
      LdToken mode = nullptr;
      if (LX_Parse_Token_List(kCaller, list.next(), token, &mode, {Lt_ANGLE, Lt_BITMASKS})) break;
      float angle = 0.0f;
      const void* masks = nullptr;
      if (mode == Lt_ANGLE) {
        if (LX_Parse_Pos_Float(kCaller, list.next(), &angle, Lt_ANGLE)) break;
      } else if (!parse_array(list, Lt_BITMASKS, &masks)) {
        break;
      }
      // Gives the number of normals made, 0 when there are none, or -1 after an interrupt or
      // memory shortage. The following tokens are still carried out in each case.
      result = LX_IndexedPolygons_Calc_Normals(mode, mesh, angle, static_cast<const std::int32_t*>(masks));
    } else if (token == Lt_CLEARALLSURFACES) {
      LX_Free_IP_Surface_List(mesh);
      result = 0;
    } else if (token == Lt_COMBINE) {
      LdToken which = nullptr;
      float tolerance = 0.0f;
      if (LX_Parse_Token_List(kCaller, list.next(), token, &which,
                              {Lt_ALL, Lt_VERTEX, Lt_COLOR, Lt_NORMAL, Lt_TEXTURE, Lt_UTANGENT, Lt_VTANGENT,
                               Lt_OPACITY}) ||
          LX_Parse_Pos_Float(kCaller, list.next(), &tolerance, token))
        break;
      // The operation may replace the mesh, so the pointer goes back into the primitive before
      // anything else, including the removal below, looks at it.
      result = LX_Combine_Coordinates_FrontEnd(&mesh, which, tolerance);
      prim->data = mesh;
      if (result == -999 || !mesh) {
        // Every polygon welded away: the primitive goes, and the call ends.
        object_gone = drop_primitive(object, prim);
        // Tells the caller that the primitive is gone, and being negative it also keeps the
        // display callback from running.
        result = -2;
        break;
      }
    } else if (token == Lt_COPYSUBSET) {
      const void* target = nullptr;
      const void* flags = nullptr;
      if (LX_Parse_Ptr(kCaller, list.next(), &target, token) || !parse_array(list, token, &flags)) break;
      // The matrix is optional, and only reading one word ahead shows whether it is there. That
      // word may already be the separator or the end of the list.
      const void* word = list.next();
      const void* matrix = nullptr;
      if (word != Lt_CMDEND && word != Lt_CMDSEP) {
        if (LX_Check_Against_Expected_Token(kCaller, Lt_MATRIX, word) ||
            LX_Parse_Ptr(kCaller, list.next(), &matrix, Lt_MATRIX))
          break;
      }
      result = LX_Copy_Flagged_IndexedPolygons(object, prim, static_cast<const char*>(target),
                                               static_cast<const unsigned char*>(flags),
                                               static_cast<const LdMatrix*>(matrix));
      // Without a matrix the word after the values has been used up, so LX_After_Values must not
      // be reached: it would take the next token for the separator.
      if (!matrix) {
        if (word == Lt_CMDEND) break;
        continue;  // the separator was read
      }
    } else if (token == Lt_DELETESUBSET) {
      const void* flags = nullptr;
      if (!parse_array(list, token, &flags)) break;
      // Both values are taken before the deletion, which may free the mesh, the primitive and the
      // object they are read from.
      const std::int32_t before = mesh->polygons;
      const bool last = LX_Object_Of(object)->primitives == prim && !prim->next;
      result = LX_Delete_Flagged_Primitive_Polygons(object, prim, static_cast<unsigned char*>(const_cast<void*>(flags)));
      // As many deleted as there were, say 12 of 12, means no polygon is left.
      if (result == before) {
        // The primitive is gone (and the object with it when it was the last).
        object_gone = last;
        break;
      }
      // A partial deletion may have put a new primitive in the old one's place, so it is found
      // again by its position.
      if (result > 0) prim = primitive_number(object, number);
    } else if (token == Lt_FLIPALLNORMALS) {
      LX_FlipAllIPNormals(mesh);
      result = mesh->polygons;
    } else if (token == Lt_FLIPNORMALSINWARD || token == Lt_FLIPNORMALSOUTWARD) {
      result = LX_Flip_Normals_By_Volume(mesh, token == Lt_FLIPNORMALSOUTWARD ? 1 : 0);
    } else if (token == Lt_REMOVEDBLSIDED) {
      float tolerance = 0.0f;
      if (LX_Parse_Pos_Float(kCaller, list.next(), &tolerance, token)) break;
      result = LX_Remove_Double_Sided_Polygons(&mesh, tolerance);
      prim->data = mesh;
      if (!mesh) {
        // Here the operation's own result is kept, unlike the -2 after welding, so object_gone
        // alone may have to stop the callback from reading a deleted object.
        object_gone = drop_primitive(object, prim);
        break;
      }
    } else if (token == Lt_SURFACELINK) {
      const void* name = nullptr;
      const void* flags = nullptr;
      if (LX_Parse_Ptr(kCaller, list.next(), &name, token)) break;
      if (!LX_Check_Name(kCaller, static_cast<const char*>(name), 0)) break;
      Surface_Type* surface = find_surface_ptr(static_cast<const char*>(name));
      if (!surface || !parse_array(list, token, &flags)) break;
      result = link_surface(mesh, surface, static_cast<const unsigned char*>(flags));
    } else if (token == Lt_UNIFYORIENTATION) {
      result = LX_Reorient_Polygons(mesh);
    } else {
      // The skip has already moved on to the next token, so the separator check at the foot of the
      // loop is passed over.
      if (LX_ShowError_And_SkiptoNext(kCaller, token, list)) break;
      continue;
    }
    if (LX_After_Values(kCaller, list, token) != LX_LIST_MORE) break;
  }
  va_end(ap);

  // The callback and its info live in the object's record, so the object must still exist. A
  // result of 0 also notifies, and the call is made once for the whole token list.
  if (result >= 0 && !object_gone) {
    LX_Object_Struct* r = LX_Object_Of(object);
    if (r->display_list_callback) {
      r->callback_info = {1, object->name, Lt_OBJECT};
      std::int32_t answer = 0;
      r->display_list_callback(&r->callback_info, &answer);
    }
  }
  return result;
}
