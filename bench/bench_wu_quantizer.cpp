// Colour quantisation of true-colour images to 256 colours (Wu's cuts and
// the nearest-entry mapping).
//   bench_wu_quantizer                        Google Benchmark on generated images
//   bench_wu_quantizer --quantise-once IN OUT one 256-colour quantisation of the
//                                             8-bit binary PPM IN into OUT, for
//                                             /usr/bin/time -v (wu_quantizer_vs_pnmquant.sh)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/images/quantizer.h"
#include "toolkit/runtime/lumora.h"

namespace {

// A smooth field of many colours, like a rendered frame.
std::vector<unsigned char> wu_bench_image(int side) {
  std::vector<unsigned char> rgba(static_cast<std::size_t>(side) * side * 4, 255);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      unsigned char* p = &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
      const double u = static_cast<double>(x) / side, v = static_cast<double>(y) / side;
      p[0] = static_cast<unsigned char>(127.5 + 127.5 * std::sin(9 * u + 4 * v * v));
      p[1] = static_cast<unsigned char>(127.5 + 127.5 * std::sin(7 * v + 5 * u * v));
      p[2] = static_cast<unsigned char>(127.5 + 127.5 * std::cos(6 * (u - v) + 3 * u * u));
    }
  return rgba;
}

void BM_Quantise256(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const auto rgba = wu_bench_image(side);
  const std::size_t pixels = static_cast<std::size_t>(side) * side;
  std::vector<unsigned char> palette(256 * 3), indices(pixels);
  for (auto _ : state) benchmark::DoNotOptimize(LX_Quantize_Image(rgba.data(), pixels, 256, palette.data(), indices.data()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels));
}
BENCHMARK(BM_Quantise256)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// Reads an 8-bit P6 file with a plain header (no comments), as ImageMagick writes it.
int quantise_once(const char* in_path, const char* out_path) {
  std::ifstream in(in_path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  in >> magic >> width >> height >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return 1;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  // One buffer: the RGB pixels are read into its front and spread to RGBA
  // from the back, and the result is packed into it again.
  std::vector<unsigned char> rgba(pixels * 4), palette(256 * 3), indices(pixels);
  if (!in.read(reinterpret_cast<char*>(rgba.data()), static_cast<std::streamsize>(pixels * 3))) return 1;
  for (std::size_t i = pixels; i-- > 0;) {
    std::memmove(&rgba[i * 4], &rgba[i * 3], 3);
    rgba[i * 4 + 3] = 255;
  }
  if (LX_Quantize_Image(rgba.data(), pixels, 256, palette.data(), indices.data()) == 0) return 1;
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&rgba[i * 3], &palette[indices[i] * 3], 3);
  std::ofstream out(out_path, std::ios::binary);
  out << "P6\n" << width << ' ' << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(pixels * 3));
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--quantise-once") == 0) {
    Lx_Initialize(nullptr, nullptr);
    const int status = quantise_once(argv[2], argv[3]);
    Lx_Reset();
    return status;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
