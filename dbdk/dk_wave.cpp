// Wave records and their ASCII animation entries.
#include "dbdk/dk_wave.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "dbdk/dk_anim.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_spline.h"

// Creates and frees chains of waves and converts them to and from the ASCII animation form. Writer
// and reader share one set of keywords, which stand for groups of curve slots or for a model link.
// The reader works with one token of lookahead in the shared DK_animToken: each branch has to
// leave the next keyword there, and an unknown token ends the wave. A wave owns its strings, path,
// constraints, curves and links.
DK_Wave* DK_waveAllocate() {
  auto* w = static_cast<DK_Wave*>(dk_calloc(1, sizeof(DK_Wave)));
  // The first three values are the scale, which has to start at 1 and not at the zero of the
  // allocation.
  if (w) w->values[0] = w->values[1] = w->values[2] = 1.0f;
  return w;
}

DK_WaveAmodel* DK_wave_amodelAllocate() { return static_cast<DK_WaveAmodel*>(dk_calloc(1, sizeof(DK_WaveAmodel))); }

void DK_wave_amodelDispose(DK_WaveAmodel** link) {
  if (!link) return;
  for (DK_WaveAmodel* l = *link; l;) {
    // The successor is saved first, because the link that holds it is about to be freed.
    DK_WaveAmodel* next = l->next;
    std::free(l->modelName);
    std::free(l);
    l = next;
  }
  *link = nullptr;
}

namespace {

// Frees what the wave owns but not the record itself, so it also serves the reader's scratch wave
// on the stack. The next pointer is left to the caller.
void wave_free_contents(DK_Wave* w) {
  std::free(w->name);
  std::free(w->prefix);
  std::free(w->constraintName);
  DK_splineDispose(&w->path);
  std::free(w->pathModelName);
  DK_constraintDispose(&w->constraints);
  DK_fcurveArrayDispose(w->fcv, DK_WAVE_CURVES);
  DK_actFcurveArrayDispose(w->active_fcv, DK_WAVE_CURVES);
  DK_wave_amodelDispose(&w->models);
}

}  // namespace

void DK_waveDispose(DK_Wave** wave) {
  if (!wave) return;
  for (DK_Wave* w = *wave; w;) {
    DK_Wave* next = w->next;
    wave_free_contents(w);
    std::free(w);
    w = next;
  }
  *wave = nullptr;
}

namespace {

const char* wave_indent() { return DK_animIndentString ? DK_animIndentString : ""; }
const char* wave_or_empty(const char* text) { return text ? text : ""; }

void wave_write_wave(DK_Stream* s, const DK_Wave* w) {
  DK_incIndent(1);
  dk_printf(s, "%s'%s' ", wave_indent(), wave_or_empty(w->name));
  const DK_Fcurve* const* c = w->fcv;
  // One curve of the three is enough to write the entry; the neutral scale 1 goes with it, where
  // rotation passes 0.
  if (c[0] || c[1] || c[2]) {
    dk_printf(s, "%s%s ", wave_indent(), "WAVE_SCALE");
    DK_value3WriteAsciiAnimation(s, 1.0f, 1.0f, 1.0f, c[0], c[1], c[2]);
  }
  if (c[3] || c[4] || c[5]) {
    dk_printf(s, "%s%s ", wave_indent(), "WAVE_ROTATE");
    DK_value3WriteAsciiAnimation(s, 0.0f, 0.0f, 0.0f, c[3], c[4], c[5]);
  }
  // Slot 9, the path curve, also calls for the entry. A path or constraint without any of these
  // four curves is not written.
  if (c[6] || c[7] || c[8] || c[9]) {
    dk_printf(s, "%s%s ", wave_indent(), "WAVE_TRANSLATE");
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    DK_positionWriteAsciiAnimation(s, origin, c[9], w->path, w->constraintName, w->constraintType, c[6], c[7], c[8],
                                   w->pathModelName);
  }
  if (c[DK_WAVE_DECAY]) {
    dk_printf(s, "%s%s ", wave_indent(), "WAVE_DECAY");
    DK_valueWriteAsciiAnimation(s, 0.0f, c[DK_WAVE_DECAY]);
  }
  if (c[DK_WAVE_SPREAD]) {
    dk_printf(s, "%s%s ", wave_indent(), "WAVE_SPREAD");
    DK_valueWriteAsciiAnimation(s, 0.0f, c[DK_WAVE_SPREAD]);
  }
  for (const DK_WaveAmodel* l = w->models; l; l = l->next)
    dk_printf(s, "%s%s '%s' %s ", wave_indent(), "WAVE_MODEL", wave_or_empty(l->modelName),
              l->flag == 1 ? "YES" : "NO");
  DK_incIndent(-1);
}

void wave_read_wave(DK_Stream* s, DK_Wave* w) {
  dk_replaceString(&w->name, DK_stringReadAsciiAnimation(s));
  DK_in_animToken(s);
  // New links go behind those the wave already has, which keeps file order.
  DK_WaveAmodel** tail = &w->models;
  while (*tail) tail = &(*tail)->next;
  for (;;) {
    // A reference to the shared token, not a copy: it changes with each token read, so the
    // branches compare it before they call a reader.
    const std::string& t = DK_animToken;
    // Static values land here and are dropped; only the curves are kept, and the wave's values
    // stay as allocated.
    float scratch[3];
    if (t == "WAVE_SCALE" || t == "WAVE_ROTATE") {
      // WAVE_ROTATE starts at slot 3, so its x, y and z curves go to slots 3, 4 and 5.
      DK_Fcurve** slot = w->fcv + (t == "WAVE_SCALE" ? DK_WAVE_SCL_X : DK_WAVE_ROT_X);
      DK_value3ReadAsciiAnimation(s, &scratch[0], &scratch[1], &scratch[2], &slot[0], &slot[1], &slot[2]);
    } else if (t == "WAVE_TRANSLATE") {
      DK_Fcurve** slot = w->fcv + DK_WAVE_POS_X;
      DK_positionReadAsciiAnimation(s, scratch, &w->fcv[DK_WAVE_PATH], &w->path, &w->constraintName, &w->constraintType,
                                    &slot[0], &slot[1], &slot[2], &w->pathModelName);
    } else if (t == "WAVE_DECAY" || t == "WAVE_SPREAD") {
      DK_valueReadAsciiAnimation(s, scratch, &w->fcv[t == "WAVE_DECAY" ? DK_WAVE_DECAY : DK_WAVE_SPREAD], 1);
    } else if (t == "WAVE_MODEL") {
      // The name held while the next word is read, which may run short.
      std::unique_ptr<char, decltype(&std::free)> name(DK_stringReadAsciiAnimation(s), &std::free);
      DK_in_animToken(s);
      const int flag = DK_animToken == "YES" ? 1 : 0;
      DK_WaveAmodel* link = DK_wave_amodelAllocate();
      // Without a link the name is freed by its holder, and reading goes on behind the entry.
      if (link) {
        link->modelName = name.release();
        link->flag = flag;
        *tail = link;
        tail = &link->next;
      }
      DK_in_animToken(s);
    } else {
      return;  // the token ends the entry and stays for the caller
    }
  }
}

}  // namespace

int DK_waveWriteAsciiAnimation(DK_Stream* s, const char* groupName, const DK_Wave* first) {
  if (!s) return 0;
  DK_incIndent(1);
  dk_printf(s, "%s'%s' ", wave_indent(), wave_or_empty(groupName));
  int written = 0;
  for (const DK_Wave* w = first; w; w = w->next) {
    dk_printf(s, "%s%s ", wave_indent(), "WAVE_NAME");
    wave_write_wave(s, w);
    written = 1;
  }
  DK_incIndent(-1);
  return written;
}

int DK_waveReadAsciiAnimation(DK_Stream* s, char** groupName, DK_Wave** waves) {
  if (!s) return 0;
  char* group = DK_stringReadAsciiAnimation(s);
  if (!group) {
    // The token is advanced on this path too, so the caller finds a fresh one in DK_animToken.
    DK_in_animToken(s);
    return 0;
  }
  if (groupName) {
    std::free(*groupName);
    *groupName = group;
  } else {
    std::free(group);
  }
  DK_in_animToken(s);
  DK_Wave** tail = waves;
  if (tail)
    while (*tail) tail = &(*tail)->next;
  while (DK_animToken == "WAVE_NAME") {
    DK_Wave* w = DK_waveAllocate();
    if (!w) {  // no room: the entry is read and dropped
      // Reading into a stack record moves the token past this wave; without that the loop would
      // meet the same WAVE_NAME again.
      DK_Wave scratch{};
      try {
        wave_read_wave(s, &scratch);
      } catch (...) {
        wave_free_contents(&scratch);
        throw;
      }
      wave_free_contents(&scratch);
      continue;
    }
    // A shortage (a word, a list) unwinds: the entry read so far goes.
    try {
      wave_read_wave(s, w);
    } catch (...) {
      // The wave is not yet in the caller's list, so this frees it alone and leaves the waves read
      // before it in place.
      DK_waveDispose(&w);
      throw;
    }
    if (tail) {
      *tail = w;
      tail = &w->next;
    } else {
      DK_waveDispose(&w);
    }
  }
  return 1;
}
