// The walk of the DirectX export: which nodes get frames, the frames they
// open (the world's carrying the change of handedness) and the lines that
// close them, so that the file's frames nest as the instance tree.
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/walk.h"
#include "translator/exporters/directx/xof_collect.h"
#include "translator/exporters/directx/xof_export.h"

namespace {


// The world frame's matrix: scale, then z negated, then the world's own.
LdMatrix world_frame_matrix(const LdMatrix& own) {
  LdMatrix result;
  make_identity(&result);
  // With the conversion off the scale factor plays no part here, and the result is the world's own
  // matrix alone.
  if (xof.options.convert_rhcs2lhcs) {
    const float s = xof.options.world_scale_factor;
    if (s != 1.0f) {
      result.m[0][0] = s;
      result.m[1][1] = s;
      result.m[2][2] = s;
    }
    LdMatrix flip;
    make_identity(&flip);
    // With a scale factor of 2 the diagonal is 2, 2, -2 before the world's own matrix is
    // multiplied in.
    flip.m[2][2] = -1.0f;
    matrix_mult(&result, &flip);
  }
  matrix_mult(&result, &own);
  return result;
}

// Leaves the frame open: the caller notes it in xof.open_frames, and LX_XOF_Hierarchy_Callback
// writes its closing once the world's children are done.
void open_world_frame(Comm_Type* world, bool animated) {
  const std::string name = LX_XOF_Unique_Name(Lt_INSTANCE, "Frame_World");
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("Frame", name.c_str());
  } else {
    xof.out->Put("\n// Top-most frame encompassing the 'World'\nFrame ");
    xof.out->Put(name);
    xof.out->Put(" {\n");
  }
  if (!xof.options.output_xform_matrices) return;
  LdMatrix own;
  // An animated world's own matrix is left out here; identity stands in for it, while the scale
  // and the z flip still apply.
  if (world->matrix && !animated) {
    own = *world->matrix;
  } else {
    make_identity(&own);
  }
  const LdMatrix m = world_frame_matrix(own);
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("FrameTransformMatrix", nullptr);
    LX_XOF_Write_Matrix(m);
    LX_XOF_Bin_Close();
  } else {
    xof.out->Put("\tFrameTransformMatrix {\n");
    LX_XOF_Write_Matrix(m);
    xof.out->Put("\t}\n");
  }
}

void write_mesh_node(LX_Walk_State* state, Comm_Type* node, const LdMatrix& world) {
  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  // A reference to the owner's pointer: the collection fills it and LX_XOF_Write_Mesh_Data may put
  // another mesh in its place, so whichever is there at the end is the one the owner frees.
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  if (LX_XOF_Collect_Instance(node, world, &mesh) != 0) {
    state->action = LX_WALK_STOP;
    return;
  }
  if (xof.options.output_single_mesh) return;
  auto* stats = reinterpret_cast<Export_Stats*>(state->client_words[0]);
  if (!mesh) {
    // An object whose primitives give no polygons still holds the frames
    // of its children.
    if (xof.frames && LX_XOF_Has_Children(node)) {
      LX_XOF_Open_Frame(LX_XOF_Unique_Name(Lt_INSTANCE, std::string("Frame_") + (node->name ? node->name : "")),
                        *node->matrix);
      xof.open_frames[node].own = true;
    }
    return;
  }
  if (mesh->polygons > kXofAnnounceAbove) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kXofCallback, "DirectX");
  // Stopping the walk is how a failure reaches the entry, which looks for LX_WALK_STOP afterwards
  // and then closes the file as failed.
  const int result = LX_XOF_Write_Mesh_Data(&mesh, stats);
  if (result != 0) state->action = LX_WALK_STOP;
}

}  // namespace

bool LX_XOF_Has_Children(Comm_Type* node) {
  if (node->children) return true;
  Comm_Type* master = LX_Master_Of(node);
  return master && master->children;
}

// Writes the opening only; the caller has to see to the closing. In text, after_comment leaves out
// the leading line break, so that the frame stands directly under a comment line just written.
void LX_XOF_Open_Frame(const std::string& frame_name, const LdMatrix& matrix, bool after_comment) {
  if (xof_binary()) {
    LX_XOF_Bin_Open_Object("Frame", frame_name.c_str());
    if (xof.options.output_xform_matrices) {
      LX_XOF_Bin_Open_Object("FrameTransformMatrix", nullptr);
      LX_XOF_Write_Matrix(matrix);
      LX_XOF_Bin_Close();
    }
    return;
  }
  Export_IO_File& out = *xof.out;
  out.Put(after_comment ? "Frame " : "\nFrame ");
  out.Put(frame_name);
  out.Put(" {\n");
  if (xof.options.output_xform_matrices) {
    out.Put("\tFrameTransformMatrix {\n");
    LX_XOF_Write_Matrix(matrix);
    out.Put("\t}\n");
  }
}

void LX_XOF_Database_Callback(LX_Walk_State* state, Comm_Type** stack, std::int32_t depth, LdMatrix* matrix,
                              LdMatrix*) {
  Comm_Type* node = stack[depth];
  if (node->state == -1) return;
  // LX_XOF_Write_Mesh_Data takes the node's name, matrix and children from here, so it is set
  // before a mesh is written.
  xof.current_instance = node;
  Comm_Type* master = LX_Instance_Of(node)->master;
  const bool children = LX_XOF_Has_Children(node);
  if (!children && !master) return;
  const bool mesh_node = master && LX_Object_Of(master)->primitives;

  if (depth == 1) {
    // The world holds every other frame.
    if (xof.frames && children) {
      const bool animated = LX_XOF_Node_Is_Animated(node);
      open_world_frame(node, animated);
      XOF_Open_Frames& open = xof.open_frames[node];
      open.own = true;
      if (animated && LX_XOF_Write_Animation_Frames(node, true)) open.animation = open.inverse_pivot = true;
    }
    if (mesh_node) {
      const bool frames = xof.frames;
      xof.frames = false;  // its mesh lies inside the world frame
      write_mesh_node(state, node, *matrix);
      xof.frames = frames;
    }
    return;
  }
  // A mesh node's frames are opened further down: by LX_XOF_Write_Mesh_Data along with its mesh,
  // or by write_mesh_node when there are no polygons.
  if (mesh_node) {
    write_mesh_node(state, node, *matrix);
    return;
  }
  if (!xof.frames || !children) return;
  XOF_Open_Frames& open = xof.open_frames[node];
  // Passing true goes with two frames to close, animation and inverse pivot; a mesh passes false
  // and records the animation frame alone.
  if (LX_XOF_Node_Is_Animated(node) && LX_XOF_Write_Animation_Frames(node, true)) {
    open.animation = open.inverse_pivot = true;
    return;
  }
  LX_XOF_Open_Frame(LX_XOF_Unique_Name(Lt_INSTANCE, std::string("Frame_") + (node->name ? node->name : "")),
                    *node->matrix);
  open.own = true;
}

void LX_XOF_Hierarchy_Callback(std::int32_t level, std::int16_t begin, Comm_Type* node,
                               std::int16_t object_children) {
  if (level <= 1 || begin || !xof.frames || !node || !xof.out) return;
  // A node's frames close after its last list of children: its own
  // children follow those of its object.
  if (object_children && node->children) return;
  const auto it = xof.open_frames.find(node);
  if (it == xof.open_frames.end()) return;
  const XOF_Open_Frames frames = it->second;
  // The flags are copied and the entry removed before closing, so a later visit to the same node
  // starts afresh.
  xof.open_frames.erase(it);
  const bool world = level == 2;
  const char* name = node->name ? node->name : "";
  auto close = [&](const char* world_text, const char* before, const char* after) {
    if (xof_binary()) {
      LX_XOF_Bin_Close();
      return;
    }
    Export_IO_File& out = *xof.out;
    if (world) {
      out.Put(world_text);
      return;
    }
    out.Put(before);
    out.Put(name);
    out.Put(after);
  };
  // Closings run from the innermost frame outwards. An animated world opened Frame_World, then
  // animation, then inverse pivot, and so closes three times in the reverse order. In binary each
  // closing is the same call, so only their number matters.
  if (frames.inverse_pivot)
    close("} // End of \"World\" inverse pivot frame\n", "} // End of '", "' inverse pivot frame\n");
  if (frames.animation)
    close("} // End of \"World\" animation matrix frame\n", "} // End of '", "' animation matrix frame\n");
  if (frames.own)
    close("} // End of \"World\" frame\n", LX_Master_Of(node) && !object_children ? "} // End '" : "} // End empty node '",
          "' frame\n");
}
