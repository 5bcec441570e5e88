// Lx_Inquire_Object: an object's attributes written through the caller's
// result addresses: box, children, display-list callback, local axes,
// matrix, counts of children, instances and primitives, opened flag and
// surface.
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Answers questions about one object without changing it. Lx_Inquire_Object finds the object, and
// Object_Inquiry walks the argument list, in which each item is followed by the address for its
// result, or two addresses for the box. Values come straight from the record or are counted on the
// spot, and the inherited put calls write them out. A failure ends the run but leaves results
// already written in place.
constexpr const char* kCaller = "Lx_Inquire_Object()";

class Object_Inquiry : public LX_Option_Loop {
 public:
  Object_Inquiry(Comm_Type* object, LX_Arg_List& list)
      : LX_Option_Loop(kCaller, list), object_(object), rec_(LX_Object_Of(object)) {}

 private:
  Comm_Type* object_;
  LX_Object_Struct* rec_;

  // The child list is made of links whose payload is the instance itself. Position 0 is the first
  // child; with two children, position 2 steps past the last link and gives null.
  Comm_Type* child(std::int32_t n) const {
    Comm_Type* link = object_->children;
    for (; link && n > 0; --n) link = link->next;
    return link ? static_cast<Comm_Type*>(link->payload) : nullptr;
  }

  int option(LdToken item) override {
    int bad = 0;
    if (item == Lt_BOUNDINGBOX) {
      float box[8];
      LX_Object_Box(object_, box);
      // The box holds x, y, z, w of the minimum and then of the maximum, so the corners start at 0
      // and 4 and the w values at 3 and 7 are dropped.
      const float min[3] = {box[0], box[1], box[2]}, max[3] = {box[4], box[5], box[6]};
      bad = put(item, min) || put(item, max);
    } else if (item == Lt_CHILDINSTANCE) {
      std::int32_t n = 0;
      if (LX_Parse_Pos_Long(kCaller, list_.next(), &n, item)) return kFailed;
      const Comm_Type* c = child(n);
      bad = put<const char*>(item, c ? c->name : nullptr);
    } else if (item == Lt_DISPLAYLISTCALLBACK) {
      return display_list_callback();
    } else if (item == Lt_LOCALAXES) {
      // The caller receives a pointer to the object's own axes, not a copy, so writing through it
      // changes the object.
      bad = put<LdAxes*>(item, rec_->axes);
    } else if (item == Lt_MATRIX) {
      LdMatrix m;
      // An object without a matrix is reported as having the identity.
      if (object_->matrix)
        LX_Matrix_Unconvert(object_->matrix, &m);
      else
        Lx_Matrix_Identity(&m);
      bad = put(item, m);
    } else if (item == Lt_NUMCHILDREN) {
      std::int32_t n = 0;
      for (const Comm_Type* link = object_->children; link; link = link->next) ++n;
      bad = put(item, n);
    } else if (item == Lt_NUMINSTANCES) {
      // Unlike children and primitives, instances are not counted here; add_instance keeps this
      // number.
      bad = put<std::int32_t>(item, rec_->instance_count);
    } else if (item == Lt_NUMPRIMITIVES) {
      std::int32_t n = 0;
      for (const LX_Prim_Node* p = rec_->primitives; p; p = p->next) ++n;
      bad = put(item, n);
    } else if (item == Lt_OPENED) {
      bad = put_enabled(item, rec_->opened);
    } else if (item == Lt_SURFACELINK) {
      // Null is written when the object has no surface of its own.
      bad = put<const char*>(item, rec_->surface ? rec_->surface->name : nullptr);
    } else {
      return LX_ShowError_And_SkiptoNext(kCaller, item, list_) ? kFailed : kMore;
    }
    return bad ? kFailed : after(item);
  }

  int display_list_callback() {
    for (;;) {
      LdToken entry = nullptr;
      const int step = next_entry(Lt_DISPLAYLISTCALLBACK, &entry, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2, Lt_PARAM3});
      if (step != kEntry) return step;
      int bad;
      if (entry == Lt_CBPTR)
        bad = put<void*>(entry, reinterpret_cast<void*>(rec_->display_list_callback));
      else
        bad = put<std::int32_t>(entry, rec_->callback_param[entry == Lt_PARAM1 ? 0 : entry == Lt_PARAM2 ? 1 : 2]);
      if (bad) return kFailed;
    }
  }
};

}  // namespace

int Lx_Inquire_Object(const char* name, ...) {
  LX_Init_Lx_Function(kCaller);
  if (!LX_Check_Name(kCaller, name, 0)) return 1;
  Comm_Type* object = find_object(name);
  if (!object) return 1;
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const int status = Object_Inquiry(object, list).run();
  va_end(ap);
  return status;
}
