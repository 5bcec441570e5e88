// The deferred references of binary scene files: the queue, the table of
// resolvers by code, and the resolver of instance parents.
#include <optional>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

struct Reference {
  std::int16_t code;
  std::string holder;
  std::optional<std::string> first;
  std::optional<std::string> second;
};

std::vector<Reference> queue;

LX_BDF_Resolver resolvers[LX_BDF_RESOLVE_CODES] = {LX_BDF_Resolve_InstObj_Attach, LX_BDF_Resolve_InstObj_Attach};

std::optional<std::string> copy_of(const char* name) {
  return name ? std::optional<std::string>(name) : std::nullopt;
}

const char* text_of(const std::optional<std::string>& name) { return name ? name->c_str() : nullptr; }

}  // namespace

void LX_BDF_Set_Resolver(std::int16_t code, LX_BDF_Resolver resolver) {
  if (code >= 0 && code < LX_BDF_RESOLVE_CODES) resolvers[code] = resolver;
}

void LX_BDF_AddResolveInfo(std::int16_t code, const char* holder, const char* first, const char* second,
                           const char*) {
  queue.push_back(Reference{code, holder ? holder : "", copy_of(first), copy_of(second)});
}

void LX_BDF_ResolveInit() { std::vector<Reference>().swap(queue); }

int LX_BDF_ResolveData(const char* path) {
  static const char* const caller = "LX_BDF_ResolveData()";
  // By index: a resolver may queue nothing, but the queue is never
  // trusted to stay where it was.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const Reference r = queue[i];
    if (r.code < 0 || r.code >= LX_BDF_RESOLVE_CODES) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADRESOLVE", caller, static_cast<int>(r.code), r.holder.c_str());
      return 1;
    }
    const LX_BDF_Resolver resolver = resolvers[r.code];
    if (!resolver) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_NORESOLVER", caller, static_cast<int>(r.code), r.holder.c_str());
      return 1;
    }
    if (resolver(path, r.code, r.holder.c_str(), text_of(r.first), text_of(r.second))) return 1;
  }
  return 0;
}

int LX_BDF_Resolve_InstObj_Attach(const char* path, std::int16_t code, const char* holder, const char* first,
                                  const char*) {
  if (code != LX_BDF_RESOLVE_PARENT_OBJECT && code != LX_BDF_RESOLVE_PARENT_INSTANCE) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADRESOLVE", "LX_BDF_Resolve_InstObj_Attach()", static_cast<int>(code),
                    holder ? holder : "");
    return 1;
  }
  const std::int16_t kind = code == LX_BDF_RESOLVE_PARENT_OBJECT ? LX_CODE_OBJECT : LX_CODE_INSTANCE;
  const std::string parent_name = first ? LX_BDF_TranslateName(kind, first) : "";
  attach_child(kind, parent_name.c_str(), holder);
  // attach_child has reported whatever it refused. A missing child or
  // parent leaves the reference unresolved; a refused attachment between
  // two items that exist means the file describes an impossible hierarchy.
  Comm_Type* child = holder ? lookup_name(&curr_scene->instances, holder) : nullptr;
  Comm_Type* parent =
      lookup_name(kind == LX_CODE_OBJECT ? &curr_scene->objects : &curr_scene->instances, parent_name.c_str());
  if (!child || !parent) return 0;
  if (child->state == 1 && search_for_parent(child) == parent) return 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADPARENT", "LX_BDF_Resolve_InstObj_Attach()", holder,
                  kind == LX_CODE_OBJECT ? "object" : "instance", parent_name.c_str(), path ? path : "");
  return 1;
}
