// Waves: scene elements that act on the models linked to them, with their
// animated source (scale, rotation, translation, decay and spread) and the
// list of those models; and their section of the ASCII animation form.
#pragma once
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_stream.h"

struct DK_Spline;
struct DK_Constraint;

// Curve slots of a wave.
enum {
  DK_WAVE_SCL_X = 0,
  DK_WAVE_ROT_X = 3,
  DK_WAVE_POS_X = 6,
  DK_WAVE_PATH = 9,
  DK_WAVE_DECAY = 10,
  DK_WAVE_SPREAD = 11,
  DK_WAVE_CURVES = 12
};

// One wave-to-model link.
struct DK_WaveAmodel {
  char* modelName;
  int flag;  // 1 is written as YES, anything else as NO
  DK_WaveAmodel* next;
};

struct DK_Wave {
  char* name;
  char* prefix;
  // Static values in the order of the curve slots 0 to 8, decay and
  // spread; carried only.
  float values[11];
  char* constraintName;
  short constraintType;
  DK_Spline* path;
  char* pathModelName;
  DK_Constraint* constraints;
  DK_Fcurve* fcv[DK_WAVE_CURVES];
  DK_ActFcurve active_fcv[DK_WAVE_CURVES];
  DK_WaveAmodel* models;
  DK_Wave* next;
};

DK_Wave* DK_waveAllocate();
DK_WaveAmodel* DK_wave_amodelAllocate();
// Free the whole chain that starts at *wave (or *link) and clear the pointer.
void DK_waveDispose(DK_Wave** wave);
void DK_wave_amodelDispose(DK_WaveAmodel** link);

// The group name line and a "WAVE_NAME" entry per wave; 1 when a wave was
// written.
int DK_waveWriteAsciiAnimation(DK_Stream* stream, const char* groupName, const DK_Wave* first);
// Reads the group name and the "WAVE_NAME" entries after it, appended to
// *waves in file order (read and dropped without a list); 0 when the group
// name is missing or empty. The token after the last entry stays in
// DK_animToken.
int DK_waveReadAsciiAnimation(DK_Stream* stream, char** groupName, DK_Wave** waves);
