// What the runtime needs of the binary scene file and script subsystem: the
// current scene's script text callback, which takes over console text.
#pragma once

// True when the current scene has a script text callback installed.
bool LX_Script_Has_Text_Callback();
// Hands text to the script text callback with the script position.
int LX_Script_SendTextToCallback(const char* text);
