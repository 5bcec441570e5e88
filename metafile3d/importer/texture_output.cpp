// Texture shaders: the pixels of a PixmapTexture written as a TIFF file
// through a temporary output driver, defined as an image texture, and made
// the texture of the current level (which its surfaces link). A played-back
// reference reuses the recorded texture.
#include <cstring>
#include <string>

#include "metafile3d/importer/output_common.h"
#include "metafile3d/importer/outputs.h"
#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/images/output_drivers.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io_embedded_images.h"

using namespace qd3d_out;

namespace {

// Turns a parsed pixmap into a TIFF file, row by row, and leaves the resulting texture's name on
// the level at the top of the hierarchy stack. QD3D_OutputTextureShaderToRenderer checks the
// record, has a numbered file written through write_image, and defines the image texture when
// textures are selected. Texture_Scope holds the driver and option settings for the length of one
// write, so each return from write_image undoes them. On playback just the recorded name is set on
// the level, and no pixels are touched.
constexpr char kDriver[] = "MetaFileConverterTIFF";
constexpr std::int32_t kSelectTextures = 64;

// The whole run: names never repeat. The next free number is taken where
// a file stands at one already.
std::uint16_t texture_file_counter = 0;

// The other output drivers, the overwrite option and the open image, given
// back on every way out (an abandoned import included).
class Texture_Scope {
 public:
  Texture_Scope() {
    LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 1, nullptr);
    // ON is the value given back later if the inquiry leaves confirm as it was.
    LdToken confirm = Lt_ON;
    Lx_Inquire_Option(Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, &confirm, Lt_CMDEND);
    confirm_ = confirm;
    Lx_Option(Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, qd3d_confirm_txtr_overwrites ? Lt_ON : Lt_OFF, Lt_CMDEND);
  }
  ~Texture_Scope() {
    // The open save is ended before its driver is removed, and the option and the other drivers
    // come back last. The closing call with 0 pairs with the constructor's call with 1.
    if (open) LX_Abandon_Image_Save(&image);
    if (driver_made) LX_Remove_Output_Driver(kDriver);
    Lx_Option(Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, confirm_, Lt_CMDEND);
    LX_Enumerate_Output_Drivers("*", 0, LX_OutputDriverEnables_Callback, 0, nullptr);
  }
  Texture_Scope(const Texture_Scope&) = delete;
  Texture_Scope& operator=(const Texture_Scope&) = delete;

  LdImage image{};
  bool open = false;
  bool driver_made = false;

 private:
  LdToken confirm_ = Lt_ON;
};

// Where the image goes, by the directory type.
std::string image_folder(bool* failed) {
  return Import_IO_Embedded_Image_Folder(qd3d_texture_directory_dst, qd3d_curr_input_filename,
                                         qd3d_textures_directory, failed);
}

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x01 becomes 0x10, then 0x40, and
// at last 0x80.
unsigned char reversed(unsigned char b) {
  b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Adding 15, just under half of 31, rounds to the nearest value: 31 gives 255, and 16 gives 4095 /
// 31 = 132.
unsigned char scale5(unsigned v) { return static_cast<unsigned char>((v * 255 + 15) / 31); }

void convert_row(const MF3DPixmapTextureObj* p, std::uint32_t row, LdImage* image) {
  // Rows are rowBytes apart, not width times the pixel size, so padding at the end of a row is
  // passed over.
  const unsigned char* at = p->image + std::size_t{row} * p->rowBytes;
  auto byte = [&](std::size_t i) { return p->bitOrder == 1 ? reversed(at[i]) : at[i]; };
  for (std::uint32_t x = 0; x < p->width; ++x) {
    if (p->pixelType == 1) {
      // One alpha bit, then five bits each of red, green and blue, with green split across the two
      // bytes. In the unswapped order 0xFC 0x00 gives alpha 255, red 31 scaled to 255, and zero
      // green and blue.
      unsigned h = byte(2 * x), l = byte(2 * x + 1);
      if (p->byteOrder == 1) std::swap(h, l);
      image->alpha[x] = (h >> 7) ? 255 : 0;
      image->red[x] = scale5((h >> 2) & 31);
      image->green[x] = scale5(((h & 3) << 3) | (l >> 5));
      image->blue[x] = scale5(l & 31);
    } else if (p->pixelType == 2) {
      const unsigned char a = byte(3 * x), b = byte(3 * x + 1), c = byte(3 * x + 2);
      // Alpha is left alone here, because write_image saves this type with three channels.
      image->red[x] = p->byteOrder == 1 ? c : a;
      image->green[x] = b;
      image->blue[x] = p->byteOrder == 1 ? a : c;
    } else {
      const unsigned char a = byte(4 * x), b = byte(4 * x + 1), c = byte(4 * x + 2), d = byte(4 * x + 3);
      if (p->byteOrder == 1) {
        image->blue[x] = a, image->green[x] = b, image->red[x] = c, image->alpha[x] = d;
      } else {
        image->alpha[x] = a, image->red[x] = b, image->green[x] = c, image->blue[x] = d;
      }
    }
  }
}

// Writes the pixmap as a TIFF file; true when the whole file was written.
bool write_image(const MF3DPixmapTextureObj* p, const std::string& path) {
  Texture_Scope scope;
  const std::int16_t channels = p->pixelType == 2 ? 3 : 4;
  Lx_Output_Driver(kDriver, Lt_FILE, Lt_TIFF, Lt_CMDSEP, Lt_FILENAME, path.c_str(), Lt_CMDSEP, Lt_MODE,
                   channels == 4 ? Lt_RGBA : Lt_RGB, Lt_CMDSEP, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_CMDEND);
  scope.driver_made = true;
  scope.image.width = static_cast<std::int32_t>(p->width);
  scope.image.height = static_cast<std::int32_t>(p->height);
  scope.image.channels = channels;
  scope.image.orientation = 0;
  int status = 0;
  if (Lx_Image_Save(&scope.image, &status, Lt_WRITEHEADER, Lt_CMDEND) != 0 || status != 0) return false;
  scope.open = true;
  for (std::uint32_t row = 0; row < p->height; ++row) {
    convert_row(p, row, &scope.image);
    if (row % 10 == 0 && Import_IO_Check_For_Abort(&qd3d_abort_data)) Import_IO_Abort_Import("Import aborted.");
    status = 0;
    if (Lx_Image_Save(&scope.image, &status, Lt_WRITESCANLINE, Lt_CMDEND) != 0 || status != 0) return false;
  }
  // Cleared before the close, so the destructor does not abandon an image whose close was already
  // tried, even when that close fails.
  scope.open = false;
  status = 0;
  return Lx_Image_Save(&scope.image, &status, Lt_CLOSE, Lt_CMDEND) == 0 && status == 0;
}

void set_level_texture(const char* name) {
  if (QD3D_Hier_Element* level = QD3D_GetStackTop()) {
    std::strncpy(level->texture_name, name, sizeof level->texture_name - 1);
    level->texture_name[sizeof level->texture_name - 1] = 0;
  }
}

}  // namespace

int QD3D_OutputTextureShaderToRenderer(MF3DPixmapTextureObj* p) {
  if (!p) return 1;
  // Type 0 is treated as the four-byte type 3. The change is made in the caller's record, so
  // write_image and convert_row see the same value.
  if (p->pixelType == 0) p->pixelType = 3;
  // Refused before anything is opened: the import is abandoned.
  if (p->pixelType < 1 || p->pixelType > 3) {
    Import_IO_Report_Error(4, "Bad file format (TImageMap)\n");
    Import_IO_Abort_Import("Bad file format (TImageMap)");
  }
  const std::uint64_t pixel_bytes = p->pixelType == 1 ? 2 : p->pixelType == 2 ? 3 : 4;
  std::string texture;
  // A row must hold every pixel convert_row reads: 100 pixels of type 1 need at least 200 bytes. A
  // refusal here is reported and the texture name stays empty, but the import goes on.
  if (p->width < 2 || p->width > 8192 || p->height < 2 || p->height > 8192 || !p->image ||
      p->rowBytes < p->width * pixel_bytes) {
    Import_IO_Report_Error(3, LX_Format("Pixmap texture of %u x %u pixels (%u bytes a row) is not converted: "
                                        "textures of 2 to 8192 pixels a side with whole rows are.\n",
                                        p->width, p->height, p->rowBytes));
  } else {
    bool failed = false;
    const std::string folder = image_folder(&failed);
    const std::string base = Import_IO_ExtractBaseFileName(qd3d_curr_input_filename ? qd3d_curr_input_filename : "");
    unsigned number = texture_file_counter;
    const std::string path =
        failed ? std::string()
               : Import_IO_Write_Embedded_Image(folder, base.substr(0, 4), &number,
                                                [p](const std::string& at) { return write_image(p, at); });
    // Whatever number the writer leaves is kept for the next texture, even when no path came back.
    texture_file_counter = static_cast<std::uint16_t>(number);
    if (!path.empty() && (qd3d_import_select_flag & kSelectTextures)) {
      Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, "pixmap texture", &texture);
      Lx_Texture(texture.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, path.c_str(), Lt_CMDSEP, Lt_CMDEND);
    }
  }
  // This runs after a failure too, so an empty name then replaces the texture the level had.
  set_level_texture(texture.c_str());
  if (MF3D_GetReferenceCheckAction() == 5) {
    const QD3D_Hier_Element* level = QD3D_GetStackTop();
    // The level's copy is recorded, already cut to its slot if it was too long, so playback sets
    // the same text.
    QD3D_Add_Object_List_Name(level ? level->texture_name : texture.c_str());
    MF3D_SetReferenceCheckAction(0);
  }
  return 1;
}

int QD3D_OutputTextureShaderReferenceToRenderer(MF3DCustomData* data, std::int32_t, MF3DObjHeader*) {
  if (data) set_level_texture(data->objectName);
  return 1;
}
