// Texture image conversion for exporters: a source image found along the
// texture search path is written again in another image type, at its own
// size or at a new one, through a temporary output driver while every other
// driver is switched off. Whatever happens, the drivers are given back
// their states and the temporary one is removed; a target is left only
// when every row of it was written.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/images/texture_files.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/text_format.h"

namespace {

const char* const kConvertCaller = "LX_Convert_Image_File_Format()";
const char* const kTempDriver = "LUMORA__TARGA_TEMP_OUTPUT_DRIVER";
constexpr std::int32_t kMaxTargetSide = 8192;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// 0: the smallest power of two not below the source's; 1: the source's;
// anything else as asked. In 32 bits, so that large sources do not wrap.
std::int32_t target_side(std::int16_t asked, std::int32_t source) {
  if (asked == 1) return source;
  if (asked != 0) return asked;
  std::int32_t side = 1;
  while (side < source && side < (std::int32_t{1} << 30)) side <<= 1;
  return side;
}

// The states of the output drivers, switched off for the conversion, and
// the source and target records: given back on every way out.
class Conversion_Scope {
 public:
  Conversion_Scope() {
    LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 1, nullptr);
  }
  ~Conversion_Scope() {
    if (target_open_) LX_Abandon_Image_Save(&target);
    if (source_open_) {
      int status = 0;
      Lx_Image_Load(&source, nullptr, &status, Lt_CLOSE, Lt_CMDEND);
    }
    if (driver_made_) LX_Remove_Output_Driver(kTempDriver);
    LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 0, nullptr);
  }
  Conversion_Scope(const Conversion_Scope&) = delete;
  Conversion_Scope& operator=(const Conversion_Scope&) = delete;

  LdImage source{};
  LdImage target{};
  bool source_open_ = false;
  bool target_open_ = false;
  bool driver_made_ = false;

  // Closes the target; true when its file is in place.
  bool close_target() {
    target_open_ = false;
    int status = 0;
    Lx_Image_Save(&target, &status, Lt_CLOSE, Lt_CMDEND);
    return status == 0;
  }
};

struct Plane_Buffer {
  unsigned char* data = nullptr;
  ~Plane_Buffer() { std::free(data); }
};

bool copy_same_size(Conversion_Scope& scope, const std::string& source_name) {
  LdImage& src = scope.source;
  LdImage& dst = scope.target;
  const std::size_t width = static_cast<std::size_t>(src.width);
  const bool grey = src.channels <= 2;
  const bool alpha = src.channels == 2 || src.channels == 4;
  for (std::int32_t y = 0; y < src.height; ++y) {
    int status = 0;
    Lx_Image_Load(&src, nullptr, &status, Lt_READSCANLINE, Lt_CMDEND);
    if (status != 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_ROW", kConvertCaller, static_cast<int>(y), source_name.c_str());
      return false;
    }
    std::memcpy(dst.red, src.red, width);
    std::memcpy(dst.green, grey ? src.red : src.green, width);
    std::memcpy(dst.blue, grey ? src.red : src.blue, width);
    if (alpha) std::memcpy(dst.alpha, src.alpha, width);
    Lx_Image_Save(&dst, &status, Lt_WRITESCANLINE, Lt_CMDEND);
    if (status != 0) return false;
  }
  return true;
}

bool copy_scaled(Conversion_Scope& scope, const std::string& source_name) {
  LdImage& src = scope.source;
  LdImage& dst = scope.target;
  const std::size_t sw = static_cast<std::size_t>(src.width), sh = static_cast<std::size_t>(src.height);
  const std::size_t tw = static_cast<std::size_t>(dst.width), th = static_cast<std::size_t>(dst.height);
  // Planes as the reader fills them: red, then green and blue for colour
  // sources, then alpha where there is one.
  const bool grey = src.channels <= 2;
  const bool alpha = src.channels == 2 || src.channels == 4;
  const int planes = (grey ? 1 : 3) + (alpha ? 1 : 0);
  const std::size_t plane = sw * sh;
  Plane_Buffer work;
  work.data = static_cast<unsigned char*>(LX_Alloc_Mem(kConvertCaller, 0, 1, static_cast<std::int64_t>(plane * planes)));
  if (!work.data) return false;
  for (std::size_t y = 0; y < sh; ++y) {
    int status = 0;
    Lx_Image_Load(&src, nullptr, &status, Lt_READSCANLINE, Lt_CMDEND);
    if (status != 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_ROW", kConvertCaller, static_cast<int>(y), source_name.c_str());
      return false;
    }
    const unsigned char* rows[4] = {src.red, grey ? src.alpha : src.green, src.blue, src.alpha};
    for (int p = 0; p < planes; ++p) std::memcpy(work.data + p * plane + y * sw, rows[p], sw);
  }
  Plane_Buffer scaled[4];
  for (int p = 0; p < planes; ++p) {
    scaled[p].data = Lx_Image_Scale(work.data + p * plane, src.width, src.height, 1, nullptr, dst.width, dst.height);
    if (!scaled[p].data) return false;
  }
  std::free(work.data);
  work.data = nullptr;
  for (std::size_t y = 0; y < th; ++y) {
    const std::size_t at = y * tw;
    std::memcpy(dst.red, scaled[0].data + at, tw);
    std::memcpy(dst.green, (grey ? scaled[0] : scaled[1]).data + at, tw);
    std::memcpy(dst.blue, (grey ? scaled[0] : scaled[2]).data + at, tw);
    if (alpha) std::memcpy(dst.alpha, scaled[planes - 1].data + at, tw);
    int status = 0;
    Lx_Image_Save(&dst, &status, Lt_WRITESCANLINE, Lt_CMDEND);
    if (status != 0) return false;
  }
  return true;
}

int convert(const char* source, const char* base_name, const char* directory, LdToken type, const char* extension,
            const char* options, std::int16_t rewrite, std::int16_t width, std::int16_t height, std::int16_t quantize) {
  if (!source || !*source) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_NAME", kConvertCaller, "");
    return 0;
  }
  // The target: the directory, "/", the base name, the extension. Names
  // written on Windows separate their folders with backslashes.
  // Cut at the last dot, as every writer names the file it refers to.
  const std::string base = LX_Image_Stem(LX_Unix_Separators(base_name && *base_name ? base_name : source));
  const std::string ext = extension ? extension : "";
  if (base.empty() || base == "." || base == ".." || ext.find_first_of("/\\") != std::string::npos) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_NAME", kConvertCaller, base_name && *base_name ? base_name : source);
    return 0;
  }
  std::string target = directory ? directory : "";
  if (!target.empty() && !is_separator(target.back())) target += '/';
  target += base + ext;

  int exists = 0;
  if (rewrite == 0 && Lx_File_Exists(target.c_str(), &exists) && exists) return 1;

  std::string found;
  if (!LX_Find_Texture_Image(source, &found, LX_RECOVERABLE)) return 0;
  // The source is what its bytes say, whatever its name.
  const LX_Image_File_Kind kind = LX_Image_File_Type(found);
  if (!kind.type) {
    // An image of a known type that is not read (a PNG) is named for what it is.
    if (kind.unread)
      Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_TYPE_NOT_READ", kConvertCaller, source, kind.unread);
    else
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_FILETYPE", kConvertCaller, source);
    return 0;
  }
  const LdToken source_type = Convert_ImageFileType_To_LdToken(kind.type);
  LX_Note_Run_Side_Input(found);
  if (LX_Same_File(found, target)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_SAME", kConvertCaller, found.c_str());
    LX_Count_Refused_Output();
    return 0;
  }
  // The image this run made from this source, just so, is that image for
  // the rest of the run: a later export takes it as it stands, with no
  // second copy and no backup of it.
  const std::string made =
      LX_Made_From(found, LX_Format("converted: %s, %d x %d, rewrite %d, quantize %d, '%s'", LX_Image_Writer_Name(type),
                                    width, height, rewrite, quantize, options ? options : ""));
  if (LX_Is_Run_Output_Made_As(target, made)) return 1;

  Conversion_Scope scope;
  int status = 0;
  Lx_Image_Load(&scope.source, "LM_WORKING_DIR", &status, Lt_READHEADER, source_type, found.c_str(), Lt_CMDEND);
  if (status != 0) return 0;
  scope.source_open_ = true;
  const LdImage& src = scope.source;
  Lx_Report_Error(LX_INFO, "INFO_TXTR_LD_IMG", kConvertCaller,
                  static_cast<long long>(src.width) * src.height * src.channels, source);

  std::int32_t no_count = -1;
  if (Lx_Output_Driver(kTempDriver, Lt_FILE, type, Lt_CMDSEP, Lt_FILENAME, target.c_str(), Lt_CMDSEP, Lt_MODE,
                       src.channels == 2 || src.channels == 4 ? Lt_RGBA : Lt_RGB, Lt_CMDSEP, Lt_IMAGEQUANTIZE,
                       Lt_ENABLED, quantize ? Lt_ON : Lt_OFF, Lt_CMDSEP, Lt_NUMCOLORS, &no_count, Lt_CMDEND) != 0)
    return 0;
  scope.driver_made_ = true;
  if (options && *options && Lx_Output_Driver(kTempDriver, Lt_OPTIONSTRING, options, Lt_CMDEND) != 0) return 0;

  std::int32_t tw = src.width, th = src.height;
  const bool same = rewrite == 0 || (width == 1 && height == 1) || (width == src.width && height == src.height);
  if (!same) {
    if (width < 0 || height < 0) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_SIZE", kConvertCaller, static_cast<int>(width), static_cast<int>(height));
      return 0;
    }
    tw = target_side(width, src.width);
    th = target_side(height, src.height);
  }
  if (tw < 2 || th < 2 || tw > kMaxTargetSide || th > kMaxTargetSide) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_TOO_LARGE", kConvertCaller, static_cast<long long>(tw),
                    static_cast<long long>(th), target.c_str());
    return 0;
  }

  LdImage& dst = scope.target;
  dst.width = tw;
  dst.height = th;
  dst.channels = src.channels == 1 ? 3 : src.channels == 2 ? 4 : src.channels;
  dst.orientation = src.orientation;
  Lx_Image_Save(&dst, &status, Lt_WRITEHEADER, Lt_CMDEND);
  if (status != 0) return 0;
  scope.target_open_ = true;

  const bool rows_ok = (tw == src.width && th == src.height) ? copy_same_size(scope, source)
                                                              : copy_scaled(scope, source);
  if (!rows_ok) return 0;
  if (!scope.close_target()) return 0;
  LX_Note_Output_Made_As(target, made);
  return 1;
}

}  // namespace

bool LX_Texture_Image_Decodes(const std::string& path) {
  // A question, not a read: the caller says what it makes of a no.
  const LdToken type = path.empty() ? nullptr : LX_Image_File_Token(path);
  if (!type) return false;
  LdImage image{};
  int status = 0;
  Lx_Image_Load(&image, "LM_WORKING_DIR", &status, Lt_READHEADER, type, path.c_str(), Lt_CMDEND);
  const bool decodes = status == 0 && image.width > 0 && image.height > 0;
  int closed = 0;
  if (image.internal) Lx_Image_Load(&image, nullptr, &closed, Lt_CLOSE, Lt_CMDEND);
  return decodes;
}

bool LX_Find_Texture_Image(const char* source, std::string* found, int severity) {
  found->clear();
  if (!source || !*source) return false;
  // A scene's image comes here as the file its name was resolved to where
  // it was read, which stands as written; a caller's own name is taken from
  // the current folder.
  const LX_Texture_File file = LX_Resolve_Texture_File(source, std::string());
  if (file.found()) {
    *found = file.path;
    return true;
  }
  if (severity) LX_Report_Texture_Not_Found(severity, source);
  return false;
}

void LX_Report_Texture_Not_Found(int severity, const char* source) {
  Lx_Report_Error(severity, "ERR_IMG_CONVERT_NOT_FOUND", kConvertCaller, source ? source : "",
                  LX_Texture_Search_Places(source).c_str());
}

void LX_Report_Texture_Missing(const char* caller, const char* name, const std::string& written_file,
                               const std::string& reference) {
  Lx_Report_Error(LX_WARNING, "WARN_EXPORT_TEXTURE_MISSING", caller, name ? name : "",
                  LX_Texture_Search_Places(name).c_str(), written_file.c_str(), reference.c_str());
}

std::string LX_Texture_Search_Places(const char* source) {
  const std::string name = LX_Unix_Separators(source ? source : "");
  if (LX_Is_Absolute_Name(name) && !LX_Is_Foreign_Path(name)) return "'" + name + "'";
  // The folders that exist of those searched, each once: the inputs'
  // folders, where a name was looked for as it was read, and the path;
  // said again for every missing image of a run, and found once.
  std::vector<std::string> folders = LX_Input_Folders();
  for (std::string& folder : LX_Search_Path_Folders("LM_SEARCHPATH_TEXTURES")) folders.push_back(std::move(folder));
  std::string key;
  for (const std::string& folder : folders) key += folder + '\0';
  static std::mutex said_lock;
  static std::string said_for, said;
  {
    const std::lock_guard<std::mutex> hold(said_lock);
    if (!said_for.empty() && said_for == key) return said;
  }
  std::vector<std::string> listed;
  std::string looked;
  for (const std::string& folder : folders) {
    std::error_code error;
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    if (!std::filesystem::is_directory(normal, error) ||
        std::find(listed.begin(), listed.end(), normal) != listed.end())
      continue;
    listed.push_back(normal);
    looked += (looked.empty() ? "" : ", ") + normal;
  }
  looked += looked.empty() ? "the folders of PATH" : " and the folders of PATH";
  const std::lock_guard<std::mutex> hold(said_lock);
  said_for = key;
  said = looked;
  return looked;
}

std::string LX_Texture_Palette_Option(int depth, LdToken type, bool sgi_keeps) {
  if (depth < 1 || depth > 8 || type == Lt_JPEG || type == Lt_PPM || type == Lt_SOFTPIC ||
      (sgi_keeps && type == Lt_SGIIMG))
    return std::string();
  return "colormaplength = " + std::to_string(depth);
}

int LX_Convert_Image_File_Format(const char* source, const char* base_name, const char* directory, LdToken type,
                                 const char* extension, const char* options, std::int16_t rewrite, std::int16_t width,
                                 std::int16_t height, std::int16_t quantize) {
  try {
    return convert(source, base_name, directory, type, extension, options, rewrite, width, height, quantize);
  } catch (const std::bad_alloc&) {
    throw;  // no fault of this image: the run is short of memory
  } catch (const std::exception& e) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_IMG_CONVERT_FAILED", kConvertCaller, source ? source : "", e.what());
    return 0;
  }
}

int Lx_Convert_Image_File_Format(const char* source, const char* base_name, const char* directory, LdToken type,
                                 const char* extension, const char* options, int rewrite, int width, int height,
                                 int quantize, ...) {
  static const char* const caller = "Lx_Convert_Image_File_Format()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, quantize);
  const void* end = va_arg(ap, const void*);
  va_end(ap);
  if (end != Lt_CMDEND) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 0;
  }
  return LX_Convert_Image_File_Format(source, base_name, directory, type, extension, options,
                                      static_cast<std::int16_t>(rewrite), static_cast<std::int16_t>(width),
                                      static_cast<std::int16_t>(height), static_cast<std::int16_t>(quantize));
}
