// The few flags of the current scene that the runtime consults. Kept behind
// functions so the runtime does not depend on the scene record's layout.
#pragma once

struct LX_Memory_Stats;
struct LX_Runtime_Scene_State;

// Option QUIET of the current scene; false when there is no scene.
bool LX_Scene_Quiet();
// Option VERBOSEPARSING of the current scene; false when there is no scene.
bool LX_Scene_Verbose_Parsing();
// Memory statistics of the current scene; null when there is none.
LX_Memory_Stats* LX_Scene_Memory_Stats();
// The runtime's part of the current scene (unique-name cache); null when
// there is no scene.
LX_Runtime_Scene_State* LX_Scene_Runtime_State();
// Render level token code of the current scene (413 zscanline, ...); 0 when
// there is no scene.
int LX_Scene_Render_Level();
