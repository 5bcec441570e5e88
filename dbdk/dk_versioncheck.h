// The scene version check: a hook the readers of binary headers and scene
// descriptions call for files newer than the kit. Empty at start, and
// nothing in vx fills it, so a newer file is read as it is.
#pragma once

using SI_SceneVersionCheckHook = int (*)(char* info);

// 1 when a hook is installed, else 0.
int SI_sceneversioncheckExists();
// Installs a hook (null empties the slot).
void SI_sceneversioncheckInstall(SI_SceneVersionCheckHook hook);
// SI_sceneversioncheckExec (dk_dbfile_header.h): the hook's answer as a
// 16-bit value, 0 without a hook.
