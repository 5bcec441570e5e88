// The import format table, the detection order and the extension checks.
#include "translator/frontend/import_formats.h"

#include <cstdio>
#include <string>

#include "toolkit/runtime/string_utils.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/import_option_slots.h"
#include "translator/frontend/option_parser.h"

namespace {

// Each row ties a format code to its importer's entry name, its extensions and its settings, and
// the functions below answer by searching these rows or the short code lists after them. Codes
// have gaps (6 is followed by 8), so a row is found by its code and not by its position.
// Extensions must be lower case, since only the file name is lower-cased before comparing, and
// must fill a list from the front, since reading stops at the first null. Two rows may share an
// extension: ".obj" belongs to 4 and 8, ".dem" to 13 and 15. Settings reach the importer in the
// order of their slots.
constexpr Import_Format kImportFormats[] = {
    {0, "ImportConverter_3D_Studio", {".3ds", ".mli", ".prj"}, {}, "3D Studio", "3D Studio .INI",
     "SaveImportConvertOptions_3D_Studio()", k3dsSlots},
    {1, "ImportConverter_CAD3D", {".3d2"}, {}, "CAD3D", "CAD3D .INI", "SaveImportConvertOptions_CAD3D()", kCad3dSlots},
    {2, "ImportConverter_DXF", {".dxf"}, {}, "DXF", "DXF .INI", "SaveImportConvertOptions_DXF()", kDxfSlots},
    {3, "ImportConverter_IGES", {".igs", ".iges"}, {}, "IGES", "IGES .INI", "SaveImportConvertOptions_IGES()",
     kIgesSlots},
    {4, "ImportConverter_Imagine", {".obj", ".iob"}, {}, "Imagine", "Imagine .INI",
     "SaveImportConvertOptions_Imagine()", kImagineSlots},
    {5, "ImportConverter_Lightscape", {".lsa"}, {}, "Lightscape", "Lightscape .INI",
     "SaveImportConvertOptions_Lightscape()", {}},
    // LightWave names are not checked on import; detection knows three.
    {6, "ImportConverter_Lightwave", {}, {".lw", ".lws", ".lwo"}, "Lightwave", "Lightwave .INI",
     "SaveImportConvertOptions_Lightwave()", kLightWaveSlots},
    {8, "ImportConverter_Wavefront", {".obj", ".wav"}, {}, "Wavefront", "Wavefront .INI",
     "SaveImportConvertOptions_Wavefront()", kWavefrontSlots},
    {13, "ImportConverter_USGS_DEM", {".dem"}, {}, "USGS .DEM", "USGS DEM .INI", "SaveImportConvertOptions_USGS_DEM()",
     kUsgsDemSlots},
    {15, "ImportConverter_VistaPro_DEM", {".dem"}, {}, "VistaPro .DEM", "VistaPro DEM .INI",
     "SaveImportConvertOptions_VistaPro_DEM()", kVistaProSlots},
    {16, "ImportConverter_Haines_NFF", {".nff"}, {}, "Haines NFF", "NFF .INI", "SaveImportConvertOptions_NFF()",
     kNffSlots},
    {17, "ImportConverter_SLP", {".slp"}, {}, "Pro/Engineer SLP", "Pro/Engineer SLP .INI",
     "SaveImportConvertOptions_SLP()", kSlpSlots},
    {18, "ImportConverter_STL", {".stl"}, {}, "StereoLithography STL", "StereoLithography STL .INI",
     "SaveImportConvertOptions_STL()", kStlSlots},
    {19, "ImportConverter_Caligari", {".cob", ".scn"}, {}, "Caligari trueSpace", "Caligari trueSpace .INI",
     "SaveImportConvertOptions_Caligari()", kTrueSpaceSlots},
    {20, "ImportConverter_Alias", {".tri"}, {}, "Alias", "Alias .INI", "SaveImportConvertOptions_Alias()",
     kAliasSlots},
    {21, "ImportConverter_Strata", {".vis"}, {}, "Strata StudioPro", "Strata .INI", "SaveImportConvertOptions_Strata()",
     kStrataSlots},
    {23, "ImportConverter_QD3D", {".3dmf", ".3dm", ".3df"}, {}, "Apple Quickdraw 3D", "Quickdraw 3D .INI",
     "SaveImportConvertOptions_QD3D()", k3dmfSlots},
    {25, "ImportConverter_SoftImage", {".hrc", ".dsc"}, {}, "SoftImage", "SoftImage .INI",
     "SaveImportConvertOptions_SoftImage()", kSoftimageSlots, true, {".dsc"}},
    {27, "ImportConverter_OpenFlight", {".flt"}, {}, "OpenFlight", "OpenFlight .INI",
     "SaveImportConvertOptions_OpenFlight()", kOpenFlightSlots},
};

// Lumscript files and QuickDraw 3D metafiles are never detected.
constexpr Format_Code kProbeOrder[] = {0, 1, 2, 13, 3, 4, 5, 6, 27, 8, 15, 16, 17, 25, 21, 18, 19, 20};

// DXF, IGES, Lightscape, LightWave, Wavefront, USGS DEM, NFF, SLP, STL,
// QuickDraw 3D and SoftImage.
constexpr Format_Code kTextFormats[] = {2, 3, 5, 6, 8, 13, 16, 17, 18, 23, 25};

std::span<const char* const> given(const std::array<const char*, 3>& list) {
  // Counts the entries before the first null; the size test comes first so that a full list of
  // three is not read past its end.
  std::size_t n = 0;
  while (n < list.size() && list[n]) ++n;
  // The span borrows the list, so the row it came from must outlive it; rows of the static table
  // do.
  return std::span<const char* const>(list.data(), n);
}

}  // namespace

std::span<const Import_Format> Import_Formats() { return kImportFormats; }

// The pointer leads into the static table, so it stays valid and is not to be freed.
const Import_Format* Find_Import_Format(Format_Code code) {
  for (const Import_Format& format : kImportFormats)
    if (format.code == code) return &format;
  return nullptr;
}

// Searches the keyword table rather than the import rows, so the dispatcher can still name a
// format in its error report when no row was found.
const char* Import_Format_Keyword(Format_Code code) {
  for (const Format_Keyword& row : kImportFormatKeywords)
    if (row.code == code) return row.keyword;
  return "unknown";
}

std::span<const Format_Code> Import_Probe_Order() { return kProbeOrder; }

bool Import_Format_Reads_Text(Format_Code code) {
  for (Format_Code text : kTextFormats)
    if (text == code) return true;
  return false;
}

std::span<const char* const> Required_Extensions(const Import_Format& format) { return given(format.extensions); }

std::span<const char* const> Detection_Extensions(const Import_Format& format) {
  // LightWave requires nothing on import but is detected by ".lw", ".lws" and ".lwo"; DXF leaves
  // detected_by empty and so falls back to ".dxf".
  return format.detected_by[0] ? given(format.detected_by) : given(format.extensions);
}

namespace {

constexpr const char* kBdfExtensions[] = {".bdf"};
constexpr const char* kScriptExtensions[] = {".scr"};

}  // namespace

// An empty span means either that the format checks no extension (LightWave) or that the code has
// no row; a caller can't tell the two apart from the result.
std::span<const char* const> Import_Demanded_Extensions(Format_Code code) {
  if (code == FORMAT_LM_BDF) return kBdfExtensions;
  if (code == FORMAT_LM_SCR) return kScriptExtensions;
  const Import_Format* row = Find_Import_Format(code);
  return row ? Required_Extensions(*row) : std::span<const char* const>();
}

std::span<const char* const> Import_Detected_Extensions(Format_Code code) {
  if (code == FORMAT_LM_BDF) return kBdfExtensions;
  for (Format_Code probed : kProbeOrder)
    if (probed == code) return Detection_Extensions(*Find_Import_Format(code));
  return {};
}

// Detection_Extensions does not leave these out: for SoftImage it gives ".hrc" and ".dsc", and
// this gives ".dsc", so a caller has to combine both answers.
std::span<const char* const> Import_Undetected_Extensions(Format_Code code) {
  const Import_Format* row = Find_Import_Format(code);
  return row ? given(row->never_found) : std::span<const char* const>();
}

// "MODEL.3DS" becomes "model.3ds" and matches ".3ds". The whole ending must agree, so "ship.lwo"
// does not match ".lw". A null name, or three null extensions, gives 0.
int compare_filename_extension(const char* name, const char* first, const char* second, const char* third) {
  if (!name) return 0;
  std::string lower(name);
  string_to_lowercase(lower);
  for (const char* extension : {first, second, third})
    if (extension && lower.ends_with(extension)) return 1;
  return 0;
}

// With no extensions at all every name would fail here, which is why the dispatcher calls this
// only when a row's first extension is set.
int check_filename_extension(const char* name, const char* first, const char* second, const char* third) {
  if (compare_filename_extension(name, first, second, third)) return 1;
  // Held in a local because the pointer taken from it is used by the prints below.
  const std::string shown_name = LX_Shown_Text(name ? name : "");
  const char* shown = shown_name.c_str();
  // Output already buffered for stdout comes out ahead of the error message.
  std::fflush(stdout);
  if (first && second && third)
    std::fprintf(stderr, "Filename '%s' does not end with the file extensions '%s', '%s' or '%s'. Aborting.\n", shown,
                 first, second, third);
  else if (first && second)
    std::fprintf(stderr, "Filename '%s' does not end with the file extensions '%s' or '%s'. Aborting.\n", shown,
                 first, second);
  else
    std::fprintf(stderr, "Filename '%s' does not end with the file extension '%s'. Aborting.\n", shown,
                 first ? first : "");
  Front_End_Exit(1);
}
