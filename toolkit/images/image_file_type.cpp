// The type of an image file (image_file_type.h): signatures first, a
// Targa header's own consistency next, the name's extension last.
#include "toolkit/images/image_file_type.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_types.h"
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"

namespace {

constexpr std::size_t kHead = 32;

struct Signature {
  std::int16_t type;
  std::string_view magic;
  std::size_t at;
};

// The readers' types that say what they are in their first bytes. BMP,
// FLIC and SGI have short marks, so their headers are checked further
// below (plausible()).
constexpr Signature kSignatures[] = {
    {LX_IMAGE_JPEG, "\xff\xd8\xff", 0},
    {LX_IMAGE_TIFF, std::string_view("II*\0", 4), 0},
    {LX_IMAGE_TIFF, std::string_view("MM\0*", 4), 0},
    {LX_IMAGE_TIFF, std::string_view("II+\0", 4), 0},
    {LX_IMAGE_TIFF, std::string_view("MM\0+", 4), 0},
    {LX_IMAGE_GIF, "GIF87a", 0},
    {LX_IMAGE_GIF, "GIF89a", 0},
    {LX_IMAGE_PSD, "8BPS", 0},
    {LX_IMAGE_SOFTPIC, "\x53\x80\xf6\x34", 0},
    {LX_IMAGE_SGIIMG, "\x01\xda", 0},
    {LX_IMAGE_BMP, "BM", 0},
    {LX_IMAGE_FLIC, "\x11\xaf", 4},
    {LX_IMAGE_FLIC, "\x12\xaf", 4},
    {LX_IMAGE_IFF, "FORM", 0},
};

// Image types no reader here takes, by their first bytes or, failing
// those, their extension: said for what they are rather than as an image
// that does not decode.
struct Unread_Type {
  const char* name;
  std::string_view magic;  // at offset `at`
  std::size_t at;
  const char* extensions[2];
};

constexpr Unread_Type kUnreadTypes[] = {
    {"PNG", std::string_view("\x89PNG\r\n\x1a\n", 8), 0, {".png", nullptr}},
    {"WebP", "WEBP", 8, {".webp", nullptr}},
    {"OpenEXR", "\x76\x2f\x31\x01", 0, {".exr", nullptr}},
    {"JPEG 2000", std::string_view("\0\0\0\x0cjP  ", 8), 0, {".jp2", ".j2k"}},
    {"JPEG 2000", "\xff\x4f\xff\x51", 0, {nullptr, nullptr}},
    {"Radiance HDR", "#?RADIANCE", 0, {".hdr", nullptr}},
    {"Radiance HDR", "#?RGBE", 0, {nullptr, nullptr}},
    {"DirectDraw Surface", "DDS ", 0, {".dds", nullptr}},
};

unsigned u16le(std::string_view h, std::size_t at) {
  return static_cast<unsigned char>(h[at]) | static_cast<unsigned>(static_cast<unsigned char>(h[at + 1])) << 8;
}

std::uint32_t u32le(std::string_view h, std::size_t at) {
  return u16le(h, at) | static_cast<std::uint32_t>(u16le(h, at + 2)) << 16;
}

bool has(std::string_view head, std::string_view magic, std::size_t at) {
  return head.size() >= at + magic.size() && head.substr(at, magic.size()) == magic;
}

// The rest of a short mark's header holds together.
bool plausible(std::int16_t type, std::string_view h) {
  switch (type) {
    case LX_IMAGE_SGIIMG:  // storage 0 or 1, 1 or 2 bytes a channel
      return h.size() >= 4 && static_cast<unsigned char>(h[2]) <= 1 && (h[3] == 1 || h[3] == 2);
    case LX_IMAGE_BMP: {  // a known size of the information header
      if (h.size() < 18) return false;
      const std::uint32_t info = u32le(h, 14);
      return info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 ||
             info == 124;
    }
    case LX_IMAGE_FLIC: return h.size() >= 12 && u16le(h, 8) > 0 && u16le(h, 10) > 0;
    case LX_IMAGE_IFF: return has(h, "ILBM", 8) || has(h, "PBM ", 8);
    case LX_IMAGE_PSD: return h.size() >= 6 && h[4] == 0 && (h[5] == 1 || h[5] == 2);
    default: return true;
  }
}

// A Targa file has no mark: its header is taken for one when every field
// holds a value the format allows and the file is long enough for it.
bool targa_header(std::string_view h, std::uint64_t size) {
  if (h.size() < 18) return false;
  const unsigned id_length = static_cast<unsigned char>(h[0]);
  const unsigned map_type = static_cast<unsigned char>(h[1]);
  const unsigned image_type = static_cast<unsigned char>(h[2]);
  const unsigned map_length = u16le(h, 5), map_bits = static_cast<unsigned char>(h[7]);
  const unsigned width = u16le(h, 12), height = u16le(h, 14);
  const unsigned depth = static_cast<unsigned char>(h[16]), descriptor = static_cast<unsigned char>(h[17]);
  if (map_type > 1 || width == 0 || height == 0 || (descriptor & 0xC0) != 0 || (descriptor & 0x0F) > 8) return false;
  const unsigned kind = image_type & 7;
  if ((image_type & ~8u) == 0 || (image_type & ~8u) > 3) return false;
  if (kind == 1 && (map_type != 1 || depth != 8)) return false;
  if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (kind == 3 && depth != 8 && depth != 16) return false;
  std::uint64_t map_bytes = 0;
  if (map_type == 1) {
    if (map_length == 0 || (map_bits != 15 && map_bits != 16 && map_bits != 24 && map_bits != 32)) return false;
    map_bytes = static_cast<std::uint64_t>(map_length) * ((map_bits + 7) / 8);
  }
  const std::uint64_t pixels = (image_type & 8) ? 1 : std::uint64_t{width} * height * ((depth + 7) / 8);
  return size >= 18 + id_length + map_bytes + pixels;
}

bool ends_with_lower(const std::string& name, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != tail[i]) return false;
  return true;
}

bool has_signature(std::int16_t type) {
  for (const Signature& s : kSignatures)
    if (s.type == type) return true;
  return false;
}

std::string head_of(const std::string& path, std::uint64_t* size) {
  *size = 0;
  std::string head;
  FILE* f = LX_Open_Named_File(path.c_str(), "rb");
  if (!f) return head;
  head.resize(kHead);
  head.resize(REMOTE_FREAD(head.data(), 1, kHead, f));
  if (REMOTE_FSEEK(f, 0, SEEK_END) == 0) {
    const long end = REMOTE_FTELL(f);
    if (end > 0) *size = static_cast<std::uint64_t>(end);
  }
  REMOTE_FCLOSE(f);
  if (*size < head.size()) *size = head.size();
  return head;
}

}  // namespace

LX_Image_File_Kind LX_Image_Bytes_Type(std::span<const unsigned char> bytes, std::uint64_t size,
                                       const std::string& name) {
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kHead));
  LX_Image_File_Kind kind;
  for (const Signature& s : kSignatures) {
    if (has(head, s.magic, s.at) && plausible(s.type, head)) {
      kind.type = s.type;
      kind.by_bytes = true;
      return kind;
    }
  }
  for (const Unread_Type& t : kUnreadTypes) {
    if (has(head, t.magic, t.at)) {
      kind.unread = t.name;
      kind.by_bytes = true;
      return kind;
    }
  }
  std::int16_t named = 0;
  if (LX_Find_File_Type(name.c_str(), &named) != 0) named = 0;
  // A Targa name, a name of a type with a mark the bytes do not hold (a
  // Targa file named ".jpg"), or of none, leaves the Targa header to be
  // looked at; the other types without a mark go by their name.
  if ((named == 0 || named == LX_IMAGE_TARGA || has_signature(named)) && targa_header(head, std::max<std::uint64_t>(size, head.size()))) {
    kind.type = LX_IMAGE_TARGA;
    kind.by_bytes = true;
    return kind;
  }
  kind.type = named;
  if (named == 0)
    for (const Unread_Type& t : kUnreadTypes)
      for (const char* extension : t.extensions)
        if (extension && ends_with_lower(name, extension)) kind.unread = t.name;
  return kind;
}

LX_Image_File_Kind LX_Image_File_Type(const std::string& path) {
  std::uint64_t size = 0;
  const std::string head = head_of(path, &size);
  return LX_Image_Bytes_Type(
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(head.data()), head.size()), size, path);
}

const char* LX_Image_Kind_Extension(const LX_Image_File_Kind& kind) {
  static constexpr struct {
    std::int16_t type;
    const char* extension;
  } kExtensions[] = {
      {LX_IMAGE_TIFF, ".tif"}, {LX_IMAGE_TARGA, ".tga"},  {LX_IMAGE_GIF, ".gif"},    {LX_IMAGE_FLIC, ".flc"},
      {LX_IMAGE_JPEG, ".jpg"}, {LX_IMAGE_BMP, ".bmp"},    {LX_IMAGE_IFF, ".iff"},    {LX_IMAGE_SOFTPIC, ".pic"},
      {LX_IMAGE_SGIIMG, ".rgb"}, {LX_IMAGE_PSD, ".psd"}, {LX_IMAGE_EIIMG, ".img"},
  };
  for (const auto& e : kExtensions)
    if (kind.type && e.type == kind.type) return e.extension;
  if (kind.unread)
    for (const Unread_Type& t : kUnreadTypes)
      if (t.name == std::string_view(kind.unread) && t.extensions[0]) return t.extensions[0];
  return "";
}

LdToken LX_Image_File_Token(const std::string& path) {
  const LX_Image_File_Kind kind = LX_Image_File_Type(path);
  return kind.type ? Convert_ImageFileType_To_LdToken(kind.type) : nullptr;
}

LdToken LX_Image_Extension_Token(const std::string& extension) {
  // Any base name: only what the extension says counts.
  LdToken token = nullptr;
  return Lx_Determine_Image_File_Type(("x" + extension).c_str(), &token) == 0 ? token : nullptr;
}

bool LX_Image_File_Is(const std::string& path, LdToken type) {
  return type && LX_Image_File_Token(path) == type;
}
