// The CAD-3D importer's own declarations: its option globals and settings,
// the big-endian word reader over the bounded file reader, the object-name
// check and translation, the palette colours and the reader of the file.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// Options; defaults are set on the first call of the process only.
extern std::int16_t cad3d_verbose;
extern std::int16_t cad3d_calcnormals;
extern float cad3d_smoothing_angle;
extern std::int16_t cad3d_list_objects;
extern std::uint8_t cad3d_globals_initialized;

void cad3d_init_import_variables();
std::span<const Converter_Setting> CAD3D_Option_Settings();

inline constexpr char kCad3dEntryName[] = "ImportConverter_CAD3D()";
// The first word of every CAD-3D 2.0 file (0x3D02).
inline constexpr std::int16_t kCad3dMagic = 15618;

// 1 the file begins with the magic word, -1 it cannot be opened, -2 it
// does not.
int cad3d_auto_detect_filetype(const char* path);

// Words of 16 bits, high byte first, from the file; running out of file is
// a fatal report ("Premature EOF reached in CAD-3D file.").
class CAD3D_Words {
 public:
  explicit CAD3D_Words(LX_File_Reader& file) : file_(file) {}
  std::int16_t Word();
  // n words into out.
  void Words(std::int16_t* out, std::size_t n);
  // The next n bytes (n small).
  LX_Byte_Cursor Bytes(std::size_t n);
  std::uint64_t Position() const { return file_.Position(); }
  std::uint64_t Size() const { return file_.Size(); }

 private:
  LX_File_Reader& file_;
};

// The colour of a palette word: red in bits 8-10, green in bits 4-6, blue
// in bits 0-2, each out of 7.
void CAD3D_Palette_Colour(std::int16_t word, float rgb[3]);

// Reads the 9 bytes of an object name: false when a byte is neither 0 nor
// 32 to 122, or the ninth is not 0 (the name is bad). The raw name (up to
// the first zero byte) goes to *raw.
bool CAD3D_Read_Name(CAD3D_Words& words, std::string* raw);
// The name the scene gets: a one-character name below 'A' becomes its word
// ("1" is "one"), then blanks and the signs from 1 to '/' and from ':' to
// '@' become '_'.
std::string CAD3D_Translate_Name(const std::string& raw);

// Reads the whole file into the scene (or only lists its objects); the
// import's status (1 for the listing, which imports nothing).
int CAD3D_Read_File(LX_File_Reader& file, const char* path);
