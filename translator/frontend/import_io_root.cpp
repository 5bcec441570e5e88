// Import I/O root instance and scene wrappers: the instance every import
// hangs its items under, objects attached to the world through it, and
// the toolkit's node calls taking the file's own names.
#include <cstring>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_io_state.h"

namespace {

// Places imported items in the scene by giving them unique names and hanging them under the
// import's root instance, which is itself attached to the world or to a given parent. The shared
// import state remembers the root, so objects attached later find it, and the first one creates it
// if needed. The wrappers at the end make new unique names for nodes they create and translate
// file names for nodes that already exist. They return the toolkit's status, or 1 when a name has
// no translation.
const char kWorld[] = "world";

// Only an instance called "world" means the scene's world; another kind of node with that name is
// translated like the rest.
bool is_world(LdToken kind, const char* name) { return kind == Lt_INSTANCE && name && std::strcmp(name, kWorld) == 0; }

// The root_instance flag is what Import_IO_Attach_Object_To_World tests; without it that function
// would make another root.
void become_root(Import_IO_State& s, const char* name) {
  s.root_instance_name = name;
  s.has_root_instance_name = true;
  s.root_instance = true;
}

}  // namespace

void Import_IO_MakeSaveAndAttachRootInstance(const char* path, std::string* out) {
  Import_IO_State& s = Import_IO_The_State();
  const std::string base = Import_IO_Root_Name_Of(path);
  const char* name = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base.c_str(), out);
  Lx_Add_Empty_Node(Lt_INSTANCE, name, Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, name, Lt_INSTANCE, kWorld, Lt_CMDEND);
  become_root(s, name);
}

// Unlike the root instance variant, this leaves the state untouched: no root is recorded here.
void Import_IO_MakeSaveAndAttachRootObject(const char* path, std::string* out) {
  const std::string base = Import_IO_Root_Name_Of(path);
  const char* object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base.c_str(), out);
  Lx_Add_Empty_Node(Lt_OBJECT, object, Lt_CMDEND);
  const char* instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance, Lt_OBJECT, object, Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance, Lt_INSTANCE, kWorld, Lt_CMDEND);
}

const char* Import_IO_Attach_Object_To_World(const char* instance_base, const char* object, std::string* out,
                                             LdToken parent_kind, const char* parent) {
  Import_IO_State& s = Import_IO_The_State();
  // Only the first object gets here, so the given parent matters only while no root exists; later
  // calls reuse the root and ignore it.
  if (!s.root_instance) {
    const char* root = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, s.root_name.c_str());
    Lx_Add_Empty_Node(Lt_INSTANCE, root, Lt_CMDEND);
    if (parent)
      Lx_Attach(Lt_INSTANCE, root, parent_kind ? parent_kind : Lt_INSTANCE, parent, Lt_CMDEND);
    else
      Lx_Attach(Lt_INSTANCE, root, Lt_INSTANCE, kWorld, Lt_CMDEND);
    become_root(s, root);
  }
  const char* instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, instance_base ? instance_base : "instance", out);
  Lx_Add_Instance(Lt_INSTANCE, instance, Lt_OBJECT, object, Lt_CMDEND);

  // A root instance made from an empty object (Import_IO_MakeSaveAndAttachRootObject
  // style) collects the import's instances under that object.
  const char* master = nullptr;
  const std::string root = s.root_instance_name;
  Lx_Inquire_Instance(root.c_str(), Lt_MASTEROBJECT, &master, Lt_CMDEND);
  // Stays -1 when the root has no master object, which leads to the plain attachment below. A
  // master with 0 primitives takes the instance under the object, and one with 3 leaves it under
  // the root instance. The two tests exclude each other, so the instance is attached once.
  std::int32_t primitives = -1;
  if (master) {
    const std::string master_name = master;
    Lx_Inquire_Object(master_name.c_str(), Lt_NUMPRIMITIVES, &primitives, Lt_CMDEND);
    if (primitives == 0)
      Lx_Attach(Lt_INSTANCE, instance, Lt_OBJECT, master_name.c_str(), Lt_CMDEND);
  }
  if (primitives != 0) Lx_Attach(Lt_INSTANCE, instance, Lt_INSTANCE, root.c_str(), Lt_CMDEND);
  return Import_IO_SaveHandleName(Lt_OBJECT, object);
}

int Import_IO_Lx_Add_Empty_Node(LdToken kind, const char* base) {
  return Lx_Add_Empty_Node(kind, Import_IO_MakeAndSaveUniqueName(kind, base), Lt_CMDEND);
}

// Leaves the object definition open on success; the caller has to end it.
int Import_IO_Lx_Object_Define(const char* base) {
  return Lx_Object_Define(Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base), Lt_CMDEND);
}

// The new node gets a fresh name, while the master must already be known by its file name. The
// fresh name is saved even when the master is not found.
int Import_IO_Lx_Add_Instance(LdToken kind, const char* base, LdToken master_kind, const char* master_source) {
  const char* name = Import_IO_MakeAndSaveUniqueName(kind, base);
  const char* master = Import_IO_TranslateName(master_kind, master_source);
  if (!master) return 1;
  return Lx_Add_Instance(kind, name, master_kind, master, Lt_CMDEND);
}

int Import_IO_Lx_Attach(LdToken kind, const char* source, LdToken parent_kind, const char* parent_source) {
  Import_IO_State& s = Import_IO_The_State();
  const char* name = Import_IO_TranslateName(kind, source);
  if (!name) return 1;
  // Tested before translation, because the world is not an item of the file. Each later attachment
  // to the world replaces the recorded root name, whatever the status.
  if (is_world(parent_kind, parent_source)) {
    const int status = Lx_Attach(kind, name, Lt_INSTANCE, kWorld, Lt_CMDEND);
    // The item attached to the world becomes the root of the import.
    s.root_instance_name = name;
    s.has_root_instance_name = true;
    return status;
  }
  const char* parent = Import_IO_TranslateName(parent_kind, parent_source);
  if (!parent) return 1;
  return Lx_Attach(kind, name, parent_kind, parent, Lt_CMDEND);
}

int Import_IO_Lx_Surfacelink(LdToken kind, const char* source, LdToken target_kind, const char* target_source) {
  const char* name = Import_IO_TranslateName(kind, source);
  if (!name) return 1;
  const char* target =
      is_world(target_kind, target_source) ? kWorld : Import_IO_TranslateName(target_kind, target_source);
  if (!target) return 1;
  return Lx_Surfacelink(kind, name, target_kind, target, Lt_CMDEND);
}

int Import_IO_Remove(LdToken kind, const char* source) {
  const char* name = Import_IO_TranslateName(kind, source);
  return name ? Lx_Remove(kind, name, Lt_CMDEND) : 1;
}
