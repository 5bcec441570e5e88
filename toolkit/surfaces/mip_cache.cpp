// The ".mip" cache files of image nodes. The file is named after the image
// file's base name; it is looked for along LM_SEARCHPATH_MAPS, but written
// only into that path's first folder (else the working folder), under a
// temporary name that is renamed into place once the whole pyramid is out,
// so no reader ever sees half a cache and no search-path entry (nor PATH)
// decides where the program writes.
#include "toolkit/surfaces/mip_cache.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "toolkit/images/mip_file.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/mipmaps.h"

namespace {

constexpr const char* kMapsPath = "LM_SEARCHPATH_MAPS";

// The part of a file name after its last '/'.
std::string base_name(const char* file) {
  const std::string name = file ? file : "";
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A base name that names a file inside one folder and nothing else.
bool writable_base(const std::string& base) {
  return !base.empty() && base != "." && base != ".." && base.find_first_of("/\\") == std::string::npos;
}

// The first folder of LM_SEARCHPATH_MAPS with its macros expanded; "."
// when the path is unset or empty.
std::string first_maps_folder() {
  const char* value = LX_Environment_Value(kMapsPath);
  if (!value) return ".";
  const std::string list(value);
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find_first_of(";,:", start);
    if (end == std::string::npos) end = list.size();
    if (end > start) {
      std::string entry = list.substr(start, end - start);
      std::string expanded;
      LX_Expand_Searchpath_Macros(entry.c_str(), expanded);
      const std::size_t cut = expanded.find_first_of(";:");
      if (cut != std::string::npos) expanded.resize(cut);
      return expanded.empty() ? "." : expanded;
    }
    start = end + 1;
  }
  return ".";
}

LX_Mip_Levels levels_of(const LX_Image_Node* n) {
  LX_Mip_Levels lv;
  lv.channels = n->channels;
  lv.top_level = n->top_level;
  for (int l = 0; l <= n->top_level && l < LX_MIP_LEVELS; ++l) lv.level[l] = n->level[l][0];
  return lv;
}

}  // namespace

void LX_Find_MIPmap_Cache(LX_Image_Node* n) {
  const std::string name = base_name(n->file_name) + ".mip";
  std::string found;
  if (FILE* f = LX_Search_Open_File(name.c_str(), "rb", 0, kMapsPath, &found))
    REMOTE_FCLOSE(f);
  else
    found.clear();
  LX_Repoint_String(&n->cache_path, found.c_str());
}

int Read_MIPmap_Header(LX_Image_Node* n, LX_File_Reader& file, const char* path, int adopt, int* compressed) {
  LX_Mip_Header h;
  switch (LX_Read_Mip_Header(file, &h)) {
    case LX_Mip_Status::Ok:
      break;
    case LX_Mip_Status::Bad_Magic:
      Lx_Report_Error(LX_WARNING, "ERR_MIP_MAGIC", "Read_MIPmap_Header()", path);
      return 0;
    default:
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ", "Read_MIPmap_Header()", "MIPmap data", path);
      return 0;
  }
  if (h.image_type != n->image_type || h.name != base_name(n->file_name)) {
    Lx_Report_Error(LX_WARNING, "ERR_MIP_ORIG", "Read_MIPmap_Header()", path, n->file_name);
    return 0;
  }
  if (adopt) {
    if (!LX_Mip_Header_Is_Sane(h)) {
      Lx_Report_Error(LX_WARNING, "ERR_MIP_REZ", "Read_MIPmap_Header()", path, n->file_name);
      return 0;
    }
    n->width = static_cast<std::int16_t>(h.width);
    n->height = static_cast<std::int16_t>(h.height);
    n->channels = static_cast<std::int16_t>(h.channels);
    n->u_scale = h.u_scale;
    n->v_scale = h.v_scale;
    n->side = static_cast<std::int16_t>(h.side);
    n->top_level = static_cast<std::int16_t>(h.top_level);
  } else if (h.width != n->width || h.height != n->height || h.channels != n->channels || h.side != n->side ||
             h.top_level != n->top_level) {
    // Side and top level follow from the sizes; a file where they do not
    // would be read with the wrong level sizes.
    Lx_Report_Error(LX_WARNING, "ERR_MIP_REZ", "Read_MIPmap_Header()", path, n->file_name);
    return 0;
  }
  *compressed = h.compressed;
  return 1;
}

int LX_Read_MIPmap_Levels(LX_Image_Node* n) {
  const int none = n->top_level + 1;
  const char* path = n->cache_path ? n->cache_path : "";
  LX_File_Reader file;
  if (!*path || !file.Open(path)) return none;
  int compressed = 0;
  if (!Read_MIPmap_Header(n, file, path, 0, &compressed)) return none;
  if (!curr_scene->quiet)
    Lx_Report_Error(LX_INFO, "INFO_TXTR_LOAD_MIPMAP", "Compute_MIPmap()",
                    static_cast<long long>(n->channels * PyramidTotals[n->top_level]), static_cast<int>(n->channels),
                    path);
  int complete = none;
  switch (LX_Read_Mip_Levels(file, levels_of(n), compressed != 0, &complete)) {
    case LX_Mip_Status::Ok:
      break;
    case LX_Mip_Status::Bad_Rle:
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ", "Compute_MIPmap()", "MIPmap RLE data", path);
      break;
    default:
      Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ", "Compute_MIPmap()", "MIPmap data", path);
      break;
  }
  return complete;
}

void LX_Write_MIPmap_Cache(LX_Image_Node* n) {
  const char* caller = "Compute_MIPmap()";
  // A 1 x 1 image has no levels to cache.
  if (n->top_level < 1 || n->lowest_level != 0) return;
  const std::string base = base_name(n->file_name);
  const std::string name = base + ".mip";
  if (!writable_base(base)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, name.c_str(), "not a plain file name");
    return;
  }
  const std::string folder = first_maps_folder();
  std::string path;
  LX_Build_File_Path(name.c_str(), folder == "." ? "" : folder.c_str(), path);
  if (curr_scene->confirm_overwrites &&
      LX_Confirm_File_Overwrite(path.c_str(), name.c_str(), "w", folder == "." ? "" : folder.c_str())) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_OPEN_WRITE", caller, path.c_str(), "overwriting was declined");
    return;
  }
  LX_Replacement file;
  const int fd = file.Create(path);
  FILE* f = fd >= 0 ? LX_Open_Descriptor_Stream(fd, "wb") : nullptr;
  if (!f) {
    const int err = errno;
    file.Discard();
    file.Report_Failure(caller, path, err);
    return;
  }
  if (!curr_scene->quiet) Lx_Report_Error(LX_INFO, "INFO_TXTR_MIP_SAVE", caller, path.c_str());
  LX_Mip_Header h;
  h.image_type = n->image_type;
  h.name = base;
  h.width = n->width;
  h.height = n->height;
  h.channels = n->channels;
  h.u_scale = n->u_scale;
  h.v_scale = n->v_scale;
  h.side = n->side;
  h.top_level = n->top_level;
  h.compressed = curr_scene->compress_mipmaps ? 1 : 0;
  bool ok = LX_Write_Mip_File(f, h, levels_of(n));
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || !file.Place(caller, path)) {
    file.Discard();
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", caller, path.c_str(), "MIPmap data");
    return;
  }
  LX_Repoint_String(&n->cache_path, path.c_str());
}
