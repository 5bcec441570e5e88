// Loading a texture image with its whole MIP pyramid: the top level read
// through the image layer, then every level down to 1 x 1 built.
//   bench_texture_pyramid                     Google Benchmark on a generated 1024² TIFF
//   bench_texture_pyramid --load-once FILE    one load of FILE (for /usr/bin/time -v;
//                                             see texture_pyramid_vs_imagemagick.sh)
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/images/image_types.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/scene/texture_image_info.h"
#include "toolkit/surfaces/texture_images.h"

namespace {

// One load with the whole pyramid; the lowest level reached (0 when all).
int load_pyramid(const std::string& path) {
  curr_scene->quiet = 1;
  curr_scene->preload_textures = 1;
  LdTextureImageInfo info;
  init_texture_image_info(&info);
  Update_Image_Assignment(path.c_str(), std::string(), LX_IMAGE_TIFF, &info);
  const int lowest = Load_Texture_Image(&info, 0) ? info.image->lowest_level : -1;
  Update_Image_Assignment(nullptr, std::string(), 0, &info);
  return lowest;
}

std::string make_tiff(int side) {
  const std::string path = (std::filesystem::temp_directory_path() / "vx_bench_pyramid.tif").string();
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
    for (int x = 0; x < side * 3; ++x) row[x] = static_cast<unsigned char>(x * 7 + y * 13 + (x * y >> 5));
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
  return path;
}

void BM_TiffWithPyramid(benchmark::State& state) {
  const std::string path = make_tiff(static_cast<int>(state.range(0)));
  Lx_Initialize(nullptr, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(load_pyramid(path));
  Lx_Reset();
  std::remove(path.c_str());
}
BENCHMARK(BM_TiffWithPyramid)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0) {
    Lx_Initialize(nullptr, nullptr);
    const int lowest = load_pyramid(std::filesystem::absolute(argv[2]).string());
    Lx_Reset();
    std::printf("lowest level %d\n", lowest);
    return lowest == 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
