// The enumeration protocol over node lists: names are matched with the
// wildcard matcher; the matching names are taken before the first callback
// and each node is looked up again, so that a callback may delete nodes.
#include "toolkit/scene/enumerate.h"

#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_pattern.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

void LX_Setup_Enum_Info_Struct(LX_Enum_Info_Struct* info, std::int32_t client_param, void* client_data) {
  *info = {};
  info->index = 1;
  info->client_param = client_param;
  info->client_data = client_data;
}

int LX_Enum_Match(const char* pattern, std::int16_t match_flags, const char* name) {
  int matched = 0;
  int valid = 1;
  Lx_Pattern_Match(pattern, name, match_flags, &matched, &valid);
  if (!valid) return -1;
  return matched ? 1 : 0;
}

bool LX_Is_Internal_Name(const char* name) {
  return name && std::strncmp(name, LX_INTERNAL_PREFIX, std::strlen(LX_INTERNAL_PREFIX)) == 0;
}

int LX_Enumerate_Node_List(const char* pattern, std::int16_t match_flags, const LX_Node_List* list,
                           LdToken kind, LX_Enum_Callback callback, std::int32_t client_param,
                           void* client_data, bool hide) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = kind;
  info.node = const_cast<LX_Node_List*>(list);
  for (Comm_Type* n = list->head; n; n = n->next) {
    if (!n->name) continue;
    const int m = LX_Enum_Match(pattern, match_flags, n->name);
    if (m < 0) return 0;
    if (m && !(hide && LX_Is_Internal_Name(n->name))) {
      info.count += 1;
      info.name_bytes += static_cast<std::int32_t>(std::strlen(n->name) + 1);
    }
  }
  if (!callback) return info.count;
  if (info.count == 0) {
    callback(&info);
    return 0;
  }
  // The callback may delete any node, not only the one it is given: take
  // the matching names first and find each node again before its call.
  const int count = info.count;
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (Comm_Type* n = list->head; n; n = n->next)
    if (n->name && LX_Enum_Match(pattern, match_flags, n->name) == 1 && !(hide && LX_Is_Internal_Name(n->name)))
      names.emplace_back(n->name);
  for (const std::string& name : names) {
    Comm_Type* n = lookup_name(list, name.c_str());
    if (!n) continue;
    info.name = n->name;
    info.node = n;
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  return count;
}
