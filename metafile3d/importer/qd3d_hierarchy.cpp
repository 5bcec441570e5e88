// The group hierarchy of the 3DMF importer: a stack of levels, the base
// level naming the import's root instance and one level per group above
// it; a group level makes an instance of its own, which an EndGroup
// removes again when the group stayed empty, or folds into its one member.
#include <cstring>
#include <vector>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/hierarchy.h"
#include "metafile3d/importer/qd3d_import.h"

namespace {

// Never destroyed: a fatal end leaves the names its levels own where the
// leak check finds them, as it finds every other block the import holds.
std::vector<QD3D_Hier_Element>& qd3d_hier_stack = *new std::vector<QD3D_Hier_Element>;
// For each open BeginGroup, newest last: whether it pushed a level, so an
// EndGroup pops only what its BeginGroup pushed and never the base level.
std::vector<std::uint8_t> qd3d_open_groups;



// Copies the default attributes of one level into another.
void copy_defaults(const QD3D_Hier_Element& from, QD3D_Hier_Element& to) {
  to.attr_flags = from.attr_flags;
  to.ambient = from.ambient;
  to.diffuse = from.diffuse;
  to.specular = from.specular;
  to.transparency = from.transparency;
  to.highlight = from.highlight;
  to.spec_control = from.spec_control;
  to.normal = from.normal;
  to.uv = from.uv;
  to.utangent = from.utangent;
  to.vtangent = from.vtangent;
}

bool makes_instance(std::int32_t tag) {
  return tag == -1 || tag == std::int32_t(MF3D_Tag("grop")) || tag == std::int32_t(MF3D_Tag("dspg")) ||
         tag == std::int32_t(MF3D_Tag("ordg"));
}

const char* instance_base(std::int32_t tag) {
  if (tag == std::int32_t(MF3D_Tag("dspg"))) return "display group";
  if (tag == std::int32_t(MF3D_Tag("ordg"))) return "ordered display group";
  return "group";
}

// Removes a group instance that stayed empty, or hangs its one member
// under the level below and removes it.
void close_group_instance(const QD3D_Hier_Element& top) {
  if (!top.instance_name) return;
  std::int32_t children = 0;
  const char* master = nullptr;
  if (Lx_Inquire_Instance(top.instance_name, Lt_NUMCHILDREN, &children, Lt_CMDEND) != 0 ||
      Lx_Inquire_Instance(top.instance_name, Lt_MASTEROBJECT, &master, Lt_CMDEND) != 0)
    return;
  if (master) return;
  if (children == 0) {
    Lx_Detach(Lt_INSTANCE, top.instance_name, Lt_CMDEND);
    Lx_Remove(Lt_INSTANCE, top.instance_name, Lt_CMDEND);
    return;
  }
  if (children != 1 || qd3d_hier_stack.size() < 2) return;
  const char* child = nullptr;
  std::int32_t first = 0;
  LdToken parent_kind = nullptr;
  const char* parent = nullptr;
  if (Lx_Inquire_Instance(top.instance_name, Lt_CHILDINSTANCE, &first, &child, Lt_CMDEND) != 0 || !child) return;
  if (Lx_Inquire_Instance(top.instance_name, Lt_PARENT, &parent_kind, &parent, Lt_CMDEND) != 0 || !parent) return;
  if (parent_kind != Lt_INSTANCE) return;
  const std::string child_name = child, parent_name = parent;
  Lx_Detach(Lt_INSTANCE, child_name.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, child_name.c_str(), Lt_INSTANCE, parent_name.c_str(), Lt_CMDEND);
  Lx_Detach(Lt_INSTANCE, top.instance_name, Lt_CMDEND);
  Lx_Remove(Lt_INSTANCE, top.instance_name, Lt_CMDEND);
}

}  // namespace

QD3D_Hier_Element* QD3D_NewStackElement() {
  auto* element = new QD3D_Hier_Element{};
  Lx_Matrix_Identity(&element->matrix);
  return element;
}

void QD3D_DeleteStackElement(QD3D_Hier_Element* element) {
  if (!element) return;
  Import_IO_Copy_String(&element->instance_name, nullptr);
  delete element;
}

int QD3D_PushStack(QD3D_Hier_Element* element) {
  if (!element) return 0;
  // A stack too deep to grow is a shortage of memory, which ends the import.
  qd3d_hier_stack.emplace_back();
  QD3D_Hier_Element& level = qd3d_hier_stack.back();
  level = QD3D_Hier_Element{};
  const char* name = element->instance_name ? element->instance_name : Import_IO_Get_Root_Imported_Instance_Name();
  Import_IO_Copy_String(&level.instance_name, name);
  level.matrix = element->matrix;
  level.group_type = element->group_type;
  std::memcpy(level.texture_name, element->texture_name, sizeof level.texture_name);
  level.texture_name[kQD3D_TextureNameSize - 1] = 0;
  // Every level above the base starts from the defaults of the one below.
  if (qd3d_hier_stack.size() >= 2) copy_defaults(qd3d_hier_stack[qd3d_hier_stack.size() - 2], level);
  parsed_default_attr_data = level.attr_flags;
  return 1;
}

QD3D_Hier_Element* QD3D_PopStack() {
  if (qd3d_hier_stack.empty()) return nullptr;
  Import_IO_Copy_String(&qd3d_hier_stack.back().instance_name, nullptr);
  qd3d_hier_stack.pop_back();
  if (qd3d_hier_stack.empty()) {
    qd3d_hier_stack.shrink_to_fit();
    return nullptr;
  }
  parsed_default_attr_data = qd3d_hier_stack.back().attr_flags;
  return &qd3d_hier_stack.back();
}

QD3D_Hier_Element* QD3D_GetStackTop() { return qd3d_hier_stack.empty() ? nullptr : &qd3d_hier_stack.back(); }

std::uint16_t QD3D_StackDepth() { return static_cast<std::uint16_t>(qd3d_hier_stack.size()); }

std::size_t QD3D_OpenGroups() { return qd3d_open_groups.size(); }

void QD3D_FreeHierarchyStack() {
  while (QD3D_PopStack()) {
  }
  qd3d_open_groups.clear();
  qd3d_open_groups.shrink_to_fit();
}

void QD3D_Begin_Group(std::int32_t group_tag, std::int32_t depth) {
  (void)depth;
  const bool named = makes_instance(group_tag);
  const bool headless = group_tag == std::int32_t(MF3D_Tag("info")) || group_tag == std::int32_t(MF3D_Tag("iopx")) ||
                        group_tag == std::int32_t(MF3D_Tag("lghg"));
  QD3D_Hier_Element* top = QD3D_GetStackTop();
  if ((!named && !headless) || !top) {
    qd3d_open_groups.push_back(0);
    return;
  }
  const QD3D_Owned_Element element(QD3D_NewStackElement());
  element->matrix = top->matrix;
  std::memcpy(element->texture_name, top->texture_name, sizeof element->texture_name);
  element->group_type = group_tag;
  const std::string parent = top->instance_name ? top->instance_name : "";
  std::string name;
  if (named) {
    Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, instance_base(group_tag), &name);
    Import_IO_Copy_String(&element->instance_name, name.c_str());
  }
  const int pushed = QD3D_PushStack(element.get());
  if (!pushed) Import_IO_Abort_Import("no memory for the hierarchy");
  qd3d_open_groups.push_back(1);
  if (named) {
    Lx_Add_Empty_Node(Lt_INSTANCE, name.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, parent.c_str(), Lt_CMDEND);
  }
}

void QD3D_End_Group(std::int32_t depth) {
  QD3D_Debug(depth, "} /* EndGroup */\n");
  if (qd3d_objectHolder) OutputObject(qd3d_objectHolder, depth);
  // An EndGroup without its BeginGroup, or closing one that pushed no
  // level, leaves the stack alone: the base level stays to the end.
  if (qd3d_open_groups.empty()) return;
  const bool pushed = qd3d_open_groups.back() != 0;
  qd3d_open_groups.pop_back();
  if (!pushed || qd3d_hier_stack.size() < 2) return;
  const QD3D_Hier_Element& top = qd3d_hier_stack.back();
  if (top.group_type == std::int32_t(MF3D_Tag("grop")) || top.group_type == std::int32_t(MF3D_Tag("dspg")) ||
      top.group_type == std::int32_t(MF3D_Tag("ordg")) || top.group_type == -1)
    close_group_instance(top);
  QD3D_PopStack();
}
