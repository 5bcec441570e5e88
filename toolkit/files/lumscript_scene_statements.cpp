// Lumscript's scene-editing and utility statements: each checks what the
// grammar left in the parse registers and calls one operation of the scene
// database, the colour database, the binary scene file or an exporter.
#include "toolkit/files/lumscript_scene_statements.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "toolkit/export/export_registry.h"
#include "toolkit/files/lumscript_parser.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/files/lumscript_paths.h"
#include "toolkit/files/lumscript_statements.h"
#include "toolkit/files/lumscript_values.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_render.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/matrix_ops.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_listing.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/colour_names.h"
#include "toolkit/surfaces/surface_list.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Every statement reaches the parse registers through this shorthand. A pointer taken from c_str()
// here points into a register string, so it holds only until that register is next assigned.
LumscriptParseRegisters& regs() { return Lv_Lumscript_Registers; }

// The grammar hands its codes over as floats, so they are turned into integers here and narrowed
// to 16 bits to match the lx_code values they are compared with.
std::int16_t code_of(float token) { return static_cast<std::int16_t>(LX_Lumscript_Integer(token)); }

// The node the instance and local-axes statements work on.
Comm_Type* current_node = nullptr;
// Points at the record inside the node itself between ls_localaxes_begin and ls_localaxes_end.
// Null means no block is open, and the steps in between then do nothing.
LdAxes* current_axes = nullptr;
// Kept from the start of the block because ls_localaxes_end takes no argument and must know
// whether to store to an instance or an object.
bool current_axes_instance = false;

// Bits gathered by ls_transfer_option. The value outlives the statement, so
// LX_Lumscript_Transfer_Mask can still read it until the next ls_transfer_begin.
std::int32_t transfer_mask = 0;
bool transfer_pattern_given = false;

}  // namespace

// The three components are passed on unconverted together with the model code, so their meaning
// depends on that model.
void ls_add_colour(float model, float c1, float c2, float c3) {
  alloc_typed_lookup_colour(regs().colour_name.c_str(), code_of(model), c1, c2, c3);
}

void ls_add_instance() { add_instance(regs().object_name.c_str(), regs().instance_name.c_str()); }

void ls_group_append(std::int16_t kind) { append_to_group(kind, regs().node_name.c_str(), regs().second_name.c_str()); }

// A missing scene, camera or instance ends the statement without a report; only the master check
// below produces one.
void ls_attach_camera() {
  if (!curr_scene) return;
  Comm_Type* camera = lookup_name(&curr_scene->cameras, regs().second_name.c_str());
  Comm_Type* instance = lookup_name(&curr_scene->instances, regs().instance_name.c_str());
  if (!camera || !instance) return;
  if (LX_Master_Of(instance)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_ATTACH_CAM_EMPTY_INST", kLumscriptCaller, regs().second_name.c_str(),
                    regs().instance_name.c_str());
    return;
  }
  // Both fields are set together, but ls_detach_camera clears just the flag and leaves the pointer
  // behind. Code that reads attached_instance must therefore test attached first.
  Camera_Type* c = LX_Camera_Of(camera);
  c->attached_instance = instance;
  c->attached = 1;
}

void ls_attach_light() { attach_light(regs().light_name.c_str(), regs().instance_name.c_str()); }

// The world counts as an instance with a reserved name, so world overrides parent_kind. Otherwise
// OBJECT takes the parent from object_name and any other kind takes it from instance_name. Both
// branches of the inner choice are register strings, not temporaries, so the pointer stays valid
// for the call.
void ls_attach_child(std::int16_t parent_kind, bool world) {
  const char* parent = world ? LX_WORLD_NAME
                             : (parent_kind == lx_code::OBJECT ? regs().object_name : regs().instance_name).c_str();
  attach_child(world ? lx_code::INSTANCE : parent_kind, parent, regs().second_name.c_str());
}

// Unlike attach_child, ReAttachInstance takes the child first and the kind last.
void ls_reattach(std::int16_t parent_kind) {
  const std::string& parent = parent_kind == lx_code::OBJECT ? regs().object_name : regs().instance_name;
  ReAttachInstance(regs().second_name.c_str(), parent.c_str(), parent_kind);
}

void ls_detach_camera() {
  if (!curr_scene) return;
  if (Comm_Type* camera = lookup_name(&curr_scene->cameras, regs().second_name.c_str()))
    LX_Camera_Of(camera)->attached = 0;
}

void ls_detach_instance() { detach_child(regs().instance_name.c_str()); }
void ls_detach_light() { detach_light(regs().light_name.c_str()); }

void ls_boundingbox() { set_object_bb(regs().object_name.c_str(), regs().point[0], regs().point[1]); }

// The kind code selects the copier, while both names come from registers that do not depend on it.
// A kind outside the list is reported as fatal and nothing is copied.
void ls_copy(float kind) {
  const char* source = regs().path.c_str();
  const char* target = regs().second_name.c_str();
  switch (code_of(kind)) {
    case lx_code::CAMERA: copy_camera(source, target); break;
    case lx_code::INSTANCE: LX_Copy_Instance(source, target); break;
    case lx_code::CHILDREN: LX_Copy_Instance_Children(source, target); break;
    case lx_code::LIGHT: LX_Copy_Light(source, target); break;
    case lx_code::SURFACE: LX_Copy_Surface(source, target); break;
    case lx_code::TEXTURE: LX_Copy_Texture(source, target); break;
    default: Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "ls_copy()");
  }
}

void ls_copy_colour() { copy_lookup_colour(regs().colour_name.c_str(), regs().second_colour_name.c_str()); }

void ls_remove(float kind) { do_remove(code_of(kind), regs().path.c_str()); }

void ls_remove_group_entry(float kind) { delete_node_from_group(code_of(kind), regs().path.c_str()); }

void ls_rename(float kind) { do_rename(code_of(kind), regs().path.c_str(), regs().second_name.c_str()); }

void ls_nullnode(bool instance) {
  if (instance)
    create_null_instance(regs().path.c_str());
  else
    create_null_object(regs().path.c_str());
}

void ls_dimen(bool instance) {
  if (instance)
    dimen_instance(regs().path.c_str());
  else
    dimen_object(regs().path.c_str());
}

// The surface name occupies the path register, which is why the node comes from node_name here and
// not from path as in the neighbouring statements.
void ls_surfacelink(bool instance) {
  change_instobj_surf_ptr(instance ? lx_code::INSTANCE : lx_code::OBJECT, regs().node_name.c_str(),
                          regs().path.c_str());
}

// A matrix is written as four rows of three: the rotation-and-scale rows,
// then the translation; the fourth column stays (0, 0, 0, 1).
void ls_matrix_clear() { Lx_Matrix_Identity(&regs().matrix); }

// Rows run from 0 to 3 and the index is not checked. The fourth column is never written, so
// ls_matrix_clear has to run first to set it. After a clear, row 3 with (5, 0, 0) gives a pure
// translation of 5 along x.
void ls_matrix_row(int row, float a, float b, float c) {
  regs().matrix.m[row][0] = a;
  regs().matrix.m[row][1] = b;
  regs().matrix.m[row][2] = c;
}

void ls_set_matrix(float kind) { change_matrix(code_of(kind), regs().path.c_str(), &regs().matrix); }

// form 0: a triple (translate, scale); 1: axis and angle; 2: an angle and
// two points (shear, rotate3d).
void ls_matrix_op(float op, float target, float axis, float angle, int form) {
  // The triple is the default operand and b stays null unless form 2 supplies two points. For
  // example, rotate3d passes point 0 as a, point 1 as b and its angle, with an axis code of 0.
  const float* a = regs().triple;
  const float* b = nullptr;
  if (form == 2) {
    a = regs().point[0];
    b = regs().point[1];
  }
  do_matrix_op(code_of(op), nullptr, regs().path.c_str(), code_of(target), form == 1 ? code_of(axis) : 0, a, b,
               angle);
}

// The pointer is cleared before the inquiry, so a lookup that yields nothing cannot leave the
// previous block's record open to the later steps.
void ls_localaxes_begin(bool instance) {
  current_axes = nullptr;
  current_axes_instance = instance;
  const char* name = (instance ? regs().instance_name : regs().object_name).c_str();
  if (instance)
    Lx_Inquire_Instance(name, Lt_LOCALAXES, &current_axes, Lt_CMDEND);
  else
    Lx_Inquire_Object(name, Lt_LOCALAXES, &current_axes, Lt_CMDEND);
  if (!current_axes) Lx_Report_Error(LX_FATAL, "YACC_LCLAXES1", kLumscriptCaller, name);
}

// Goes from the register's matrix to the form the axes record holds, so the matrix rows must have
// been read before this step.
void ls_localaxes_matrix() {
  if (current_axes) LX_Matrix_Unconvert(&regs().matrix, &current_axes->axes);
}

void ls_localaxes_scale(float scale) {
  if (current_axes) current_axes->scale = scale;
}

// Selects 0 for the axes, 1 for the origin and 2 for global alignment; other numbers change
// nothing. Any non-zero value is stored as 1.
void ls_localaxes_switch(int which, float on) {
  if (!current_axes) return;
  const std::int16_t v = on != 0.0f ? 1 : 0;
  if (which == 0) current_axes->axes_valid = v;
  if (which == 1) current_axes->origin_valid = v;
  if (which == 2) current_axes->aligned_to_global = v;
}

void ls_localaxes_end() {
  if (!current_axes) return;
  // The record is the node's own; storing it back lets the node see the
  // change as its owner would.
  LdAxes copy = *current_axes;
  // The node is found again by name, not through the pointer, so the name register must still hold
  // what it held in ls_localaxes_begin. The values travel in a separate copy, so the source of the
  // store is not the record being overwritten.
  if (current_axes_instance)
    Lx_Instance(regs().instance_name.c_str(), Lt_LOCALAXES, &copy, Lt_CMDEND);
  else
    Lx_Object(regs().object_name.c_str(), Lt_LOCALAXES, &copy, Lt_CMDEND);
  current_axes = nullptr;
}

// Having no scene gives a null node and so the same report as an unknown name. A node whose state
// is -1 is also reported as undefined.
void ls_instance_begin() {
  current_node = curr_scene ? lookup_name(&curr_scene->instances, regs().instance_name.c_str()) : nullptr;
  if (!current_node || current_node->state == -1)
    Lx_Report_Error(LX_FATAL, "YACC_NO_INSTANCE_DEF", kLumscriptCaller, regs().instance_name.c_str());
}

// The flag is a bit mask and the other bits are preserved. With flags 0x5, switching 0x4 off gives
// 0x5 & ~0x4 = 0x1. An instance without an attributes record is left as it is.
void ls_instance_flag(std::int16_t flag, float on) {
  if (!current_node) return;
  LX_Instance_Attributes* attributes = LX_Instance_Of(current_node)->attributes;
  if (!attributes) return;
  if (on != 0.0f)
    attributes->flags = static_cast<std::int16_t>(attributes->flags | flag);
  else
    attributes->flags = static_cast<std::int16_t>(attributes->flags & ~flag);
  // Visibility changes must also be marked on the scene, whether the bit was set or cleared; the
  // other attribute bits skip this.
  if (flag == LX_ATTR_HIDDEN || flag == LX_ATTR_INHERIT_HIDDEN) curr_scene->change_flags |= 0x8000;
}

// Stores the code itself, not an on/off value as ls_instance_flag does.
void ls_instance_culling(float code) {
  if (!current_node) return;
  if (LX_Instance_Attributes* attributes = LX_Instance_Of(current_node)->attributes)
    attributes->culling_override = code_of(code);
}

void ls_instance_lightoverride(float component, float on) {
  if (current_node)
    change_disabled_light(current_node, regs().light_name.c_str(), code_of(component), on != 0.0f ? 1 : 0);
}

void ls_list_all(bool to_file) {
  if (!to_file) {
    list_all_data(nullptr, true);
    return;
  }
  std::string path;
  if (LX_Lumscript_Write_Path(regs().path, path)) list_all_data(path.c_str(), true);
}

// form 0: all of the kind on the console; 1: all into the file (path);
// 2: the named node (node_name) on the console; 3: the named node into the
// file.
void ls_list(float kind, int form) {
  const char* name = form >= 2 ? regs().node_name.c_str() : "";
  // A refused write path lists nothing: the return stands outside the inner test, so the output
  // never falls back to the console.
  if (form == 1 || form == 3) {
    std::string path;
    if (LX_Lumscript_Write_Path(regs().path, path)) list_data(code_of(kind), name, path.c_str(), true);
    return;
  }
  list_data(code_of(kind), name, nullptr, true);
}

void ls_list_splinecraft() {
  // The dump writes fixed names into the current folder: run it in the
  // folder this script writes to (each name judged as it is opened), then
  // come back.
  std::string first;
  // The name serves only to find the folder and to learn whether writing there is allowed; a
  // refusal ends the statement before the working folder is touched.
  if (!LX_Lumscript_Write_Path("obj1_sur", first)) return;
  std::error_code ec;
  const std::filesystem::path before = std::filesystem::current_path(ec);
  std::filesystem::current_path(std::filesystem::path(first).parent_path(), ec);
  if (!ec) LX_ListNlib_NURBData2File();
  // Runs whether or not the dump did, because the working folder belongs to the whole process and
  // later relative paths depend on it. The error_code overloads report failure without throwing,
  // so control reaches this line after a failed change.
  std::filesystem::current_path(before, ec);
}

void ls_display(int) { LX_Lumscript_Not_Available("display_image()"); }

void ls_show(bool instance) {
  if (instance)
    Lx_Render(Lt_INSTANCE, regs().path.c_str(), Lt_CMDEND);
  else
    Lx_Render(Lt_CMDEND);
}

// Must open each transfer statement. Otherwise the mask would keep the previous statement's bits,
// and an old pattern could be applied again.
void ls_transfer_begin() {
  transfer_mask = 0;
  transfer_pattern_given = false;
  regs().second_name.clear();
}

// Options accumulate: object followed by light gives 0x2 | 0x10 = 0x12. ALL sets its own bit and
// not the others, and an unknown code adds nothing.
void ls_transfer_option(float code) {
  switch (code_of(code)) {
    case lx_code::ALL: transfer_mask |= 0x1; break;
    case lx_code::OBJECT: transfer_mask |= 0x2; break;
    case lx_code::INSTANCE: transfer_mask |= 0x4; break;
    case lx_code::TEXTURE: transfer_mask |= 0x8; break;
    case lx_code::LIGHT: transfer_mask |= 0x10; break;
    case lx_code::GROUP: transfer_mask |= 0x20; break;
    case lx_code::SURFACE: transfer_mask |= 0x40; break;
    case lx_code::CAMERA: transfer_mask |= 0x80; break;
    case lx_code::OPTION: transfer_mask |= 0x100; break;
    case lx_code::USERDATA: transfer_mask |= 0x200; break;
    default: break;
  }
}

// Records only that a pattern was written; its text is read from second_name when the transfer
// runs.
void ls_transfer_pattern() { transfer_pattern_given = true; }

std::int32_t LX_Lumscript_Transfer_Mask() { return transfer_mask; }

void ls_bdf_export() {
  std::string path;
  if (!LX_Lumscript_Write_Path(regs().path, path)) return;
  // The call takes the mask by address, so it gets a local copy and transfer_mask keeps the
  // statement's value.
  std::int32_t mask = transfer_mask;
  // The two calls differ only in the pattern clause. Arguments are variadic, so clauses are parted
  // by Lt_CMDSEP, the list must end with Lt_CMDEND, and strings go in as c_str(). The outcome
  // lands in the status register.
  if (transfer_pattern_given)
    Lx_BDF_Write(path.c_str(), &regs().status, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_ON, Lt_CMDSEP,
                 Lt_IGNOREBDFSAVEFLAGS, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_SELECTPATTERN, regs().second_name.c_str(),
                 Lt_CMDSEP, Lt_SELECTMASK, &mask, Lt_CMDEND);
  else
    Lx_BDF_Write(path.c_str(), &regs().status, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_ON, Lt_CMDSEP,
                 Lt_IGNOREBDFSAVEFLAGS, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_SELECTMASK, &mask, Lt_CMDEND);
}

void ls_bdf_import() {
  std::int32_t mask = transfer_mask;
  // Named from the script's own folder, wherever vx runs.
  const std::string file = LX_Join_To_Folder(LX_Script_Folder(), regs().path);
  if (transfer_pattern_given)
    Lx_BDF_Read(file.c_str(), &regs().status, Lt_SELECTPATTERN, regs().second_name.c_str(), Lt_CMDSEP, Lt_SELECTMASK,
                &mask, Lt_CMDEND);
  else
    Lx_BDF_Read(file.c_str(), &regs().status, Lt_SELECTMASK, &mask, Lt_CMDEND);
}

// RIB and DXF return before the output path is examined. The other formats only choose a token
// here and share the dispatch below.
void ls_export(float format) {
  LdToken token = nullptr;
  switch (code_of(format)) {
    case lx_code::TDS: token = Lt_3DSTUDIO; break;
    case lx_code::VRML: token = Lt_VRML; break;
    case lx_code::WAVEFRONT: token = Lt_WAVEFRONT; break;
    case lx_code::RIB: LX_Lumscript_Not_Available("LX_Export_RIB_File()"); return;
    case lx_code::DXF: LX_Lumscript_Not_Available("LX_Export_DXF_File()"); return;
    default: Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "ls_export()"); return;
  }
  std::string path;
  if (!LX_Lumscript_Write_Path(regs().path, path)) return;
  // Names and values are parallel arrays, each closed by a null, so a new option needs an entry at
  // the same index in both. The value points into path, which must live until the dispatch
  // returns.
  const char* names[] = {"filename", nullptr};
  void* values[] = {const_cast<char*>(path.c_str()), nullptr};
  Export_Stats stats{};
  lx_export_dispatch(token, names, values, &stats);
}

void ls_import_cad3d() { LX_Lumscript_Not_Available("loadcad3d()"); }

void ls_lookup_colour() { search_for_colourname(regs().colour_name.c_str()); }

void ls_chdir() { LX_Lumscript_Chdir(regs().path); }

// Nothing is run, opened or sent: a script may not start programs, open
// sockets or send mail on the translator's behalf.
void ls_empty_utility() {}
