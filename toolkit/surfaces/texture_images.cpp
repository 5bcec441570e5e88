// Loading texture images into image nodes: the file (or its ".mip" cache)
// is found, its header read through the image layer, the pixels stored
// bottom row first in a power-of-two square that repeats the image, an
// alpha channel synthesised when the image-map settings ask for one; and
// the flush operations that drop levels again.
#include "toolkit/surfaces/texture_images.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/raster_image.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mip_cache.h"
#include "toolkit/surfaces/mipmaps.h"
#include "toolkit/scene/texture_image_info.h"

namespace {

// Fills the top level of an image node's pyramid and frees levels again on request.
// Load_Texture_Image first settles whether the pixels come from the image file or the cache and
// writes the sizes to the node; only then can it allocate the planes. Pixels from the file pass
// through read_raster or read_rows, then tile_planes, then compute_alpha_channel, in that order,
// since the alpha pass covers the whole square. Pixels from the cache are left to Compute_MIPmap.
// The node's loaded and error flags carry the outcome to later calls, and the full flush clears
// both.
constexpr int kMaxTopLevel = 12;
// 4096, so an accepted side fits the node's 16-bit size fields.
constexpr int kMaxSide = 1 << kMaxTopLevel;

// An image too large for the MIP levels: the side that is over, and the limit.
void report_too_large(const char* caller, const std::string& path, int width, int height) {
  if (width > kMaxSide)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_TOO_WIDE", caller, path.c_str(), width, kMaxSide);
  else
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_TOO_HIGH", caller, path.c_str(), height, kMaxSide);
}

bool modified_before(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec < b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// Repeats the image over the square: columns past the width from the
// columns before them, rows past the height from the rows from row 0 on.
void tile_planes(LX_Image_Node* n) {
  // Columns go first because the row copies below take whole rows, padding included.
  const int side = n->side, w = n->width, h = n->height;
  const std::size_t row = static_cast<std::size_t>(side);
  for (int c = 0; c < n->channels; ++c) {
    unsigned char* plane = n->level[n->top_level][c];
    if (w < side)
      for (int y = 0; y < h; ++y) {
        unsigned char* r = plane + static_cast<std::size_t>(y) * row;
        // Reading from columns already copied makes the pattern go on: with w = 3 and side = 8,
        // column 5 copies 2 and column 6 copies 3, itself a copy of 0.
        for (int x = w; x < side; ++x) r[x] = r[x - w];
      }
    for (int y = h; y < side; ++y) std::memcpy(plane + y * row, plane + static_cast<std::size_t>(y - h) * row, row);
  }
}

// The state of one load, closed on every way out.
struct Load {
  LX_Image_Input input;
  // Cleared after each explicit close, so the destructor does not close the reader a second time.
  bool reader_open = false;
  ~Load() {
    if (reader_open) CloseImageInputDriver(input, input.type);
  }
};

bool read_raster(LX_Image_Node* n, const std::string& path, int file_channels) {
  LX_File_Reader file;
  const std::size_t side = static_cast<std::size_t>(n->side);
  const std::size_t row_bytes = side * static_cast<std::size_t>(file_channels);
  if (!file.Open(path.c_str())) return false;
  LX_Note_Run_Side_Input(path);
  for (std::size_t y = 0; y < side; ++y) {
    LX_Byte_Cursor c;
    if (!file.Read(row_bytes, &c)) return false;
    const unsigned char* p = c.Here();
    if (file_channels == 1) {
      std::memcpy(n->level[n->top_level][0] + y * side, p, side);
      continue;
    }
    // Interleaved bytes are split over planes 0 to 2: pixel 2 comes from bytes 6, 7 and 8.
    for (std::size_t x = 0; x < side; ++x)
      for (int k = 0; k < 3; ++k) n->level[n->top_level][k][y * side + x] = p[3 * x + static_cast<std::size_t>(k)];
  }
  return true;
}

bool read_rows(LX_Image_Node* n, Load& load, const std::string& path, int file_channels, int flip) {
  const std::size_t side = static_cast<std::size_t>(n->side);
  // Takes the channels the node has no plane for; each scanline may overwrite it, and nothing
  // reads it back.
  std::vector<unsigned char> spare(static_cast<std::size_t>(n->width));
  unsigned char* const* planes = n->level[n->top_level];
  for (int i = 0; i < n->height; ++i) {
    // Without flip the scanlines come from the top, so with a height of 4 scanline 0 goes to row
    // 3; with flip they are stored in the order they come.
    const std::size_t y = static_cast<std::size_t>(flip ? i : n->height - 1 - i);
    auto at = [&](int c) { return c < n->channels && planes[c] ? planes[c] + y * side : spare.data(); };
    LX_Image_Rows rows{at(0), at(1), at(2), spare.data()};
    // For a three-channel file raised to four, plane 3 is made afterwards by
    // compute_alpha_channel, so the reader's alpha goes to the spare row.
    if (file_channels == 4) rows.a = at(3);
    if (ReadImageScanline(load.input, load.input.type, path.c_str(), rows)) return false;
  }
  return true;
}

}  // namespace

// The alpha plane is the last stored one, index 1 of two or 3 of four, so the stored count has to
// be one of those; otherwise a colour plane would be overwritten. With two channels r, g and b all
// point at plane 0.
void compute_alpha_channel(const LdTextureImageInfo* info, int file_channels, int stored_channels) {
  LX_Image_Node* n = info->image;
  const int top = n->top_level;
  const std::size_t count = static_cast<std::size_t>(n->side) * static_cast<std::size_t>(n->side);
  unsigned char* alpha = n->level[top][stored_channels - 1];
  const unsigned char* r = n->level[top][0];
  const unsigned char* g = stored_channels >= 3 ? n->level[top][1] : r;
  const unsigned char* b = stored_channels >= 3 ? n->level[top][2] : r;
  const LdToken source = info->alpha_source;
  const bool invert = info->invert != 0;
  if (source == Lt_TYPE1 && (file_channels == 2 || file_channels == 4)) {
    if (invert)
      for (std::size_t i = 0; i < count; ++i) alpha[i] = static_cast<unsigned char>(255 - alpha[i]);
    return;
  }
  // Fully opaque, whatever the file's own alpha or the invert setting says.
  if (source == Lt_OFF) {
    std::memset(alpha, 255, count);
    return;
  }
  const bool chroma = source == Lt_TYPE2 || source == Lt_TYPE3 || source == Lt_TYPE4;
  int key[3] = {0, 0, 0};
  if (source == Lt_TYPE2) {
    const float k[3] = {info->chroma_key.r, info->chroma_key.g, info->chroma_key.b};
    // Truncated, not rounded: 0.5 becomes 127.
    for (int i = 0; i < 3; ++i) key[i] = static_cast<int>(k[i] * 255.0f);
  } else if (chroma) {
    // The top-left pixel (rows run bottom-up) or the bottom-left one.
    const std::size_t at = source == Lt_TYPE3 ? static_cast<std::size_t>(n->height - 1) * n->side : 0;
    // The stride is the side, not the width: a 100 by 60 image in a 128 square has its top-left
    // pixel at 59 * 128 = 7552.
    key[0] = r[at];
    key[1] = g[at];
    key[2] = b[at];
  }
  const int tol[3] = {info->chroma_tolerance[0], info->chroma_tolerance[1], info->chroma_tolerance[2]};
  // Both ends count: key 200 with tolerance 10 takes in 190 to 210, and tolerance 0 only the exact
  // value.
  auto near = [&](int v, int k, int t) { return k - t <= v && v <= k + t; };
  for (std::size_t i = 0; i < count; ++i) {
    int a = 255;
    if (file_channels == 1) {
      if (chroma) {
        if (near(r[i], key[0], tol[0])) a = 0;
      } else {
        a = r[i];
      }
    } else if (chroma) {
      if (near(r[i], key[0], tol[0]) && near(g[i], key[1], tol[1]) && near(b[i], key[2], tol[2])) a = 0;
    } else if (source == Lt_TYPE5) {
      // Weights in 256ths that add up to 249, so the result stays in a byte: pure red gives 18105
      // >> 8 = 70, white 63495 >> 8 = 248.
      a = (71 * r[i] + 150 * g[i] + 28 * b[i]) >> 8;
    } else if (source == Lt_TYPE6) {
      a = std::max({r[i], g[i], b[i]});
    } else if (source == Lt_TYPE7) {
      a = std::min({r[i], g[i], b[i]});
    } else if (source == Lt_TYPE8) {
      a = r[i];
    } else if (source == Lt_TYPE9) {
      a = g[i];
    } else if (source == Lt_TYPE10) {
      a = b[i];
    }
    alpha[i] = static_cast<unsigned char>(invert ? 255 - a : a);
  }
}

int Load_Texture_Image(LdTextureImageInfo* info, int header_only) {
  LX_Image_Node* n = info ? info->image : nullptr;
  if (!n) return 0;
  const char* caller = "Load_Texture_Image()";
  LX_Texture_Lock lock;
  if (n->loaded) return 1;
  init_texture_code();
  Load load;
  bool top_allocated = false;
  // Common way out of a load: closes the reader, frees the planes only if this call allocated
  // them, and marks the node as failed unless just the header was wanted.
  auto fail = [&] {
    if (load.reader_open) {
      CloseImageInputDriver(load.input, load.input.type);
      load.reader_open = false;
    }
    if (top_allocated) LX_Free_Image_Planes(n);
    if (!header_only) n->error = 1;
    return 0;
  };

  if (!n->cache_path) LX_Find_MIPmap_Cache(n);
  struct stat cache_stat {};
  const bool cache_exists = n->cache_path && *n->cache_path && ::stat(n->cache_path, &cache_stat) == 0;
  n->use_cache = 0;

  // The file the name was resolved to where it was read; a name that
  // found nothing is not looked for again, nor from the current folder.
  const std::string path = n->found_path ? n->found_path : "";
  // Opened only to see whether it can be read; the readers open it again by path.
  FILE* f = path.empty() ? nullptr : LX_Open_Named_File(path.c_str(), "rb");
  const bool found = f != nullptr;
  if (f) REMOTE_FCLOSE(f);
  int file_channels = 0;
  int flip = 0;
  long long file_size = 0;
  if (!found) {
    LX_File_Reader cache;
    int compressed = 0;
    // With the image gone, a readable cache can still supply the sizes, and file_channels then
    // comes from the node.
    if (cache_exists && cache.Open(n->cache_path) && Read_MIPmap_Header(n, cache, n->cache_path, 1, &compressed)) {
      n->use_cache = 1;
      file_channels = n->channels;
    } else {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", caller, "texture image", n->file_name);
      return fail();
    }
  } else {
    struct stat image_stat {};
    file_size = ::stat(path.c_str(), &image_stat) == 0 ? static_cast<long long>(image_stat.st_size) : -1;
    int width = 0, height = 0;
    if (n->image_type == LX_IMAGE_RASTER) {
      int side = 0;
      if (file_size < 0) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", caller, "texture image", n->file_name);
        return fail();
      }
      if (!LX_Raster_Size(file_size, &side, &file_channels)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_SQ_POW2", caller, path.c_str());
        return fail();
      }
      width = height = side;
      // The limit is tested after this store, so the side is clamped to what 16 bits hold.
      n->side = static_cast<std::int16_t>(std::min(side, 32767));
      n->u_scale = n->v_scale = 1.0f;
      if (side > kMaxSide || (side & (side - 1)) != 0) {
        if ((side & (side - 1)) != 0)
          Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_POW2", caller, path.c_str());
        else
          report_too_large(caller, path, side, side);
        return fail();
      }
    } else {
      std::string why;
      if (!LX_Open_Image_File(path.c_str(), n->image_type, &load.input, &why)) {
        LX_Report_File_Not_Read(caller, "texture image", n->file_name, why);
        return fail();
      }
      load.reader_open = true;
      if (ReadImageHeader(load.input, n->image_type, n->file_name, &width, &height, &file_channels, &flip,
                          path.c_str()))
        return fail();
      if (file_channels == 2) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_2CHAN", caller);
        return fail();
      }
      if (width > kMaxSide || height > kMaxSide) {
        report_too_large(caller, path, width, height);
        return fail();
      }
      // The smallest power of two that holds both sides: 300 by 200 gives 512, with scales 300 /
      // 512 = 0.586 and 200 / 512 = 0.391, the share of the square the image covers before tiling.
      int side = 1;
      while (side < std::max(width, height)) side *= 2;
      n->side = static_cast<std::int16_t>(side);
      n->u_scale = static_cast<float>(width) / static_cast<float>(side);
      n->v_scale = static_cast<float>(height) / static_cast<float>(side);
    }
    int top = 0;
    while ((1 << top) < n->side) ++top;
    n->top_level = static_cast<std::int16_t>(top);
    n->width = static_cast<std::int16_t>(width);
    n->height = static_cast<std::int16_t>(height);
    n->channels = static_cast<std::int16_t>(file_channels);
  }
  n->lowest_level = static_cast<std::uint8_t>(n->top_level);

  // True when the settings want an alpha that the file does not bring. One channel becomes two and
  // three become four, and the count has to rise before the planes are allocated.
  const bool raised = info->alpha_source != Lt_OFF && info->alpha_source != Lt_TYPE1 &&
                      (file_channels == 1 || file_channels == 3);
  if (raised && n->channels == file_channels) n->channels = static_cast<std::int16_t>(file_channels + 1);
  info->image = n;
  n->error = 0;
  n->header_read = 1;
  // One below the top but at most 7: top 9 gives 7, top 5 gives 4, top 0 gives -1.
  n->block_level = static_cast<std::int16_t>(n->top_level - 1 < 8 ? n->top_level - 1 : 7);
  if (header_only) {
    // Used here only to close the reader: no planes are allocated yet, and a header-only call sets
    // no error.
    fail();
    return 0;
  }

  if (Allocate_MainLevelMipmapImageMemory(n, n->top_level, n->channels)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_MIP_MEM", caller, path.c_str());
    return fail();
  }
  top_allocated = true;

  // The cache replaces the file only if its header is accepted and the image is strictly older;
  // with equal times the image is read.
  if (cache_exists && !n->use_cache && n->top_level >= 1) {
    LX_File_Reader cache;
    struct stat image_stat {};
    int compressed = 0;
    if (cache.Open(n->cache_path) && Read_MIPmap_Header(n, cache, n->cache_path, 0, &compressed) &&
        ::stat(path.c_str(), &image_stat) == 0 && modified_before(image_stat, cache_stat))
      n->use_cache = 1;
  }
  // A cache never stands in for an image with a synthesised alpha channel.
  if (raised) n->use_cache = 0;
  // Reached when the image is missing and the cache was just ruled out, which leaves no source for
  // the pixels.
  if (!found && !n->use_cache) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", caller, "texture image", n->file_name);
    return fail();
  }

  if (!n->use_cache) {
    if (!curr_scene->quiet) Lx_Report_Error(LX_INFO, "INFO_TXTR_LD_IMG", caller, file_size, n->file_name);
    if (n->image_type == LX_IMAGE_RASTER) {
      if (!read_raster(n, path, file_channels)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_RAST_RD", caller, path.c_str());
        return fail();
      }
    } else if (!read_rows(n, load, path, file_channels, flip)) {
      return fail();
    }
    tile_planes(n);
    if (n->channels == 2 || n->channels == 4) compute_alpha_channel(info, file_channels, n->channels);
  }

  if (curr_scene->preload_textures || n->use_cache) {
    // Zero is a failure. It is fatal only with the cache, which was to supply the pixels;
    // otherwise the top level is already filled and the load stands.
    if (Compute_MIPmap(n, 0) == 0 && n->use_cache) return fail();
  }
  if (load.reader_open) {
    CloseImageInputDriver(load.input, load.input.type);
    load.reader_open = false;
  }
  n->loaded = 1;
  return 1;
}

namespace {

template <typename F>
void for_textures(const char* name, F&& flush) {
  auto image_of = [](Comm_Type* t) {
    auto* texture = t ? static_cast<LdTexture*>(t->payload) : nullptr;
    return texture ? texture->image_info.image : nullptr;
  };
  if (name) {
    if (LX_Image_Node* n = image_of(find_texture(name))) flush(n);
    return;
  }
  // If two textures share a node, flush gets it twice, so it has to stand a repeat.
  for (Comm_Type* t = curr_scene->textures.head; t; t = t->next)
    if (LX_Image_Node* n = image_of(t)) flush(n);
}

}  // namespace

void LX_Flush_MIPmaps(const char* texture_name) { for_textures(texture_name, Free_MIPmap_Memory); }

void LX_Flush_Images_And_MIPmaps(const char* texture_name) {
  for_textures(texture_name, [](LX_Image_Node* n) {
    Free_MIPmap_Memory(n);
    if (n->loaded) LX_Free_Image_Planes(n);
    n->loaded = 0;
    // A failed image is tried again on its next use.
    n->error = 0;
  });
}
