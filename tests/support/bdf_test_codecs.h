// Block codecs of binary scene files for the tests and the fuzz harness,
// standing in for the owners' codecs: objects (1000: name), instances
// (1052: name, master object, parent instance or object) and a "global
// options" record (1030) that carries one packet of every payload type.
// They read and write through the packet operations exactly as the owners'
// codecs do, uniquing clashing names and queuing parents for the end.
//
// Packets:
//   object 1000:    9 string name
//   instance 1052:  9 string name, 10 string master, 11 string parent
//                   instance, 12 string parent object
//   options 1030:   20 short[3], 21 long[2], 22 float[2], 23 double[2],
//                   24 quaternion, 25 colour, 26 vertex[2], 27 matrix,
//                   2 box, 28 raw, 40 packed shorts, 41 packed vertices,
//                   13 / 2161 / 2162 the anti-alias packets
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/files/bdf_codecs.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace bdf_test {

// The opcode types, as bdf_tool.py's --types takes them.
inline constexpr const char* kToolTypes =
    "9=string,10=string,11=string,12=string,20=short,21=long,22=float,23=double,24=quat,25=color,"
    "26=vertex,27=matrix,2=bbox,28=raw,40=pshort,41=pvertex,13=short,2161=short,2162=short";

// Holds one field for each payload type. The fixed array sizes must agree with the counts passed
// in write_options and read_options; two vertices of three floats make vertices[6].
struct Options_Record {
  std::int16_t shorts[3] = {};
  std::int32_t longs[2] = {};
  float floats[2] = {};
  double doubles[2] = {};
  LdQuaternion quaternion = {};
  LX_RGBA colour = {};
  float vertices[6] = {};
  LdMatrix matrix = {};
  float box[8] = {};
  std::vector<unsigned char> raw;
  std::vector<std::int16_t> packed_shorts;
  // A flat array with three floats to a vertex.
  std::vector<float> packed_vertices;
  LX_BDF_AntiAlias antialias = {};
  // Fixed-size fields are compared byte by byte, so 0.0 and -0.0 differ there, while the vectors
  // compare element by element. Of the anti-alias block, just the three named fields count.
  bool operator==(const Options_Record& o) const {
    return std::memcmp(shorts, o.shorts, sizeof shorts) == 0 && std::memcmp(longs, o.longs, sizeof longs) == 0 &&
           std::memcmp(floats, o.floats, sizeof floats) == 0 && std::memcmp(doubles, o.doubles, sizeof doubles) == 0 &&
           std::memcmp(&quaternion, &o.quaternion, sizeof quaternion) == 0 &&
           std::memcmp(&colour, &o.colour, sizeof colour) == 0 &&
           std::memcmp(vertices, o.vertices, sizeof vertices) == 0 &&
           std::memcmp(&matrix, &o.matrix, sizeof matrix) == 0 && std::memcmp(box, o.box, sizeof box) == 0 &&
           raw == o.raw && packed_shorts == o.packed_shorts && packed_vertices == o.packed_vertices &&
           antialias.enabled == o.antialias.enabled && antialias.oversample_x == o.antialias.oversample_x &&
           antialias.oversample_y == o.antialias.oversample_y;
  }
};

// What the options codec writes and what it read last.
inline Options_Record& options_to_write() {
  // A static local of an inline function is one object for the whole program, so a test and the
  // codec see the same record even from different source files.
  static Options_Record r;
  return r;
}
inline Options_Record& options_read() {
  // Keeps the last record that was read successfully; a failed read leaves the earlier one in
  // place.
  static Options_Record r;
  return r;
}
// The contexts the codecs were called with last.
inline LX_BDF_Read_Context& last_read_context() {
  static LX_BDF_Read_Context c{};
  return c;
}

inline int write_object(LX_BDF_Writer* file, const Comm_Type* object) {
  // The calls run in order and stop at the first nonzero status, which is folded into 1.
  return LX_FileWrite_BlockBegin(file, 1000) || LX_FileWritePacket_String(file, 9, object->name) ||
                 LX_FileWrite_BlockEnd(file, 1000)
             ? 1
             : 0;
}

// The nodes of a list in the order they were made.
inline std::vector<const Comm_Type*> in_order_of_making(const LX_Node_List& list) {
  std::vector<const Comm_Type*> nodes;
  for (const Comm_Type* n = list.head; n; n = n->next) nodes.push_back(n);
  // Lists that insert at the head have the newest node first and are reversed. With A, B, C made
  // in that order, such a list runs C, B, A and the result is again A, B, C.
  if (LX_List_Inserts_At_Head(list.kind)) std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

inline int write_objects(LX_BDF_Writer* file, const LX_BDF_Write_Context*) {
  // Stops at the first object that fails, leaving the later ones unwritten.
  for (const Comm_Type* object : in_order_of_making(curr_scene->objects))
    if (write_object(file, object)) return 1;
  return 0;
}

inline int read_object(LX_BDF_Reader* file, const LX_BDF_Read_Context* context) {
  // Recorded before the block is read, so the context is available even if reading then fails.
  last_read_context() = *context;
  // The block reader calls the lambda for each packet, and the returned code tells it whether the
  // packet was read, unknown or failed.
  return LX_BDF_Read_Block(file, context->path, 1000, [&](std::uint16_t opcode, std::int32_t) {
    if (opcode != 9) return LX_BDF_PACKET_UNKNOWN;
    char name[LX_BDF_NAME_SIZE];
    if (LX_FileRead_String(file, name, sizeof name)) return LX_BDF_PACKET_FAILED;
    // The name is checked against the scene before the object is made. The same buffer is passed
    // as the old name and as the place for the new one, so the creation below uses the unique
    // name.
    if (lookup_name(&curr_scene->objects, name) &&
        LX_BDF_MakeNameUnique("Object", LX_CODE_OBJECT, name, name, context->path))
      return LX_BDF_PACKET_FAILED;
    // The object is made as soon as its name packet arrives, so it is already in the scene if a
    // later packet of the block fails.
    return create_null_object(name) ? LX_BDF_PACKET_READ : LX_BDF_PACKET_FAILED;
  });
}

inline int write_instances(LX_BDF_Writer* file, const LX_BDF_Write_Context*) {
  for (const Comm_Type* n : in_order_of_making(curr_scene->instances)) {
    // The world is skipped here and also as a parent below, so an instance directly under it is
    // written without a parent packet.
    if (n == curr_scene->world) continue;
    if (LX_FileWrite_BlockBegin(file, 1052) || LX_FileWritePacket_String(file, 9, n->name)) return 1;
    // An instance without a master gets no packet 10, which read_instance takes as a null
    // instance.
    if (const Comm_Type* master = LX_Master_Of(n); master && LX_FileWritePacket_String(file, 10, master->name))
      return 1;
    // A parent is looked up just for nodes whose state is 1. A parent whose state is -1 goes out
    // as packet 12, any other as packet 11. The cast is needed because the search takes a
    // non-const node.
    if (const Comm_Type* parent = n->state == 1 ? search_for_parent(const_cast<Comm_Type*>(n)) : nullptr;
        parent && parent != curr_scene->world &&
        LX_FileWritePacket_String(file, parent->state == -1 ? 12 : 11, parent->name))
      return 1;
    if (LX_FileWrite_BlockEnd(file, 1052)) return 1;
  }
  return 0;
}

inline int read_instance(LX_BDF_Reader* file, const LX_BDF_Read_Context* context) {
  last_read_context() = *context;
  std::string name, master;
  std::vector<std::pair<std::int16_t, std::string>> parents;
  // The lambda only collects strings; the instance is made after the block has ended, so the
  // packets may come in any order.
  const int failed = LX_BDF_Read_Block(file, context->path, 1052, [&](std::uint16_t opcode, std::int32_t) {
    std::string* target = nullptr;
    if (opcode == 9) target = &name;
    else if (opcode == 10) target = &master;
    if (opcode == 11 || opcode == 12) {
      parents.emplace_back(opcode == 11 ? LX_BDF_RESOLVE_PARENT_INSTANCE : LX_BDF_RESOLVE_PARENT_OBJECT, "");
      // This pointer into the vector is used before the lambda returns. It must not be kept
      // longer, since the next emplace_back may move the strings.
      target = &parents.back().second;
    }
    if (!target) return LX_BDF_PACKET_UNKNOWN;
    return LX_FileRead_String(file, target) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  });
  // A block without a name packet counts as a failure even if all its packets were read.
  if (failed || name.empty()) return 1;
  // From here on name is the one used in the scene, so the parents below are queued under the new
  // name and not under the clashing one.
  if (lookup_name(&curr_scene->instances, name.c_str())) name = LX_BDF_Make_Unique_Name(LX_CODE_INSTANCE, name.c_str());
  // The master's name is the one in the file. It is translated first, because read_object may have
  // given that object another name; its block therefore has to be read before this one.
  Comm_Type* made = master.empty() ? create_null_instance(name.c_str())
                                   : add_instance(LX_BDF_TranslateName(LX_CODE_OBJECT, master.c_str()), name.c_str());
  if (!made) return 1;
  // Parents are queued by name because a parent's own block may come later in the file. The
  // parent's name is passed on as it stood in the file.
  for (const auto& [code, parent] : parents) LX_BDF_AddResolveInfo(code, name.c_str(), parent.c_str(), nullptr, nullptr);
  return 0;
}

inline int write_options(LX_BDF_Writer* f, const LX_BDF_Write_Context*) {
  const Options_Record& o = options_to_write();
  // Counts are in elements of the payload type: 2 vertices cover six floats, and 12 packed floats
  // are passed as 12 / 3 = 4 vertices. A remainder of one or two floats would be cut off by the
  // division. The box and anti-alias calls take no opcode here; the box comes back as packet 2.
  return LX_FileWrite_BlockBegin(f, 1030) || LX_FileWritePacket_Short(f, 3, 20, o.shorts) ||
                 LX_FileWritePacket_Long(f, 2, 21, o.longs) || LX_FileWritePacket_Float(f, 2, 22, o.floats) ||
                 LX_FileWritePacket_Double(f, 2, 23, o.doubles) ||
                 LX_FileWritePacket_Quaternion(f, 1, 24, &o.quaternion) ||
                 LX_FileWritePacket_Color(f, 1, 25, &o.colour) || LX_FileWritePacket_Vertex(f, 2, 26, o.vertices) ||
                 LX_FileWritePacket_Matrix(f, 27, &o.matrix) || LX_FileWritePacket_BBox(f, o.box) ||
                 LX_FileWritePacket_Raw(f, static_cast<std::int32_t>(o.raw.size()), 28, o.raw.data()) ||
                 LX_FileWritePacket_CompressedShortArray(f, static_cast<std::int32_t>(o.packed_shorts.size()), 40,
                                                         o.packed_shorts.data()) ||
                 LX_FileWritePacket_CompressedVertexArray(f, static_cast<std::int32_t>(o.packed_vertices.size() / 3),
                                                          41, o.packed_vertices.data()) ||
                 LX_BDF_Write_Common_AntiAlias_Params(f, &o.antialias) || LX_FileWrite_BlockEnd(f, 1030)
             ? 1
             : 0;
}

inline int read_options(LX_BDF_Reader* f, const LX_BDF_Read_Context* context) {
  last_read_context() = *context;
  // Packets are read into a local record, which replaces the shared one only when the whole block
  // succeeds. Fields whose packets are absent stay zero or empty.
  Options_Record o;
  const int failed = LX_BDF_Read_Block(f, context->path, 1030, [&](std::uint16_t opcode, std::int32_t) {
    // The anti-alias helper sees each packet first. A result of zero or more is a packet status
    // and is returned as it is; a negative one means the opcode is not its own and the switch
    // takes over.
    const int aa = LX_BDF_Read_Common_AntiAlias_Param(f, opcode, &o.antialias);
    if (aa >= 0) return aa;
    // The packed readers report their element count here; the record does not need it, as the
    // vectors know their size.
    std::int32_t count = 0;
    // The box reader takes the address of a pointer, so a local pointer to the record's eight
    // floats is passed.
    float* box = o.box;
    int r = 0;
    switch (opcode) {
      // The counts in these cases have to match those in write_options.
      case 20: r = LX_FileRead_Short(f, 3, o.shorts); break;
      case 21: r = LX_FileRead_Long(f, 2, o.longs); break;
      case 22: r = LX_FileRead_Float(f, 2, o.floats); break;
      case 23: r = LX_FileRead_Double(f, 2, o.doubles); break;
      case 24: r = LX_FileRead_Quaternion(f, 1, &o.quaternion); break;
      case 25: r = LX_FileRead_Color(f, 1, &o.colour); break;
      case 26: r = LX_FileRead_Vertex(f, 2, o.vertices); break;
      case 27: r = LX_FileRead_Matrix(f, &o.matrix); break;
      case 2: r = LX_FileRead_BBox(f, &box); break;
      case 28: r = LX_FileRead_Raw(f, &o.raw); break;
      case 40: r = LX_FileRead_CompressedShortArray(f, &o.packed_shorts, &count); break;
      case 41: r = LX_FileRead_CompressedVertexArray(f, &o.packed_vertices, &count); break;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
    // Turns a reader's nonzero status into the packet code that makes the block fail.
    return r ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  });
  if (!failed) options_read() = o;
  return failed;
}

// Binds the test codecs to the kinds; with only_missing, only to kinds
// this build has no codec for.
inline void register_codecs(bool only_missing = false) {
  auto bind = [&](std::uint16_t opcode, LX_BDF_Block_Reader read, LX_BDF_Block_Writer write) {
    const LX_BDF_Codec bound = LX_BDF_Codec_Of(opcode);
    // With only_missing, a kind that has either a reader or a writer is left alone, so a test
    // codec is not mixed with half of another. Without it, the existing binding is not considered.
    if (!only_missing || (!bound.read && !bound.write)) LX_BDF_Register_Codec(opcode, read, write);
  };
  // Each opcode must be the one that its reader and writer use for the block itself.
  bind(1000, read_object, write_objects);
  bind(1052, read_instance, write_instances);
  bind(1030, read_options, write_options);
}

}  // namespace bdf_test
