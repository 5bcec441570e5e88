// Start-up values of the import settings.
#include "translator/frontend/import_option_slots.h"

#include "translator/frontend/front_end_main.h"
#include "translator/frontend/import_formats.h"

// Resets each format's settings table first, then the separate table that also clears the two
// select-flags given markers.
void Reset_GeomImportConverter_Variables() {
  for (const Import_Format& format : Import_Formats()) Reset_Converter_Settings(format.settings);
  Reset_Converter_Settings(kUnpassedImportSettings);
}
