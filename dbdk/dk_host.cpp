// Stand-alone host services: the flags start at 0 and the host calls have
// fixed, silent answers.
#include "dbdk/dk_host.h"

// Holds the flags and pointers that the database layer shares across the process, and answers the
// host calls with empty bodies, 1 or null.
short SI_dbtStandalone = 0;
short SI_standaloneRenderer = 0;
short DK_Verbose = 0;
short SI_pipedFiles = 0;
DK_Stream* SI_pipe = nullptr;
DK_Scene* SIDK_GlbScn = nullptr;

// Keeps the low 16 bits only: a level of 65536 gives 0.
void DK_setVerbose(int level) { DK_Verbose = static_cast<short>(level); }

void DK_hostReset() {
  SI_dbtStandalone = 0;
  SI_standaloneRenderer = 0;
  DK_Verbose = 0;
  SI_pipedFiles = 0;
  // The pointers are only cleared; the stream and the scene are not freed here.
  SI_pipe = nullptr;
  SIDK_GlbScn = nullptr;
}

void SI_error(int, const char*) {}
int SI_dialogSaveElement() { return 1; }
void SI_edGetSelectedElements() {}
void SI_statusDisplayMessage(const char*, int) {}
void SI_texture2DVerifyPicturePath(const char*, void*, void*) {}
void* SI_nselectionAllocate(const char*) { return nullptr; }
void SI_dbCheckExtraUnToldRelation(void*) {}
void SI_edRemoveElemAnim() {}
