// The node walk: every header, group, degree-of-freedom, level-of-detail
// and switch node becomes an empty instance, replicated nodes copies of
// one object, objects their meshes, light sources their lights, and
// instance references instances of one shared object per master.
//
// Parents and shared objects are found by node, not by name: two groups
// of one name keep their own children, and the children of a node that
// made no instance go to its nearest ancestor's.
#include <unordered_map>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/openflight/flt_import.h"

namespace {

// Replications beyond these are cut, with a message: every copy is an
// instance of its own.
constexpr int kMaxCopiesPerNode = 1024;
constexpr std::int64_t kMaxCopies = 1 << 20;

struct Target {
  LdToken kind;
  std::string name;
};

// Where the children of each walked node attach, and the shared object of
// each master.
std::unordered_map<const mgrec*, Target> openflight_targets;
std::unordered_map<const mgrec*, std::string> openflight_shared_objects;
std::int64_t openflight_copies;

std::string decorated_name(const mgrec* node) {
  if (!node) return {};
  std::string name = mgGetName(node);
  if (!openflight_tag_special_nodes) return name;
  switch (mgGetCode(node)) {
    case fltDof:
      name += " (DOF)";
      break;
    case fltLod: {
      double in = 0.0, out = 0.0;
      mgGetAttList(node, fltData(fltLodSwitchIn), &in, fltData(fltLodSwitchOut), &out, 0);
      name += LX_Format(" (LOD %f %f)", in, out);
      break;
    }
    case fltSwitch:
      name += " (Switch)";
      break;
    default:
      break;
  }
  return name;
}

// Where a child of parent attaches: the nearest instance above it.
const Target* target_of(const mgrec* parent) {
  const auto it = openflight_targets.find(parent);
  return it == openflight_targets.end() ? nullptr : &it->second;
}

// Where node's own instance attaches: its master's shared object when
// instances refer to it, else its parent's target.
const Target* attach_target(const mgrec* node, const mgrec* parent, Target* own) {
  if (mgIsReference(node)) {
    const auto it = openflight_shared_objects.find(node);
    if (it != openflight_shared_objects.end()) {
      *own = {Lt_OBJECT, it->second};
      return own;
    }
  }
  return target_of(parent);
}

void attach(const std::string& instance, const Target* target) {
  if (target) Lx_Attach(Lt_INSTANCE, instance.c_str(), target->kind, target->name.c_str(), Lt_CMDEND);
}

std::string empty_instance(const std::string& wanted) {
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, openflight_cut(wanted).c_str(), &name);
  Lx_Add_Empty_Node(Lt_INSTANCE, name.c_str(), Lt_CMDEND);
  return name;
}

void debug_lod(const mgrec* node) {
  int additive = 0;
  double in = 0.0, out = 0.0, x = 0.0, y = 0.0, z = 0.0;
  mgGetAttList(node, fltData(fltLodFlagAdditive), &additive, fltData(fltLodSwitchIn), &in, fltData(fltLodSwitchOut),
               &out, 0);
  mgGetIcoord(node, fltRecord(fltLodCenterPoint), &x, &y, &z);
  openflight_debug(additive ? "\tLOD: Additive\n" : "\tLOD: Replacement\n");
  openflight_debug("\tLOD: Switch in = %f, Switch out = %f\n", in, out);
  openflight_debug("\tLOD: Center Point (%f, %f, %f)\n", x, y, z);
}

void debug_switch(const mgrec* node) {
  int masks = 0;
  mgGetAttList(node, fltData(fltSwCount), &masks, 0);
  openflight_debug("\tSwitch: This switch has %d masks.\n", masks);
  const int children = mgCountChild(node);
  for (int m = 0; m < masks; ++m) {
    std::string line = LX_Format("\tSwitch: Mask #%d = ", m);
    for (int c = 0; c < children; ++c) {
      int bit = 0;
      mgGetSwitchBit(node, m, c, &bit);
      line += bit ? '1' : '0';
    }
    openflight_debug("%s\n", line.c_str());
  }
}

struct Visit {
  std::string current;       // the instance standing for the node, when one was made
  Target children;           // where the node's children attach
  bool has_children_target = false;
  int replication = 0;
};

// Group-like nodes: an empty instance, or copies of one object.
void group_like(mgrec* db, mgrec* parent, mgrec* node, const std::string& N, const std::string& P, Visit* v) {
  openflight_debug("Traversing \"%s\" (child of \"%s\").\n", N.c_str(), P.c_str());
  if (openflight_debug_file) {
    if (mgGetCode(node) == fltLod) debug_lod(node);
    if (mgGetCode(node) == fltSwitch) debug_switch(node);
  }
  if (!openflight_import_polymesh) return;
  Target own;
  const Target* target = attach_target(node, parent, &own);
  int r = mgGetRepCount(node);
  if (r > 0) {
    const int allowed = static_cast<int>(std::min<std::int64_t>(kMaxCopiesPerNode, kMaxCopies - openflight_copies));
    if (r > allowed) {
      Import_IO_Report_Error(LX_WARNING, LX_Format("The replication of \"%s\" is cut from %d to %d copies.\n",
                                                   N.c_str(), r + 1, allowed > 0 ? allowed : 1));
      r = allowed > 0 ? allowed - 1 : 0;
    }
  }
  v->replication = r;
  if (r == 0) {
    v->current = empty_instance(N);
    attach(v->current, target);
    v->children = {Lt_INSTANCE, v->current};
  } else {
    std::string copies;
    Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, openflight_cut(N + " copies").c_str(), &copies);
    Lx_Add_Empty_Node(Lt_OBJECT, copies.c_str(), Lt_CMDEND);
    const std::string own_instance = empty_instance(N);
    Lx_Attach(Lt_INSTANCE, own_instance.c_str(), Lt_OBJECT, copies.c_str(), Lt_CMDEND);
    LdMatrix c, s;
    Lx_Matrix_Identity(&c);
    double m[16];
    if (mgGetMatrix(node, fltRecord(fltMatrix), m))
      openflight_converted_matrix(m, &s);
    else
      Lx_Matrix_Identity(&s);
    for (int k = 1; k <= r + 1; ++k) {
      std::string copy;
      Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, openflight_cut(LX_Format("%s copy%d", N.c_str(), k)).c_str(),
                                      &copy);
      Lx_Add_Instance(Lt_INSTANCE, copy.c_str(), Lt_OBJECT, copies.c_str(), Lt_CMDEND);
      attach(copy, target);
      Lx_Transform(Lt_INSTANCE, copy.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &c, Lt_CMDEND);
      Lx_Matrix_Multiply(1, &c, &s, &c);
      v->current = copy;
    }
    openflight_copies += r + 1;
    // The children, polygons and references go inside the copies object,
    // so that every copy shows them.
    v->children = {Lt_INSTANCE, own_instance};
  }
  v->has_children_target = true;
  std::string made;
  if (openflight_object_to_mesh(db, v->children.name.c_str(), Lt_INSTANCE, node, &made)) ++openflight_abort_data.count1;
}

void header(mgrec* db, mgrec* node, const std::string& N, Visit* v) {
  if (!openflight_import_polymesh) return;
  v->current = empty_instance(N);
  Lx_Attach(Lt_INSTANCE, v->current.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
  v->children = {Lt_INSTANCE, v->current};
  v->has_children_target = true;
  // Polygons right under the header (as some writers place them) make a
  // mesh as under a group.
  std::string made;
  if (openflight_object_to_mesh(db, v->current.c_str(), Lt_INSTANCE, node, &made)) ++openflight_abort_data.count1;
}

int light_source(mgrec* db, mgrec* parent, mgrec* node, const std::string& N, Visit* v) {
  openflight_debug("Traversing Light %s.\n", N.c_str());
  if (openflight_import_polymesh && (mgCountChild(node) > 0 || mgIsInstance(node))) {
    Target own;
    const Target* target = attach_target(node, parent, &own);
    v->current = empty_instance(N);
    attach(v->current, target);
    v->children = {Lt_INSTANCE, v->current};
    v->has_children_target = true;
  }
  return openflight_import_lights ? openflight_light_source(db, node) : 1;
}

void object(mgrec* db, mgrec* parent, mgrec* node, const std::string& N, const std::string& P, Visit* v) {
  openflight_debug("Traversing Object \"%s\" (child of \"%s\").\n", N.c_str(), P.c_str());
  if (!openflight_import_polymesh) return;
  Target own;
  const Target* target = attach_target(node, parent, &own);
  if (!target) return;
  const Target where = *target;
  std::string made;
  if (openflight_object_to_mesh(db, where.name.c_str(), where.kind, node, &made)) ++openflight_abort_data.count1;
  if (!made.empty()) v->current = made;
  if (mgIsInstance(node)) {
    v->current = empty_instance(N);
    attach(v->current, &where);
  }
  if (!v->current.empty()) {
    v->children = {Lt_INSTANCE, v->current};
    v->has_children_target = true;
  }
}

void polygon(mgrec* db, mgrec* node, const std::string& N, Visit* v) {
  if (!openflight_import_polymesh) openflight_polygon_surface(db, node, nullptr);
  if (!mgIsReference(node)) return;
  const auto shared = openflight_shared_objects.find(node);
  std::string object;
  if (!openflight_polygon_mesh(db, node, N, &object)) return;
  v->current = empty_instance(N);
  Lx_Add_Instance(Lt_INSTANCE, v->current.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  if (shared != openflight_shared_objects.end())
    Lx_Attach(Lt_INSTANCE, v->current.c_str(), Lt_OBJECT, shared->second.c_str(), Lt_CMDEND);
}

// An instance of the master's shared object under the node.
void instance_reference(const mgrec* node, const Visit& v) {
  const mgrec* master = mgGetReference(node);
  if (!master) return;
  const std::string wanted = openflight_cut(mgGetName(master) + " instance");
  auto it = openflight_shared_objects.find(master);
  if (it == openflight_shared_objects.end()) {
    std::string object;
    Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, wanted.c_str(), &object);
    Lx_Add_Empty_Node(Lt_OBJECT, object.c_str(), Lt_CMDEND);
    it = openflight_shared_objects.emplace(master, object).first;
  }
  std::string instance;
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, wanted.c_str(), &instance);
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, it->second.c_str(), Lt_CMDEND);
  if (v.has_children_target) attach(instance, &v.children);
}

}  // namespace

void openflight_walk_reset() {
  openflight_targets.clear();
  openflight_shared_objects.clear();
  openflight_copies = 0;
}

int openflight_visit_node(mgrec* db, mgrec* parent, mgrec* node, void*) {
  if (Import_IO_Check_For_Abort(&openflight_abort_data)) return 0;
  const int code = mgGetCode(node);
  // Vertices are read with their polygon; the walk only lists them.
  if (code == fltVertex && !openflight_debug_file) return 1;
  const std::string P = openflight_cut(decorated_name(parent));
  const std::string N = openflight_cut(decorated_name(node));
  Visit v;
  int result = 1;
  switch (code) {
    case fltGroup:
    case fltDof:
    case fltLod:
    case fltSwitch:
      group_like(db, parent, node, N, P, &v);
      break;
    case fltHeader:
      header(db, node, N, &v);
      break;
    case fltLightSource:
      result = light_source(db, parent, node, N, &v);
      break;
    case fltObject:
      object(db, parent, node, N, P, &v);
      break;
    case fltPolygon:
      polygon(db, node, N, &v);
      break;
    default:
      openflight_debug("Encountered unknown/unsupported record %s (%d).\n", N.c_str(), code);
      break;
  }
  if (mgIsInstance(node) && openflight_import_polymesh) {
    if (!v.has_children_target) {
      if (const Target* t = target_of(parent)) v.children = *t, v.has_children_target = true;
    }
    instance_reference(node, v);
  } else if (mgIsInstance(node)) {
    instance_reference(node, v);
  }
  if (v.replication == 0 && code != fltPolygon && !v.current.empty()) {
    double m[16];
    if (mgGetMatrix(node, fltRecord(fltMatrix), m)) {
      LdMatrix t;
      openflight_converted_matrix(m, &t);
      Lx_Transform(Lt_INSTANCE, v.current.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &t, Lt_CMDEND);
    }
  }
  // The children of a node that made no instance go to its nearest
  // ancestor's; polygons and vertices have no children that need one.
  if (code != fltPolygon && code != fltVertex) {
    if (v.has_children_target) {
      openflight_targets[node] = v.children;
    } else {
      Target own;
      if (const Target* t = attach_target(node, parent, &own)) openflight_targets[node] = *t;
    }
  }
  return result;
}
