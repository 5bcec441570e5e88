// How the kit runs: stand-alone (as in vx) or inside the interactive host.
// The process-wide flags of the database layer, piped mode, the current
// scene, and the stand-alone answers to what the kit would ask the host.
#pragma once
#include "dbdk/dk_stream.h"

struct DK_Scene;

extern short SI_dbtStandalone;       // 1 once DK_dbInit has run
extern short SI_standaloneRenderer;  // 1 once DK_dbInit has run
extern short DK_Verbose;             // progress lines of the database calls
// While 1, the element files that honour it travel through SI_pipe instead
// of files of their own (one host exchange at a time).
extern short SI_pipedFiles;
extern DK_Stream* SI_pipe;
extern DK_Scene* SIDK_GlbScn;  // the scene being loaded, saved or exchanged

void DK_setVerbose(int level);
// Puts the flags above back to their start values (tests).
void DK_hostReset();

// Stand-alone forms of the host calls: no dialogs, no messages.
void SI_error(int number, const char* text);
int SI_dialogSaveElement();
void SI_edGetSelectedElements();
void SI_statusDisplayMessage(const char* text, int level);
void SI_texture2DVerifyPicturePath(const char* databaseDir, void* record, void* element);
void* SI_nselectionAllocate(const char* name);
void SI_dbCheckExtraUnToldRelation(void* elementDictionary);
void SI_edRemoveElemAnim();
