// Wire colour, display and play control entries of a scene description.
#include "dbdk/database/si_dsc_entries.h"

#include <string>

#include "dbdk/dk_host.h"
#include "dbdk/dk_maths.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

// Writes and reads the wire colour, display and play control entries of a scene description as
// keywords followed by numbers. The readers start after their keyword has been consumed and take
// the numbers in the order the writers put them. Play control values come from and go to the
// global scene SIDK_GlbScn, while the other entries belong to one element.
const char* const SI_sp3Token = "   ";
const char* const SI_sp6Token = "      ";

namespace {

// The next token as a whole number; 0 when the file has ended.
long nextLong(DK_Stream* s) {
  // The last token of a file may arrive together with a 0 return, so the end is assumed only when
  // the token is empty as well.
  const int more = SI_fileTokenRead(s);
  if (!more && SI_dbInToken.empty()) return 0;
  return dk_atoi(SI_dbInToken.c_str());
}

}  // namespace

void SI_dbWriteElementWireColor(const SI_Elem* elem, DK_Stream* s) {
  if (!elem || !s || elem->wireColour == 0) return;
  const int colour = static_cast<short>(elem->wireColour);
  dk_printf(s, "WIRECOL %d %d ", SI_mapWireToIndexColour(colour, 1), SI_mapWireToIndexColour(colour, 0));
}

void SI_dbReadElementWireColor(SI_Elem* elem, DK_Stream* s) {
  // Both numbers are consumed even without an element, so the stream stands after the entry either
  // way.
  const long a = nextLong(s);
  const long b = nextLong(s);
  if (elem) elem->wireColour = SI_mapIndexToWireColour(static_cast<int>(a), static_cast<int>(b));
}

void SI_dbWriteElementDisplay(const SI_Elem* elem, DK_Stream* s) {
  // Flag 0 with mode 2 is left out, so an element read back without DISPLAY keeps the values it
  // already had.
  if (!elem || !s || (elem->displayFlag == 0 && elem->displayMode == 2)) return;
  dk_printf(s, "DISPLAY %d %d ", elem->displayFlag, elem->displayMode);
}

void SI_dbReadElementDisplay(SI_Elem* elem, DK_Stream* s) {
  const long flag = nextLong(s);
  const long mode = nextLong(s);
  if (!elem) return;
  elem->displayFlag = static_cast<std::int32_t>(flag);
  elem->displayMode = static_cast<std::int32_t>(mode);
}

void SI_dbWritePlayControlInfo(DK_Stream* s) {
  if (!s) return;
  const DK_Scene* scene = SIDK_GlbScn;
  dk_printf(s, "%s PLAYCTRL \n%s FRAME ", SI_sp3Token, SI_sp6Token);
  if (scene) dk_printf(s, "%d %d %d %d ", scene->startFrame, scene->endFrame, scene->currentFrame, scene->frameStep);
  dk_printf(s, "\n%s PAUSE ", SI_sp6Token);
  if (scene) dk_printf(s, "%d ", scene->pause);
  dk_printf(s, "\n%s RATE ", SI_sp6Token);
  if (scene) dk_printf(s, "%d ", scene->rate);
  dk_printf(s, "\n%s EndOfPLAYCTRL \n", SI_sp3Token);
}

void SI_dbReadPlayControlInfo(DK_Stream* s) {
  if (!s) return;
  for (;;) {
    const int more = SI_fileTokenRead(s);
    if (!more && SI_dbInToken.empty()) return;
    DK_Scene* scene = SIDK_GlbScn;
    const std::string word = SI_dbInToken;
    if (word == "EndOfPLAYCTRL") return;
    if (word == "FRAME") {
      long v[4];
      // The four numbers are read before the scene is tested, which keeps the stream in step when
      // there is none.
      for (long& x : v) x = nextLong(s);
      if (scene) {
        scene->startFrame = static_cast<short>(v[0]);
        scene->endFrame = static_cast<short>(v[1]);
        scene->currentFrame = static_cast<short>(v[2]);
        scene->frameStep = static_cast<short>(v[3]);
      }
    } else if (word == "PAUSE") {
      const long v = nextLong(s);
      if (scene) scene->pause = static_cast<short>(v);
    } else if (word == "RATE") {
      // Read as a real number, so "29.97" is accepted and stored as 29.
      SI_fileTokenRead(s);
      float v = dk_atof(SI_dbInToken.c_str());
      // True only for a value that is not a number, which has no defined conversion to short.
      if (v != v) v = 0;
      // Truncated toward zero; values out of the 16-bit range are clamped.
      if (scene) scene->rate = static_cast<short>(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : v);
    }
    if (!more) return;
  }
}
