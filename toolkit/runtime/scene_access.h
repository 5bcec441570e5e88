// The few flags of the current scene that the runtime consults. Kept behind
// functions so the runtime does not depend on the scene record's layout.
#pragma once

struct LX_Memory_Stats;

// Option QUIET of the current scene; false when there is no scene.
bool LX_Scene_Quiet();
// Option VERBOSEPARSING of the current scene; false when there is no scene.
bool LX_Scene_Verbose_Parsing();
// Memory statistics of the current scene; null when there is none.
LX_Memory_Stats* LX_Scene_Memory_Stats();
