// Reading a model hierarchy file and walking its tree: one instance per
// node, the geometry handed to its importer, the nodes' transformations
// accumulated into the geometry (or kept as local transforms when object
// animation is imported).
#include <filesystem>
#include <memory>
#include <vector>

#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_skeleton.h"
#include "dbdk/dk_stream.h"
#include "toolkit/runtime/filenames.h"
#include "translator/softimage/import_animation.h"
#include "translator/softimage/import_dsc.h"
#include "translator/softimage/import_listing.h"
#include "translator/softimage/import_material.h"
#include "translator/softimage/import_patch.h"
#include "translator/softimage/soft_import.h"

// Turns a hierarchy file into instances, working through each tree with an explicit stack of
// frames. On the way down a node's matrices are computed from its parent's context, its geometry
// is imported with them, and its instance is attached. On the way back up, nulls left without
// content are removed. A Walk_Context carries instance, matrices and materials from a node to its
// children, so it has to outlive their frames. The totals in soft_stats are cleared at the start
// of a read and filled along the way.
Soft_Import_Stats soft_stats;

namespace {

// What the children of one node share: the instance they hang under (which
// a pivot null may replace), whether it takes children directly, the
// accumulated matrices and scale, and the inherited lists.
struct Walk_Context {
  // Null in the context made for a root, which is how matrices() tells a root from a child.
  DK_Model* parent = nullptr;
  // Stays empty when the node produced no instance; attach() then hangs the children under the
  // import's root.
  std::string instance;
  // True for the root and for empty nodes; false for a geometry instance until insert_pivot() has
  // run.
  bool ready = false;
  // G is the full matrix given to the geometry. M holds the accumulated rotation alone, or the
  // node's complete local transform when object animation is loaded.
  LdMatrix G{}, M{};
  float scale[3] = {1, 1, 1};
  DK_Material* material = nullptr;
  DK_Texture* texture = nullptr;
  DK_Texture3D* texture3d = nullptr;
};

// One stack entry, seen twice: unexpanded it is visited, expanded its subtree is done and it is
// finished.
struct Walk_Frame {
  DK_Model* node;
  Walk_Context* context;                // the parent's, shared with the siblings
  // On the heap, so the children's context pointers stay valid when the stack's vector grows and
  // moves its frames.
  std::unique_ptr<Walk_Context> own;    // this node's, for its children
  bool joint = false, chain_root = false, chain_leaf = false;
  bool expanded = false;
};

void unsupported(const char* what, const char* more = "") {
  if (soft_list_unsupported_entities) Import_IO_printf("Unsupported geometric entity: '%s'%s\n", what, more);
}

void debug(const char* text) {
  if (soft_debug_fp) std::fputs(text, soft_debug_fp);
}

std::string import_root() {
  const char* root = Import_IO_Get_Root_Imported_Instance_Name();
  return root ? root : "";
}

// Gives a node without imported geometry an instance of its own. A joint "arm" becomes "arm
// (joint)" and a plain null "arm ()". The suffix counts towards the 64 characters, so a
// 57-character joint name ends up as "null".
void make_empty_instance(Walk_Frame& f) {
  const char* kind = f.joint ? "joint" : f.chain_root ? "chain root" : f.chain_leaf ? "chain leaf" : "";
  const char* name = f.node->name;
  std::string base = name ? std::string(name) + " (" + kind + ")" : std::string("null (") + kind + ")";
  if (!soft_valid_name(base.c_str())) base = "null";
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base.c_str(), &f.own->instance);
  Lx_Add_Empty_Node(Lt_INSTANCE, f.own->instance.c_str(), Lt_CMDEND);
  f.own->ready = true;
}

// The parent's geometry instance takes its first child: a pivot null takes
// its place, its matrix and its animation, and holds it and the children.
void insert_pivot(Walk_Context& parent) {
  const std::string p = parent.instance;
  LdToken former_kind = nullptr;
  const char* former_name = nullptr;
  Lx_Inquire_Instance(p.c_str(), Lt_PARENT, &former_kind, &former_name, Lt_CMDEND);
  // Asked before the detach, while the link still exists; without an answer the pivot goes under
  // the import's root.
  const std::string former = former_name ? former_name : import_root();
  if (!former_kind) former_kind = Lt_INSTANCE;
  LdMatrix matrix = soft_identity_matrix();
  Lx_Inquire_Instance(p.c_str(), Lt_MATRIX, &matrix, Lt_CMDEND);
  Lx_Detach(Lt_INSTANCE, p.c_str(), Lt_CMDEND);
  std::string base;
  Lx_StripSuffixFromBasename(p.c_str(), base);
  // Recorded like every other handle of the walk, so that an abandoned
  // import removes it too.
  std::string pivot;
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, (base + " - pivot null").c_str(), &pivot);
  Lx_Add_Empty_Node(Lt_INSTANCE, pivot.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, pivot.c_str(), former_kind, former.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, p.c_str(), Lt_INSTANCE, pivot.c_str(), Lt_CMDEND);
  Lx_Instance(p.c_str(), Lt_MOVEALLCHANNELS, Lt_INSTANCE, pivot.c_str(), Lt_CMDEND);
  // The matrix was read above and moves to the pivot in the next step. Left on the geometry as
  // well, it would apply twice.
  Lx_Instance(p.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
  Lx_Transform(Lt_INSTANCE, pivot.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &matrix, Lt_CMDEND);
  LdAxes* from = nullptr;
  LdAxes* to = nullptr;
  Lx_Inquire_Instance(p.c_str(), Lt_LOCALAXES, &from, Lt_CMDEND);
  Lx_Inquire_Instance(pivot.c_str(), Lt_LOCALAXES, &to, Lt_CMDEND);
  if (from && to) Lx_Matrix_Copy(&from->axes, &to->axes);
  // Later siblings now attach to the pivot, and ready keeps a second one from being inserted.
  // finish_node() will also see the pivot as this node's instance.
  parent.instance = pivot;
  parent.ready = true;
}

void attach(Walk_Frame& f) {
  Walk_Context& parent = *f.context;
  const std::string& name = f.own->instance;
  if (parent.instance.empty()) {
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, import_root().c_str(), Lt_CMDEND);
    return;
  }
  // Done on the first child that really has an instance, so geometry without such children gets no
  // pivot.
  if (!parent.ready) insert_pivot(parent);
  Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, parent.instance.c_str(), Lt_CMDEND);
}

void matrices(Walk_Frame& f) {
  DK_Model* n = f.node;
  Walk_Context& parent = *f.context;
  Walk_Context& own = *f.own;
  const LdMatrix R = soft_rotation_matrix(n->rotation);
  if (soft_load_object_animation) {
    LdMatrix S = soft_identity_matrix();
    for (int i = 0; i < 3; ++i) S.m[i][i] = n->scaling[i];
    LdMatrix T = soft_identity_matrix();
    for (int i = 0; i < 3; ++i) T.m[3][i] = n->translation[i];
    // Geometry stays in the node's own coordinates here; visit_node() puts M on the instance
    // instead. M scales first, then rotates, then moves.
    own.G = soft_identity_matrix();
    own.M = soft_matrix_multiply(soft_matrix_multiply(S, R), T);
    return;
  }
  const bool ik_leaf = n->type == DK_MODEL_NULL && n->chainKind == 3 && parent.parent && parent.parent->invKin &&
                       parent.parent->invKin->type == 1;
  // The node's rotation acts before its parent's. Scaling is kept out of M and accumulated per
  // axis in scale. The leaf case takes its own rotation without the parent's.
  own.M = ik_leaf ? R : soft_matrix_multiply(R, parent.M);
  LdVector P{n->translation[0], n->translation[1], n->translation[2]};
  for (int i = 0; i < 3; ++i) own.scale[i] = n->scaling[i];
  if (parent.parent) {
    // The position goes through the parent's full matrix. Under an unrotated parent at (10,0,0)
    // with x scale 2, a child at (1,0,0) lands at (12,0,0); an x scale of 3 on the child
    // accumulates to 6.
    P = soft_transform_point(P, parent.G);
    for (int i = 0; i < 3; ++i) own.scale[i] *= parent.scale[i];
  }
  own.G = LdMatrix{};
  // Scaling whole rows makes the scale act before the rotation, along the node's own axes.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) own.G.m[r][c] = own.M.m[r][c] * own.scale[r];
  own.G.m[3][0] = P.x, own.G.m[3][1] = P.y, own.G.m[3][2] = P.z, own.G.m[3][3] = 1.0f;
}

// Steps before the children; true when the user asked to stop.
bool visit_node(Walk_Frame& f) {
  // Asked on every 20th node and before f.own exists; walk_tree() returns at once on true, so
  // finish_node() does not meet the null pointer.
  if (++soft_curr_node_num % 20 == 0 && soft_check_for_abort(1) == 1) return true;
  DK_Model* n = f.node;
  Walk_Context& parent = *f.context;
  f.own = std::make_unique<Walk_Context>();
  Walk_Context& own = *f.own;
  own.parent = n;
  f.joint = n->type == DK_MODEL_JOINT;
  f.chain_root = n->type == DK_MODEL_NULL && (n->chainKind == 1 || n->chainKind == 2);
  f.chain_leaf = n->type == DK_MODEL_NULL && (n->chainKind == 3 || n->chainKind == 4);
  // Must precede the switch, since the importers are handed own.G.
  matrices(f);
  if (soft_debug_fp) {
    std::fprintf(soft_debug_fp, "\nAccumulated global transformation matrix for model: %s\n", n->name ? n->name : "");
    for (const auto& row : own.G.m)
      std::fprintf(soft_debug_fp, "   %10.5f %10.5f %10.5f %10.5f\n", row[0], row[1], row[2], row[3]);
    std::fputs("\n", soft_debug_fp);
  }
  // Set for nodes that get an empty instance to hold their children. Geometry whose setting is
  // off, or that has no definition, leaves it false and ends without an instance.
  bool empty = false;
  switch (n->type) {
    case -1: debug("\nTemporary link:\n"); empty = true; break;
    case DK_MODEL_NULL: debug("\nNILL node:\n"); empty = true; break;
    case DK_MODEL_PATCH:
      if (soft_debug_fp && n->definition) soft_dump_bicubic_patch(static_cast<DK_Patch*>(n->definition), n);
      if (soft_load_patches && n->definition) {
        ++soft_stats.bicubic_patches;
        soft_import_bicubic_patch(n, static_cast<DK_Patch*>(n->definition), parent.material, parent.texture,
                                  parent.texture3d, &own.instance, own.G);
      }
      break;
    case DK_MODEL_FACE:
      if (soft_debug_fp && n->definition) soft_dump_face(static_cast<DK_Face*>(n->definition));
      // Faces are counted and listed as unsupported, but no geometry is made of them.
      if (soft_load_faces && n->definition) {
        ++soft_stats.faces;
        unsupported("face");
        empty = true;
      }
      break;
    case 3: debug("\nP-Mesh:\n"); unsupported("pmesh"); empty = true; break;
    case DK_MODEL_MESH:
      debug("\nMesh:\n");
      // The mesh importer disposes of the mesh once its data is copied and clears n->definition,
      // so the definition must not be used after this call.
      if (soft_load_meshes && n->definition)
        soft_import_mesh(n, static_cast<DK_Mesh*>(n->definition), parent.material, parent.texture,
                         parent.texture3d, &own.instance, own.G);
      break;
    case DK_MODEL_JOINT: debug("\nJoint node:\n"); unsupported("skeleton model joint"); empty = true; break;
    case DK_MODEL_SPLINE:
      if (soft_debug_fp && n->definition) {
        debug("\nSpline curve:\n");
        soft_dump_spline(static_cast<DK_Spline*>(n->definition), "\t");
      }
      unsupported("spline curve");
      empty = true;
      break;
    case DK_MODEL_METASYSTEM: debug("\nMetaSystem node:\n"); unsupported("MetaSystem node"); empty = true; break;
    case DK_MODEL_METABALL: debug("\nMetaBall node:\n"); unsupported("MetaBall"); empty = true; break;
    case DK_MODEL_NURBS_CRV:
      if (soft_debug_fp && n->definition) {
        debug("\nNURB Curve:\n");
        soft_dump_nurb_curve(static_cast<DK_NurbsCrv*>(n->definition), "\t");
      }
      unsupported("NURB curve", " (not needed by this converter; NURBS trim curves handled by NURBS patch code).");
      empty = true;
      break;
    case DK_MODEL_NURBS_SRF:
      if (soft_debug_fp && n->definition) soft_dump_nurb_patch(static_cast<DK_NurbsSrf*>(n->definition));
      if (soft_load_nurb_surfaces && n->definition) {
        ++soft_stats.nurb_patches;
        soft_import_nurb_surface(n, static_cast<DK_NurbsSrf*>(n->definition), parent.material, parent.texture,
                                 parent.texture3d, &own.instance, own.G);
      }
      break;
    default:
      // An unknown type still gets an empty node, so its subtree is walked and attached as usual.
      if (soft_debug_fp) std::fprintf(soft_debug_fp, "\nUnknown model node type %ld found in file.\n", long{n->type});
      empty = true;
      break;
  }
  if (empty) make_empty_instance(f);
  // An importer may leave the name empty, as the mesh importer does for a mesh without usable
  // polygons.
  if (!own.instance.empty()) {
    attach(f);
    LdAxes* axes = nullptr;
    if (Lx_Inquire_Instance(own.instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND) == 0 && axes) {
      // With object animation G is the identity, and so are these axes.
      axes->axes = own.G;
      axes->scale = 1.0f;
      axes->axes_valid = 1;
      axes->origin_valid = 1;
      axes->aligned_to_global = 0;
    }
    if (soft_load_object_animation) {
      // Reset first, so that the instance's matrix becomes M alone.
      Lx_Instance(own.instance.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
      Lx_Transform(Lt_INSTANCE, own.instance.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &own.M, Lt_CMDEND);
      soft_import_model_animation(n, own.instance.c_str());
    }
  }
  // The three lists are inherited together: a node without materials takes its parent's textures
  // too, even if it lists its own. This affects the children; the node's importer was already
  // given the parent's lists.
  const bool has_materials = n->materials != nullptr;
  own.material = has_materials ? n->materials : parent.material;
  own.texture = has_materials ? n->textures : parent.texture;
  own.texture3d = has_materials ? n->textures3D : parent.texture3d;
  return false;
}

// After the children: a null that ended without children goes again.
// After the children: a null that ended without children goes again; a
// node with a hidden curve hides what stays of it.
void finish_node(Walk_Frame& f) {
  const Walk_Context& own = *f.own;
  if (own.instance.empty()) return;
  // Plain geometry is not ready and stays. Joints and chain nodes stay, even childless, when
  // skeletons are loaded.
  if (own.ready && !((f.joint || f.chain_root || f.chain_leaf) && soft_load_skeletons)) {
    const char* master = nullptr;
    std::int32_t children = 0;
    Lx_Inquire_Instance(own.instance.c_str(), Lt_MASTEROBJECT, &master, Lt_CMDEND);
    Lx_Inquire_Instance(own.instance.c_str(), Lt_NUMCHILDREN, &children, Lt_CMDEND);
    // Children are finished first, so nested nulls vanish from the bottom up: if A holds only an
    // empty B, B goes, then A counts no children and goes as well.
    if (!master && !children) {
      Lx_Detach(Lt_INSTANCE, own.instance.c_str(), Lt_CMDEND);
      Import_IO_Remove(Lt_INSTANCE, own.instance.c_str());
      return;
    }
  }
  soft_apply_hidden_curve(f.node, own.instance.c_str());
}

// Each pending entry is the head of a sibling list. A root with two children, one of which has a
// child, adds 1 + 2 + 1 = 4. The caller clears the total.
void count_nodes(const DK_Model* root) {
  std::vector<const DK_Model*> pending{root};
  while (!pending.empty()) {
    const DK_Model* m = pending.back();
    pending.pop_back();
    for (; m; m = m->sibling) {
      ++soft_num_total_nodes;
      if (m->child) pending.push_back(m->child);
    }
  }
}

// Depth first, parent first, with an explicit stack (trees of any depth):
// a node, its first child's subtree, then its later siblings.
int walk_tree(DK_Model* root, Walk_Context& top) {
  std::vector<Walk_Frame> stack;
  stack.push_back({root, &top});
  while (!stack.empty()) {
    // This reference dies with any push or pop, so whatever the next frame needs is copied out
    // beforehand.
    Walk_Frame& f = stack.back();
    if (!f.expanded) {
      f.expanded = true;
      if (visit_node(f)) return 1;
      if (f.node->child) {
        Walk_Context* own = f.own.get();
        DK_Model* child = f.node->child;
        stack.push_back({child, own});
      }
      continue;
    }
    finish_node(f);
    DK_Model* next = f.node->sibling;
    Walk_Context* context = f.context;
    // The sibling takes over this frame's place, so the stack grows with depth, not with the
    // number of siblings. The parent's frame stays below, keeping the shared context alive until
    // the last sibling is finished.
    stack.pop_back();
    if (next) stack.push_back({next, context});
  }
  return 0;
}

// The tree and the handle cache live for one read, however it ends.
struct Model_Owner {
  DK_Model* model = nullptr;
  ~Model_Owner() {
    DK_modelDispose(&model);
    soft_free_handle_cache();
  }
};

// The root instance for the file and the walk of each root (the first one
// only, or every root in next-root order for a scene).
int import_roots(DK_Model* first, bool next_roots, const char* path) {
  soft_num_total_nodes = 0;
  for (DK_Model* r = first; r; r = next_roots ? r->nextRoot : nullptr) count_nodes(r);
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  for (DK_Model* r = first; r; r = next_roots ? r->nextRoot : nullptr) {
    // Fresh for each root, so nothing accumulated in one tree reaches the next; the root instance
    // is shared by them all.
    Walk_Context top;
    top.instance = root;
    top.ready = true;
    top.G = top.M = soft_identity_matrix();
    // The root's own lists start the inheritance, so its siblings without materials fall back on
    // them too.
    top.material = r->materials;
    top.texture = r->textures;
    top.texture3d = r->textures3D;
    // A stop leaves nothing half made: the import is abandoned and what it
    // created removed.
    if (walk_tree(r, top)) Import_IO_Abort_Import("stop asked");
  }
  return 0;
}

}  // namespace

void soft_print_import_statistics() {
  Import_IO_printf("\nSoftImage parsing statistics:\n");
  Import_IO_printf("\tNumber of geometric objects created = %ld\n", soft_stats.objects);
  Import_IO_printf("\tNumber of mesh polygons = %ld\n", soft_stats.mesh_polygons);
  Import_IO_printf("\t\tNumber of mesh vertices = %ld\n", soft_stats.mesh_vertices);
  // Counts polygon nodes with a nonzero normal, including those that share an entry with another
  // node.
  Import_IO_printf("\t\tNumber of mesh normals = %ld\n", soft_stats.mesh_normals);
  Import_IO_printf("\tNumber of NURB patches = %ld\n", soft_stats.nurb_patches);
  Import_IO_printf("\tNumber of NURB trim curves parsed = %ld\n", soft_stats.nurb_trim_curves);
  Import_IO_printf("\tNumber of bicubic patches = %ld\n", soft_stats.bicubic_patches);
  Import_IO_printf("\tNumber of face primitives = %ld\n", soft_stats.faces);
  Import_IO_printf("\tNumber of materials created = %ld\n", soft_stats.materials);
  Import_IO_printf("\tNumber of 2d textures created = %ld\n", soft_stats.textures_2d);
}

int soft_import_model(DK_Model* model, const char* path) {
  import_roots(model, false, path);
  if (soft_print_statistics) soft_print_import_statistics();
  return 0;
}

// Unlike soft_import_model(), this follows nextRoot and leaves printing the statistics to others.
int soft_import_scene_models(DK_Model* first_root, const char* path) { return import_roots(first_root, true, path); }

int softimage_read_file(const char* path) {
  soft_stats = {};
  // The flag must be set before the call. The scene branch leaves before an owner exists here.
  if (soft_reading_scene_file) return soft_read_scene_file(path);
  Model_Owner owner;
  owner.model = DK_modelReadFile(path);
  // A tree that memory could not hold was not cut short.
  if (!owner.model && Import_IO_Ran_Short()) Import_IO_Report_Shortage("DK_modelReadFile()");
  if (!owner.model) {
    // A file cut short is said where it ends, as every reader says it.
    if (!DK_streamCutInside().empty()) {
      std::error_code ec;
      // With the error code this overload does not throw for a file that cannot be measured; the
      // place is then given as 0.
      const std::uintmax_t size = std::filesystem::file_size(path, ec);
      LX_Report_Cut_File("softimage_read_file()", "SoftImage", path, LX_Byte_Place(ec ? 0 : size),
                         "inside " + DK_streamCutInside(), "");
    }
    // Comes in addition to the report on a cut file, and names the cause when the stream has one.
    if (!DK_streamReadFailure().empty())
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ_CAUSE", "softimage_read_file()", "SoftImage", path,
                      DK_streamReadFailure().c_str());
    else
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", "softimage_read_file()", "SoftImage", path);
    // The owner's destructor frees the handle cache on this path too.
    return 1;
  }
  Import_IO_Display_Info_Text("Processing SoftImage .hrc File");
  return soft_import_model(owner.model, path);
}
