// The files an OpenFlight export writes beside its database: the texture
// images converted to the names the database gives them, and one texture
// attribute file (".attr") per image. Both go only into the export
// directory (or the prefix directory) under the image's base name, never
// where the scene's texture path points and never onto the source image.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "toolkit/export/output_file.h"
#include "toolkit/images/image_reader.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/surfaces/image_nodes.h"
#include "translator/exporters/openflight/flt_export.h"

namespace {

constexpr char kFltAttrWriter[] = "LX_FLT_Write_TextureAttrFile()";

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where the image the scene names is; empty when it cannot be found.
std::string find_source(const char* name) {
  std::string found;
  if (FILE* f = LX_Search_Open_File(name, "r", 0, "LM_SEARCHPATH_TEXTURES", &found)) {
    REMOTE_FCLOSE(f);
    return found.empty() ? std::string(name) : found;
  }
  return {};
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return !a.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

// The image's width and height, or -1 each when it cannot be read.
void image_size(const LX_Image_Node* image, std::int32_t* width, std::int32_t* height) {
  *width = *height = -1;
  const std::string found = find_source(image->file_name);
  if (found.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kFltAttrWriter, "image", image->file_name);
    return;
  }
  std::int16_t type = image->image_type;
  if (type <= 0) {
    LdToken token = nullptr;
    if (Lx_Determine_Image_File_Type(found.c_str(), &token) == 0 && token)
      type = static_cast<std::int16_t>(LX_TranslateFromToken(token));
  }
  LX_Image_Input input;
  if (!LX_Open_Image_File(found.c_str(), type, &input)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kFltAttrWriter, "image", image->file_name);
    return;
  }
  int w = 0, h = 0, channels = 0, flip = 0;
  if (ReadImageHeader(input, type, image->file_name, &w, &h, &channels, &flip, found.c_str()) == 0) {
    *width = w;
    *height = h;
  }
  CloseImageInputDriver(input, type);
}

void put32(std::uint8_t*& p, std::int32_t v) { p = flt_put32(p, v); }

}  // namespace

std::string lx_flt_texture_directory() {
  if (flt_out.prefix.empty()) return flt_state.export_directory;
  if (LX_Check_Filename_Abs_Rel(flt_out.prefix.c_str())) return flt_out.prefix;
  return flt_state.export_directory + flt_out.prefix;
}

void lx_flt_convert_textures() {
  const std::string extension = flt_out.bitmap_extension.empty() ? std::string(".rgb") : flt_out.bitmap_extension;
  const int depth = flt_out.texture_bitmap_depth;
  const bool mapped = depth >= 1 && depth <= 8;
  for (const FLT_Texture_Entry& e : lx_flt_textures()) {
    if (e.source == e.written) continue;
    const std::string found = find_source(e.image->file_name);
    if (same_file(found, e.file)) continue;  // already the file the database names
    // An image of a type that is not read (a PNG) cannot be converted; the
    // attribute pass reads every header and says so, once.
    if (!found.empty() && LX_Unread_Image_Type(found.c_str())) continue;
    const std::string directory = directory_of(e.file);
    if (!directory.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(directory, ec);
    }
    const std::string options = LX_Texture_Palette_Option(depth, e.image_type, false);
    LX_Convert_Image_File_Format(e.image->file_name, e.file.c_str(), directory.c_str(), e.image_type,
                                 extension.c_str(), options.c_str(), 1, flt_out.texture_x_res,
                                 flt_out.texture_y_res, mapped ? 1 : 0);
  }
}

void LX_FLT_Write_TextureAttrFiles() {
  for (const FLT_Texture_Entry& e : lx_flt_textures()) {
    std::string directory = directory_of(e.file);
    std::error_code ec;
    if (!directory.empty() && !std::filesystem::is_directory(directory, ec)) directory = flt_state.export_directory;
    const std::size_t slash = e.file.find_last_of("/\\");
    const std::string path = directory + (slash == std::string::npos ? e.file : e.file.substr(slash + 1)) + ".attr";

    std::int32_t width, height;
    image_size(e.image, &width, &height);
    if (flt_out.convert_texture_images) {
      if (flt_out.texture_x_res != 1) width = flt_out.texture_x_res;
      if (flt_out.texture_y_res != 1) height = flt_out.texture_y_res;
    }
    std::uint8_t bytes[1584] = {};
    std::uint8_t* p = bytes;
    for (std::int32_t v : {width, height, 1000, 1000, 0, 0, 4, 1, 1, 0, 0, 0, 0, 0, 0})
      put32(p, v);
    put32(p, flt_out.decal_textures ? 2 : 0);
    p += 36;
    p = flt_put_float64(p, 1000.0);
    p = flt_put_float64(p, 1000.0);
    put32(p, 0);
    put32(p, flt_out.revision);

    LX_Output_File out;
    if (!out.Open(path, kFltAttrWriter)) continue;
    if (REMOTE_FWRITE(bytes, 1, sizeof bytes, out.Stream()) != sizeof bytes) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kFltAttrWriter, path.c_str(),
                      std::strerror(errno ? errno : EIO));
      out.Discard();
      continue;
    }
    out.Commit();
  }
}
