// The image maps of a Strata StudioPro file: pictures stored in the file
// as run-length packed rows. Each is decoded row by row into a TIFF file
// beside the scene (or where the options say), written through a
// temporary output driver while every other driver is switched off, and
// defined as an image texture that the surfaces' layers link to.
#include <cstring>

#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io_embedded_images.h"
#include "translator/importers/strata/strata_import.h"

namespace {

constexpr char kTempDriver[] = "VavireDaruvudizIZAD";
constexpr char kDecodeFailed[] = "Could not decode image map scanline. Aborting.";

struct Imagemap_Work {
  std::int32_t modification = 0;
  std::uint8_t nameLength = 0, nameFiller = 0;
  std::string fName;
  Rect frame;
  std::int32_t cTableLength = 0;
  std::uint16_t PixelDepth = 0;
  std::uint8_t grayMap = 0, filler = 0;
  std::string cTabHandle;
  std::uint16_t compression = 0, imagePixelDepth = 0, imageheight = 0, imagewidth = 0;
};

Imagemap_Work M;

// The output drivers' states and the open image, given back on every way
// out of a map, an aborted import included.
class Map_Scope {
 public:
  Map_Scope() {
    LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 1, nullptr);
    LdToken confirm = Lt_ON;
    Lx_Inquire_Option(Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, &confirm, Lt_CMDEND);
    confirm_ = confirm;
    Lx_Option(Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, strata_confirm_txtr_overwrites ? Lt_ON : Lt_OFF, Lt_CMDEND);
  }
  ~Map_Scope() {
    if (open) LX_Abandon_Image_Save(&image);
    if (driver_made) LX_Remove_Output_Driver(kTempDriver);
    Lx_Option(Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, confirm_, Lt_CMDEND);
    LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 0, nullptr);
  }
  Map_Scope(const Map_Scope&) = delete;
  Map_Scope& operator=(const Map_Scope&) = delete;

  LdImage image{};
  bool open = false;
  bool driver_made = false;

 private:
  LdToken confirm_ = Lt_ON;
};

void Parse_TSurfacemap(Strata_Stream& s) {
  Strata_Offset_Line(s, "TSurfacemap");
  Check_Class_Version(s, 1, "TSurfacemap");
  M.modification = s.I32();
  M.nameLength = s.U8();
  M.nameFiller = s.U8();
  M.fName = s.Characters(M.nameLength);
}

// The folder by the directory type, and the first four characters of the
// input's base name; the record number follows (the first free from it).
std::string map_folder(const char* input_path, bool* failed) {
  return Import_IO_Embedded_Image_Folder(strata_texture_directory_dst, input_path, strata_textures_directory, failed);
}

std::string map_stem(const char* input_path) { return Import_IO_ExtractBaseFileName(input_path).substr(0, 4); }

std::int16_t row_count(Strata_Stream& s) { return static_cast<std::int16_t>(s.U16()); }

// Reads the rows of the map; writes each into the open image unless
// skipping. False when a row could not be written.
bool read_rows(Strata_Stream& s, LdImage* image, bool skip) {
  const std::size_t width = M.imagewidth;
  // Rows decode into buffers of their own when nothing is written.
  std::vector<unsigned char> scratch(skip ? 3 * width : 0);
  unsigned char* red = skip ? scratch.data() : image->red;
  unsigned char* green = skip ? scratch.data() + width : image->green;
  unsigned char* blue = skip ? scratch.data() + 2 * width : image->blue;
  for (int row = 0; row < M.imageheight; ++row) {
    if (M.imagePixelDepth == 8) {
      const std::int16_t n = row_count(s);
      if (Decode_Scanline(s, red, width, n, skip) != 0) Import_IO_Report_Error(LX_FATAL, kDecodeFailed);
      Strata_Progress_Add(n);
      Strata_Check_Abort();
      if (skip) continue;
      std::memcpy(green, red, width);
      std::memcpy(blue, red, width);
    } else {
      std::int16_t n = row_count(s);
      if (Decode_Scanline(s, red, width, n, skip) != 0) Import_IO_Report_Error(LX_RECOVERABLE, "Decode_Scanine error.");
      Strata_Progress_Add(n);
      n = row_count(s);
      if (Decode_Scanline(s, green, width, n, skip) != 0) Import_IO_Report_Error(LX_FATAL, kDecodeFailed);
      Strata_Progress_Add(n);
      n = row_count(s);
      if (Decode_Scanline(s, blue, width, n, skip) != 0) Import_IO_Report_Error(LX_FATAL, kDecodeFailed);
      Strata_Progress_Add(n);
      Strata_Check_Abort();
      if (skip) continue;
    }
    int status = 0;
    if (Lx_Image_Save(image, &status, Lt_WRITESCANLINE, Lt_CMDEND) != 0 || status != 0) return false;
  }
  return true;
}

void skip_rows_32(Strata_Stream& s) {
  for (std::int64_t i = 0; i < std::int64_t{4} * M.imageheight; ++i) s.Skip(s.U16());
}

}  // namespace

int Decode_Scanline(Strata_Stream& s, unsigned char* row, std::size_t row_size, std::int16_t n, bool skip) {
  if (n < 0) return 1;
  std::int32_t consumed = 0;
  std::size_t p = 0;
  // A row that would run past its width is read to its end but stores
  // nothing beyond it, and fails.
  bool overrun = false;
  while (consumed < n) {
    const std::uint8_t h = s.U8();
    ++consumed;
    if (h < 128) {
      const std::size_t count = std::size_t{h} + 1;
      LX_Byte_Cursor c = s.Bytes(count);
      consumed += static_cast<std::int32_t>(count);
      if (!skip && p + count > row_size) overrun = true;
      if (!skip && !overrun) std::memcpy(row + p, c.Here(), count);
      p += count;
    } else {
      const std::uint8_t value = s.U8();
      ++consumed;
      const std::size_t count = 257u - h;
      if (!skip && p + count > row_size) overrun = true;
      if (!skip && !overrun) std::memset(row + p, value, count);
      p += count;
    }
  }
  return consumed == n && !overrun ? 0 : 1;
}

void Parse_TImagemap(Strata_Stream& s, const char* input_path) {
  M = Imagemap_Work{};
  Parse_TSurfacemap(s);
  Strata_Offset_Line(s, "TImagemap");
  Check_Class_Version(s, 2, "TImagemap");
  LX_Byte_Cursor c = s.Bytes(16);
  M.frame.top = c.U16_BE();
  M.frame.left = c.U16_BE();
  M.frame.bottom = c.U16_BE();
  M.frame.right = c.U16_BE();
  M.cTableLength = c.I32_BE();
  M.PixelDepth = c.U16_BE();
  M.grayMap = c.U8();
  M.filler = c.U8();
  if (M.cTableLength > 0) {
    s.Need(static_cast<std::uint64_t>(M.cTableLength), 1);
    M.cTabHandle = s.Characters(static_cast<std::size_t>(M.cTableLength));
  }
  LX_Byte_Cursor d = s.Bytes(8);
  M.compression = d.U16_BE();
  M.imagePixelDepth = d.U16_BE();
  M.imageheight = d.U16_BE();
  M.imagewidth = d.U16_BE();
  if (M.imagePixelDepth == 1) M.imagePixelDepth = 8;
  if (M.imagePixelDepth != 8 && M.imagePixelDepth != 24 && M.imagePixelDepth != 32)
    Strata_Fail("Bad file format (TImageMap)\n");

  const bool sized = M.imagewidth >= 2 && M.imagewidth <= 8192 && M.imageheight >= 2 && M.imageheight <= 8192;
  bool failed = false;
  const std::string folder =
      (strata_import_select_flag & kStrataSelectTextures) ? map_folder(input_path, &failed) : std::string();
  // A map of 32 bits, or outside the sizes an image can have, is read past.
  if (!(strata_import_select_flag & kStrataSelectTextures) || M.imagePixelDepth == 32 || !sized || failed) {
    if (M.imagePixelDepth == 32) {
      skip_rows_32(s);
    } else {
      read_rows(s, nullptr, true);
    }
    if ((strata_import_select_flag & kStrataSelectTextures) && M.imagePixelDepth != 32 && !failed)
      Import_IO_Report_Error(LX_WARNING, LX_Format("Image map '%s' of %d x %d pixels is read past: maps of 2 to "
                                                   "8192 pixels a side are converted.\n",
                                                   M.fName.c_str(), M.imagewidth, M.imageheight));
    return;
  }

  // The rows are read whatever happens to the image: the file goes on
  // after them.
  bool rows_read = false, header_written = false;
  auto write = [&](const std::string& at) {
    Map_Scope scope;
    Lx_Output_Driver(kTempDriver, Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, at.c_str(), Lt_CMDSEP, Lt_MODE, Lt_RGB,
                     Lt_CMDSEP, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_CMDEND);
    scope.driver_made = true;
    scope.image.width = M.imagewidth;
    scope.image.height = M.imageheight;
    scope.image.channels = 3;
    scope.image.orientation = 0;
    int status = 0;
    const bool skip = Lx_Image_Save(&scope.image, &status, Lt_WRITEHEADER, Lt_CMDEND) != 0 || status != 0;
    header_written = !skip;
    scope.open = !skip;
    rows_read = read_rows(s, &scope.image, skip);
    if (!scope.open) return false;
    scope.open = false;
    status = 0;
    return Lx_Image_Save(&scope.image, &status, Lt_CLOSE, Lt_CMDEND) == 0 && status == 0 && rows_read;
  };
  unsigned number = static_cast<unsigned>(stra.object_count);
  std::string file = Import_IO_Write_Embedded_Image(folder, map_stem(input_path), &number, write);
  if (!rows_read) return;
  // A map whose image could not be made keeps its texture, on the name it
  // would have had.
  if (file.empty() && !header_written)
    file = folder + map_stem(input_path) + std::to_string(stra.object_count) + ".tif";
  if (file.empty()) return;
  std::string texture;
  Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, M.fName.empty() ? "Texture" : M.fName.c_str(), &texture);
  Lx_Texture(texture.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, file.c_str(), Lt_CMDSEP, Lt_CMDEND);
  Hierarchy_Entry& e = Entry(stra.object_count);
  e.name = texture;
  e.kind = Lt_TEXTURE;
  e.parent = -1;
  e.pruned = 1;
  e.shortened = 1;
  e.map_width = static_cast<std::int16_t>(M.imagewidth);
  e.map_height = static_cast<std::int16_t>(M.imageheight);
}

void Output_TSurfacemap() {
  if (!Strata_Listing()) return;
  Strata_Debug("TSurfacemap\n");
  Strata_Debug("modification: %d\n", M.modification);
  Strata_Debug("nameLength: %d\n", M.nameLength);
  Strata_Debug("filler: %d\n", M.nameFiller);
  Strata_Debug("fName: %s\n", M.fName.c_str());
}

void Output_TImagemap() {
  if (!Strata_Listing()) return;
  Strata_Debug("TImagemap\n");
  Strata_Debug("frame:\ntop:%d left:%d bottom:%d right:%d\n", static_cast<std::int16_t>(M.frame.top),
               static_cast<std::int16_t>(M.frame.left), static_cast<std::int16_t>(M.frame.bottom),
               static_cast<std::int16_t>(M.frame.right));
  Strata_Debug("cTableLength: %d\n", M.cTableLength);
  Strata_Debug("PixelDepth: %d\n", M.PixelDepth);
  Strata_Debug("grayMap: %d\n", M.grayMap);
  Strata_Debug("filler: %d\n", M.filler);
  Strata_Debug("cTabHandle: %s\n", M.cTabHandle.c_str());
  Strata_Debug("compression: %d\n", M.compression);
  Strata_Debug("imagePixelDepth: %d\n", M.imagePixelDepth);
  Strata_Debug("imageheight: %d\n", M.imageheight);
  Strata_Debug("imagewidth: %d\n", M.imagewidth);
}

void Skip_TRGBImageMap(Strata_Stream& s, const char* input_path) {
  Parse_TImagemap(s, input_path);
  Strata_Debug("Skipping TRGBImageMap.\n");
  Check_Class_Version(s, 0, "TRGBImageMap");
}
