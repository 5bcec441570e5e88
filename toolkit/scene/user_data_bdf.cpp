// The user-data block of binary scene files and the user-data listing (see
// user_data_bdf.h).
#include "toolkit/scene/user_data_bdf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/user_data.h"

namespace {

// An entry travels as name, count, type and data packets, in that order. The reader depends on it,
// because it checks and sizes the data from the count and type it already has. Each entry read
// goes straight into the current scene through Lx_User_Data_Set, which makes its own copy. The
// text listing reads the same scene entries but includes those that aren't saved.
constexpr std::uint16_t kUdEntry = 1086;
constexpr std::uint16_t kUdName = 2339;
constexpr std::uint16_t kUdCount = 2340;
constexpr std::uint16_t kUdType = 2341;
constexpr std::uint16_t kUdData = 2342;

// Values per element as the data packet stores them, and their width.
struct Ud_Layout {
  std::int32_t values;
  std::int32_t width;
};
// Indexed by type, with row 0 as filler. A type 6 element is 3 values of 4 bytes, 12 in all, and
// must agree with LX_User_Data_Element_Size, which decides how much is copied into the scene.
constexpr Ud_Layout kUdLayouts[8] = {{0, 0}, {1, 1}, {1, 2}, {1, 4}, {1, 4}, {3, 4}, {3, 4}, {16, 4}};

int ud_write_data(LX_BDF_Writer* f, const LX_User_Data* e) {
  const std::int32_t n = e->count;
  switch (e->type) {
    case 1: return LX_FileWritePacket_Raw(f, n, kUdData, e->data);
    case 2: return LX_FileWritePacket_Short(f, n, kUdData, static_cast<const std::int16_t*>(e->data));
    case 3: return LX_FileWritePacket_Long(f, n, kUdData, static_cast<const std::int32_t*>(e->data));
    case 4:
    case 5:
    case 6:
    case 7:
      // The packet counts single floats, not elements: 2 matrices of type 7 go out as 32 floats.
      return LX_FileWritePacket_Float(f, n * kUdLayouts[e->type].values, kUdData, static_cast<const float*>(e->data));
    default: return 0;  // a type without a layout stores no elements
  }
}

// The data packet of an entry whose type and count are known: its length
// must be exactly what count elements of the type take.
int ud_read_data(LX_BDF_Reader* f, const char* path, std::int32_t length, std::int32_t count, std::int16_t type,
                 std::vector<unsigned char>* out) {
  static const char* const caller = "LX_Read_BDF_UserData()";
  // This must come before the table lookup, which has rows only up to 7. It also catches a data
  // packet that arrives before its count or type, as both start at 0.
  if (type < 1 || type > 7 || count <= 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_USERDATA", caller, static_cast<int>(type), static_cast<long>(count),
                    static_cast<long>(length), path);
    return 1;
  }
  const Ud_Layout layout = kUdLayouts[type];
  std::int64_t values = 0, bytes = 0;
  // A type 1 packet is four bytes longer than its characters, so a count of 10 needs a length of
  // 14. The other types compare plain bytes: 5 elements of type 6 are 15 values and need a length
  // of 60.
  const std::int64_t expected_length = type == 1 ? static_cast<std::int64_t>(count) + 4 : 0;
  const bool overflow = __builtin_mul_overflow(static_cast<std::int64_t>(count), layout.values, &values) ||
                        __builtin_mul_overflow(values, static_cast<std::int64_t>(layout.width), &bytes);
  if (overflow || (type == 1 ? expected_length : bytes) != length) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_USERDATA", caller, static_cast<int>(type), static_cast<long>(count),
                    static_cast<long>(length), path);
    return 1;
  }
  if (type == 1) {
    if (LX_FileRead_Raw(f, out)) return 1;
    // The raw read sizes the vector itself, so the size is checked again: Lx_User_Data_Set will
    // copy count bytes out of it.
    if (out->size() != static_cast<std::size_t>(count)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_USERDATA", caller, static_cast<int>(type), static_cast<long>(count),
                      static_cast<long>(length), path);
      return 1;
    }
    return 0;
  }
  // The numeric readers write through a bare pointer, so the space has to exist first. Since bytes
  // equals the packet length by now, a wrong count can't ask for more than the packet claims.
  out->resize(static_cast<std::size_t>(bytes));
  // The narrowing loses nothing: values is no larger than bytes, and bytes equals a 32-bit length.
  const auto n = static_cast<std::int32_t>(values);
  switch (type) {
    case 2: return LX_FileRead_Short(f, n, reinterpret_cast<std::int16_t*>(out->data()));
    case 3: return LX_FileRead_Long(f, n, reinterpret_cast<std::int32_t*>(out->data()));
    default: return LX_FileRead_Float(f, n, reinterpret_cast<float*>(out->data()));
  }
}

int ud_read_entry(LX_BDF_Reader* f, const char* path) {
  // These live outside the lambda because each packet is a separate call, and the data packet
  // needs what the earlier ones left.
  std::string name;
  std::int32_t count = 0;
  std::int16_t type = 0;
  std::vector<unsigned char> data;
  return LX_BDF_Read_Block(f, path, kUdEntry, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    switch (op) {
      case kUdName: return LX_FileRead_String(f, &name) ? 1 : 0;
      case kUdCount: return LX_FileRead_Long(f, 1, &count) ? 1 : 0;
      case kUdType: return LX_FileRead_Short(f, 1, &type) ? 1 : 0;
      case kUdData:
        if (ud_read_data(f, path, length, count, type, &data)) return 1;
        // The tag isn't in the file, so an entry gets 1 whatever non-zero tag it was saved with,
        // and will be saved again. If the scene already has the name, its contents are replaced
        // and it keeps its place in the order.
        Lx_User_Data_Set(name.c_str(), 1, count, static_cast<unsigned short>(type), data.data());
        return 0;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  });
}

void ud_print_values(FILE* out, const LX_User_Data* e) {
  const char* bytes = static_cast<const char*>(e->data);
  // The cast is made for any type, but floats is read only in the cases for types 4 to 7.
  const auto* floats = static_cast<const float*>(e->data);
  switch (e->type) {
    case 1:
      // Printed by its length: the characters need not end in a NUL.
      std::fprintf(out, "\t\t[Char Array] = %.*s\n", static_cast<int>(e->count), bytes);
      break;
    case 2:
      for (std::int32_t i = 0; i < e->count; ++i)
        std::fprintf(out, "\t\t[LdShort # %d] = %d\n", i, static_cast<const std::int16_t*>(e->data)[i]);
      break;
    case 3:
      for (std::int32_t i = 0; i < e->count; ++i)
        std::fprintf(out, "\t\t[LdInt # %d] = %ld\n", i, static_cast<long>(static_cast<const std::int32_t*>(e->data)[i]));
      break;
    case 4:
      for (std::int32_t i = 0; i < e->count; ++i) std::fprintf(out, "\t\t[LdFloat # %d] = %f\n", i, floats[i]);
      break;
    case 5:
    case 6:
      // Three floats per element: element 2 prints floats 6, 7 and 8.
      for (std::int32_t i = 0; i < e->count; ++i)
        std::fprintf(out, e->type == 5 ? "\t\t[LdColor # %d] = %f %f %f\n" : "\t\t[LdVector # %d] = %f %f %f\n", i,
                     floats[3 * i], floats[3 * i + 1], floats[3 * i + 2]);
      break;
    case 7:
      for (std::int32_t i = 0; i < e->count; ++i) {
        std::fprintf(out, "\t\t[LdMatrix # %d] = \n", i);
        // Element i starts at float 16 x i, and its values are printed one to a line in stored
        // order.
        for (int k = 0; k < 16; ++k) std::fprintf(out, "\t\t\t%f\n", floats[16 * i + k]);
      }
      break;
    default: break;
  }
}

}  // namespace

int LX_Write_BDF_UserData(LX_BDF_Writer* f, const LX_BDF_Write_Context*) {
  const LX_Scene* s = curr_scene;
  bool any = false;
  // A first pass looks for a non-zero tag, so that a scene with nothing to save writes no empty
  // block.
  for (std::int32_t i = 0; i < s->user_data_count && !any; ++i) any = s->user_data[i]->tag != 0;
  if (!any) return 0;
  if (LX_FileWrite_BlockBegin(f, LX_BDF_USERDATA_BLOCK)) return 1;
  for (std::int32_t i = 0; i < s->user_data_count; ++i) {
    const LX_User_Data* e = s->user_data[i];
    if (e->tag == 0) continue;
    const std::int16_t type = static_cast<std::int16_t>(e->type);
    // The chain keeps the packets in the order the reader needs and stops at the first write that
    // fails, leaving the block without its end.
    if (LX_FileWrite_BlockBegin(f, kUdEntry) || LX_FileWritePacket_String(f, kUdName, e->name) ||
        LX_FileWritePacket_Long(f, 1, kUdCount, &e->count) || LX_FileWritePacket_Short(f, 1, kUdType, &type) ||
        ud_write_data(f, e) || LX_FileWrite_BlockEnd(f, kUdEntry))
      return 1;
  }
  return LX_FileWrite_BlockEnd(f, LX_BDF_USERDATA_BLOCK);
}

int LX_Read_BDF_UserData(LX_BDF_Reader* f, const LX_BDF_Read_Context* context) {
  const char* path = context->path;
  return LX_BDF_Read_Block(f, path, LX_BDF_USERDATA_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    // Only a nested entry block is accepted here. A plain packet that happens to carry the entry's
    // code is treated as unknown.
    if (op != kUdEntry || length != LX_BDF_BLOCK_LENGTH) return LX_BDF_PACKET_UNKNOWN;
    return ud_read_entry(f, path) ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  });
}

void list_user_data(const char* file_name) {
  FILE* out = stdout;
  if (file_name) {
    out = LX_Search_Open_File(file_name, "w", curr_scene->confirm_overwrites, nullptr, nullptr);
    if (!out) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", "list", file_name, std::strerror(errno));
      return;
    }
  }
  const LX_Scene* s = curr_scene;
  if (s->user_data_count == 0) {
    std::fputs("No user data values defined\n", out);
  } else {
    std::fputs("User data values:\n", out);
    for (std::int32_t i = 0; i < s->user_data_count; ++i) {
      const LX_User_Data* e = s->user_data[i];
      std::fprintf(out, "\t'%s', Number of items = %ld, BDF save flag = %d:\n", e->name, static_cast<long>(e->count),
                   static_cast<int>(e->tag));
      ud_print_values(out, e);
    }
  }
  std::fputs("\n", out);
  // Standard output is left open, because only a file opened here is closed here.
  if (out != stdout) std::fclose(out);
}
