// The per-record table of a Strata StudioPro import and the scene tree
// built from it after the last record: the table's utilities, the order of
// the scene-building passes, and the passes that remove empty nodes, fold
// redundant instances and attach what is left under the import's root.
#include <cstring>

#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/strata/strata_import.h"

namespace {

// The text is shown before the work starts, so that a long pass is announced while it runs.
void pass(const char* text, void (*run)()) {
  Import_IO_Display_Info_Text(text);
  run();
}

void Prune(std::int32_t entry);

// Members and master are decided before the entry itself. Siblings are
// not followed here: every entry is reached from the table's own loop, and
// a long member list must not become a deep recursion.
void prune_links(std::int32_t entry) {
  for (std::int32_t m = Entry(entry).first_child; m > 0; m = Entry(m).next_sibling) {
    Strata_Walk_Step();
    Prune(m);
  }
  if (Entry(entry).master > 0) Prune(Entry(entry).master);
}

void Prune(std::int32_t entry) {
  Strata_Walk_Step();
  // Each nested call adds a level, so a long chain of groups and masters fails with a message
  // before it can exhaust the stack.
  const Strata_Depth depth;
  Hierarchy_Entry& e = Entry(entry);
  if (e.pruned) return;
  // Marked before the members are visited, so that a cycle of a damaged
  // file ends at the first entry seen twice.
  e.pruned = 1;
  // The members go first because removing them can empty this entry: a group whose only member is
  // an empty group has first_child 0 by the time it is tested below.
  prune_links(entry);
  if (e.is_group && e.first_child == 0) {
    if (!e.name.empty()) Lx_Remove(e.kind, e.name.c_str(), Lt_CMDEND);
    Remove_Hierarchy_Subtree(entry);
  } else if (e.kind == Lt_INSTANCE && e.first_child == 0 && e.master == 0) {
    Lx_Remove(e.kind, e.name.c_str(), Lt_CMDEND);
    Remove_Hierarchy_Subtree(entry);
  } else if (e.master > 0 && Entry(e.master).name.empty()) {
    Remove_Hierarchy_Subtree(entry);
  } else if (e.master == 0 && e.name.empty()) {
    Remove_Hierarchy_Subtree(entry);
  }
  Strata_Pass_Step(entry, true);
}

void Prune_Tree() {
  // Entries without a name made no scene node, so the loop does not start from them; they are
  // reached only as members or masters.
  Strata_Pass_Start();
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i)
    if (!Entry(i).name.empty() && !Entry(i).pruned) Prune(i);
}

void Shorten(std::int32_t entry) {
  Hierarchy_Entry& e = Entry(entry);
  // Set on entries that were folded or that took over a folded one, so that this pass does not
  // fold them again.
  if (e.shortened) return;
  if (e.kind == Lt_INSTANCE && Num_Children(entry) == 1) {
    // The member absorbs the instance: its matrix becomes its own matrix
    // followed by the instance's.
    const std::int32_t member = e.first_child;
    Hierarchy_Entry& m = Entry(member);
    LdMatrix p, c, n;
    // Both matrices start as identity, so they hold defined values whatever the inquiries write.
    Strata_Identity(&p);
    Strata_Identity(&c);
    Lx_Inquire_Instance(e.name.c_str(), Lt_MATRIX, &p, Lt_CMDEND);
    Lx_Inquire_Instance(m.name.c_str(), Lt_MATRIX, &c, Lt_CMDEND);
    Lx_Matrix_Multiply(1, &c, &p, &n);
    Lx_Transform(Lt_INSTANCE, m.name.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &n, Lt_CMDEND);
    Lx_Remove(Lt_INSTANCE, e.name.c_str(), Lt_CMDEND);
    m.shortened = 1;
    // Comes last, because it clears the entry and with it the name that the library calls above
    // still need.
    Remove_Hierarchy_Step(entry);
  } else if (e.kind == Lt_INSTANCE && e.master > 0 && Entry(e.master).is_group &&
             Entry(e.master).instance_count == 1) {
    // A group placed once is folded into its instance.
    const std::int32_t group = e.master;
    Hierarchy_Entry& g = Entry(group);
    LdMatrix p;
    Strata_Identity(&p);
    const char* surface = nullptr;
    // The matrix and the surface link are read before the instance is added anew, and are put back
    // on it afterwards.
    Lx_Inquire_Instance(e.name.c_str(), Lt_MATRIX, &p, Lt_CMDSEP, Lt_SURFACELINK, &surface, Lt_CMDEND);
    // Copied into a string of our own, as the pointer refers to text that this code does not own
    // and the node is about to change.
    const std::string surface_name = surface ? surface : "";
    Lx_Remove(Lt_OBJECT, g.name.c_str(), Lt_CMDEND);
    Lx_Add_Empty_Node(Lt_INSTANCE, e.name.c_str(), Lt_CMDEND);
    Lx_Transform(Lt_INSTANCE, e.name.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &p, Lt_CMDEND);
    Lx_Instance(e.name.c_str(), Lt_OPENED, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_INHERITHIDDENFLAG, Lt_ENABLED, Lt_ON,
                Lt_CMDSEP, Lt_CMDEND);
    if (!surface_name.empty())
      Lx_Surfacelink(Lt_SURFACE, surface_name.c_str(), Lt_INSTANCE, e.name.c_str(), Lt_CMDEND);
    // The instance takes over the group's member list. Each member's parent must follow, and the
    // group's entry may be cleared only after its first_child has been read.
    e.first_child = g.first_child;
    for (std::int32_t m = e.first_child; m > 0; m = Entry(m).next_sibling) {
      Strata_Walk_Step();
      Entry(m).parent = entry;
    }
    if (e.first_child > 0) Entry(e.first_child).shortened = 1;
    Clear_hierarchy_data_Entry(group);
    e.master = 0;
    e.shortened = 1;
  }
  Strata_Pass_Step(entry, false);
}

void Shorten_Tree() {
  Strata_Pass_Start();
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i) {
    if (!Entry(i).shortened) Shorten(i);
    if ((i - 1) % 500 == 0) Strata_Check_Abort();
  }
}

void Attach(std::int32_t entry) {
  Hierarchy_Entry& e = Entry(entry);
  // An entry whose parent has no name keeps its parent number, and so is still open to the second
  // loop of Attach_Tree.
  if (e.parent <= 0 || e.name.empty()) return;
  const Hierarchy_Entry& p = Entry(e.parent);
  if (p.name.empty()) return;
  Lx_Attach(e.kind, e.name.c_str(), p.kind, p.name.c_str(), Lt_CMDEND);
  // -1 marks the entry as attached, and the second loop of Attach_Tree skips it for that reason.
  e.parent = -1;
  Strata_Pass_Step(entry, true);
}

void Attach_Tree() {
  const std::string root = Import_IO_Get_Root_Imported_Instance_Name();
  // The first top-level group is left visible and the later ones are hidden: of three such groups,
  // the second and third get the hidden flag.
  LdToken hidden = Lt_OFF;
  Strata_Pass_Start();
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i)
    if (!Entry(i).name.empty() && Entry(i).parent != -1) Attach(i);
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i) {
    Hierarchy_Entry& e = Entry(i);
    // What remains is top level. An entry that instances refer to is left out, as it appears in
    // the scene through them.
    if (e.name.empty() || e.parent == -1 || e.instance_count != 0) continue;
    if (e.is_group && e.kind == Lt_OBJECT) {
      std::string instance;
      Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, e.name.c_str(), &instance);
      Lx_Add_Empty_Node(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
      Lx_Remove(Lt_OBJECT, e.name.c_str(), Lt_CMDEND);
      // The entry now describes the new instance, so the closing listing shows the node that
      // exists.
      e.name = instance;
      e.kind = Lt_INSTANCE;
      Lx_Instance(instance.c_str(), Lt_INHERITHIDDENFLAG, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_HIDDEN, Lt_ENABLED, hidden,
                  Lt_CMDSEP, Lt_CMDEND);
      hidden = Lt_ON;
      // The first loop attached the members to the object that has just been removed, so they are
      // attached once more, to the instance that replaces it.
      for (std::int32_t m = e.first_child; m > 0; m = Entry(m).next_sibling) {
        Strata_Walk_Step();
        const Hierarchy_Entry& member = Entry(m);
        if (!member.name.empty())
          Lx_Attach(member.kind, member.name.c_str(), Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
      }
      Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, root.c_str(), Lt_CMDEND);
    } else if (e.kind == Lt_INSTANCE) {
      Lx_Attach(Lt_INSTANCE, e.name.c_str(), Lt_INSTANCE, root.c_str(), Lt_CMDEND);
    }
  }
}

}  // namespace

bool Strata_Valid_Entry(std::int64_t number) { return number >= 1 && number <= stra.total_num_obj; }

// Takes 64 bits so that the range is checked before the number is narrowed. The text in what tells
// the user which reference was bad.
Hierarchy_Entry& Strata_Entry(std::int64_t number, const char* what) {
  if (!Strata_Valid_Entry(number))
    Strata_Fail(LX_Format("Bad file format (object #%d names object %lld as its %s; the file has objects 1 to %d). "
                          "Aborting.\n",
                          stra.object_count, static_cast<long long>(number), what, stra.total_num_obj));
  return Entry(static_cast<std::int32_t>(number));
}

void Init_hierarchy() {
  // Clearing first gives every slot default values. Objects are numbered from 1, so 40 objects
  // need 41 slots and slot 0 stands for no object.
  stra.table.clear();
  stra.table.resize(static_cast<std::size_t>(stra.total_num_obj) + 1);
}

void Clear_hierarchy_data_Entry(std::int32_t entry) { Entry(entry) = Hierarchy_Entry{}; }

int Num_Children(std::int32_t entry) {
  int count = 0;
  for (std::int32_t c = Entry(entry).first_child; c > 0; c = Entry(c).next_sibling) {
    Strata_Walk_Step();
    ++count;
  }
  return count;
}

// Closes the gap in the sibling chain, then clears this one entry; its members are not touched.
// With siblings 7, 8 and 9, removing 8 links 7 to 9, while removing 7 makes 8 the parent's first
// child.
void Remove_Hierarchy_Subtree(std::int32_t entry) {
  Hierarchy_Entry& e = Entry(entry);
  if (e.prev_sibling > 0) Entry(e.prev_sibling).next_sibling = e.next_sibling;
  if (e.next_sibling > 0) Entry(e.next_sibling).prev_sibling = e.prev_sibling;
  if (e.prev_sibling <= 0 && e.parent > 0 && Entry(e.parent).first_child == entry)
    Entry(e.parent).first_child = e.next_sibling;
  Clear_hierarchy_data_Entry(entry);
}

// Puts the entry's member in its place. The entry must have exactly one, since the member's own
// sibling links are overwritten. If 8 stands between 7 and 9 and holds only 12, the chain becomes
// 7, 12, 9 under the same parent.
void Remove_Hierarchy_Step(std::int32_t entry) {
  Hierarchy_Entry& e = Entry(entry);
  const std::int32_t member = e.first_child;
  Hierarchy_Entry& m = Entry(member);
  if (e.parent > 0 && e.prev_sibling <= 0) Entry(e.parent).first_child = member;
  m.parent = e.parent;
  m.prev_sibling = e.prev_sibling;
  m.next_sibling = e.next_sibling;
  if (e.prev_sibling > 0) Entry(e.prev_sibling).next_sibling = member;
  if (e.next_sibling > 0) Entry(e.next_sibling).prev_sibling = member;
  Clear_hierarchy_data_Entry(entry);
}

void Strata_Pass_Start() { stra.progress.bytes_read = 0; }

void Strata_Pass_Step(std::int32_t entry, bool ask) {
  Strata_Progress_Add(stra.node_step);
  // Without ask, an abort is looked for only at entries 1, 501, 1001 and so on.
  if (ask || (entry - 1) % 500 == 0) Strata_Check_Abort();
}

void Strata_Walk_Step() {
  // Tested before it is decremented: a budget of n allows n steps, and the next one fails.
  if (stra.cycle_budget-- == 0)
    Strata_Fail("Bad file format (the objects of the file refer to each other in a loop). Aborting.\n");
}

Strata_Depth::Strata_Depth() {
  if (++stra.depth > kStrataMaxDepth) {
    // Zeroed before the failure is raised, so that the count does not carry over.
    stra.depth = 0;
    Strata_Fail("Bad file format (groups and instances nested too deeply). Aborting.\n");
  }
}

void Strata_Identity(LdMatrix* m) {
  // Clears everything first, so only the diagonal remains to be set.
  std::memset(m, 0, sizeof *m);
  for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
}

void Strata_Instance_Matrix(const Strata_Instance& r, LdMatrix* out) {
  if (r.hasCachedTransform)
    std::memcpy(out, r.transform.m, sizeof r.transform.m);
  else
    Strata_Identity(out);
  LdVector t{r.cachedOrigin.x, r.cachedOrigin.y, r.cachedOrigin.z};
  // The origin is applied after the rotation and scale part, whether that came from the record or
  // is the identity.
  Lx_Matrix_Append_Transform(out, Lt_POSTMULTIPLY, Lt_TRANSLATE, &t, Lt_CMDEND);
}

void Create_hierarchy() {
  if (stra.debug) std::fflush(stra.debug);
  stra.depth = 0;
  // Each pass is measured against the file's length: 100000 bytes and 400 objects give 250 for
  // each entry. The test avoids a division by zero in a file without objects.
  stra.node_step = stra.total_num_obj > 0 ? stra.progress.file_length / stra.total_num_obj : 0;
  // Every walk together may visit each entry a bounded number of times;
  // more means references that loop.
  stra.cycle_budget = (std::uint64_t{1} << 24) + 1024 * (static_cast<std::uint64_t>(stra.total_num_obj) + 16);
  stra.light_copies = 0;
  pass("Creating scene hierarchy (polygons)", Create_Polygons);
  pass("Creating scene hierarchy (bezier patches)", Process_Bezier);
  pass("Creating scene hierarchy (lights)", Light_Scene);
  pass("Creating scene hierarchy (cameras)", Transform_Cameras);
  pass("Creating scene hierarchy (instances)", Instantiate_Tree);
  if (strata_import_select_flag & kStrataSelectTextures) {
    pass("Creating scene hierarchy (textures)", Assign_Textures);
    pass("Creating scene hierarchy (surfaces)", Assign_Surfaces);
  }
  // Empty nodes go first, so that the folding pass counts only members that are kept. Attaching
  // comes last because it uses the names and parent links the other two leave behind, and
  // overwrites the parent links.
  pass("Creating scene hierarchy (removing empty nodes)", Prune_Tree);
  pass("Creating scene hierarchy (removing redundant nodes)", Shorten_Tree);
  pass("Creating scene hierarchy (attaching nodes)", Attach_Tree);
  if (stra.debug)
    for (std::int32_t i = 1; i <= stra.total_num_obj; ++i)
      if (!Entry(i).name.empty())
        Strata_Debug("%d: %s (%s)\n", i, Entry(i).name.c_str(), Entry(i).kind ? LX_Token_Text(Entry(i).kind) : "");
}
