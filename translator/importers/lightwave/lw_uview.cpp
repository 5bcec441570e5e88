// UView files: texture coordinates for every corner of every polygon of a
// LightWave object, and an image per surface, in a ".uv" text file beside
// the object. Counts are checked against the file's size before anything
// is reserved for them.
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/common/import_numbers.h"
#include "translator/importers/lightwave/lw_import.h"
#include "translator/importers/lightwave/lw_messages.h"
#include "translator/importers/lightwave/lw_text.h"

namespace {

// LW_UVIEW_File_Parser finds the side file by swapping the object's extension, so "a.b/ship" gives
// "a.b/ship.uv" because a dot in a folder name is left alone. One Uview_Parser then reads front to
// back: version, names, images and polygons. A failure empties the data again, so the caller gets
// either a complete result with loaded set or none. LW_UVIEW_Image_For later picks a surface's
// image from that result.
std::string uview_path_of(const char* object_path) {
  std::string path = object_path;
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".uv";
}

// Trimming comes first, so only the trimmed name counts towards the 511 bytes.
std::string trimmed(std::string_view text) {
  text = LX_Trim_Name(text);
  if (text.size() > 511) text = text.substr(0, 511);
  return std::string(text);
}

class Uview_Parser {
 public:
  Uview_Parser(LX_File_Reader& file, LW_UVIEW_Data& data) : text_(file), data_(data), limit_(file.Size()) {}

  bool Parse() {
    // Only loads the first line with text; the version is read from that same line.
    text_.Next_Line();
    std::int64_t version = 0;
    // A version that is not a number becomes 0 and is refused like any other unsupported one.
    if (!integer(&version)) version = 0;
    if (version != 1 && version != 2) {
      Import_IO_printf(kLwUviewVersion, object_path_.c_str(), int(version));
      return false;
    }
    data_.version = int(version);
    std::int64_t images = 0;
    // Version 2 has one count for both lists, surface names first; version 1 lists images alone.
    if (version == 2) {
      if (!count(&images)) return fail(kLwUviewSurfaces);
      for (std::int64_t i = 0; i < images; ++i) data_.surfaces.push_back(name());
    } else if (!count(&images)) {
      return fail(kLwUviewImages);
    }
    for (std::int64_t i = 0; i < images; ++i) {
      std::string image = name();
      // The empty name still takes its place in the list, so that later images keep their
      // positions.
      if (image == "NULL" || image == "null") image.clear();
      if (lw_strip_filepaths_from_images && !image.empty()) {
        const std::size_t slash = image.find_last_of('/');
        if (slash != std::string::npos) image.erase(0, slash + 1);
      }
      data_.images.push_back(std::move(image));
    }
    std::int64_t polygons = 0;
    if (!count(&polygons)) return fail(kLwUviewPolygonCount);
    data_.per_polygon.reserve(std::size_t(polygons));
    data_.coords.reserve(1024);
    for (std::int64_t p = 0; p < polygons; ++p) {
      std::int64_t unused = 0, n = 0;
      if (!integer(&unused) || !count(&n)) return fail(kLwUviewToFollow);
      // Corners of all polygons share one list, so a polygon starts at the sum of the counts
      // before it: after 3 and 4, at index 7.
      data_.per_polygon.push_back(static_cast<std::int32_t>(n));
      for (std::int64_t k = 0; k < n; ++k) {
        float u = 0, v = 0;
        std::string_view word;
        if (!text_.Next_Word(&word) || !Import_Parse_Float(word, &u)) return fail(kLwUviewCoords);
        if (!LX_Number_Held(u)) return not_held(word);
        // v has to stand on the same line as u, while u itself may begin on a later line.
        if (!text_.Word_On_Line(&word) || !Import_Parse_Float(word, &v)) return fail(kLwUviewCoords);
        if (!LX_Number_Held(v)) return not_held(word);
        std::string_view extra;
        std::string_view keep_line;
        (void)keep_line;
        text_.Word_On_Line(&extra);  // the unused integer
        ++line_;
        // v is turned over: 0.25 is stored as 0.75.
        data_.coords.push_back({u, 1.0f - v, 1.0f});
      }
      ++line_;
    }
    data_.loaded = true;
    return true;
  }

  // Must be set before Parse, whose version message names it.
  std::string object_path_;

 private:
  bool integer(std::int64_t* out) {
    std::string_view word;
    if (!text_.Next_Word(&word) || !Import_Parse_Integer(word, out)) return false;
    ++line_;
    return true;
  }
  // A count that the rest of the file can hold (each item needs a byte).
  bool count(std::int64_t* out) {
    return integer(out) && *out >= 0 && std::uint64_t(*out) <= limit_;
  }
  // Tries the rest of the current line first, then later lines until one is not blank. At the end
  // of the file it returns an empty name.
  std::string name() {
    std::string_view rest = text_.Rest_Of_Line();
    std::string out = trimmed(rest);
    while (out.empty() && text_.Next_Line()) out = trimmed(text_.Rest_Of_Line());
    ++line_;
    return out;
  }
  bool fail(const char* message) {
    Import_IO_printf(message, line_, data_.path.c_str());
    return false;
  }
  // A number the scene cannot hold: the file is not read, as one that
  // fails is not, and the object goes on without it.
  bool not_held(std::string_view word) {
    LX_Report_File_Not_Read("LW_UVIEW_File_Parser()", "UVIEW .uv", data_.path.c_str(),
                            LX_Number_Not_Held_Cause(text_.Line_Number(), word));
    return false;
  }

  LW_Text text_;
  LW_UVIEW_Data& data_;
  std::uint64_t limit_;
  // Counted by the parser as it reads items, for fail's messages; not_held asks text_ for the real
  // line.
  int line_ = 1;
};

}  // namespace

bool LW_UVIEW_File_Parser(const char* object_path, LW_UVIEW_Data& data) {
  // Cleared first, so an object without a UView file does not keep an earlier one's data.
  data = LW_UVIEW_Data{};
  const std::string path = uview_path_of(object_path);
  int exists = 0;
  Lx_File_Exists(path.c_str(), &exists);
  if (!exists) return false;
  LX_File_Reader file;
  if (!file.Open(path.c_str())) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", "LW_UVIEW_File_Parser()", "UVIEW .uv", path.c_str());
    return false;
  }
  // A side file that cannot be read is said, and the object goes on without it.
  if (!LX_Start_Named_Text(file, "LW_UVIEW_File_Parser()", "UVIEW .uv", path.c_str())) return false;
  data.path = path;
  Uview_Parser parser(file, data);
  parser.object_path_ = object_path;
  if (parser.Parse()) return true;
  data = LW_UVIEW_Data{};
  return false;
}

// Version 1 goes by position, version 2 by the first equal surface name. An empty result means no
// image.
std::string LW_UVIEW_Image_For(const LW_UVIEW_Data& data, std::size_t position, const std::string& read_name) {
  if (!data.loaded) return {};
  if (data.version == 1) return position < data.images.size() ? data.images[position] : std::string();
  for (std::size_t i = 0; i < data.surfaces.size() && i < data.images.size(); ++i)
    if (data.surfaces[i] == read_name) return data.images[i];
  return {};
}
