// Weak stand-ins for the toolkit calls of import_io_pending_scene_calls.h.
// The instance inquiry reads the scene database's own records and answers
// only the items the Import I/O layer asks (Lt_MASTEROBJECT, Lt_PARENT, and
// Lt_ANIMCHAN with no channel); the animation calls fail. The owners'
// definitions replace them; delete this file then.
#include <cstdarg>

#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "translator/frontend/import_io_pending_scene_calls.h"

#define LX_STAND_IN __attribute__((weak))

namespace {

template <typename T>
T word(va_list& ap) {
  return reinterpret_cast<T>(va_arg(ap, void*));
}

// Skips to the separator or the end; false at the end.
bool skip_item(va_list& ap) {
  for (;;) {
    const void* w = va_arg(ap, const void*);
    if (w == Lt_CMDEND) return false;
    if (w == Lt_CMDSEP) return true;
  }
}

// After an item's values: true when another item follows.
bool more(va_list& ap) { return va_arg(ap, const void*) == Lt_CMDSEP; }

}  // namespace

LX_STAND_IN int Lx_Inquire_Instance(const char* name, ...) {
  Comm_Type* instance = name ? lookup_name(&curr_scene->instances, name) : nullptr;
  if (!instance) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_INST", "Lx_Inquire_Instance()", name ? name : "");
    return 1;
  }
  va_list ap;
  va_start(ap, name);
  for (bool going = true; going;) {
    LdToken item = word<LdToken>(ap);
    if (item == Lt_CMDEND) break;
    if (item == Lt_MASTEROBJECT) {
      Comm_Type* master = LX_Master_Of(instance);
      *word<const char**>(ap) = master ? master->name : nullptr;
    } else if (item == Lt_PARENT) {
      LdToken* kind = word<LdToken*>(ap);
      const char** parent_name = word<const char**>(ap);
      Comm_Type* parent = instance->state == 1 ? search_for_parent(instance) : nullptr;
      *kind = parent ? (lookup_name(&curr_scene->objects, parent->name) == parent ? Lt_OBJECT : Lt_INSTANCE)
                     : nullptr;
      *parent_name = parent ? parent->name : nullptr;
    } else if (item == Lt_ANIMCHAN) {
      // No channels before the animation system answers: every identifier 0.
      for (;;) {
        const void* w = va_arg(ap, const void*);
        if (w == Lt_CMDEND || w == Lt_CMDSEP) {
          going = w == Lt_CMDSEP;
          break;
        }
        if (w == Lt_GETCHANNELID) {
          word<LdToken>(ap);
          *word<void**>(ap) = nullptr;
        }
      }
      continue;
    } else {
      going = skip_item(ap);
      continue;
    }
    going = more(ap);
  }
  va_end(ap);
  return 0;
}

LX_STAND_IN int Lx_Inquire_Camera(const char*, ...) { return 1; }
LX_STAND_IN int Lx_AnimChannel(LdToken, ...) { return 1; }
LX_STAND_IN int Lx_Inquire_AnimChannel(LdToken, ...) { return 1; }
