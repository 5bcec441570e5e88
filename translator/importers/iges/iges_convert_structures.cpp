// The IGES structure entities as the scene's hierarchy: subfigure
// definitions (308) as objects made on first use by their instances (408),
// groups (402) as instance nodes, solid assemblies (184) as one object of
// all their NURB patches, and external file references (416) as nodes
// under which the referenced file is converted. Every name made here is
// saved, so an aborted import removes it again; every way back into an
// entity being converted is cut with a warning.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "toolkit/runtime/string_utils.h"
#include "translator/importers/iges/iges_conversion.h"

// Turns the IGES entities that hold other entities into parent objects and instance nodes, then
// passes their members to iges_convert_entity with the new node as parent, so nesting is plain
// recursion. A subfigure's object is cached in its directory entry's object_name, which later
// instances reuse. Lists of the records and files now open cut cycles. Groups and file references
// attach their node first and remove it again if it gained no children. An assembly instead sets
// iges_assembly_state, through which the patches converted meanwhile are gathered into one object.
iges_assembly_state_record iges_assembly_state;

namespace {

// Stacks of non-owned records, innermost last. groups_open serves solid assemblies as well as
// groups.
std::vector<const iges_param_entry*> definitions_open, groups_open;
// Filled by iges_enter_file and iges_leave_file. iges_reset_structure_state leaves it alone.
std::vector<const iges_file_info*> files_open;

// The label field may fill its array without a terminator, hence strnlen. Blanks are trimmed at
// both ends: "  BOLT " has its first letter at 2 and its last at 5, so 5 - 2 + 1 = 4 characters
// remain. An all-blank label gives an empty string, on which the callers fall back to another
// name.
std::string label_of(const iges_dir_entry& e) {
  std::string text(e.label, strnlen(e.label, sizeof e.label));
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Compares addresses, so two records with equal contents count as different.
bool is_open(const std::vector<const iges_param_entry*>& open, const iges_param_entry* r) {
  return std::find(open.begin(), open.end(), r) != open.end();
}

// Pops on every way out, the abort of the import included.
template <class T>
struct Open_Guard {
  std::vector<T>& list;
  Open_Guard(std::vector<T>& l, T item) : list(l) { list.push_back(item); }
  ~Open_Guard() { list.pop_back(); }
};

// The count starts at 0, so an inquiry that writes nothing reads as "no children".
bool has_children(LdToken kind, const char* name) {
  std::int32_t children = 0;
  if (kind == Lt_OBJECT)
    Lx_Inquire_Object(name, Lt_NUMCHILDREN, &children, Lt_CMDEND);
  else
    Lx_Inquire_Instance(name, Lt_NUMCHILDREN, &children, Lt_CMDEND);
  return children > 0;
}

void unsupported_member(const iges_dir_entry& e) {
  if (igs_report_unsupported_entitites)
    Import_IO_printf("Output: '%s (%d)' entity not supported.\n", lookup_entity_desc(e.entity_type), e.entity_type);
}

// A directory entry takes two lines, so pointers are odd: 1 gives index 0, 7 gives index 3. A
// pointer without an entry gives -1, but the callers here have looked the entry up beforehand.
std::int32_t index_of_pointer(std::int32_t pointer) {
  return iges_dir_entry_of(curr_file_info, pointer) ? (pointer - 1) / 2 : -1;
}

}  // namespace

// Call it only while no conversion is running: a live Open_Guard pops its list on leaving, and
// popping a list cleared under it is undefined behaviour.
void iges_reset_structure_state() {
  iges_assembly_state = {};
  definitions_open.clear();
  groups_open.clear();
}

// Leaves its result in entry->object_name, which stays null when the definition yields nothing.
void iges_convert_subfigure_definition(iges_subfigure_definition* definition, iges_dir_entry* entry) {
  if (!definition || !entry) return;
  if (is_open(definitions_open, definition)) return;
  Open_Guard<const iges_param_entry*> guard(definitions_open, definition);
  const std::string base = LX_Lower_Case(definition->name && !definition->name->empty() ? *definition->name : "subfigdefn");
  std::string object;
  auto make_definition = [&] {
    object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base.c_str());
    Lx_Add_Empty_Node(Lt_OBJECT, object.c_str(), Lt_CMDEND);
    entry->object_name = std::make_unique<std::string>(object);
  };
  // Copious data members with at least three points are collected first, to become a single
  // polygon mesh rather than one object per member.
  std::vector<Iges_Polygon_Source> sources;
  for (std::int32_t pointer : definition->members) {
    iges_dir_entry* m = iges_dir_entry_of(curr_file_info, pointer);
    auto* data = m ? iges_data_of<iges_copious_data>(m->param_entry) : nullptr;
    if (data && data->n >= 3) sources.push_back({index_of_pointer(pointer), data});
  }
  std::string mesh;
  if (!sources.empty() && iges_output_polygon_mesh(sources, "polygons", &mesh, false) == 0) {
    if (compute_normals) {
      float threshold = iges_vertex_welding_threshold, angle = igs_smoothing_angle;
      // Welding comes before the normals, because smoothing by angle needs neighbouring polygons
      // to share their vertices.
      if (Lx_Manipulate_IndexedPolygons(mesh.c_str(), 0, Lt_COMBINE, Lt_VERTEX, &threshold, Lt_CMDEND) < 0 ||
          Lx_Manipulate_IndexedPolygons(mesh.c_str(), 0, Lt_CALCNORMALS, Lt_ANGLE, &angle, Lt_CMDEND) < 0)
        Import_IO_Abort_Import("computing the normals of a subfigure's polygons failed");
    }
    // The object must exist before the mesh instance can be attached to it; without a mesh it is
    // made further down, still ahead of the other members that need it as parent.
    make_definition();
    const char* instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, "polygons");
    Lx_Add_Instance(Lt_INSTANCE, instance, Lt_OBJECT, mesh.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, instance, Lt_OBJECT, object.c_str(), Lt_CMDEND);
    ++iges_counters.objects_created;
  }
  if (object.empty()) make_definition();
  for (std::int32_t pointer : definition->members) {
    iges_dir_entry* m = iges_dir_entry_of(curr_file_info, pointer);
    if (!m) continue;
    if (!m->param_entry) {
      unsupported_member(*m);
      continue;
    }
    const char use = iges_use_char(*m);
    // Type 106 is left out because the mesh pass above has dealt with it. Unlike groups and
    // assemblies, a definition also takes members whose use flag is '2'.
    if (m->param_entry->entity_type != 106 && (iges_is_blank_or_zero(use) || use == '2'))
      iges_convert_entity(Lt_OBJECT, object.c_str(), m->param_entry, index_of_pointer(pointer));
  }
  // Clearing the name along with the object keeps instances from referring to a removed object. A
  // later instance then finds no name and tries the conversion again.
  if (!has_children(Lt_OBJECT, object.c_str())) {
    Lx_Remove(Lt_OBJECT, object.c_str(), Lt_CMDEND);
    entry->object_name.reset();
  }
}

void iges_convert_subfigure_instance(LdToken parent_kind, const char* parent_name, iges_subfigure_instance* record,
                                     std::int32_t directory_index) {
  if (!record) return;
  iges_dir_entry* def_entry = iges_dir_entry_of(curr_file_info, record->de);
  auto* def = def_entry ? iges_data_of<iges_subfigure_definition>(def_entry->param_entry) : nullptr;
  if (!def) return;
  // Tested before object_name is read: the name is set before the members are converted, so an
  // inner instance would otherwise attach the object beneath itself.
  if (is_open(definitions_open, def)) {
    Import_IO_printf("Warning: subfigure definition (dir # %d) instantiates itself; the inner instance is left out.\n",
                     def_entry->sequence_number);
    return;
  }
  const iges_dir_entry& own = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  // First non-empty name wins: the definition's name, the definition's label, this instance's
  // label, then "instance".
  std::string base = def->name ? *def->name : std::string();
  if (base.empty()) base = label_of(*def_entry);
  if (base.empty()) base = label_of(own);
  if (base.empty()) base = "instance";
  base = LX_Lower_Case(base);
  // Only the first instance pays for the conversion; later ones find the name set.
  if (!def_entry->object_name) iges_convert_subfigure_definition(def, def_entry);
  if (!def_entry->object_name) return;
  const std::string object = *def_entry->object_name;
  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base.c_str());
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), parent_kind, parent_name, Lt_CMDEND);
  // A non-zero colour on the definition beats the instance's own: 3 against 5 gives 3, while 0
  // against 5 gives 5.
  iges_assign_material(instance.c_str(), def_entry->color != 0 ? def_entry->color : own.color);
  LdMatrix a, b, c, t, m;
  iges_get_entity_matrix(true, (record->de - 1) / 2, &a);
  iges_get_entity_matrix(true, directory_index, &b);
  Lx_Matrix_Identity(&c);
  c[0][0] = c[1][1] = c[2][2] = static_cast<float>(record->s);
  Lx_Matrix_Identity(&t);
  double xyz[3] = {record->x, record->y, record->z};
  // The offset comes straight from the record, so it needs the axis flip here, before it goes into
  // the translation row.
  if (iges_flip_axes) iges_flip_tuple(xyz);
  t[3][0] = static_cast<float>(xyz[0]), t[3][1] = static_cast<float>(xyz[1]), t[3][2] = static_cast<float>(xyz[2]);
  // The factors are combined in a fixed order: the definition's matrix, the uniform scale, the
  // instance's matrix, then the offset. Matrix products do not commute, so reordering them moves
  // the instance.
  Lx_Matrix_Multiply(1, &a, &c, &m);
  Lx_Matrix_Multiply(1, &m, &b, &m);
  Lx_Matrix_Multiply(1, &m, &t, &m);
  iges_set_instance_matrix(instance.c_str(), m);
}

void iges_convert_group(LdToken parent_kind, const char* parent_name, iges_group* record,
                        std::int32_t directory_index) {
  if (!record) return;
  const iges_dir_entry& own = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  // Must precede the guard, which would put the record on the list and make this test true for
  // every group.
  if (is_open(groups_open, record)) {
    Import_IO_printf("Warning: group (dir # %d) holds itself; the inner copy is left out.\n",
                     iges_sequence_of(directory_index));
    return;
  }
  Open_Guard<const iges_param_entry*> guard(groups_open, record);
  const std::string label = label_of(own);
  const std::string node = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, LX_Lower_Case(label.empty() ? "instance" : label).c_str());
  Lx_Add_Empty_Node(Lt_INSTANCE, node.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, node.c_str(), parent_kind, parent_name, Lt_CMDEND);
  LdMatrix m;
  iges_get_entity_matrix(true, directory_index, &m);
  iges_set_instance_matrix(node.c_str(), m);
  for (std::int32_t pointer : record->members) {
    iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
    if (!e) continue;
    if (!e->param_entry) {
      unsupported_member(*e);
      continue;
    }
    const std::int32_t type = e->param_entry->entity_type;
    // Assemblies, groups and file references are taken whatever their use flag; other types need a
    // blank or zero one. A 128 surface flagged '2' is skipped, a 402 group flagged '2' is not.
    if (type == 184 || type == 402 || type == 416 || iges_is_blank_or_zero(iges_use_char(*e)))
      iges_convert_entity(Lt_INSTANCE, node.c_str(), e->param_entry, index_of_pointer(pointer));
  }
  if (has_children(Lt_INSTANCE, node.c_str())) {
    iges_assign_material(node.c_str(), own.color);
  } else {
    Lx_Detach(Lt_INSTANCE, node.c_str(), Lt_CMDEND);
    Lx_Remove(Lt_INSTANCE, node.c_str(), Lt_CMDEND);
  }
}

void iges_convert_solid_assembly(LdToken parent_kind, const char* parent_name, iges_solid_assembly* record,
                                 std::int32_t directory_index) {
  if (!record) return;
  const iges_dir_entry& own = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  // Shared by outer and nested assemblies. The four skipped types would build nodes or definitions
  // of their own instead of adding patches to the common object.
  auto convert_members = [&] {
    for (std::int32_t pointer : record->members) {
      iges_dir_entry* e = iges_dir_entry_of(curr_file_info, pointer);
      if (!e) continue;
      if (!e->param_entry) {
        unsupported_member(*e);
        continue;
      }
      const std::int32_t type = e->param_entry->entity_type;
      if (type == 308 || type == 402 || type == 408 || type == 416) continue;
      if (iges_is_blank_or_zero(iges_use_char(*e)))
        iges_convert_entity(parent_kind, parent_name, e->param_entry, index_of_pointer(pointer));
    }
  };
  // An assembly inside another adds its patches to the outer one.
  if (iges_assembly_state.active) {
    // An assembly that contains itself is cut here without a message.
    if (is_open(groups_open, record)) return;
    Open_Guard<const iges_param_entry*> guard(groups_open, record);
    convert_members();
    return;
  }
  // No is_open test is needed: while an assembly is on the list the state is active, so a nested
  // one takes the branch above.
  Open_Guard<const iges_param_entry*> guard(groups_open, record);
  const std::string label = label_of(own);
  const std::string base = LX_Lower_Case(label.empty() ? "assembly" : label);
  iges_assembly_state = {};
  iges_assembly_state.object_name = Import_IO_MakeNameUnique(Lt_OBJECT, base.c_str());
  iges_assembly_state.instance_name = Import_IO_MakeNameUnique(Lt_INSTANCE, base.c_str());
  iges_assembly_state.active = true;
  // Clears the state on an abort too; a leftover active flag would make the next assembly pass for
  // a nested one and never get its instance.
  struct State_Reset {
    ~State_Reset() { iges_assembly_state = {}; }
  } reset;
  convert_members();
  // Members raise patch_count as they convert. If it is still 0, no instance is made.
  if (iges_assembly_state.patch_count > 0) {
    // The object has to be ended before an instance refers to it.
    if (iges_assembly_state.object_open) Lx_Object_End(Lt_CMDEND);
    iges_assembly_state.object_open = false;
    // With base "bracket" and 12 patches the name asked for is "bracket (12 NURBS)".
    const std::string counted = base + " (" + std::to_string(iges_assembly_state.patch_count) + " NURBS)";
    const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, counted.c_str());
    Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, iges_assembly_state.object_name.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, instance.c_str(), parent_kind, parent_name, Lt_CMDEND);
    LdMatrix m;
    iges_get_entity_matrix(true, directory_index, &m);
    iges_set_instance_matrix(instance.c_str(), m);
    iges_assign_material(instance.c_str(), own.color);
    // The debug output for trimmed surfaces prints this name.
    iges_counters.last_instance_name = instance;
  }
}

void iges_convert_external_reference(LdToken parent_kind, const char* parent_name, iges_external_reference* record,
                                     std::int32_t directory_index) {
  if (!record) return;
  const iges_dir_entry& own = curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)];
  if (own.form != 1) {
    if (igs_report_unsupported_entitites)
      Import_IO_printf("Output: Only form # 1 is supported for entity # 416 ('External File Reference').\n");
    return;
  }
  iges_file_info* file = record->reference;
  if (!file) return;
  // Catches only files still open, as when A refers to B and B back to A. Two references to B one
  // after the other convert it twice, each under its own node.
  if (std::find(files_open.begin(), files_open.end(), file) != files_open.end()) {
    Import_IO_printf("Warning: external reference to '%s' is already being converted; it is not converted again.\n",
                     file->file_name.c_str());
    return;
  }
  std::string file_base;
  Lx_ExtractBaseFileName(file->file_name.c_str(), file_base, 0);
  const std::string base = LX_Lower_Case(file_base);
  const std::string node = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base.empty() ? "instance" : base.c_str());
  Lx_Add_Empty_Node(Lt_INSTANCE, node.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, node.c_str(), parent_kind, parent_name, Lt_CMDEND);
  Lx_Instance(node.c_str(), Lt_OPENED, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
  LdMatrix m;
  // directory_index belongs to the referring file, so the matrix is read before curr_file_info is
  // switched.
  iges_get_entity_matrix(true, directory_index, &m);
  iges_set_instance_matrix(node.c_str(), m);
  {
    iges_file_info* previous = curr_file_info;
    // Puts the referring file back even on an abort; the code after this block and the callers
    // look up their entries through curr_file_info.
    struct Restore {
      iges_file_info* previous;
      ~Restore() { curr_file_info = previous; }
    } restore{previous};
    curr_file_info = file;
    Recursive_Write_Output_File(0, 0, Lt_INSTANCE, node.c_str());
  }
  if (has_children(Lt_INSTANCE, node.c_str())) {
    iges_assign_material(node.c_str(), own.color);
  } else {
    Lx_Detach(Lt_INSTANCE, node.c_str(), Lt_CMDEND);
    Lx_Remove(Lt_INSTANCE, node.c_str(), Lt_CMDEND);
  }
}

// The file a pass converts stays open until the pass ends.
void iges_enter_file(const iges_file_info* file) { files_open.push_back(file); }
// Tolerates an empty list, so an unmatched call does no harm.
void iges_leave_file() {
  if (!files_open.empty()) files_open.pop_back();
}
