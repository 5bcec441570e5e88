// The CAD-3D 2.0 reader: the 256-byte header (lights, which are only
// printed, and the 16-colour palette, which becomes 16 surfaces), then one
// polygon object per object record. Every word comes through the bounded
// reader, so a file cut short is reported instead of read past its end.
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/cad3d/cad3d_import.h"

namespace {

// Turns a CAD-3D file into surfaces and triangle objects. CAD3D_Read_File checks the magic word,
// reads the header, which adds a surface for each palette entry, and then either lists the objects
// or builds them one after another. CAD3D_Words supplies the data strictly in file order, so each
// block must be consumed in full, even when its values are not wanted. The Palette carries surface
// names to the faces and gathers which entries they use, so that the rest can be removed at the
// end.
constexpr int kPaletteSize = 16;

// The file ends inside what the reader takes from `at` on: cut short, with
// nothing whole to keep (a read that failed is said as such).
[[noreturn]] void premature_end(const LX_File_Reader& file, std::uint64_t at) {
  if (file.Error()) LX_Read_Failed("CAD-3D", file.Path().c_str(), file.Error_Number());
  LX_Report_Cut_File(kCad3dEntryName, "CAD-3D", file.Path().c_str(), LX_Byte_Place(file.Size()),
                     LX_Format("inside the data that begins at byte %llu", static_cast<unsigned long long>(at)), "");
  Import_IO_Abort_Import("premature end");  // not reached: the report leaves
}

// Reports the text and then leaves the import through the abort call, so callers need no return
// after it.
[[noreturn]] void refuse(const std::string& text) {
  Import_IO_Report_Error(LX_RECOVERABLE, text);
  Import_IO_Abort_Import("bad file");
}

const char* on_off(std::int16_t w) { return w ? "on" : "off"; }

struct Palette {
  std::string names[kPaletteSize];  // base names "surf1" ... "surf16"
  bool used[kPaletteSize] = {};
};

void read_header(CAD3D_Words& words, Palette& palette, std::int16_t* objects) {
  *objects = words.Word();
  // The words are grouped by property, not by light: switches at 0-2, brightness at 3-5, ambient
  // at 6, then z, y and x positions in threes. They are read even when nothing is printed, to keep
  // the file position right.
  std::int16_t lights[16];
  words.Words(lights, 16);
  if (cad3d_verbose) {
    Import_IO_printf("\nNumber of objects in file: %d\n", *objects);
    Import_IO_printf("\nLights A, B, C On/Off flags: %s, %s, %s\n", on_off(lights[0]), on_off(lights[1]),
                     on_off(lights[2]));
    Import_IO_printf("\nLights A, B, C brightness (0-7): %d, %d, %d\n", lights[3], lights[4], lights[5]);
    Import_IO_printf("\nAmbient light brightness (0-7): %d\n", lights[6]);
    Import_IO_printf("\nLights A, B, C z position (-50 to +50): %d, %d, %d\n", lights[7], lights[8], lights[9]);
    Import_IO_printf("Lights A, B, C y position (-50 to +50): %d, %d, %d\n", lights[10], lights[11], lights[12]);
    Import_IO_printf("Lights A, B, C x position (-50 to +50): %d, %d, %d\n", lights[13], lights[14], lights[15]);
  }
  std::int16_t colours[kPaletteSize];
  words.Words(colours, kPaletteSize);
  for (int i = 0; i < kPaletteSize; ++i) {
    float rgb[3];
    CAD3D_Palette_Colour(colours[i], rgb);
    // Names count from 1 but entries from 0, so colour 0 is "surf1" and colour 15 is "surf16".
    palette.names[i] = LX_Format("surf%d", i + 1);
    Import_IO_Add_Surface(palette.names[i].c_str(), rgb, nullptr);
  }
  std::int16_t unused[75];
  words.Words(unused, 16);
  const std::int16_t palette_type = words.Word();
  std::int16_t wireframe = words.Word();
  const std::int16_t outline = words.Word();
  // The wireframe colour goes no further than the printout below, so a bad value is replaced by 1
  // with a warning and the import goes on.
  if (wireframe < 1 || wireframe > 15) {
    Import_IO_Report_Error(LX_WARNING, LX_Format("Wireframe colour (1-15) out of bounds: %d.\n", wireframe));
    wireframe = 1;
  }
  if (cad3d_verbose) {
    static const char* const kTypes[] = {"Seven shade\n", "Fourteen shade\n", "Custom\n"};
    Import_IO_printf("\nColour palette type: ");
    // The range test keeps a stray type word from indexing outside the three texts.
    Import_IO_printf("%s", palette_type >= 0 && palette_type <= 2 ? kTypes[palette_type] : "Unknown type\n");
    Import_IO_printf("\nWireframe colour (1-15): %d\n", wireframe);
    Import_IO_printf("Outline line colour (0-15): %d\n", outline);
  }
  // These words complete the header: 1 magic, 1 count, 16 lights, 16 colours, 16 skipped, 3
  // settings and 75 here make 128 words, or 256 bytes. The next read starts at the first object's
  // name.
  words.Words(unused, 75);
}

std::string read_name(CAD3D_Words& words, const char* path, bool print) {
  std::string raw;
  if (!CAD3D_Read_Name(words, &raw))
    Import_IO_Report_Error(LX_FATAL, LX_Format("Bad object name found in CAD-3D file '%s'.\n", path));
  if (print) Import_IO_printf("\nObject name = '%s'. ", raw.c_str());
  std::string name = CAD3D_Translate_Name(raw);
  if (print) Import_IO_printf("Translated object name = %s.\n", name.c_str());
  return name;
}

std::int16_t read_count(CAD3D_Words& words, const char* what, const std::string& object) {
  const std::int16_t n = words.Word();
  // The count is a signed word, so a stored 0x8000 or more arrives negative. It must stop here,
  // because callers cast the count to size_t, where -1 would become an enormous size. The largest
  // count accepted is 32767.
  if (n < 0) refuse(LX_Format("%s: object '%s' gives %d %s.\n", kCad3dEntryName, object.c_str(), n, what));
  return n;
}

void list_objects(CAD3D_Words& words, const char* path, std::int16_t count) {
  Import_IO_printf("\nObjects in CAD-3D file %s:\n", path);
  for (int k = 0; k < count; ++k) {
    const std::string name = read_name(words, path, false);
    Import_IO_printf("\t%s\n", name.c_str());
    const std::int16_t v = read_count(words, "vertices", name);
    // A vertex is three words and a face four, hence 6 and 8 bytes each: 100 vertices step over
    // 600 bytes. The returned cursor is dropped, but the end-of-file check still applies.
    words.Bytes(6 * static_cast<std::size_t>(v));
    const std::int16_t f = read_count(words, "faces", name);
    words.Bytes(8 * static_cast<std::size_t>(f));
  }
}

void read_object(CAD3D_Words& words, const char* path, int number, Palette& palette, long* face_total,
                 std::vector<std::int16_t>& buffer) {
  const std::string name = read_name(words, path, cad3d_verbose != 0);
  // The progress record takes 32-bit values, so positions past 2 GiB are held at INT32_MAX instead
  // of wrapping.
  auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  // The face total still covers just the objects before this one; this object's faces are added
  // once their count is read.
  Import_Progress_Record progress{20, clamp(words.Position()), clamp(words.Size()), number,
                                  static_cast<std::int32_t>(*face_total)};
  if (Import_IO_Check_For_Abort(&progress)) Import_IO_Abort_Import("user abort");

  const std::int16_t v = read_count(words, "vertices", name);
  if (cad3d_verbose) Import_IO_printf("Number of vertices in object '%s' is %d.\n", name.c_str(), v);
  // The caller's buffer serves one object after another, so its room is reused.
  buffer.resize(3 * static_cast<std::size_t>(v));
  words.Words(buffer.data(), buffer.size());
  const std::int16_t f = read_count(words, "faces", name);
  *face_total += f;
  if (cad3d_verbose) Import_IO_printf("Number of faces in object '%s' is %d.\n", name.c_str(), f);

  // A polygon object needs faces and vertices; one without ends the import.
  if (f == 0 || v == 0)
    refuse(LX_Format("%s: object '%s' has %d vertices and %d faces; it cannot be made.\n", kCad3dEntryName,
                     name.c_str(), v, f));
  // Each face is a triangle, so f faces need 3 * f index places: 12 faces need 36.
  if (!Import_IO_Alloc_Indexedpolygons(f, 3 * f, v, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1))
    Import_IO_Abort_Import("no polygon record");
  // Hundredths of a unit, y and z exchanged.
  for (std::int32_t k = 0; k < v; ++k) {
    const std::int16_t* w = &buffer[3 * static_cast<std::size_t>(k)];
    // Stored words 100, 250, -50 become (1.0, -0.5, 2.5).
    IPI->vertices[k] = {w[0] / 100.0f, w[2] / 100.0f, w[1] / 100.0f};
  }
  int last = -1;
  for (std::int32_t p = 0; p < f; ++p) {
    std::int16_t face[4];
    words.Words(face, 4);
    IPI->vertices_per_polygon[p] = 3;
    // The file's order reversed, counted from 1.
    IPI->vertex_indices[3 * p] = face[2] + 1;
    // Exchanging two axes mirrors the object, which would turn its faces inside out; the reversed
    // order makes up for that. Stored corners 0, 1, 2 become 3, 2, 1.
    IPI->vertex_indices[3 * p + 1] = face[1] + 1;
    IPI->vertex_indices[3 * p + 2] = face[0] + 1;
    // The mask keeps the low four bits, so the entry is within 0-15 whatever the word holds:
    // 0x0013 gives 3, which is "surf4".
    const int entry = face[3] & 0x0f;
    // A name is copied just where the colour changes: colours 2, 2, 5 set names on faces 0 and 2.
    // Since last starts at -1, the first face gets one in any case.
    if (entry != last) {
      Import_IO_Copy_String(&IPI->surface_names[p], palette.names[entry].c_str());
      last = entry;
    }
    palette.used[entry] = true;
  }
  Import_IO_Compute_BoundingBox(IPI->num_vertices, IPI->vertices);
  // A face that names a vertex the object does not have is reported and the
  // object left out.
  Import_IO_Output_Indexedpolygons(1, name.c_str(), cad3d_calcnormals, cad3d_smoothing_angle);
  Import_IO_Free_Indexedpolygons();
}

}  // namespace

std::int16_t CAD3D_Words::Word() {
  LX_Byte_Cursor c;
  // Taken before the read, so that a report of a cut file names the byte where the wanted data
  // begins.
  const std::uint64_t at = file_.Position();
  if (!file_.Read(2, &c)) premature_end(file_, at);
  return static_cast<std::int16_t>(c.U16_BE());
}

void CAD3D_Words::Words(std::int16_t* out, std::size_t n) {
  LX_Byte_Cursor c;
  const std::uint64_t at = file_.Position();
  // One read covers all n words, so a file cut short is found before anything is written to out.
  if (!file_.Read(2 * n, &c)) premature_end(file_, at);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(c.U16_BE());
}

LX_Byte_Cursor CAD3D_Words::Bytes(std::size_t n) {
  LX_Byte_Cursor c;
  const std::uint64_t at = file_.Position();
  if (!file_.Read(n, &c)) premature_end(file_, at);
  return c;
}

void CAD3D_Palette_Colour(std::int16_t word, float rgb[3]) {
  const auto w = static_cast<std::uint16_t>(word);
  // Word 0x0735 gives 7/7, 3/7 and 5/7, about 1.0, 0.43 and 0.71; bits outside the three fields
  // are ignored.
  rgb[0] = static_cast<float>((w >> 8) & 7) / 7.0f;
  rgb[1] = static_cast<float>((w >> 4) & 7) / 7.0f;
  rgb[2] = static_cast<float>(w & 7) / 7.0f;
}

int CAD3D_Read_File(LX_File_Reader& file, const char* path) {
  LX_Byte_Cursor head;
  // This read takes the magic word out of the file, so the header reader begins at the object
  // count.
  if (!file.Read(2, &head) || static_cast<std::int16_t>(head.U16_BE()) != kCad3dMagic) {
    Import_IO_Report_Error(LX_RECOVERABLE, "File must be in CAD-3D v2.0 format. Aborting.\n");
    return 1;
  }
  CAD3D_Words words(file);
  Palette palette;
  std::int16_t count = 0;
  read_header(words, palette, &count);
  // A count of zero passes: no object is read, all sixteen surfaces are removed below, and the
  // import returns 0.
  if (count < 0) refuse(LX_Format("%s: the file gives %d objects.\n", kCad3dEntryName, count));

  if (cad3d_list_objects) {
    list_objects(words, path, count);
    // The header reader has already added all sixteen surfaces, so listing must take them out
    // again to leave none behind.
    for (const std::string& name : palette.names) Import_IO_Remove(Lt_SURFACE, name.c_str());
    return 1;  // nothing is imported in this mode
  }
  long face_total = 0;
  std::vector<std::int16_t> buffer;
  for (int k = 0; k < count; ++k) read_object(words, path, k + 1, palette, &face_total, buffer);
  for (int i = 0; i < kPaletteSize; ++i)
    if (!palette.used[i]) Import_IO_Remove(Lt_SURFACE, palette.names[i].c_str());
  return 0;
}
