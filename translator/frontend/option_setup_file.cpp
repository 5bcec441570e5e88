// The shipped setup.ini made from the option tables (option_setup_file.h).
#include "translator/frontend/option_setup_file.h"

#include <span>

#include "translator/frontend/export_converter_options.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/general_options.h"
#include "translator/frontend/import_option_rows.h"
#include "translator/frontend/import_registry.h"
#include "translator/frontend/option_reference.h"

namespace {

// Turns rows of the option tables into commented-out lines such as "#-x = 1" and joins them under
// headings. Option_Setup_File first sets the globals to their defaults, then writes the general
// rows in one run and the import and export rows through format_rows, which groups them by format
// and passes each matching row back to this function.
std::string commented(std::span<const Option_Row> rows) {
  std::string text;
  for (const Option_Row& row : rows) {
    const std::string value = Option_Default_Value(row);
    // A row whose default comes back empty is left out, so not every row has to yield a line.
    if (!value.empty()) text += "#-" + std::string(row.name) + " = " + value + "\n";
  }
  return text;
}

// The rows of each format of one side this build has, in keyword order.
std::string format_rows(std::span<const Option_Row> rows, std::span<const Format_Keyword> keywords, bool importing,
                        bool (*in_build)(Format_Code)) {
  std::string text;
  for (const Format_Keyword& k : keywords) {
    if (!in_build(k.code)) continue;
    std::string own;
    // The whole table is searched again for each format, so a format's rows need not stand
    // together; they keep their table order.
    for (const Option_Row& row : rows)
      if (Option_Row_Format(row, importing) == k.code) own += commented(std::span(&row, 1));
    // A format without a line of its own gets no heading either.
    if (!own.empty()) text += "\n# " + std::string(importing ? "-i " : "-o ") + k.keyword + "\n" + own;
  }
  return text;
}

}  // namespace

std::string Option_Setup_File() {
  // These three calls must stay ahead of the return expression, which asks for the default values.
  Set_Front_End_Defaults();
  Reset_GeomExportConverter_Variables();
  Reset_GeomImportConverter_Variables();
  return "# Default options of vx, read at start-up before the command line.\n"
         "# One or more options a line, written as on the command line; a line\n"
         "# that starts with '#' or ';' is a comment. Below, every option of this\n"
         "# build with its default, commented out: take away the '#' of a line\n"
         "# and change its value to start vx with another default. docs/options.md\n"
         "# says what each takes.\n"
         "# (Made from the option tables by option_setup_file.h; the test\n"
         "# OptionSetupFile.ShippedFileListsEveryDefault keeps it in step.)\n\n"
         "# General options\n" +
         commented(kGeneralOptions) + format_rows(kImportOptions, kImportFormatKeywords, true, Import_Format_In_Build) +
         format_rows(kExportConverterOptions, kExportFormatKeywords, false, Export_Format_In_Build);
}
