// The comment header that opens every exported text file: format and file
// name, the converter, the date and time of the export and the world
// bounding box of the scene; and the notice of a file written from a scene
// without polygons.
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/string_utils.h"
#include "translator/frontend/export_io.h"

namespace {

// Boxes beyond this are the empty scene's +-3.4e38 (or nonsense): no box line.
constexpr float kLargestShownCoordinate = 999000.0f;

}  // namespace

Export_IO_Header_Facts Export_IO_Current_Header_Facts() {
  Export_IO_Header_Facts facts{};
  Lx_Get_Local_DateTime(&facts.when);
  facts.minimum = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  facts.maximum = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  Lx_Compute_Worldspace_Extents(&facts.minimum, &facts.maximum, Lt_CMDEND);
  return facts;
}

void Export_IO_OutputFileHeader(Export_IO_File& file, const char* prefix, const char* format_name,
                                const char* file_name) {
  Export_IO_OutputFileHeader(file, prefix, format_name, file_name, Export_IO_Current_Header_Facts());
}

void Export_IO_OutputFileHeader(Export_IO_File& file, const char* prefix, const char* format_name,
                                const char* file_name, const Export_IO_Header_Facts& facts) {
  const char* p = prefix ? prefix : "";
  // A line break in the name would end the comment.
  const std::string name = LX_One_Line_Name(file_name ? file_name : "");
  file.Printf("%s\n%s %s file: %s\n%s\n", p, p, format_name ? format_name : "", name.c_str(), p);
  file.Printf("%s This file was converted by the Vertexa geometry converter of Tessaly.\n", p);
  // The full year: the same text as "19yy"/"20yy" up to 2099, and right after.
  const LX_DateTime& t = facts.when;
  file.Printf("%s Date/time of export: %02d/%02d/%04d %02d:%02d:%02d\n%s\n", p, t.month + 1, t.day, 1900 + t.year,
              t.hour, t.minute, t.second, p);
  const LdVector& lo = facts.minimum;
  const LdVector& hi = facts.maximum;
  if (lo.x >= -kLargestShownCoordinate && lo.x <= kLargestShownCoordinate)
    file.Printf("%s Bounding box of geometry = (%g,%g,%g) to (%g,%g,%g).\n\n", p, lo.x, lo.y, lo.z, hi.x, hi.y,
                hi.z);
  else
    file.Printf("\n");
}

void Export_IO_Report_No_Polygons(const char* caller, const std::string& file) {
  Lx_Report_Error(LX_WARNING, "WARN_EXPORT_NO_POLYGONS", caller, file.c_str());
}
