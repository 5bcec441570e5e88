// The usage text of vx, page by page, and the banner it shares with start-up.
// The format lists offer the formats this build reads and writes.
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/usage_text.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>

#include "translator/frontend/export_driver.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/import_registry.h"

namespace {

void print_lines(std::initializer_list<const char*> lines) {
  for (const char* line : lines) std::fputs(line, stdout);
}

// The lines "-i word ..." and "-o word ...", one entry a format.
constexpr const char* kImportLines[] = {
    "-i 3ds\t    = Import 3D Studio scene or material files (.3ds, .prj, .mat)\n",
    "-i 3dmf\t    = Import Apple QuickDraw 3D files (.3dm, .3dmf)\n",
    "-i alias    = Import Alias triangle file (.tri)\n",
    "-i cad3d    = Import CAD-3D binary scene file (.3d2)\n",
    "-i dem\t    = Import USGS DEM (Digital Elevation Model) file (.dem)\n",
    "-i dxf\t    = Import DXF ASCII or binary file (.dxf)\n",
    "-i flt\t    = Import OpenFlight file (.flt)\n",
    "-i iges\t    = Import IGES 5.3 ASCII object file (.igs, .iges)\n",
    "-i ima      = Import Imagine binary scene file (.iob, .obj)\n",
    "-i lw\t    = Import Lightwave object files (.lw, .lw*, .lwb)\n"
    "\t          or Lightwave scene files (.lws*, .scn, .scene, scene*)\n",
    "-i nff\t    = Import Haines NFF file (.nff)\n",
    "-i lm_bdf   = Import Lumora binary scene file (.bdf)\n",
    "-i lm_scr   = Import Lumora ASCII script file (.scr)\n",
    "-i slp\t    = Import Pro/Engineer Render file (.slp)\n",
    "-i soft     = Import SoftImage .hrc/.dsc files (.hrc, .dsc)\n",
    "-i sspro    = Import Strata StudioPro file (.vis)\n",
    "-i stl\t    = Import StereoLithography file (.stl)\n",
    "-i true     = Import Caligari trueSpace file (.cob, .scn)\n",
    "-i vpro\t    = Import Vistapro DEM (Digital Elevation Model) file (.dem)\n",
    "-i wave\t    = Import Wavefront ASCII object file (.obj)\n",
};
constexpr const char* kExportLines[] = {
    "-o 3ds\t    = Export 3D Studio binary scene file (.3ds)\n",
    "-o 3dmf\t    = Export Quickdraw 3D metafile (.3dmf, .3df)\n",
    "-o alias    = Export Alias triangle file (.tri)\n",
    "-o dxf\t    = Export DXF ASCII file (.dxf)\n",
    "-o iges\t    = Export IGES ASCII object file (.igs, .iges)\n",
    "-o flt\t    = Export OpenFlight file (.flt)\n",
    "-o lslp\t    = Export Lightscape ASCII file (.lp)\n",
    "-o lw\t    = Export Lightwave files (.lwo, .lws)\n",
    "-o lm_bdf   = Export Lumora binary scene file (.bdf)\n",
    "-o opengl   = Export Open GL C Code file (.c)\n",
    "-o povray   = Export POV-Ray v2.0 ASCII file (.pov)\n",
    "-o rib\t    = Export RIB ASCII file (.rib)\n",
    "-o rw\t    = Export Renderware ASCII file (.rw)\n",
    "-o slp\t    = Export Pro/E SLP 'Render' file (.lp)\n",
    "-o soft     = Export SoftImage .hrc/.dsc files (.hrc, .dsc)\n",
    "-o stl\t    = Export StereoLithography STL (.stl)\n",
    "-o true\t    = Export trueSpace 2.0 .cob/.scn file (.cob,.scn)\n",
    "-o wave\t    = Export Wavefront ASCII file (.obj)\n",
    "-o vrml\t    = Export VRML ASCII file (.vrml, .wrl)\n",
    "-o xof\t    = Export DirectX v3.2 file (.x)\n",
};

// The keyword a line offers.
std::string offered_keyword(const char* line) { return std::string(line + 3, std::strcspn(line + 3, " \t")); }

// The lines of the formats this build reads or writes: a format not built
// is not offered.
void print_offered(std::span<const char* const> lines, std::span<const Format_Keyword> keywords,
                   bool (*in_build)(Format_Code)) {
  for (const char* line : lines)
    if (in_build(Find_Format_Keyword(keywords, offered_keyword(line).c_str()))) std::fputs(line, stdout);
}

}  // namespace

std::string Usage_Format_Description(bool importing, const char* keyword) {
  for (const char* line : importing ? std::span<const char* const>(kImportLines) : kExportLines) {
    if (offered_keyword(line) != keyword) continue;
    std::string text;
    // After "= ", the lines joined by a blank.
    for (const char* at = std::strstr(line, "= ") + 2; *at; ++at) {
      if (*at == '\n' || *at == '\t') {
        if (!text.empty() && text.back() != ' ') text += ' ';
        continue;
      }
      if (*at != ' ' || (!text.empty() && text.back() != ' ')) text += *at;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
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
  std::fflush(stdout);
  int key = Lx_Get_Key();
  if (key == 'q' || key == 'Q') {
    std::fputs("\n\n", stdout);
    std::fflush(stdout);
    Front_End_Exit(0);
  }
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
  Usage_Page_Pause();
  print_lines({"\nThe basic [import options] options are:\n\n"});
  print_offered(kImportLines, kImportFormatKeywords, Import_Format_In_Build);
  Usage_Page_Pause();
  print_lines({
      "NOTE: This -i command is optional. If not specified then the translator will\n",
      "try to guess a file's format by matching the input filename's file extension\n",
      "to one of the file types listed above (ie: .3ds = 3D Studio). The translator\n",
      "will then examine the file to see if it is the correct format; if the\n",
      "translator cannot determine the file format type then you must specify\n",
      "the -i command explicitly.\n",
  });
  Usage_Page_Pause();
  print_lines({"The basic [export options] options are:\n\n"});
  print_offered(kExportLines, kExportFormatKeywords, Export_Format_In_Build);
  Usage_Page_Pause();
  print_lines({
      "\"list_of_input_files\" is one or more geometry files with a respective file\n",
      "extension that matches those listed in the [import options] section above.\n\n",
      "Specific translator options, with their values and defaults, are listed in\n",
      "docs/options.md of the vx sources.\n\n",
      "The default options for the translators are listed in the file \"setup.ini\".\n",
      "These options can be overriden by specifying them on the command line.\n\n",
      "The text messages printed out from the translator are listed in \"lumora1.msg\".\n",
  });
  std::fflush(stdout);
  Front_End_Exit(0);
}
