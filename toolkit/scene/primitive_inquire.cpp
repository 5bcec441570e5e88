// Lx_Inquire_Primitive: the kind of one primitive of an object and its
// data: bounding box, the arrays of its mesh or cached tessellation mesh,
// its NURB patch description, or its polygons handed to a client callback.
// Pointers answered point into the scene; arrays made for an answer belong
// to the caller (Lx_Free_Memory).
#include <cstdarg>
#include <cstring>
#include <limits>

#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace {

// Answers a variable argument list of questions about one primitive, writing each result through
// an address taken from the same list. Lx_Inquire_Primitive finds the primitive, answers its kind
// and runs a Primitive_Inquiry, whose option method is given one item at a time and says whether
// the list goes on, ends or failed. Questions that do not fit the primitive still get empty
// answers, so that the words of the list stay in step with the items.
constexpr const char* kCaller = "Lx_Inquire_Primitive()";

class Primitive_Inquiry : public LX_Option_Loop {
 public:
  Primitive_Inquiry(LX_Prim_Node* prim, LX_Arg_List& list) : LX_Option_Loop(kCaller, list), prim_(prim) {}

 private:
  LX_Prim_Node* prim_;

  int option(LdToken item) override {
    if (item == Lt_BOUNDINGBOX) {
      float box[8];
      // The fallback fills only the six elements copied below; 3 and 7 are not read.
      if (!LX_Prim_Box(prim_, box)) {
        constexpr float kHuge = std::numeric_limits<float>::max();
        for (int i = 0; i < 3; ++i) {
          box[i] = -kHuge;
          box[4 + i] = kHuge;
        }
      }
      const float min[3] = {box[0], box[1], box[2]}, max[3] = {box[4], box[5], box[6]};
      // Two results go to two addresses, first the minimum corner, then the maximum.
      if (put(item, min) || put(item, max)) return kFailed;
      return after(item);
    }
    if (item == Lt_INDEXEDPOLYGONS) {
      // The data pointer is cast only when the kind proves what it points to; other kinds pass a
      // null mesh and get zeros and nulls.
      const bool own = prim_->kind == LX_PRIM_INDEXEDPOLYGONS;
      return mesh_entries(item, own ? static_cast<LX_IndexedPolygons_Struct*>(prim_->data) : nullptr);
    }
    // The cached mesh goes through the same entries as a real one, and may be null too.
    if (item == Lt_TEMPMESH) return mesh_entries(item, prim_->temp_mesh);
    if (item == Lt_NURBPATCH) {
      const int step = prim_->kind == LX_PRIM_NURBPATCH ? Lv_Scene_Geometry_Seam.nurb_patch_inquiry(kCaller, prim_, list_)
                                                        : LX_Default_NurbPatch_Inquiry(kCaller, list_);
      // The NURB sub-list uses up the rest of the argument list, so any outcome but failure ends
      // the whole inquiry. Items meant to be answered must therefore come before Lt_NURBPATCH.
      return step == kFailed ? kFailed : kEnd;
    }
    if (item == Lt_SENDPOLYDATA) return send_polygons();
    return LX_ShowError_And_SkiptoNext(kCaller, item, list_) ? kFailed : kMore;
  }

  // Entries up to the next separator or the end, each with its results.
  int mesh_entries(LdToken block, const LX_IndexedPolygons_Struct* mesh) {
    for (;;) {
      LdToken entry = nullptr;
      const int step = next_entry(block, &entry,
                                  {Lt_NUMPOLYGONS, Lt_VERTICESPERPOLY, Lt_FLAGS, Lt_SELECTEDPOLYGONSLIST,
                                   Lt_HASSURFACELINKS, Lt_SURFACELINK, Lt_VERTEX, Lt_NORMAL, Lt_COLOR, Lt_TEXTURE,
                                   Lt_UTANGENT, Lt_VTANGENT, Lt_OPACITY});
      if (step != kEntry) return step;
      if (mesh_entry(entry, mesh)) return kFailed;
    }
  }

  int mesh_entry(LdToken entry, const LX_IndexedPolygons_Struct* m) {
    // Each answer copes with a null mesh, because skipping one would leave its result address to
    // be read as the next entry.
    if (entry == Lt_NUMPOLYGONS) return put<std::int32_t>(entry, m ? m->polygons : 0);
    if (entry == Lt_VERTICESPERPOLY) return put<std::int16_t*>(entry, m ? m->vertices_per_polygon : nullptr);
    if (entry == Lt_FLAGS) return put<unsigned char*>(entry, m ? m->flags : nullptr);
    if (entry == Lt_SELECTEDPOLYGONSLIST) return put<unsigned char*>(entry, m ? m->selection : nullptr);
    if (entry == Lt_HASSURFACELINKS) return put<LdToken>(entry, m && m->surfaces ? Lt_ON : Lt_OFF);
    if (entry == Lt_SURFACELINK) return put<char**>(entry, m ? surface_names(m) : nullptr);
    // What is left is an attribute entry. It takes the count, the values, the indices and then the
    // shared flag, so Lt_NORMAL needs four addresses; Lt_VERTEX has no shared flag and needs
    // three.
    const int slot = LX_IP_Code_Slot(code_of(entry));
    const LX_IP_Attribute* a = m ? LX_IP_Slot_Of(m, slot) : nullptr;
    if (put<std::int32_t>(entry, a ? a->count : 0) || put<LdVector*>(entry, a ? a->values : nullptr) ||
        put<std::int32_t*>(entry, a ? a->indices : nullptr))
      return 1;
    if (slot == LX_IP_VERTICES) return 0;
    return put<std::int32_t>(entry, a ? a->shared : 0);
  }

  static std::int16_t code_of(LdToken entry) {
    for (int s = 0; s < LX_IP_SLOTS; ++s)
      if (LX_IP_Slot_Token(s) == entry) return LX_IP_Slot_Code(s);
    return 0;
  }

  // A new array of fresh copies of the polygons' surface names; null when
  // the mesh has none, or when memory runs out (reported).
  static char** surface_names(const LX_IndexedPolygons_Struct* m) {
    if (!m->surfaces || m->polygons <= 0) return nullptr;
    // The product is formed in 64 bits: 300 million polygons with 8-byte pointers need 2.4 billion
    // bytes, more than 32 bits with a sign can hold.
    auto** names = static_cast<char**>(
        Lx_Alloc_Memory(1, 1, static_cast<std::int64_t>(m->polygons) * static_cast<std::int64_t>(sizeof(char*))));
    if (!names) return nullptr;
    for (std::int32_t p = 0; p < m->polygons; ++p) {
      const Surface_Type* s = m->surfaces[p];
      if (!s || !s->name) continue;
      // One byte more than the length for the closing zero, so "red" takes 4.
      const std::size_t bytes = std::strlen(s->name) + 1;
      names[p] = static_cast<char*>(Lx_Alloc_Memory(1, 0, static_cast<std::int64_t>(bytes)));
      // A name that gets no memory stays null in the array, and the later names are still copied.
      if (names[p]) std::memcpy(names[p], s->name, bytes);
    }
    return names;
  }

  // Lt_CBPTR, Lt_PARAM1, Lt_PARAM2 with their values, then the polygons go.
  int send_polygons() {
    // These entries only collect values; nothing is sent until the sub-list closes, so their order
    // does not matter and a parameter left out goes as 0.
    const void* callback = nullptr;
    std::int32_t params[2] = {0, 0};
    int step;
    for (;;) {
      const void* w = list_.next();
      if (is_end(w) || is_sep(w)) {
        // Remembered now and returned after the sending, so that items behind a separator are
        // still answered.
        step = is_end(w) ? kEnd : kMore;
        break;
      }
      LdToken entry = nullptr;
      if (LX_Parse_Token_List(kCaller, w, Lt_SENDPOLYDATA, &entry, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2})) return kFailed;
      const int bad = entry == Lt_CBPTR
                          ? LX_Parse_Raw_Address(kCaller, list_, list_.next(), &callback, entry)
                          : LX_Parse_Long(kCaller, list_.next(), &params[entry == Lt_PARAM1 ? 0 : 1], entry);
      if (bad) return kFailed;
    }
    // The current surface is set to the default before the polygons are sent; it is scene state
    // and is not put back here.
    curr_scene->curr_surface = LX_Default_Surface();
    Lv_Scene_Render_Seam.send_polygon_data(prim_, reinterpret_cast<LX_SendPolyData_Callback>(const_cast<void*>(callback)),
                                           reinterpret_cast<void*>(static_cast<std::intptr_t>(params[0])),
                                           reinterpret_cast<void*>(static_cast<std::intptr_t>(params[1])), nullptr, 0,
                                           1, 0);
    return step;
  }
};

}  // namespace

int Lx_Inquire_Primitive(LdToken object_keyword, const char* name, LdInt n, LdToken* kind, ...) {
  LX_Init_Lx_Function(kCaller);
  // Cleared first, so every failure below leaves the caller with a null kind.
  if (kind) *kind = nullptr;
  LX_Prim_Node* prim = LX_Addressed_Primitive(kCaller, object_keyword, name, n);
  if (!prim) return 1;
  if (kind) *kind = LX_Prim_Kind_Token(prim->kind);
  va_list ap;
  va_start(ap, kind);
  LX_Arg_List list(ap);
  // The status is kept until va_end has run, which must happen in this function.
  const int status = Primitive_Inquiry(prim, list).run();
  va_end(ap);
  return status;
}
