// Binary scene file packets: packing and unpacking the run-length packed
// arrays of shorts and vertices, and skipping a block of many small
// packets (the worst case of the skip, one header per value), at 10^4,
// 10^5 and 10^6 values. The time per value should not grow with the count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "toolkit/runtime/bdf_packets.h"

namespace {

// Runs of equal values mixed with stretches of distinct ones, as meshes
// have them (face sizes, materials, flat coordinates).
std::vector<std::int16_t> shorts(std::size_t n) {
  // Stretches of 37 values, every third one constant: 0 to 36 hold 4, 37 to 110 hold their own
  // index, and 111 to 147 hold 4 again. The modulus keeps the rest below 1000, within 16 bits.
  std::vector<std::int16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>((i / 37) % 3 == 0 ? 4 : i % 1000);
  return v;
}

// The three coordinates repeat differently: x changes at every vertex, y alternates 50 changing
// values with 50 equal ones (vertex 10 has 2.5, vertex 60 has 1), and z is constant.
std::vector<float> vertices(std::size_t n) {
  std::vector<float> v(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    v[3 * i] = static_cast<float>(i % 100);
    v[3 * i + 1] = (i / 50) % 2 ? 1.0f : static_cast<float>(i) * 0.25f;
    v[3 * i + 2] = 0.0f;
  }
  return v;
}

void PackShorts(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int16_t> values = shorts(static_cast<std::size_t>(n));
  std::vector<unsigned char> out;
  for (auto _ : state) {
    // Clearing keeps the capacity, so later passes need not grow the buffer from nothing again.
    out.clear();
    LX_BDF_Writer w(&out);
    LX_FileWritePacket_CompressedShortArray(&w, n, 40, values.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void PackVertices(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> values = vertices(static_cast<std::size_t>(n));
  std::vector<unsigned char> out;
  for (auto _ : state) {
    out.clear();
    LX_BDF_Writer w(&out);
    LX_FileWritePacket_CompressedVertexArray(&w, n, 41, values.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// Each pass opens a new reader on the same bytes, so it starts at the first packet again. The open
// and the header read are timed too, but happen once per pass whatever the count. A nonzero result
// from read counts as failure.
template <typename Read>
void unpack(benchmark::State& state, const std::vector<unsigned char>& bytes, Read read) {
  for (auto _ : state) {
    LX_BDF_Reader r;
    r.Open_Memory(bytes.data(), bytes.size());
    std::uint16_t op;
    std::int32_t length;
    // The header has to be consumed first, because the read callbacks start at the packet's
    // contents.
    LX_Read_BDF_PacketHeader(&r, "bench", &op, &length);
    if (read(r)) state.SkipWithError("read failed");
  }
}

void UnpackShorts(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<std::int16_t> values = shorts(static_cast<std::size_t>(n));
  std::vector<unsigned char> bytes;
  {
    // The inner scope ends the writer before the bytes are read.
    LX_BDF_Writer w(&bytes);
    LX_FileWritePacket_CompressedShortArray(&w, n, 40, values.data());
  }
  // Declared outside the callback, so the same vector serves every pass.
  std::vector<std::int16_t> out;
  unpack(state, bytes, [&](LX_BDF_Reader& r) {
    std::int32_t count;
    return LX_FileRead_CompressedShortArray(&r, &out, &count);
  });
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void UnpackVertices(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> values = vertices(static_cast<std::size_t>(n));
  std::vector<unsigned char> bytes;
  {
    LX_BDF_Writer w(&bytes);
    LX_FileWritePacket_CompressedVertexArray(&w, n, 41, values.data());
  }
  std::vector<float> out;
  unpack(state, bytes, [&](LX_BDF_Reader& r) {
    std::int32_t count;
    return LX_FileRead_CompressedVertexArray(&r, &out, &count);
  });
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// Builds an outer block 4000 holding inner blocks 4002 of up to 1000 packets with one float each;
// n = 10000 gives ten inner blocks.
void SkipBlock(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  std::vector<unsigned char> bytes;
  {
    LX_BDF_Writer w(&bytes);
    LX_FileWrite_BlockBegin(&w, 4000);
    for (std::int32_t i = 0; i < n; ++i) {
      const float value = static_cast<float>(i);
      if (i % 1000 == 0) LX_FileWrite_BlockBegin(&w, 4002);
      LX_FileWritePacket_Float(&w, 1, 7, &value);
      // The second test closes a last block that is not full: with n = 2500 the third closes at
      // 2499. When n is a multiple of 1000 both tests hold at the last value, yet only one end is
      // written.
      if (i % 1000 == 999 || i == n - 1) LX_FileWrite_BlockEnd(&w, 4002);
    }
    LX_FileWrite_BlockEnd(&w, 4000);
  }
  // unpack has already taken the header that opens block 4000, so the skip starts inside that
  // block and has to pass the nested ones to reach its end.
  unpack(state, bytes, [&](LX_BDF_Reader& r) { return LX_Read_BDF_SkipPacket(&r, "bench", 4000, -1, 0); });
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}

// One set of sizes for all five, with the times fitted to a linear cost; the fit uses the count
// each function gives to SetComplexityN.
#define VX_BDF_BENCH(name) BENCHMARK(name)->Arg(10000)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)
VX_BDF_BENCH(PackShorts);
VX_BDF_BENCH(PackVertices);
VX_BDF_BENCH(UnpackShorts);
VX_BDF_BENCH(UnpackVertices);
VX_BDF_BENCH(SkipBlock);

}  // namespace
