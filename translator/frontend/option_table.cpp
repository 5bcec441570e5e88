// The option lists the parser searches, and the search.
#include "translator/frontend/option_table.h"

#include <cstring>

#include "translator/frontend/export_converter_options.h"
#include "translator/frontend/general_options.h"
#include "translator/frontend/import_option_rows.h"

namespace {
// The converters' option lists join here as they are added.
constexpr std::span<const Option_Row> kOptionLists[] = {kGeneralOptions, kImportOptions, kExportConverterOptions};
}  // namespace

std::span<const std::span<const Option_Row>> Option_Lists() { return kOptionLists; }

const Option_Row* Find_Option(const char* name) {
  for (auto list : kOptionLists)
    for (const Option_Row& row : list)
      if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}
