// The key-frame hierarchy: the list of nodes met in a key-frame block, the
// empty instances of dummy nodes, the extra instances of further nodes of
// one mesh object, pivots applied to local axes, and children hung under
// "null - " instances that carry their parent's animation (an object's
// channels, or a camera's, target's or light's position track).
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/runtime/arg_list.h"
#include "translator/importers/3ds/tds_import.h"

std::string tds_input_path;

namespace {

// Oldest first.
std::vector<std::unique_ptr<TDS_Hierarchy_Node>> hierarchy;

// The newest node of a kind and id; of a kind, name and id; the newest
// camera, target or light node of an id; the (kind, name) pairs recorded.
// A file may hold tens of thousands of nodes: no search of the list.
struct Kind_Name_Id {
  LdToken kind;
  std::string name;
  std::uint16_t id;
  bool operator==(const Kind_Name_Id&) const = default;
};
struct Kind_Name_Id_Hash {
  std::size_t operator()(const Kind_Name_Id& k) const {
    return std::hash<std::string>()(k.name) ^ (std::hash<const void*>()(k.kind) * 31) ^ (std::size_t{k.id} << 7);
  }
};
constexpr std::uint16_t kAnyId = 0;  // the id slot of the (kind, name) set
std::unordered_map<Kind_Name_Id, TDS_Hierarchy_Node*, Kind_Name_Id_Hash> by_kind_name_id, by_kind_id;
std::unordered_map<std::uint16_t, TDS_Hierarchy_Node*> placing_by_id;
std::unordered_set<Kind_Name_Id, Kind_Name_Id_Hash> names_seen;

constexpr char kWorldName[] = "world";

bool is_dummy_name(const std::string& name) {
  if (name.size() != 8) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "$$$DUMMY"[i]) return false;
  return true;
}

std::string import_root() {
  if (const char* root = Import_IO_Get_Root_Imported_Instance_Name()) return root;
  std::string made;
  Import_IO_MakeSaveAndAttachRootInstance(tds_input_path.c_str(), &made);
  return made;
}

// An empty instance named uniquely from base, saved with the import.
std::string make_empty_instance(const std::string& base) {
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base.c_str(), &name);
  Lx_Add_Empty_Node(Lt_INSTANCE, name.c_str(), Lt_CMDEND);
  return name;
}

void attach(const std::string& child, LdToken parent_kind, const std::string& parent) {
  Lx_Attach(Lt_INSTANCE, child.c_str(), parent_kind, parent.c_str(), Lt_CMDEND);
}

// The instance's parent (kind and name), or false at the top.
bool parent_of(const std::string& instance, LdToken* kind, std::string* name) {
  if (instance == kWorldName) return false;
  LdToken k = nullptr;
  const char* n = nullptr;
  if (Lx_Inquire_Instance(instance.c_str(), Lt_PARENT, &k, &n, Lt_CMDEND) != 0 || !n) return false;
  *kind = k;
  *name = n;
  return true;
}

std::int32_t child_count(const std::string& instance) {
  std::int32_t n = 0;
  if (Lx_Inquire_Instance(instance.c_str(), Lt_NUMCHILDREN, &n, Lt_CMDEND) != 0) return 0;
  return n;
}

// True when hanging `instance` under `parent` would close a loop: the
// parent is the instance or lies below it. An instance without children
// (every mesh instance and every fresh dummy, so each node of a chain read
// parents first) cannot be above anything: no walk up the parent's
// ancestors then, which would make a chain cost quadratic time. The
// scene's hierarchy holds no loop, so the walk up ends.
bool closes_loop(const std::string& instance, const std::string& parent) {
  if (parent == instance) return true;
  if (child_count(instance) == 0) return false;
  std::string at = parent;
  LdToken kind = nullptr;
  std::string up;
  while (parent_of(at, &kind, &up) && kind == Lt_INSTANCE) {
    if (up == instance) return true;
    at = up;
  }
  return false;
}

LdAxes* axes_of(const std::string& instance) {
  LdAxes* axes = nullptr;
  if (Lx_Inquire_Instance(instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND) != 0) return nullptr;
  return axes;
}

// The pivot moves the local axes' origin: in the axes' own frame the pivot
// is subtracted from the translation.
void apply_pivot(const std::string& instance, const LdVector& pivot, float scale) {
  LdAxes* axes = axes_of(instance);
  if (!axes) return;
  axes->axes_valid = 1;
  axes->origin_valid = 1;
  axes->scale = scale;
  LdMatrix inverse{};
  Lx_Matrix_Invert(&axes->axes, &inverse);
  inverse.m[3][0] -= pivot.x;
  inverse.m[3][1] -= pivot.y;
  inverse.m[3][2] -= pivot.z;
  Lx_Matrix_Invert(&inverse, &axes->axes);
}

void move_under(const std::string& instance, const std::string& parent) {
  Lx_Detach(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  attach(instance, Lt_INSTANCE, parent);
  tds_reset_instance_to_local_axes(instance.c_str());
}

void warn_cycle(const std::string& name, std::uint16_t id, std::uint16_t parent_id) {
  Import_IO_Report_Error(LX_WARNING,
                         LX_Format("Key-frame node '%s' (id %u) names parent %u, which is itself or one of its own "
                                   "children; it is left where it is.",
                                   name.c_str(), static_cast<unsigned>(id), static_cast<unsigned>(parent_id)));
}

bool places_children(LdToken kind) {
  return kind == Lt_LOOKFROM || kind == Lt_LOOKAT || kind == Lt_POINT || kind == Lt_SHINEFROM || kind == Lt_SHINEAT;
}

void hang_under_parent(const std::string& instance, const std::string& name, std::uint16_t id,
                       std::uint16_t parent_id);

// The newest camera, target or light node of that id.
TDS_Hierarchy_Node* find_placing_node(std::uint16_t id) {
  if (id == 0xFFFF) return nullptr;
  auto found = placing_by_id.find(id);
  return found == placing_by_id.end() ? nullptr : found->second;
}

// A camera, target or light node named as a parent: an empty instance
// moved by its position track, hung under its own parent in turn, which
// its children go under, as children of an object go under its "null - "
// instance. Made once per node. A chain of such parents gets all its
// instances first, so that hanging each under the next never recurses.
TDS_Hierarchy_Node* placing_node(std::uint16_t id) {
  TDS_Hierarchy_Node* first = find_placing_node(id);
  std::vector<TDS_Hierarchy_Node*> made;
  for (TDS_Hierarchy_Node* n = first; n && n->null_instance.empty();) {
    n->null_instance = make_empty_instance("null - " + n->name);
    attach(n->null_instance, Lt_INSTANCE, import_root());
    tds_key_translation(n->null_instance, n->position);
    made.push_back(n);
    n = tds_find_hierarchy_node(Lt_OBJECT, n->parent_id) ? nullptr : find_placing_node(n->parent_id);
  }
  for (TDS_Hierarchy_Node* n : made) {
    const std::string placed = n->null_instance, name = n->name;
    hang_under_parent(placed, name, n->id, n->parent_id);
  }
  return first;
}

// Hangs an instance under its parent node's instance.
void hang_under_parent(const std::string& instance, const std::string& name, std::uint16_t id,
                       std::uint16_t parent_id) {
  TDS_Hierarchy_Node* parent = tds_find_hierarchy_node(Lt_OBJECT, parent_id);
  if (!parent) parent = placing_node(parent_id);
  if (!parent) return;
  if (!parent->null_instance.empty()) {
    if (closes_loop(instance, parent->null_instance)) return warn_cycle(name, id, parent_id);
    move_under(instance, parent->null_instance);
    return;
  }
  if (parent->instance.empty()) return;
  const std::string p = parent->instance;
  if (closes_loop(instance, p)) return warn_cycle(name, id, parent_id);
  LdToken former_kind = Lt_INSTANCE;
  std::string former;
  if (!parent_of(p, &former_kind, &former)) return;
  Lx_Detach(Lt_INSTANCE, p.c_str(), Lt_CMDEND);
  const std::string null_instance = make_empty_instance("null - " + parent->name);
  attach(null_instance, former_kind ? former_kind : Lt_INSTANCE, former);
  attach(p, Lt_INSTANCE, null_instance);
  Lx_Instance(p.c_str(), Lt_MOVEALLCHANNELS, Lt_INSTANCE, null_instance.c_str(), Lt_CMDEND);
  parent->null_instance = null_instance;
  if (former == import_root()) tds_reset_instance_to_local_axes(p.c_str());
  LdAxes* from = axes_of(p);
  LdAxes* to = axes_of(null_instance);
  if (from && to) to->scale = from->scale;
  move_under(instance, null_instance);
}

}  // namespace

void tds_reset_instance_to_local_axes(const char* instance) {
  LdAxes* axes = axes_of(instance);
  Lx_Instance(instance, Lt_RESETMATRIX, Lt_CMDEND);
  if (!axes) return;
  LdMatrix inverse{};
  Lx_Matrix_Invert(&axes->axes, &inverse);
  Lx_Transform(Lt_INSTANCE, instance, Lt_POSTMULTIPLY, Lt_MATRIX, &inverse, Lt_CMDEND);
}

TDS_Hierarchy_Node* tds_find_hierarchy_node(LdToken kind, std::uint16_t id) {
  auto found = by_kind_id.find({kind, std::string(), id});
  return found == by_kind_id.end() ? nullptr : found->second;
}

void tds_free_hierarchy_list() {
  hierarchy.clear();
  by_kind_name_id.clear();
  by_kind_id.clear();
  placing_by_id.clear();
  names_seen.clear();
}

TDS_Hierarchy_Node* tds_add_hierarchy_node(LdToken kind, const std::string& given_name, std::uint16_t id,
                                           std::uint16_t parent_id, const LdVector* pivot, float scale,
                                           const std::string& instance_name, const TDS_Track* position) {
  tds_debug("Add %s hierarchy node:\n\tname = '%s'\n\tNode id = %d\n\tParent id = %d\n", LX_Token_Text(kind),
            given_name.c_str(), static_cast<int>(id), static_cast<int>(parent_id));
  const bool hierarchy_on = (tds_import_select_flag & TDS_SELECT_KEYFRAMES) != 0;
  const bool dummy = kind == Lt_OBJECT && is_dummy_name(given_name);
  std::string name = given_name;
  if (dummy) {
    if (!hierarchy_on) return nullptr;
    name = make_empty_instance(instance_name.empty() ? "dummy node" : instance_name);
    attach(name, Lt_INSTANCE, import_root());
  }
  if (auto found = by_kind_name_id.find({kind, name, id}); found != by_kind_name_id.end()) return found->second;
  const bool seen = names_seen.count({kind, name, kAnyId}) != 0;
  hierarchy.push_back(std::make_unique<TDS_Hierarchy_Node>());
  TDS_Hierarchy_Node& node = *hierarchy.back();
  const bool further = kind == Lt_OBJECT && !dummy && seen && !instance_name.empty();
  node.name = further ? instance_name : name;
  node.kind = kind;
  node.id = id;
  node.parent_id = parent_id;
  by_kind_name_id[{kind, node.name, id}] = &node;
  by_kind_id[{kind, std::string(), id}] = &node;
  names_seen.insert({kind, node.name, kAnyId});
  if (places_children(kind)) placing_by_id[id] = &node;
  if (dummy) node.null_instance = name;
  if (kind != Lt_OBJECT) {
    if (position && places_children(kind)) node.position = *position;
    return &node;
  }

  if (dummy) {
    node.instance = name;
  } else if (further && tds_lookup_imported(given_name)) {
    const TDS_Imported_Object* made = tds_lookup_imported(given_name);
    std::string extra;
    Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, (given_name + "." + instance_name).c_str(), &extra);
    Lx_Add_Instance(Lt_INSTANCE, extra.c_str(), Lt_OBJECT, made->object.c_str(), Lt_CMDEND);
    attach(extra, Lt_INSTANCE, import_root());
    for (const TDS_Mesh_Matrix& m : tds_mesh_matrices) {
      if (m.source != given_name) continue;
      if (LdAxes* axes = axes_of(extra)) {
        axes->axes = m.matrix;
        axes->axes_valid = 1;
        axes->origin_valid = 1;
        axes->aligned_to_global = 0;
        axes->scale = 1.0f;
      }
      break;
    }
    node.instance = extra;
  } else if (const TDS_Imported_Object* made = tds_lookup_imported(node.name)) {
    node.instance = made->instance;
  }
  if (node.instance.empty()) return &node;
  if (!dummy) apply_pivot(node.instance, pivot ? *pivot : LdVector{0, 0, 0}, scale);
  if (hierarchy_on) hang_under_parent(node.instance, node.name, node.id, parent_id);
  return &node;
}
