// Texture image conversion, TIFF to Targa: at the same size (row by row)
// and scaled (the whole image in planes).
//   bench_convert_image                        Google Benchmark on generated TIFFs
//   bench_convert_image --convert-once SRC DIR W H
//                                              one conversion of SRC into DIR at
//                                              sizes W x H (1 1: the same size), for
//                                              /usr/bin/time -v (convert_image_vs_imagemagick.sh)
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"

namespace {

// The file name is the same for each size, so a later call overwrites the earlier image.
// BM_TiffToTarga depends on the stem "vx_bench_convert" when it deletes the converted file, so
// change both together.
std::string make_tiff(int side) {
  const std::string path = (std::filesystem::temp_directory_path() / "vx_bench_convert.tif").string();
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<unsigned char> row(static_cast<std::size_t>(side) * 3);
  for (int y = 0; y < side; ++y) {
    // x counts samples, three to a pixel, and the cast keeps the low 8 bits. At x = 10, y = 20: 70
    // + 260 + (200 >> 5 = 6) = 336, stored as 80.
    for (int x = 0; x < side * 3; ++x) row[x] = static_cast<unsigned char>(x * 7 + y * 13 + (x * y >> 5));
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
  return path;
}

// Returns the converter's own result, where main takes 1 as success. The sizes are narrowed to 16
// bits, so they must not exceed 32767.
int convert_once(const std::string& source, const std::string& directory, int width, int height) {
  return LX_Convert_Image_File_Format(source.c_str(), nullptr, directory.c_str(), Lt_TARGA, ".tga", nullptr, 1,
                                      static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 0);
}

void BM_TiffToTarga(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int target = static_cast<int>(state.range(1));
  const std::string path = make_tiff(side);
  const std::string directory = std::filesystem::temp_directory_path().string();
  Lx_Initialize(nullptr, nullptr);
  curr_scene->quiet = 1;
  for (auto _ : state) benchmark::DoNotOptimize(convert_once(path, directory, target, target));
  Lx_Reset();
  std::remove(path.c_str());
  std::remove((directory + "/vx_bench_convert.tga").c_str());
  // Throughput counts source bytes whatever the target size: a 1024 image is 3,145,728 bytes per
  // iteration, also when it is scaled to 512.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(side) * side * 3);
}
BENCHMARK(BM_TiffToTarga)->Args({1024, 1})->Args({1024, 512})->Args({2048, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Six arguments are the program name, the flag and its four values. With any other count the
  // command line goes to Google Benchmark.
  if (argc == 6 && std::strcmp(argv[1], "--convert-once") == 0) {
    Lx_Initialize(nullptr, nullptr);
    curr_scene->quiet = 1;
    const int ok = convert_once(std::filesystem::absolute(argv[2]).string(), argv[3], std::atoi(argv[4]),
                                std::atoi(argv[5]));
    Lx_Reset();
    // Turns the converter's 1 into exit status 0, so that a calling script sees success the usual
    // way.
    return ok == 1 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
