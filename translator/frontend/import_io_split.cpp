// Import I/O splitting by surface: the polygons of each named surface of an
// object's meshes move into an object of their own, whose instance sits
// next to the given instance and carries the surface.
#include <cstring>
#include <string_view>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io_state.h"

Import_IO_Manipulate_Function Import_IO_Split_Manipulate = Lx_Manipulate_IndexedPolygons;

namespace {

const char kDefaultSurface[] = "default";

// Owned per-polygon surface names of a mesh primitive, freed as a whole.
struct Surface_Names {
  char** names = nullptr;
  std::int32_t count = 0;
  Surface_Names() = default;
  Surface_Names(const Surface_Names&) = delete;
  Surface_Names& operator=(const Surface_Names&) = delete;
  ~Surface_Names() {
    if (!names) return;
    for (std::int32_t p = 0; p < count; ++p) Lx_Free_Memory(names[p]);
    Lx_Free_Memory(names);
  }
};

// Names of the nodes a walk visits that have geometry of their own.
std::vector<std::string>* walk_nodes = nullptr;

void collect_node(LX_Walk_Tree_Info* info, int* action) {
  *action = 0;
  if (info->empty_object || info->no_object || !info->name || !walk_nodes) return;
  walk_nodes->emplace_back(info->name);
}

// The new instance and everything below it show only the chosen surface:
// per-polygon surfaces and surface links below it are dropped.
void clear_surfaces_below(const char* instance) {
  std::vector<std::string> nodes;
  walk_nodes = &nodes;
  int count = 0;
  Lx_Walk_Tree(&count, 1, 1, collect_node, Lt_SUBSET, instance, Lt_CMDEND);
  walk_nodes = nullptr;
  for (const std::string& node : nodes) {
    const char* master_name = nullptr;
    if (Lx_Inquire_Instance(node.c_str(), Lt_MASTEROBJECT, &master_name, Lt_CMDEND) != 0 || !master_name) continue;
    const std::string master = master_name;
    std::int32_t primitives = 0;
    Lx_Inquire_Object(master.c_str(), Lt_NUMPRIMITIVES, &primitives, Lt_CMDEND);
    for (std::int32_t i = 0; i < primitives; ++i) {
      LdToken kind = nullptr;
      Lx_Inquire_Primitive(Lt_OBJECT, master.c_str(), i, &kind, Lt_CMDEND);
      if (kind == Lt_INDEXEDPOLYGONS) Lx_Manipulate_IndexedPolygons(master.c_str(), i, Lt_CLEARALLSURFACES, Lt_CMDEND);
    }
    Lx_Surfacelink(Lt_SURFACE, nullptr, Lt_OBJECT, master.c_str(), Lt_CMDEND);
    Lx_Surfacelink(Lt_SURFACE, nullptr, Lt_INSTANCE, node.c_str(), Lt_CMDEND);
  }
}

// An instance of the new object beside the given instance, with its
// settings, showing the chosen surface.
void add_part_instance(const char* instance, const std::string& object, const std::string& surface) {
  const std::string name =
      Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, Import_IO_Split_Part_Name(instance, surface.c_str()).c_str());
  if (Lx_Add_Instance(Lt_INSTANCE, name.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND) != 0) return;
  LdToken parent_kind = nullptr;
  const char* parent_name = nullptr;
  Lx_Inquire_Instance(instance, Lt_PARENT, &parent_kind, &parent_name, Lt_CMDEND);
  const std::string parent = parent_name ? parent_name : "";
  if (parent_kind == Lt_INSTANCE) Lx_Copy(Lt_INSTANCE, instance, name.c_str(), Lt_CMDEND);
  if (parent_kind && !parent.empty()) {
    Lx_Detach(Lt_INSTANCE, name.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, name.c_str(), parent_kind, parent.c_str(), Lt_CMDEND);
  }
  clear_surfaces_below(name.c_str());
  Lx_Surfacelink(Lt_SURFACE, surface.c_str(), Lt_INSTANCE, name.c_str(), Lt_CMDEND);
}

enum class Split { none, done, failed };

// Splits the chosen surface out of mesh primitive `index` of the object.
Split split_primitive(const std::string& object, const char* instance, std::int32_t index,
                      const Surface_Names& surfaces) {
  const char* chosen = nullptr;
  for (std::int32_t p = 0; p < surfaces.count && !chosen; ++p)
    if (surfaces.names[p] && std::strcmp(surfaces.names[p], kDefaultSurface) != 0) chosen = surfaces.names[p];
  if (!chosen) return Split::none;

  // A polygon without a name has the surface of the polygon before it.
  std::vector<unsigned char> mask(static_cast<std::size_t>(surfaces.count), 0);
  std::int32_t marked = 0;
  const char* current = nullptr;
  for (std::int32_t p = 0; p < surfaces.count; ++p) {
    if (surfaces.names[p]) current = surfaces.names[p];
    if (current && std::strcmp(current, chosen) == 0) {
      mask[static_cast<std::size_t>(p)] = 1;
      ++marked;
    }
  }
  if (marked == surfaces.count) return Split::none;

  const std::string surface = chosen;
  const std::string part = Import_IO_MakeAndSaveUniqueName(
      Lt_OBJECT, Import_IO_Split_Part_Name(object.c_str(), surface.c_str()).c_str());
  if (Import_IO_Split_Manipulate(object.c_str(), index, Lt_COPYSUBSET, part.c_str(), mask.data(), Lt_CMDEND) <= 0)
    return Split::failed;
  add_part_instance(instance, part, surface);
  // Nothing deleted would find the same surface again, for ever.
  if (Import_IO_Split_Manipulate(object.c_str(), index, Lt_DELETESUBSET, mask.data(), Lt_CMDEND) <= 0)
    return Split::failed;
  return Split::done;
}

}  // namespace

std::string Import_IO_Split_Part_Name(const char* owner, const char* surface) {
  std::string_view stem(owner ? owner : "");
  // The owner's own number ("chair #2") does not go into the part's name;
  // a '#' followed by anything else ("bolt#M6") is part of it.
  if (const std::size_t hash = stem.rfind('#'); hash != std::string_view::npos && hash >= 1 &&
                                                 stem.find_first_not_of("0123456789", hash + 1) == std::string_view::npos)
    stem = stem.substr(0, hash);
  const std::string_view s(surface ? surface : "");
  std::string name(stem);
  // "chair wood" on "chair" gives "chair_wood": the character after the
  // owner's name separates, and something must follow it.
  if (!stem.empty() && s.size() > stem.size() + 1 && s.starts_with(stem)) {
    name += '_';
    name += s.substr(stem.size() + 1);
  } else {
    name += s;
  }
  return name;
}

void Import_IO_ExplodeObjectBySurfaceNames(const char* object_name, const char* instance_name) {
  if (!object_name || !instance_name) return;
  const std::string object = object_name;
  const std::string instance = instance_name;
  std::int32_t index = 0;
  for (;;) {
    std::int32_t primitives = 0;
    if (Lx_Inquire_Object(object.c_str(), Lt_NUMPRIMITIVES, &primitives, Lt_CMDEND) != 0 || index >= primitives)
      return;
    LdToken kind = nullptr;
    Surface_Names surfaces;
    Lx_Inquire_Primitive(Lt_OBJECT, object.c_str(), index, &kind, Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS,
                         &surfaces.count, Lt_SURFACELINK, &surfaces.names, Lt_CMDEND);
    if (kind != Lt_INDEXEDPOLYGONS) {
      ++index;
      continue;
    }
    if (!surfaces.names) return;
    switch (split_primitive(object, instance.c_str(), index, surfaces)) {
      case Split::failed: return;
      case Split::done: index = 0; break;  // the object's primitives changed: look again from the first
      case Split::none: ++index; break;
    }
  }
}
