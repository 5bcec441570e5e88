// Fuzz harness of the Softimage database list files ("DatabaseDir.rsrc",
// "DatabaseSys.rsrc"): the input is read into an empty list (paths it
// names are only listed, never written), every record is searched for by
// name and path, and the list is released.
#include <cstddef>
#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SI_DbDir dir;
  SI_dbDatabaseDirPrepare(&dir);
  DK_Stream in(data, size);
  SI_dbDatabaseDirReadFrom(&dir, &in, "DatabaseDir.rsrc", size % 2, 1);
  for (int i = 0; i < dir.nbDatabases; ++i) {
    SI_DbInfo* r = nullptr;
    int n = 0;
    SI_dbDirSearchDatabaseFromName(&dir, dir.databases[i]->name, &r, &n);
    SI_dbDirSearchDatabaseFromPath(&dir, dir.databases[i]->path, 3, &r, &n);
  }
  SI_dbSetCurrentDatabase(&dir);
  SI_dbDatabaseDirDispose(&dir);
  return 0;
}
