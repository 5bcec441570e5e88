// The usage text of vx, page by page, and the banner it shares with start-up.
// The format lists offer the formats this build reads and writes.
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/usage_text.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "translator/frontend/export_driver.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/import_formats.h"
#include "translator/frontend/import_registry.h"

namespace {

// Prints the usage text in pages and describes single formats on request. Usage runs the pages in
// order, with Usage_Page_Pause between them, and ends the program. For the format lists,
// print_offered walks a table of descriptions, keeps the formats of this build and has line_of lay
// out each line. The words after the "=" come from described, which Usage_Format_Description also
// calls, so both give the same wording.
void print_lines(std::initializer_list<const char*> lines) {
  // fputs adds no line feed, so each string carries its own; a percent sign in the text needs no
  // doubling.
  for (const char* line : lines) std::fputs(line, stdout);
}

// What the lines "-i word = ..." and "-o word = ..." say of each format;
// the extensions come from the tables the readers and the export driver
// use, so that the usage names the files as vx reads and writes them.
struct Format_Line {
  // Must be spelled as in the keyword table of its side, since the format code is looked up by
  // this word.
  const char* keyword;
  const char* description;
};
// The usage prints the rows in this order, whatever the order of the keyword table. A format
// without a row here is not listed, even when the build has it.
constexpr Format_Line kImportLines[] = {
    {"3ds", "Import 3D Studio scene or material files"},
    {"3dmf", "Import Apple QuickDraw 3D files"},
    {"alias", "Import Alias triangle file"},
    {"cad3d", "Import CAD-3D binary scene file"},
    {"dem", "Import USGS DEM (Digital Elevation Model) file"},
    {"dxf", "Import DXF ASCII or binary file"},
    {"flt", "Import OpenFlight file"},
    {"iges", "Import IGES 5.3 ASCII object file"},
    {"ima", "Import Imagine binary scene file"},
    {"lw", "Import Lightwave object (LWOB) files or Lightwave scene files"},
    {"nff", "Import Haines NFF file"},
    {"lm_bdf", "Import Lumora binary scene file"},
    {"lm_scr", "Import Lumora ASCII script file"},
    {"slp", "Import Pro/Engineer Render file"},
    {"soft", "Import SoftImage .hrc/.dsc files"},
    {"sspro", "Import Strata StudioPro file"},
    {"stl", "Import StereoLithography file"},
    {"true", "Import Caligari trueSpace file"},
    {"vpro", "Import Vistapro DEM (Digital Elevation Model) file"},
    {"wave", "Import Wavefront ASCII object file"},
};
constexpr Format_Line kExportLines[] = {
    {"3ds", "Export 3D Studio binary scene file"},
    {"3dmf", "Export Quickdraw 3D metafile"},
    {"alias", "Export Alias triangle file"},
    {"dxf", "Export DXF ASCII file"},
    {"iges", "Export IGES ASCII object file"},
    {"flt", "Export OpenFlight file"},
    {"lslp", "Export Lightscape ASCII file"},
    {"lw", "Export Lightwave files"},
    {"lm_bdf", "Export Lumora binary scene file"},
    {"opengl", "Export Open GL C Code file"},
    {"povray", "Export POV-Ray v2.0 ASCII file"},
    {"rib", "Export RIB ASCII file"},
    {"rw", "Export Renderware ASCII file"},
    {"slp", "Export Pro/E SLP 'Render' file"},
    {"soft", "Export SoftImage model file"},
    {"stl", "Export StereoLithography STL"},
    {"true", "Export trueSpace 2.0 file"},
    {"wave", "Export Wavefront ASCII file"},
    {"vrml", "Export VRML ASCII file"},
    {"xof", "Export DirectX v3.2 file"},
};

std::string joined(std::span<const char* const> words) {
  std::string text;
  for (const char* word : words) text += (text.empty() ? "" : ", ") + std::string(word);
  return text;
}

// "Import ... (.a, .b)": a format never detected says that it needs "-i",
// and so do the files of a detected one that no probe knows ("; .b only
// with -i").
std::string described(bool importing, const Format_Line& line) {
  // The two sides find their extensions differently: an import format has separate lists for
  // demanded, detected and undetected ones, an export format a single list of those it writes.
  if (importing) {
    const Format_Code code = Find_Format_Keyword(kImportFormatKeywords, line.keyword);
    const std::span<const char* const> demanded = Import_Demanded_Extensions(code);
    const std::span<const char* const> detected = Import_Detected_Extensions(code);
    const std::span<const char* const> undetected = Import_Undetected_Extensions(code);
    // The demanded extensions win when there are some; the detected ones are named only in their
    // place.
    const std::string names = joined(demanded.empty() ? detected : demanded);
    // With .a detected, .b undetected and nothing demanded, the result is "(.a; .b only with -i)".
    // With nothing detected the note covers the whole format and names no extension.
    const std::string needs_i = detected.empty()      ? "; only with -i"
                                : undetected.empty() ? ""
                                                      : "; " + joined(undetected) + " only with -i";
    return std::string(line.description) + " (" + names + needs_i + ")";
  }
  const Export_Format* format = Find_Export_Format(Find_Format_Keyword(kExportFormatKeywords, line.keyword));
  // Without an export format for the keyword, the description stands alone, with no brackets.
  if (!format) return line.description;
  const std::vector<const char*> written = Export_Written_Extensions(*format);
  return std::string(line.description) + " (" + joined(written) + ")";
}

std::string line_of(bool importing, const Format_Line& line) {
  std::string head = std::string(importing ? "-i " : "-o ") + line.keyword;
  // Pads to 12 characters so that the "=" signs line up: "-i 3ds" has 6 and gets 6 spaces. A
  // keyword of 9 letters or more would pass that width and still get one space.
  head.resize(std::max<std::size_t>(head.size() + 1, 12), ' ');
  return head + "= " + described(importing, line) + "\n";
}

// The lines of the formats this build reads or writes: a format not built
// is not offered.
void print_offered(bool importing) {
  // The keyword table and the build test must be of the same side, as the code found in the one is
  // handed to the other.
  const std::span<const Format_Keyword> keywords =
      importing ? std::span<const Format_Keyword>(kImportFormatKeywords) : kExportFormatKeywords;
  bool (*in_build)(Format_Code) = importing ? Import_Format_In_Build : Export_Format_In_Build;
  // The explicit span gives both arms of the choice one type.
  for (const Format_Line& line : importing ? std::span<const Format_Line>(kImportLines) : kExportLines)
    if (in_build(Find_Format_Keyword(keywords, line.keyword))) std::fputs(line_of(importing, line).c_str(), stdout);
}

}  // namespace

std::string Usage_Format_Description(bool importing, const char* keyword) {
  // The match is exact, case included. The build is not asked, so a listed format is described
  // even when print_offered would leave it out.
  for (const Format_Line& line : importing ? std::span<const Format_Line>(kImportLines) : kExportLines)
    if (std::strcmp(line.keyword, keyword) == 0) return described(importing, line);
  return {};
}

void Print_Front_End_Banner() {
  print_lines({
      "\n==============================================================================\n",
      "Vertexa vx Geometry File Format Translator v2.2g, March 17, 1999\n",
      "Command line interface to the Vertexa Geometry File Format Translators.\n",
      "==============================================================================\n",
  });
}

void Usage_Page_Pause() {
  // Nobody can answer the prompt when input or output is not a terminal.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  std::fputs("\n[Press 'q' to quit, any other key to continue to next page...]", stdout);
  // The prompt ends without a line feed, so it could stay in the buffer while the program waits
  // for the key.
  std::fflush(stdout);
  int key = Lx_Get_Key();
  if (key == 'q' || key == 'Q') {
    // Moves off the prompt's line, so that what the terminal shows next starts on a fresh one.
    std::fputs("\n\n", stdout);
    std::fflush(stdout);
    Front_End_Exit(0);
  }
  // Wipes the prompt: return to the line's start, 74 spaces over its 62 characters, and return
  // again, so the next page begins in the first column.
  std::printf("\r%74s\r", "");
}

void Usage() {
  Print_Front_End_Banner();
  print_lines({
      "\nUsage: \"vx [import options] [export options] [@filename] list_of_input_files\"\n",
      "\nCommand examples:\n",
      "   Auto-detect Lightwave input format and export to VRML:\n",
      "   \tvx -o vrml \tbike.lw\n",
      "   Specify explicit import and export directories:\n",
      "   \tvx -id = \"c:\\input\" -od = \"c:\\output\" -o vrml \tbike.lw\n",
      "   Batch convert a variety of input formats to a single 3D Studio output file:\n",
      "   \tvx -of = output.3ds -o 3ds \tbike.lw table.obj desk.dxf\n",
      "   Batch convert all Wavefront files to DXF; output to separate files:\n",
      "   \tvx -i wave -o dxf \t*.obj\n",
      "   Read all command line arguments from a text file:\n",
      "   \tvx @cmd_file.txt\n",
  });
  // A 'q' at this or a later pause ends the run inside the call, and the remaining pages are not
  // printed. With redirected input or output the pauses return at once and the pages follow one
  // another.
  Usage_Page_Pause();
  print_lines({"\nThe basic [import options] options are:\n\n"});
  print_offered(true);
  Usage_Page_Pause();
  print_lines({
      "NOTE: This -i command is optional. If not specified then the translator will\n",
      "try to guess a file's format by matching the input filename's file extension\n",
      "to one of the file types listed above (ie: .3ds = 3D Studio). The translator\n",
      "will then examine the file to see if it is the correct format; if the\n",
      "translator cannot determine the file format type then you must specify\n",
      "the -i command explicitly. A format or file marked \"only with -i\" is never\n",
      "guessed: give -i for its files.\n",
  });
  Usage_Page_Pause();
  print_lines({"The basic [export options] options are:\n\n"});
  print_offered(false);
  Usage_Page_Pause();
  print_lines({
      "\"list_of_input_files\" is one or more geometry files with a respective file\n",
      "extension that matches those listed in the [import options] section above.\n\n",
      "Specific translator options, with their values and defaults, are listed in\n",
      "docs/options.md of the vx sources.\n\n",
      "The default options for the translators are listed in the file \"setup.ini\"\n",
      "of the runtime folder beside the program, where they may be changed.\n",
      "These options can be overriden by specifying them on the command line.\n\n",
      "The texts of the messages vx reports are listed in the file \"lumora1.msg\"\n",
      "of the runtime folder beside the program, where they may be reworded.\n",
  });
  std::fflush(stdout);
  // Usage is declared noreturn, so control must not come back from this call.
  Front_End_Exit(0);
}
