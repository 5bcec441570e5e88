// Per-sample cost of the texture samplers: scalar and vector noise, one
// procedural kind ("marble" on six octaves of turbulence) and the EWA
// filter on a 1024² RGB image, each over 10k, 100k and 1M samples. The
// time per sample stays flat when the cost grows linearly with the count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/ewa_filter.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/surfaces/solid_noise.h"
#include "toolkit/surfaces/solid_textures.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Sample points spread over a few hundred units, as a scene's would be.
float coordinate(std::int64_t i, int axis) {
  // The steps per sample differ by axis (about 0.618, 0.748 and 0.878), so the points do not run
  // along the diagonal. Results lie from -150 up to 167: sample 1000 on axis 0 is 618.03, less 317
  // is 301.03, giving 151.03. The product is taken in double to keep its fraction at large i.
  return static_cast<float>(std::fmod(static_cast<double>(i) * (0.6180339887 + 0.13 * axis), 317.0)) - 150.0f;
}

void BM_Noise(benchmark::State& state) {
  Lx_Initialize(nullptr, nullptr);
  // The noise tables are set up before the timed loop, so their cost stays out of the figures.
  Init3DTextureTables();
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i) {
      const float p[3] = {coordinate(i, 0), coordinate(i, 1), coordinate(i, 2)};
      sum += Noise(p);
    }
    // The sum ties every call to a value the compiler must keep; without it the loop could be
    // dropped as unused work.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  Lx_Reset();
}

void BM_VNoise(benchmark::State& state) {
  Lx_Initialize(nullptr, nullptr);
  Init3DTextureTables();
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    float sum = 0.0f, v[3];
    for (std::int64_t i = 0; i < n; ++i) {
      const float p[3] = {coordinate(i, 0), coordinate(i, 1), coordinate(i, 2)};
      VNoise(p, v);
      sum += v[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  Lx_Reset();
}

void BM_MarbleTexture(benchmark::State& state) {
  Lx_Initialize(nullptr, nullptr);
  Init3DTextureTables();
  LdTexture texture{};
  init_texture_3d(&texture);
  // Set after init_texture_3d, so that the defaults cannot overwrite it.
  texture.procedural = 8979;
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    float sum = 0.0f;
    for (std::int64_t i = 0; i < n; ++i) {
      LX_Solid_Sample sample = {{coordinate(i, 0), coordinate(i, 1), coordinate(i, 2), 1.0f}, {0, 0, 1}};
      // Colour and alpha start afresh for each sample, so no result carries over into the next.
      LX_RGBA colour{};
      float alpha = 1.0f;
      Compute_Solid_Texture(&colour, &alpha, &texture, &sample, nullptr, nullptr);
      sum += colour.r;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  Lx_Reset();
}

void BM_EwaFilter(benchmark::State& state) {
  Lx_Initialize(nullptr, nullptr);
  curr_scene->quiet = 1;
  constexpr int kLevel = 10;
  constexpr int kSide = 1 << kLevel;
  LX_Image_Node node;
  init_image_node_to_default(&node);
  node.channels = 3;
  node.side = node.width = node.height = kSide;
  node.u_scale = node.v_scale = 1.0f;
  // Only the top level exists at this point; a level's index is the power of two of its side, so
  // level 10 is 1024 wide.
  node.top_level = node.lowest_level = kLevel;
  node.block_level = 7;
  Allocate_MainLevelMipmapImageMemory(&node, kLevel, 3);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < kSide * kSide; ++i) node.level[kLevel][c][i] = static_cast<unsigned char>(i * 7 + c * 31);
  node.loaded = 1;
  // Works from the top level, so it has to follow the fill above.
  Compute_MIPmap(&node, 0);
  LdTexture texture{};
  init_texture_2d(&texture);
  texture.image_info.image = &node;
  texture.image_info.pyramid = 1;
  texture.image_info.ewa_clamp = 20;
  init_ewa_filter();
  const float mapping[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  // A footprint a little wider than a texel, stretched 3:1 and turned.
  const LdTextureGradients g = {{2.0f / kSide, 1.0f / kSide, 0, -0.5f / kSide, 0.7f / kSide, 0}};
  const std::int64_t n = state.range(0);
  for (auto _ : state) {
    float sum = 0.0f, colour[4];
    for (std::int64_t i = 0; i < n; ++i) {
      // One sample moves about 0.63 texel in u and 0.38 in v. They wrap after some 1,618 and 2,703
      // samples, so the path does not soon retrace itself.
      const float u = static_cast<float>(std::fmod(i * 0.00061803, 1.0));
      const float v = static_cast<float>(std::fmod(i * 0.00037, 1.0));
      EWA_Filter(&texture, u, v, 1.0, &g, LX_EWA_OUT_COLOR, nullptr, colour, mapping, 0);
      sum += colour[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
  // The node is a local that the texture merely points to; the pointer is dropped before the
  // planes are freed.
  texture.image_info.image = nullptr;
  LX_Free_Image_Planes(&node);
  Lx_Reset();
}

}  // namespace

// Sizes rise tenfold, so a linear cost shows as tenfold times: 1 ms at 10,000 samples should
// become about 100 ms at 1,000,000.
BENCHMARK(BM_Noise)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VNoise)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarbleTexture)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EwaFilter)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
