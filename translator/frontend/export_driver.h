// The export driver: writes the current scene once, for an input file or
// for the "-of" name. It cleans the polygons of every object first when
// asked, builds the output path (output directory made level by level, the
// format's extension forced, an old file backed up when asked), fills the
// exporter's option arrays and runs the export through Lx_Export.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "translator/frontend/format_keywords.h"

// The output formats of the driver: the format token that Lx_Export takes
// and the extension forced on the output name.
struct Export_Format {
  Format_Code code;
  const char* token;      // keyword of the format token; null for the binary scene file
  const char* extension;  // trueSpace: ".cob" or ".scn" by export_truespace_file_format
  // The files the export writes beside its output (a material library), by
  // extension; with `names_its_files`, the writer names every file itself
  // from the output's base name, and `extension` names none of them.
  std::array<const char*, 2> beside = {};
  bool names_its_files = false;
};

inline constexpr Export_Format kExportFormats[] = {
    {0, "3dstudio", ".3ds"}, {2, "dxf", ".dxf"},        {3, "iges", ".igs"},       {5, "lslp", ".lp"},
    {6, "lightwave", ".c", {".lwo", ".lws"}, true},     {7, "rib", ".rib"},
    {8, "wavefront", ".obj", {".mtl"}},                 {9, "vrml", ".wrl"},
    {10, nullptr, ".bdf"},   {12, "opengl", ".c"},      {14, "pov", ".pov"},       {17, "slp", ".slp"},
    {18, "stl", ".stl"},     {19, "cob", ".cob"},       {20, "alias", ".tri"},     {23, "qd3d", ".3dmf"},
    {24, "xof", ".x"},       {25, "softimage", ".hrc"}, {27, "openflight", ".flt"}, {28, "renderware", ".rwx"},
};

// The driver's row of an output format, or null (cad3d, none).
const Export_Format* Find_Export_Format(Format_Code code);

// Whether this build writes the format: the binary scene file is written
// by the toolkit itself, every other format needs its exporter linked in.
// Known before the toolkit starts.
bool Export_Format_In_Build(Format_Code code);

// The extension forced on the output of a format.
const char* Export_Format_Extension(const Export_Format& format);
// The extensions of the files an export of the format writes (texture
// images aside), as the usage names them.
std::vector<const char*> Export_Written_Extensions(const Export_Format& format);

// The output path for a source name before its extension is forced: in the
// output directory (created when missing), else in the starting directory,
// under the source's base name. The "-of" name keeps its folder, joined to
// those as a relative path or standing alone when absolute (made when
// missing). False after a report when a folder cannot be made.
bool Build_Export_Path(const char* source, Format_Code format, std::string& path);

// The folder every output of the run goes to, as Build_Export_Path puts
// them, with its trailing '/' (empty when no folder is known): made when
// the user named it and it is missing. False after a report when it cannot
// be made.
bool Export_Output_Folder(std::string* folder);

// Creates every missing level of a directory with the umask applied. An
// existing level is left as it is; false after a report when a level can
// neither be made nor is a directory.
bool Create_Output_Directory(const std::string& directory);

// Exports the scene for a source name (an input path or the "-of" name).
// 0 when the file was written, 1 when not (the reason was reported). An
// output that an earlier export of the run wrote is refused. A binary
// scene file that cannot be written ends the program with status 1.
int SetupAndCallExportConverter(const char* source);

// What the polygon processing did, summed over the objects.
struct Polygon_Processing_Stats {
  std::int32_t welded;             // vertices welded
  std::int32_t reoriented;         // polygons re-oriented
  std::int32_t flipped;            // polygons flipped
  std::int32_t smoothed_normals;   // unique normals created by auto-smoothing
  std::int32_t combined;           // other coordinates deleted
  std::int32_t double_sided;       // double-sided polygons removed
};

// Runs the enabled polygon operations on the first primitive of every
// object and prints the statistics unless quiet.
Polygon_Processing_Stats Process_Polygons_Before_Export();

// Whether what follows the import being made reads the vertex normals it
// makes: false only while each input is written right after its import to
// an STL file (which takes the points alone) with no polygon operation
// before it. An importer may then leave out its smoothing.
bool Export_Reads_Vertex_Normals();
