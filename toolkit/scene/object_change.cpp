// Lx_Object: changes to a finished object (bounding box, local axes, opened
// flag, matrix reset, display-list callback) and the operations on its
// primitives (conversion to meshes, triangulation, NURB tessellation,
// texture projection onto a mesh).
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Applies a list of changes to one finished object. Lx_Object finds the object by name and hands
// it, with the variable arguments, to an Object_Change, whose option() handles one item at a time.
// Every branch takes its own values off the shared list in order, then either writes the object's
// record or passes primitives to Lv_Scene_Geometry_Seam. Changes take effect as they are read, so
// a failing item leaves the earlier ones applied.
constexpr const char* kCaller = "Lx_Object()";

// The record is fetched once and kept beside the node for the whole run; neither pointer is owned
// here.
class Object_Change : public LX_Option_Loop {
 public:
  Object_Change(Comm_Type* object, LX_Arg_List& list)
      : LX_Option_Loop(kCaller, list), object_(object), rec_(LX_Object_Of(object)) {}

 private:
  Comm_Type* object_;
  LX_Object_Struct* rec_;

  // One item; the step code after it.
  int option(LdToken item) override {
    if (item == Lt_BOUNDINGBOX) {
      LdVector min, max;
      // Both corners must parse before the box is touched, so a bad maximum leaves the old box in
      // place.
      if (LX_Parse_Vector(kCaller, list_.next(), &min, item) || LX_Parse_Vector(kCaller, list_.next(), &max, item))
        return kFailed;
      set_object_bb(object_->name, &min.x, &max.x);
      return after(item);
    }
    if (item == Lt_LOCALAXES) {
      const void* axes = nullptr;
      if (LX_Parse_Raw_Address(kCaller, list_, list_.next(), &axes, item)) return kFailed;
      // The whole structure is copied into the block allocated with the object, so the caller
      // keeps ownership of its own axes.
      std::memcpy(rec_->axes, axes, sizeof(LdAxes));
      return after(item);
    }
    if (item == Lt_OPENED) {
      std::int16_t on = 0;
      // Parsing goes into a local first, so a bad value leaves the opened flag as it was.
      if (LX_Parse_Enabled_OnOff(kCaller, &on, item, list_)) return kFailed;
      rec_->opened = on;
      return after(item);
    }
    if (item == Lt_RESETMATRIX) {
      if (object_->matrix) make_identity(object_->matrix);
      return after(item);
    }
    if (item == Lt_DISPLAYLISTCALLBACK) return display_list_callback();
    if (item == Lt_CONVERTTOIP || item == Lt_TRIANGULATE || item == Lt_CREATENURBMESH) return on_primitives(item);
    if (item == Lt_APPLYTXTRPROJ) return texture_projection(item);
    return LX_ShowError_And_SkiptoNext(kCaller, item, list_) ? kFailed : kMore;
  }

  // Lt_CBPTR, Lt_PARAM1..3 in any order up to the next separator or the end.
  int display_list_callback() {
    // Entries are stored one by one until next_entry returns something other than kEntry; that
    // step becomes the result of the whole item.
    for (;;) {
      LdToken entry = nullptr;
      const int step = next_entry(Lt_DISPLAYLISTCALLBACK, &entry, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2, Lt_PARAM3});
      if (step != kEntry) return step;
      if (entry == Lt_CBPTR) {
        const void* callback = nullptr;
        if (LX_Parse_Raw_Address(kCaller, list_, list_.next(), &callback, entry)) return kFailed;
        rec_->display_list_callback = reinterpret_cast<LX_DisplayList_Callback>(const_cast<void*>(callback));
        continue;
      }
      // next_entry is given just four tokens and Lt_CBPTR is handled above, so what is neither
      // Lt_PARAM1 nor Lt_PARAM2 is Lt_PARAM3, slot 2.
      const int slot = entry == Lt_PARAM1 ? 0 : entry == Lt_PARAM2 ? 1 : 2;
      if (LX_Parse_Long(kCaller, list_.next(), &rec_->callback_param[slot], entry)) return kFailed;
    }
  }

  // Lt_ALL (position -1) or Lt_PRIMITIVE and a position; kEnd when the list
  // ends first (nothing to do), kFailed after a report.
  int position(LdToken item, std::int32_t* at) {
    const void* w = list_.next();
    if (is_end(w)) return kEnd;
    const LdToken which = LX_Is_Token(w) ? static_cast<LdToken>(w) : nullptr;
    if (which == Lt_ALL) {
      *at = -1;
      // Here kMore tells the caller that a position was read, not that the option loop should go
      // on.
      return kMore;
    }
    if (which == Lt_PRIMITIVE) return LX_Parse_Pos_Long(kCaller, list_.next(), at, item) ? kFailed : kMore;
    Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", kCaller, LX_Token_Text(item), LX_Token_Text(Lt_ALL),
                    LX_Token_Text(Lt_PRIMITIVE));
    return kFailed;
  }

  int on_primitives(LdToken item) {
    std::int32_t at = -1;
    const int step = position(item, &at);
    if (step != kMore) return step;
    if (item == Lt_CONVERTTOIP) {
      Lv_Scene_Geometry_Seam.convert_primitives_to_mesh(object_, at);
    } else if (item == Lt_TRIANGULATE) {
      Lv_Scene_Geometry_Seam.triangulate_primitive(object_, at);
    } else {
      // An object without primitives ends the call, as the projection does.
      if (!rec_->primitives) return kEnd;
      std::int32_t i = 0;
      // Positions count primitives of every kind, not just patches: in polygon, patch, patch,
      // position 1 picks the first patch and position 0 tessellates nothing. A patch that already
      // has its temp_mesh is left alone.
      for (LX_Prim_Node* p = rec_->primitives; p; p = p->next, ++i)
        if ((at < 0 || i == at) && p->kind == LX_PRIM_NURBPATCH && !p->temp_mesh) Lv_Scene_Geometry_Seam.create_nurb_patch_mesh(p);
    }
    return after(item);
  }

  // Lt_PRIMITIVE n, Lt_INSTANCE name, Lt_MATRIX matrix, in that order.
  int texture_projection(LdToken item) {
    std::int32_t at = 0;
    const char* instance_name = nullptr;
    const void* matrix = nullptr;
    // Each round takes one token and its value, so a missing or misplaced token is reported with
    // the one expected there, before anything is projected.
    for (LdToken expected : {Lt_PRIMITIVE, Lt_INSTANCE, Lt_MATRIX}) {
      const void* w = list_.next();
      if (!LX_Is_Token(w) || static_cast<LdToken>(w) != expected) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", kCaller, LX_Token_Text(item), LX_Token_Text(expected),
                        LX_Token_Text(expected));
        return kFailed;
      }
      const void* value = list_.next();
      int bad = 0;
      if (expected == Lt_PRIMITIVE)
        bad = LX_Parse_Pos_Long(kCaller, value, &at, expected);
      else if (expected == Lt_INSTANCE)
        bad = LX_Parse_Ptr(kCaller, value, reinterpret_cast<const void**>(&instance_name), expected);
      else
        bad = LX_Parse_Ptr(kCaller, value, &matrix, expected);
      if (bad) return kFailed;
    }
    if (!LX_Check_Name(kCaller, instance_name, 0)) return kFailed;
    Comm_Type* instance = find_instance(instance_name);
    if (!instance) return kFailed;
    if (!rec_->primitives) return kEnd;
    // The position is only a starting point: in polygon, polygon, mesh, position 1 moves on to the
    // mesh at 2. If no mesh follows, the item does nothing and still succeeds.
    LX_Prim_Node* prim = LX_Nth_Primitive(object_, at);
    while (prim && prim->kind != LX_PRIM_INDEXEDPOLYGONS) prim = prim->next;
    if (prim && prim->data) {
      auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(prim->data);
      LdMatrix given, converted;
      std::memcpy(&given, matrix, sizeof given);
      // The projection takes the matrix in converted form, so the caller's matrix is copied and
      // converted in locals and stays unchanged.
      LX_Matrix_Convert(&given, &converted);
      Lv_Scene_Geometry_Seam.project_txtr_coords_to_mesh(mesh, instance, &converted, mesh->indices, 0);
    }
    return after(item);
  }
};

}  // namespace

// Returns 1 for a bad or unknown name, otherwise the status of the run. The name is settled before
// va_start, so the early returns owe no va_end.
int Lx_Object(const char* name, ...) {
  LX_Init_Lx_Function(kCaller);
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  Comm_Type* object = find_object(name);
  if (!object) return 1;
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const int status = Object_Change(object, list).run();
  va_end(ap);
  return status;
}
