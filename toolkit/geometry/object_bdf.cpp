// The object block of binary scene files and the texture-projection block
// (see object_bdf.h). The object's primitives are written and read by the
// block functions of their kinds (primitive_blocks.h, mesh_bdf.h); an
// object read whole ends as an object definition ends, merging several
// polygon or rectangle primitives into one mesh.
#include "toolkit/geometry/object_bdf.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_bdf.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_blocks.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_params_bdf.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/txtr_param_record.h"

namespace {

// The matrix and surface opcodes have two meanings: before the primitive list packet they belong
// to the object, after it to the primitives. The reader and writer both depend on that order.
constexpr std::uint16_t kObjName = 6;
constexpr std::uint16_t kObjMatrix = 3;
constexpr std::uint16_t kObjSurface = 7;
constexpr std::uint16_t kObjOpened = 20;
constexpr std::uint16_t kObjPrimitiveList = 5;
constexpr std::int16_t kObjKind = 280;
constexpr std::int16_t kObjSurfaceKind = 433;

// Projection model and space codes, by file code.
constexpr std::int16_t kObjModels[4] = {LX_TXTRPROJ_ORTHOGRAPHIC, LX_TXTRPROJ_SPHERICAL, LX_TXTRPROJ_CYLINDRICAL,
                                     LX_TXTRPROJ_BOX};
// The position in the table is the code stored in the file, so reordering either table would
// change the meaning of existing files.
constexpr std::int16_t kObjSpaces[4] = {LX_TXTRPROJ_PRIMITIVE, LX_TXTRPROJ_OBJECT, LX_TXTRPROJ_INSTANCE,
                                     LX_TXTRPROJ_WORLD};

// The reverse of the table lookup done in reading: LX_TXTRPROJ_BOX, the last model, gives 3. A
// value that isn't in the table is written as 0, the first entry.
std::int16_t obj_file_code(const std::int16_t (&table)[4], std::int16_t value) {
  for (std::int16_t i = 0; i < 4; ++i)
    if (table[i] == value) return i;
  return 0;
}

int obj_put_short(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t v) { return LX_FileWritePacket_Short(f, 1, opcode, &v); }
int obj_put_float(LX_BDF_Writer* f, std::uint16_t opcode, float v) { return LX_FileWritePacket_Float(f, 1, opcode, &v); }
// Passes the address of x as the start of three floats, which relies on x, y and z lying next to
// each other in LdVector.
int obj_put_vertex(LX_BDF_Writer* f, std::uint16_t opcode, const LdVector& v) {
  return LX_FileWritePacket_Vertex(f, 1, opcode, &v.x);
}

// A user-defined primitive is stored as the mesh of its polygons.
int obj_write_userdefined(LX_BDF_Writer* f, const char* path, LX_Prim_Node* prim) {
  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_Init(&record);
  record.wanted = LX_COLLECT_COLOURS | LX_COLLECT_TEXTURES | LX_COLLECT_NORMALS | LX_COLLECT_TANGENTS;
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  // The primitive's polygons are sent to the collecting callback, which gathers them in record;
  // the conversion then makes one mesh of them.
  Lv_Scene_Render_Seam.send_polygon_data(prim, LX_CollectPolygonData_Callback, &record, &options, nullptr, 0, 1, 1);
  LX_IndexedPolygons_Struct* mesh = nullptr;
  const int converted = LX_CollectPolygonData_Convert(&record, &mesh, 0, 1, 0, 0);
  // Done before the result is looked at, so that the clean-up also happens when the conversion
  // failed. The mesh is separate from what is cleaned up and is freed after writing.
  LX_CollectPolygonData_Cleanup();
  if (converted != 0) return 1;
  if (!mesh) return 0;  // no polygons: nothing to store
  const int status = LX_Write_BDF_IndexedPolygons(f, 0, path, mesh, prim->bbox);
  LX_Free_IndexedPolygons_Record(mesh);
  return status;
}

// 1 when the primitive's block was written, 0 when its kind has none
// (after a warning), -1 when a write failed.
int obj_write_primitive(LX_BDF_Writer* f, const char* path, Comm_Type* object, LX_Prim_Node* prim) {
  switch (prim->kind) {
    case LX_PRIM_SURFACE: {
      const auto* s = static_cast<const Surface_Type*>(prim->data);
      // A surface is stored by name among the primitives. It counts as 0, having no block, so that
      // no matrix or cached mesh is written after it.
      return LX_FileWritePacket_String(f, kObjSurface, s ? s->name : "") ? -1 : 0;
    }
    case LX_PRIM_USERDEFINED: return obj_write_userdefined(f, path, prim) ? -1 : 1;
    case LX_PRIM_FRACTAL:
    case LX_PRIM_BEZIER:
    case LX_PRIM_SWEPTCYL: return 0;  // these kinds store nothing
    case LX_PRIM_NURBPATCH: return LX_Write_BDF_NURB_Patch(f, prim) ? -1 : 1;
    case LX_PRIM_LINE:
      Lx_Report_Error(LX_WARNING, "ERR_BDF_PRIMSKIP", "LX_Write_BDF_Object()", static_cast<int>(prim->kind),
                      object->name);
      return 0;
    default: return LX_Write_BDF_Primitive_Block(f, prim) ? -1 : 1;
  }
}

// The surface a file names, through the renames of this read.
Surface_Type* obj_surface_named(const std::string& name) {
  return find_surface_ptr(LX_BDF_TranslateName(kObjSurfaceKind, name.c_str()));
}

}  // namespace

// Writes the settings as one block. The chain stops at the first packet that fails and the
// function returns 1. Each opcode here has its case in LX_Read_BDF_TxtrParameterization, and the
// two must be changed together.
int LX_Write_BDF_TxtrParameterization(LX_BDF_Writer* f, const LdTxtrParam* r) {
  return LX_FileWrite_BlockBegin(f, LX_BDF_TXTRPROJ_BLOCK) || obj_put_short(f, 13, r->enabled) ||
                 obj_put_short(f, 2035, obj_file_code(kObjModels, r->model)) || obj_put_short(f, 2036, obj_file_code(kObjSpaces, r->space)) ||
                 obj_put_vertex(f, 2037, r->origin) || obj_put_vertex(f, 2038, r->u_point) ||
                 obj_put_vertex(f, 2039, r->v_point) || obj_put_vertex(f, 2389, r->w_point) ||
                 obj_put_vertex(f, 2069, r->u_axis) || obj_put_vertex(f, 2070, r->v_axis) ||
                 obj_put_vertex(f, 2071, r->w_axis) || obj_put_float(f, 2072, r->u_length) ||
                 obj_put_float(f, 2073, r->v_length) || obj_put_float(f, 2388, r->w_length) ||
                 LX_FileWrite_BlockEnd(f, LX_BDF_TXTRPROJ_BLOCK)
             ? 1
             : 0;
}

int LX_Read_BDF_TxtrParameterization(LX_BDF_Reader* f, const char* path, LdTxtrParam** records) {
  // Prepares the record before any packet is read, so a field whose packet is absent from the file
  // keeps its initial value. The pointer is fetched afterwards because this call may set it.
  init_txtr_params(records);
  LdTxtrParam* r = *records;
  return LX_BDF_Read_Block(f, path, LX_BDF_TXTRPROJ_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    // A nested block is none of the known packets, and its opcode must not be matched against the
    // cases below.
    if (length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    const auto vertex = [&](LdVector* v) { return LX_FileRead_Vertex(f, 1, &v->x) ? 1 : 0; };
    const auto value = [&](float* v) { return LX_FileRead_Float(f, 1, v) ? 1 : 0; };
    std::int16_t code = 0;
    switch (op) {
      case 13: return LX_FileRead_Short(f, 1, &r->enabled) ? 1 : 0;
      case 2035:
      case 2036:
        if (LX_FileRead_Short(f, 1, &code)) return 1;
        // Other codes leave the field as it was.
        if (code >= 0 && code < 4) (op == 2035 ? r->model : r->space) = (op == 2035 ? kObjModels : kObjSpaces)[code];
        return 0;
      case 2037: return vertex(&r->origin);
      case 2038: return vertex(&r->u_point);
      case 2039: return vertex(&r->v_point);
      case 2389: return vertex(&r->w_point);
      case 2069: return vertex(&r->u_axis);
      case 2070: return vertex(&r->v_axis);
      case 2071: return vertex(&r->w_axis);
      case 2072: return value(&r->u_length);
      case 2073: return value(&r->v_length);
      case 2388: return value(&r->w_length);
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  });
}

// Writes the object's own packets, then the list marker, then the primitives. The name has to come
// first, because the reader refuses other packets until it has made the object. Returns 1 as soon
// as a write fails.
int LX_Write_BDF_Object(LX_BDF_Writer* f, const char* path, Comm_Type* object) {
  const LX_Object_Struct* rec = LX_Object_Of(object);
  LdMatrix identity{};
  // An object without a matrix is stored with the identity, so the matrix packet is present in
  // each object block.
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  if (LX_FileWrite_BlockBegin(f, LX_BDF_OBJECT_BLOCK) || LX_FileWritePacket_String(f, kObjName, object->name) ||
      (rec->bbox && LX_FileWritePacket_BBox(f, rec->bbox)) ||
      LX_FileWritePacket_Matrix(f, kObjMatrix, object->matrix ? object->matrix : &identity) ||
      (rec->surface && LX_FileWritePacket_String(f, kObjSurface, rec->surface->name)) ||
      (rec->txtr_params && LX_Write_BDF_TxtrParameterization(f, rec->txtr_params)) ||
      (rec->axes && LX_BDF_Write_LdAxis(f, rec->axes)) || obj_put_short(f, kObjOpened, rec->opened) || LX_FileWrite_PacketHeader(f, kObjPrimitiveList, 0))
    return 1;
  for (LX_Prim_Node* prim = rec->primitives; prim; prim = prim->next) {
    const int written = obj_write_primitive(f, path, object, prim);
    if (written < 0) return 1;
    // A matrix written here would be taken by the reader for that of the primitive before, since
    // no new one was started.
    if (written == 0) continue;
    // The matrix and the cached mesh follow their primitive's block, because the reader gives them
    // to the current primitive.
    if (prim->matrix && LX_FileWritePacket_Matrix(f, kObjMatrix, prim->matrix)) return 1;
    if (curr_scene->save_temp_meshes && prim->temp_mesh && prim->temp_mesh->polygons > 0 &&
        LX_Write_BDF_IndexedPolygons(f, 1, path, prim->temp_mesh, nullptr))
      return 1;
  }
  return LX_FileWrite_BlockEnd(f, LX_BDF_OBJECT_BLOCK);
}

// Writes the objects whose names match the context's pattern, or all of them when there is none.
// The first failed write ends it.
int LX_Write_BDF_Objects(LX_BDF_Writer* f, const LX_BDF_Write_Context* context) {
  for (Comm_Type* n = curr_scene->objects.head; n; n = n->next) {
    if (context->pattern && LX_Enum_Match(context->pattern, 0, n->name) != 1) continue;
    if (LX_Write_BDF_Object(f, context->path, n)) return 1;
  }
  return 0;
}

// Reads one object block, building the object in the current scene as its packets arrive. Each
// packet ends as read, unknown or failed: unknown ones are skipped, and a failure deletes the
// half-read object. Returns 0 also when the object couldn't be added but its block was skipped
// successfully.
int LX_Read_BDF_Object(LX_BDF_Reader* f, const LX_BDF_Read_Context* context) {
  static const char* const caller = "LX_Read_BDF_Object()";
  const char* path = context->path;
  LX_Scene* s = curr_scene;
  Comm_Type* object = nullptr;
  bool listing = false;  // inside the primitive list
  bool ended = false;
  int polygons = 0, rectangles = 0;
  // A primitive's matrix or cached mesh with no primitive before it.
  const auto early = [&](std::uint16_t op) {
    Lx_Report_Error(LX_WARNING, "ERR_BDF_PRIMEARLY", caller, static_cast<int>(op), path);
  };
  const auto fail_here = [&](std::uint16_t op) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_OBJPACKET", caller, static_cast<int>(op), path);
    return LX_BDF_PACKET_FAILED;
  };

  // The primitive list runs up to the object's own end header, so the
  // packets are read here rather than through LX_BDF_Read_Block.
  int status = 0;
  for (;;) {
    std::uint16_t op = 0;
    std::int32_t length = 0;
    if (LX_Read_BDF_PacketHeader(f, path, &op, &length)) {
      status = 1;
      break;
    }
    // An end header is the block's opcode plus one with the block length. Both are compared, since
    // an ordinary packet might carry the same number.
    if (op == LX_BDF_OBJECT_BLOCK + 1 && length == LX_BDF_BLOCK_LENGTH) {
      ended = true;
      break;
    }
    int result = LX_BDF_PACKET_UNKNOWN;
    if (op == kObjName && length >= 0) {
      std::string name;
      if (LX_FileRead_String(f, &name)) {
        result = LX_BDF_PACKET_FAILED;
      } else if (object) {
        result = fail_here(op);  // one object per block
      } else {
        char unique[LX_BDF_NAME_SIZE] = {};
        // If the name is already taken and a unique one can be made, the object gets that instead;
        // otherwise the name from the file goes to add_object unchanged.
        if (lookup_name(&s->objects, name.c_str()) && LX_BDF_MakeNameUnique(nullptr, kObjKind, name.c_str(), unique, path) == 0)
          name = unique;
        object = add_object(name.c_str());
        if (!object) {
          // The rest of the block is skipped; the read goes on.
          return LX_Read_BDF_SkipPacket(f, path, LX_BDF_OBJECT_BLOCK, LX_BDF_BLOCK_LENGTH, 0);
        }
        s->inside_object_definition = 1;
        // Without this, a matrix or cached mesh at the head of the list could end up on a
        // primitive of the object read before.
        s->curr_prim = nullptr;
        result = LX_BDF_PACKET_READ;
      }
    } else if (!object) {
      // Nothing but the name can come first.
      result = op == LX_BDF_SILENT_OPCODE ? LX_BDF_PACKET_UNKNOWN : fail_here(op);
    } else if (length == LX_BDF_BLOCK_LENGTH) {
      LX_Object_Struct* rec = LX_Object_Of(object);
      if (op == LX_BDF_TXTRPROJ_BLOCK) {
        result = LX_Read_BDF_TxtrParameterization(f, path, &rec->txtr_params) ? LX_BDF_PACKET_FAILED
                                                                                : LX_BDF_PACKET_READ;
      } else if (op == LX_BDF_LOCAL_AXES_BLOCK && !listing) {
        result = rec->axes && LX_Read_BDF_LdAxis(f, path, rec->axes) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
      } else if (listing && op == LX_BDF_CACHED_MESH_BLOCK && !s->curr_prim) {
        // The mesh has no primitive to belong to, so its block is passed over with a warning and
        // the rest of the object is still read.
        early(op);
        result = LX_Read_BDF_SkipPacket(f, path, op, length, 0) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
      } else if (listing && op == LX_BDF_CACHED_MESH_BLOCK) {
        LX_Prim_Node* prim = s->curr_prim;
        LX_IndexedPolygons_Struct* mesh = LX_Read_BDF_IndexedPolygons(f, 1, path);
        if (!mesh) {
          result = LX_BDF_PACKET_FAILED;
        } else if (prim->temp_mesh) {
          // A primitive keeps the first mesh it has. The second still had to be read to get past
          // its block, and is freed at once.
          LX_Free_IndexedPolygons_Record(mesh);  // nothing to hang it on
          result = LX_BDF_PACKET_READ;
        } else {
          prim->temp_mesh = mesh;
          result = LX_BDF_PACKET_READ;
        }
      } else if (listing) {
        // A block with no reader leaves the result at unknown, so it is skipped further down.
        if (LX_BDF_Primitive_Reader read = LX_BDF_Primitive_Reader_Of(op)) {
          result = read(f, path) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
          // Counted for the merge at the end, which depends on how many primitives of one kind the
          // file held.
          if (op == LX_BDF_POLYGON_BLOCK) ++polygons;
          if (op == LX_BDF_RECTANGLE_BLOCK) ++rectangles;
        }
      }
    } else {
      LX_Object_Struct* rec = LX_Object_Of(object);
      switch (op) {
        case LX_BDF_BBOX_OPCODE:
          result = LX_FileRead_BBox(f, &rec->bbox) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
          break;
        case kObjMatrix: {
          LdMatrix m;
          // Read into a local first, so that a failed read leaves an existing matrix untouched.
          if (LX_FileRead_Matrix(f, &m)) {
            result = LX_BDF_PACKET_FAILED;
            break;
          }
          result = LX_BDF_PACKET_READ;
          if (!listing) {
            // Allocated at the first matrix packet; a repeated one overwrites the values in the
            // same storage.
            if (!object->matrix) object->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LdMatrix)));
            *object->matrix = m;
          } else if (LX_Prim_Node* prim = s->curr_prim) {
            if (!prim->matrix) prim->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LdMatrix)));
            *prim->matrix = m;
          } else {
            early(op);
          }
          break;
        }
        case kObjSurface: {
          std::string name;
          if (LX_FileRead_String(f, &name)) {
            result = LX_BDF_PACKET_FAILED;
            break;
          }
          result = LX_BDF_PACKET_READ;
          Surface_Type* surface = obj_surface_named(name);
          // A surface name that isn't found is passed over without failing the read, and the
          // object keeps the surface it has.
          if (!surface) break;
          if (listing) {
            // Within the list a surface is an entry in its own right, matching the way
            // obj_write_primitive stores it.
            alloc_surface_node(surface);
          } else {
            // The object's record holds a counted reference, so the old surface is released and
            // the new one counted.
            LX_Surface_Unref(rec->surface);
            rec->surface = surface;
            LX_Surface_Ref(surface);
          }
          break;
        }
        case kObjOpened: result = LX_FileRead_Short(f, 1, &rec->opened) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ; break;
        case kObjPrimitiveList:
          // There is no packet that ends the list; the flag stays set until the object's end
          // header.
          listing = true;
          result = LX_BDF_PACKET_READ;
          break;
        default: break;
      }
    }
    if (result == LX_BDF_PACKET_FAILED) {
      status = 1;
      break;
    }
    if (result == LX_BDF_PACKET_UNKNOWN) {
      // The header has been consumed but the contents have not, so they must be passed over before
      // the next header can be read. The continue also bypasses the count check, which is for
      // packets that were read.
      if (LX_Read_BDF_SkipPacket(f, path, op, length, 1)) {
        status = 1;
        break;
      }
      continue;
    }
    if (LX_BDF_Check_Packet_Count(f, caller, op, length)) {
      status = 1;
      break;
    }
  }
  // The block ended before any name packet, so there is no object to finish and the read fails.
  if (status == 0 && !object) {
    fail_here(kObjName);
    status = 1;
  }
  if (status != 0 || !ended) {
    if (object) {
      // What was read so far is removed from the scene. The scene's current pointers are cleared
      // too, so that none is left pointing to the deleted object or its primitives.
      delete_object(object);
      if (s->curr_object == object) s->curr_object = nullptr;
    }
    s->curr_prim = nullptr;
    s->inside_object_definition = 0;
    return 1;
  }
  s->inside_object_definition = 0;
  Lv_Scene_Render_Seam.compute_local_axes(object, 0);
  // The kinds are counted separately: two polygons or two rectangles start the merge, one of each
  // does not. If the merge fails, the object is deleted and the read fails, although the block
  // itself was read whole.
  if ((polygons > 1 || rectangles > 1) && LX_Convert_AllPolygonPrimitives_To_One_IndexedPolygon(object)) {
    delete_object(object);
    if (s->curr_object == object) s->curr_object = nullptr;
    return 1;
  }
  return 0;
}
