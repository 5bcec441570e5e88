// The files an OpenFlight export writes beside its database: the texture
// images converted to the names the database gives them, and one texture
// attribute file (".attr") beside each image in the export directory. Both
// go only into the export directory (or the prefix directory) under the
// image's base name, never where the scene's texture path points and never
// onto the source image.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "toolkit/export/output_file.h"
#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_reader.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/name_claims.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/surfaces/image_nodes.h"
#include "translator/exporters/openflight/flt_export.h"

namespace {

constexpr char kFltAttrWriter[] = "LX_FLT_Write_TextureAttrFile()";

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The width and height of the image file `name`, read at `path` (where
// its content is now), or -1 each when it cannot be read.
void image_size(const std::string& name, const std::string& path, std::int32_t* width, std::int32_t* height) {
  *width = *height = -1;
  LX_Image_Input input;
  // The export's texture reference has said what an image of a type that
  // is not read (a PNG) is; it has no size here.
  // `path` may be a temporary name: where the bytes say nothing, the
  // image's own name does.
  const LX_Image_File_Kind kind = LX_Image_File_Type(path);
  if (kind.unread) return;
  std::int16_t type = kind.type;
  if (!kind.by_bytes && LX_Find_File_Type(name.c_str(), &type) != 0) type = 0;
  if (type <= 0 || !LX_Open_Image_File(path.c_str(), type, &input)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kFltAttrWriter, "image", name.c_str());
    return;
  }
  int w = 0, h = 0, channels = 0, flip = 0;
  if (ReadImageHeader(input, type, name.c_str(), &w, &h, &channels, &flip, path.c_str()) == 0) {
    *width = w;
    *height = h;
  }
  CloseImageInputDriver(input, type);
}

void put32(std::uint8_t*& p, std::int32_t v) { p = flt_put32(p, v); }

// True when an earlier entry names the same file (two spellings of one
// image share its converted file): the file is made once.
bool made_before(const FLT_Texture_Entry& entry) {
  for (const FLT_Texture_Entry& e : lx_flt_textures()) {
    if (&e == &entry) return false;
    if (!e.file.empty() && e.file == entry.file) return true;
  }
  return false;
}

}  // namespace

std::string lx_flt_texture_directory() {
  if (flt_out.prefix.empty()) return flt_state.export_directory;
  if (LX_Check_Filename_Abs_Rel(flt_out.prefix.c_str())) return flt_out.prefix;
  return flt_state.export_directory + flt_out.prefix;
}

bool lx_flt_convert_textures() {
  const std::string extension = flt_out.bitmap_extension.empty() ? std::string(".rgb") : flt_out.bitmap_extension;
  const int depth = flt_out.texture_bitmap_depth;
  const bool mapped = depth >= 1 && depth <= 8;
  bool written_all = true;
  for (const FLT_Texture_Entry& e : lx_flt_textures()) {
    if (!e.convert || LX_Same_File(e.found, e.file) || made_before(e)) continue;
    const std::string directory = directory_of(e.file);
    if (!directory.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(directory, ec);
    }
    const std::string options = LX_Texture_Palette_Option(depth, e.image_type, false);
    if (LX_Convert_Image_File_Format(e.found.c_str(), e.file.c_str(), directory.c_str(), e.image_type,
                                     extension.c_str(), options.c_str(), 1, flt_out.texture_x_res,
                                     flt_out.texture_y_res, mapped ? 1 : 0) == 0)
      written_all = false;
  }
  return written_all;
}

bool LX_FLT_Write_TextureAttrFiles() {
  bool written_all = true;
  for (const FLT_Texture_Entry& e : lx_flt_textures()) {
    // The attributes lie beside the image, and files are written only into
    // the export (or prefix) directory: an image named where the scene has
    // it gets none, and a missing one none either.
    if (made_before(e)) continue;
    std::string directory = directory_of(e.file);
    // A converted image is still held back with the database, under its
    // temporary name.
    const std::string written = e.file.empty() ? std::string() : LX_Output_Content(e.file);
    std::error_code ec;
    if (written.empty() || !std::filesystem::exists(written, ec)) continue;
    if (!e.convert && !LX_Same_File(directory.empty() ? "." : directory, lx_flt_texture_directory().empty()
                                                                          ? std::string(".")
                                                                          : lx_flt_texture_directory()))
      continue;
    const std::size_t slash = e.file.find_last_of("/\\");
    const std::string path = directory + (slash == std::string::npos ? e.file : e.file.substr(slash + 1)) + ".attr";

    // The size of the image written, as it is on disk.
    std::int32_t width, height;
    image_size(e.file, written, &width, &height);
    if (width < 0 || height < 0) continue;  // no attributes of an image not read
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

    // A name made here, as the image's is: never written into a pipe or
    // device, nor onto another file of the run.
    std::string claimed;
    auto only = [&](unsigned n) { return n == 0 ? path : std::string(); };
    if (!LX_Claim_First_Free(LX_Claim_Owner_Of_Output(e.file), only, "texture attribute file", kFltAttrWriter,
                             &claimed)) {
      written_all = false;
      continue;
    }
    // The attributes an earlier export of the run wrote for this very
    // image are these: taken as they stand.
    const std::string made =
        LX_Made_From(written, "texture attributes " + std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    if (LX_Is_Run_Output_Made_As(path, made)) continue;
    LX_Output_File out;
    if (!out.Open(path, kFltAttrWriter)) {
      written_all = false;
      continue;
    }
    if (REMOTE_FWRITE(bytes, 1, sizeof bytes, out.Stream()) != sizeof bytes) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kFltAttrWriter, path.c_str(),
                      std::strerror(errno ? errno : EIO));
      out.Discard();
      written_all = false;
      continue;
    }
    if (!out.Commit()) {
      written_all = false;
      continue;
    }
    LX_Note_Output_Made_As(path, made);
  }
  return written_all;
}
