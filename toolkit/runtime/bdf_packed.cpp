// The two run-length packed arrays of binary scene files: 16-bit values,
// and vertices packed as three planes (all x, then all y, then all z).
//
// After the count (and, for vertices, the precision code) come runs, each
// led by a control byte c read as signed 8-bit: 0..127 is a literal run of
// c + 1 values, -127..-1 one value repeated 1 - c times (-128, 129 times,
// is read as well). A run of equal neighbours is written as a repeat run,
// anything else as a literal run up to the next pair of equal neighbours;
// runs longer than 128 are split, a single value left over being written
// as a literal run of one.
#include <algorithm>
#include <cstring>
#include <limits>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/number_rule.h"

namespace {

constexpr std::size_t kLongestRun = 128;
// One control byte may stand for this many values (a repeat run of -128).
constexpr std::uint64_t kMostPerRun = 129;

// Calls emit(repeat, first, n) for each run of at most 128 values, in order.
template <typename T, typename Emit>
void for_each_run(const T* values, std::size_t stride, std::size_t n, Emit emit) {
  auto at = [&](std::size_t i) { return values[i * stride]; };
  std::size_t p = 0;
  while (p < n) {
    std::size_t equal_pairs = 0;
    while (p + equal_pairs + 1 < n && at(p + equal_pairs + 1) == at(p + equal_pairs)) ++equal_pairs;
    if (equal_pairs > 0) {
      std::size_t left = equal_pairs + 1;
      for (; left > kLongestRun; left -= kLongestRun, p += kLongestRun) emit(true, p, kLongestRun);
      emit(left > 1, p, left);
      p += left;
      continue;
    }
    // Up to the next pair of equal neighbours, or to the end.
    std::size_t k = 1;
    while (p + k + 1 < n && !(at(p + k) == at(p + k + 1))) ++k;
    std::size_t left = p + k + 1 < n ? k : n - p;
    for (; left > kLongestRun; left -= kLongestRun, p += kLongestRun) emit(false, p, kLongestRun);
    emit(false, p, left);
    p += left;
  }
}

// Bytes of the runs of n values of `width` bytes each; false on overflow.
template <typename T>
bool measure_runs(const T* values, std::size_t stride, std::size_t n, std::size_t width, std::int64_t* total) {
  std::int64_t size = 0;
  for_each_run(values, stride, n, [&](bool repeat, std::size_t, std::size_t count) {
    size += 1 + static_cast<std::int64_t>(repeat ? width : count * width);
  });
  *total += size;
  return *total <= std::numeric_limits<std::int32_t>::max();
}

template <typename T>
int write_runs(LX_BDF_Writer* file, const T* values, std::size_t stride, std::size_t n) {
  T literal[kLongestRun];
  int failed = 0;
  for_each_run(values, stride, n, [&](bool repeat, std::size_t first, std::size_t count) {
    if (failed) return;
    const auto control = static_cast<unsigned char>(static_cast<signed char>(
        repeat ? 1 - static_cast<int>(count) : static_cast<int>(count) - 1));
    if (file->Put(&control, 1)) {
      failed = 1;
      return;
    }
    const std::size_t taken = repeat ? 1 : count;
    for (std::size_t i = 0; i < taken; ++i) literal[i] = values[(first + i) * stride];
    failed = file->Put_Values(literal, taken, sizeof(T));
  });
  return failed;
}

int bad_count(LX_BDF_Reader* file, const char* caller, long long count, const char* what) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCOUNT", caller, static_cast<int>(file->Packet_Opcode()), count, what,
                  static_cast<long long>(file->Packet_Remaining()));
  return file->Fail();
}

// True when the packet's remaining bytes can hold `planes` sequences of
// runs covering count values each, every run costing at least
// 1 + width bytes and covering at most 129 values.
bool count_fits(LX_BDF_Reader* file, std::int32_t count, std::uint64_t planes, std::uint64_t width) {
  const std::uint64_t runs = (static_cast<std::uint64_t>(count) + kMostPerRun - 1) / kMostPerRun;
  return runs * planes * (1 + width) <= file->Packet_Remaining();
}

int read_control(LX_BDF_Reader* file, int* control) {
  const unsigned char* byte = file->Take(1);
  if (!byte) return 1;
  *control = static_cast<signed char>(*byte);
  return 0;
}

// One value of a vertex plane, at byte `offset`: a float, or a double for
// any other precision. One the scene cannot hold refuses the file.
float coordinate(const LX_BDF_Reader* file, const unsigned char* bytes, bool doubles, std::uint64_t offset) {
  unsigned char copy[8];
  const std::size_t width = doubles ? 8 : 4;
  std::memcpy(copy, bytes, width);
  if (file->Swapping()) std::reverse(copy, copy + width);
  double value;
  if (doubles) {
    std::memcpy(&value, copy, 8);
  } else {
    float f;
    std::memcpy(&f, copy, 4);
    value = f;
  }
  if (!LX_Number_Held(value)) [[unlikely]]
    LX_BDF_Refuse_Number(file, offset, value);
  return static_cast<float>(value);
}

}  // namespace

int LX_FileWrite_CompressedShortArray(LX_BDF_Writer* file, std::int32_t count, const std::int16_t* data, int measure,
                                      std::int32_t* size) {
  if (count < 0) return file->Fail();
  const auto n = static_cast<std::size_t>(count);
  if (measure) {
    std::int64_t total = 4;
    if (!measure_runs(data, 1, n, 2, &total)) return file->Fail();
    *size = static_cast<std::int32_t>(total);
    return 0;
  }
  *size = 0;
  return LX_FileWrite_Long(file, 1, &count) || write_runs(file, data, 1, n) ? 1 : 0;
}

int LX_FileWrite_CompressedVertexArray(LX_BDF_Writer* file, std::int32_t count, const float* data, int measure,
                                       std::int32_t* size) {
  if (count < 0) return file->Fail();
  const auto n = static_cast<std::size_t>(count);
  if (measure) {
    std::int64_t total = 6;
    // No plane of an empty array: its data may be null.
    for (int plane = 0; n > 0 && plane < 3; ++plane)
      if (!measure_runs(data + plane, 3, n, 4, &total)) return file->Fail();
    *size = static_cast<std::int32_t>(total);
    return 0;
  }
  *size = 0;
  const std::int16_t precision = LX_BDF_PRECISION_FLOAT;
  if (LX_FileWrite_Long(file, 1, &count) || LX_FileWrite_Short(file, 1, &precision)) return 1;
  for (int plane = 0; n > 0 && plane < 3; ++plane)
    if (write_runs(file, data + plane, 3, n)) return 1;
  return 0;
}

int LX_FileWritePacket_CompressedShortArray(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                                            const std::int16_t* data) {
  std::int32_t size = 0;
  if (LX_FileWrite_CompressedShortArray(file, count, data, 1, &size)) return 1;
  return LX_FileWrite_PacketHeader(file, opcode, size) ||
                 LX_FileWrite_CompressedShortArray(file, count, data, 0, &size)
             ? 1
             : 0;
}

int LX_FileWritePacket_CompressedVertexArray(LX_BDF_Writer* file, std::int32_t count, std::uint16_t opcode,
                                             const float* data) {
  std::int32_t size = 0;
  if (LX_FileWrite_CompressedVertexArray(file, count, data, 1, &size)) return 1;
  return LX_FileWrite_PacketHeader(file, opcode, size) ||
                 LX_FileWrite_CompressedVertexArray(file, count, data, 0, &size)
             ? 1
             : 0;
}

int LX_FileRead_CompressedShortArray(LX_BDF_Reader* file, std::vector<std::int16_t>* out, std::int32_t* count) {
  static const char* const caller = "LX_FileRead_CompressedShortArray()";
  std::int32_t n = 0;
  if (LX_FileRead_Long(file, 1, &n)) return 1;
  if (n < 0 || !count_fits(file, n, 1, 2)) return bad_count(file, caller, n, "values");
  out->clear();
  out->reserve(static_cast<std::size_t>(n));
  const auto wanted = static_cast<std::size_t>(n);
  std::int64_t decoded = 0;
  std::int16_t values[kMostPerRun];
  while (decoded < n) {
    int control = 0;
    if (read_control(file, &control)) return 1;
    const int run = control >= 0 ? control + 1 : 1 - control;
    if (LX_FileRead_Short(file, control >= 0 ? run : 1, values)) return 1;
    // What passes the count is dropped: the caller's array holds the count.
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(run), wanted - out->size());
    if (control >= 0)
      out->insert(out->end(), values, values + keep);
    else
      out->insert(out->end(), keep, values[0]);
    decoded += run;
  }
  if (decoded != n)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_UNCSHORT", caller, static_cast<long>(decoded), static_cast<long>(n));
  *count = n;
  return 0;
}

int LX_FileRead_CompressedVertexArray(LX_BDF_Reader* file, std::vector<float>* out, std::int32_t* count) {
  static const char* const caller = "LX_FileRead_CompressedVertexArray()";
  std::int32_t n = 0;
  std::int16_t precision = 0;
  if (LX_FileRead_Long(file, 1, &n) || LX_FileRead_Short(file, 1, &precision)) return 1;
  const bool doubles = precision != LX_BDF_PRECISION_FLOAT;
  const std::size_t width = doubles ? 8 : 4;
  if (n < 0 || !count_fits(file, n, 3, width)) return bad_count(file, caller, n, "vertices");
  out->assign(3 * static_cast<std::size_t>(n), 0.0f);
  std::int64_t decoded = 0;
  for (int plane = 0; plane < 3; ++plane) {
    std::int64_t index = 0;
    while (index < n) {
      int control = 0;
      if (read_control(file, &control)) return 1;
      const int run = control >= 0 ? control + 1 : 1 - control;
      if (index + run > n) {
        // A run past the count has nowhere to go: the file is damaged.
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_UNCVERTEX2", caller, static_cast<long>(n), plane);
        return file->Fail();
      }
      const std::size_t stored = control >= 0 ? static_cast<std::size_t>(run) : 1;
      const unsigned char* bytes = file->Take(stored * width);
      if (!bytes) return 1;
      const std::uint64_t at = file->Offset() - stored * width;
      float* target = out->data() + 3 * index + plane;
      if (control >= 0) {
        for (std::size_t i = 0; i < stored; ++i, target += 3)
          *target = coordinate(file, bytes + i * width, doubles, at + i * width);
      } else {
        const float value = coordinate(file, bytes, doubles, at);
        for (int i = 0; i < run; ++i, target += 3) *target = value;
      }
      index += run;
    }
    decoded += index;
  }
  if (decoded != 3 * static_cast<std::int64_t>(n))
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_UNCVERTEX", caller, static_cast<long>(decoded),
                    static_cast<long>(3 * static_cast<std::int64_t>(n)));
  *count = n;
  return 0;
}
