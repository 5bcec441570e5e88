// The scene version check hook slot.
#include "dbdk/dk_versioncheck.h"

#include <cstdint>

#include "dbdk/dk_dbfile_header.h"

namespace {
// Holds one process-wide hook, empty at start; installing replaces it, and running it cuts the
// answer to 16 bits, so 65536 becomes 0.
SI_SceneVersionCheckHook versionCheck = nullptr;
}  // namespace

int SI_sceneversioncheckExists() { return versionCheck ? 1 : 0; }

void SI_sceneversioncheckInstall(SI_SceneVersionCheckHook hook) { versionCheck = hook; }

int SI_sceneversioncheckExec(char* info) {
  return versionCheck ? static_cast<std::int16_t>(versionCheck(info)) : 0;
}
