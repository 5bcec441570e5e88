// Stand-ins for the surfaces library's colour names, filters, copies,
// comparisons, enumerations and texture-projection records until it has
// them.
#include <cstdlib>
#include <string_view>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/surfaces_services.h"

namespace {

// Calls back once with no surface filled in and ignores the answer, as there is nothing to stop.
int empty_enumeration(LX_Enum_Callback callback, std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  if (callback) callback(&info);
  return 0;
}

}  // namespace

void default_ewa_filter() {}
void remove_colour_list(LX_Scene*) {}
int LX_Copy_Color(const char*, const char*) { return 1; }
int LX_Copy_Surface(const char*, const char*) { return 1; }
int LX_Copy_Texture(const char*, const char*) { return 1; }
int LX_Compare_Textures(const char*, const char*) { return 0; }
int LX_Compare_Surfaces(const char*, const char*) { return 0; }

// Works in two passes: the first totals the matches and their name bytes, so the callback has both
// from its first call; the second delivers the surfaces one by one. Without a callback only the
// count is returned.
int LX_Enumerate_Surface_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                              std::int32_t client_param, void* client_data, int hide) {
  // The built-in surfaces exist already: enumerate the list as it stands.
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_SURFACE;
  // An internal name is left out when hide is set; the inherited-surface marker, if internal, is
  // left out even when hide is 0.
  auto visible = [&](const Surface_Type* s) {
    if (s->name && LX_Is_Internal_Name(s->name) && (hide || std::string_view(s->name) == LX_INHERITED_SURFACE_MARKER))
      return false;
    return true;
  };
  for (Surface_Type* s = curr_scene->surfaces; s; s = s->next) {
    const int m = LX_Enum_Match(pattern, match_flags, s->name);
    // A negative match result ends the enumeration with 0 before any callback has run.
    if (m < 0) return 0;
    if (m && visible(s)) {
      info.count += 1;
      // The extra byte is for the terminator: a surface named red adds 4.
      info.name_bytes += static_cast<std::int32_t>(std::string_view(s->name).size() + 1);
    }
  }
  if (!callback) return info.count;
  // With no match the callback still runs once, with a count of 0 and no surface set.
  if (info.count == 0) {
    callback(&info);
    return 0;
  }
  for (Surface_Type* s = curr_scene->surfaces; s;) {
    // The link is read before the callback runs, so the callback may delete the surface it is
    // given, but not the one after it.
    Surface_Type* next = s->next;
    if (LX_Enum_Match(pattern, match_flags, s->name) == 1 && visible(s)) {
      info.name = s->name;
      info.node = s;
      // A nonzero answer stops the delivery; the return value is still the full count from the
      // first pass.
      if (callback(&info) != 0) break;
      info.index += 1;
    }
    s = next;
  }
  return info.count;
}

int LX_Enumerate_Colorname_List(const char*, std::int16_t, LX_Enum_Callback callback, std::int32_t client_param,
                                void* client_data) {
  return empty_enumeration(callback, client_param, client_data);
}

int LX_Enumerate_SurfTxtr_List(const char*, std::int16_t, LX_Enum_Callback callback, std::int32_t client_param,
                               void* client_data) {
  return empty_enumeration(callback, client_param, client_data);
}

// No texture-projection record is made before the surfaces library exists.
void init_txtr_params(Lx_TxtrParam**) {}
void LX_Free_Txtr_Params(Lx_TxtrParam** link) {
  // Freeing null does nothing, so an empty link is fine, but link itself must not be null.
  std::free(*link);
  *link = nullptr;
}
void LX_Copy_Txtr_Params(Lx_TxtrParam*, const Lx_TxtrParam*) {}
