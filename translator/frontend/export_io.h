// What the text exporters share: the line-ending choice, the comment header
// that opens every exported text file, writers of colours, vectors, names
// and matrices in the common number formats, and the split of a mesh into
// one mesh per surface for formats that take one material per mesh.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/runtime/api/lx_threads.h"
#include "toolkit/runtime/api/lx_types.h"
#include "translator/frontend/export_io_file.h"

struct LX_IndexedPolygons_Struct;
struct Surface_Type;

// Sets line_ending_style: a negative code gives 1 (LF), any other code is
// kept (its low 8 bits). Exporters map "cr" 0, "lf" 1, "crlf" 2.
void Export_IO_SetupLineEndingType(std::int16_t code);
// The code of a "line_ending_type" option value ("cr", "lf", "crlf", any
// case); -1 for another text.
std::int16_t Export_IO_Line_Ending_Code(std::string_view name);

// When the file was written and what it holds, for the header.
struct Export_IO_Header_Facts {
  LX_DateTime when;  // month 0 to 11, years since 1900
  LdVector minimum;  // world bounding box; an empty scene gives +-3.4028235e38
  LdVector maximum;
};
// The local time and the world extents of the visible instances.
Export_IO_Header_Facts Export_IO_Current_Header_Facts();

// The comment block that opens a text file: format and file name, the
// converter, date and time of export and the bounding box of the scene.
void Export_IO_OutputFileHeader(Export_IO_File& file, const char* prefix, const char* format_name,
                                const char* file_name);
void Export_IO_OutputFileHeader(Export_IO_File& file, const char* prefix, const char* format_name,
                                const char* file_name, const Export_IO_Header_Facts& facts);

// The warning that `file`, written whole, holds no polygons because the
// scene has none: a file of no geometry is valid but seldom what was meant.
void Export_IO_Report_No_Polygons(const char* caller, const std::string& file);

// "prefix r g b" ("%g", each component times scale in single precision).
void Export_IO_Output_ASCII_Color(Export_IO_File& file, const char* prefix, const LdColor& color, float scale,
                                  std::int16_t newline);
// "prefix x y z" ("%g"; magnitudes below 1e-6 written as 0).
void Export_IO_Output_ASCII_Vector(Export_IO_File& file, const char* prefix, const LdVector& vector,
                                   std::int16_t newline);
// "prefix x y z " with 0, 1 and -1 as "0.0", "1.0", "-1.0" and other values
// as "%f"; every component is followed by a blank.
void Export_IO_Output_ASCII_Vector_2(Export_IO_File& file, const char* prefix, const LdVector& vector,
                                     std::int16_t newline);
// The text with every character but 0-9, a-z and A-Z turned into '_',
// optionally in double quotes.
void Export_IO_Output_ASCII_String(Export_IO_File& file, const char* text, std::int16_t newline,
                                   std::int16_t quote);
// Four rows of the matrix, each indented by `tabs` tabs and ended by a line
// end; magnitudes below 1e-6 as "0.0", other elements as "%g".
void Export_IO_ShowMatrixToFile(Export_IO_File& file, const LdMatrix& matrix, std::int16_t tabs);
// Writes `count` tabs (a nesting level, as deep as a hierarchy goes);
// returns the column reached (8 per tab).
std::int64_t Export_IO_Put_Tabs(Export_IO_File& file, std::int32_t count);

// The name as Export_IO_Output_ASCII_String writes it (any length).
std::string Export_IO_Legal_Name(std::string_view text);

// A writer of one single-surface mesh: the mesh, the caller's two words and
// the mesh's surface; 0 to go on, non-zero to stop.
using LX_Surface_Mesh_Writer = std::int16_t (*)(LX_IndexedPolygons_Struct* mesh, std::intptr_t word1,
                                                std::intptr_t word2, Surface_Type* surface);
// Calls the writer once per surface of the mesh, in the order of each
// surface's first polygon, with a copy holding that surface's polygons (the
// mesh itself when it has a single surface). Returns the first non-zero
// writer result, else the last one (0 when none ran); 1 after a report
// when a copy could not be made, so no polygons go missing unnoticed.
std::int16_t LX_OutputIndexedPolygonsBySurfaceAssignment(LX_IndexedPolygons_Struct* mesh, std::intptr_t word1,
                                                         std::intptr_t word2, LX_Surface_Mesh_Writer writer);
