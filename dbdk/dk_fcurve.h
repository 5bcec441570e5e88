// Function curves: the animation of one parameter as keys over time, their
// evaluation and their tagged binary chunk.
#pragma once
#include <cstdint>

#include "dbdk/dk_stream.h"

enum { DK_FCV_CONSTANT = 0, DK_FCV_LINEAR = 1, DK_FCV_SPLINE = 2 };
enum { DK_EXTRAP_CONSTANT = 0, DK_EXTRAP_LINEAR = 1, DK_EXTRAP_CYCLE = 2 };
enum { DK_KEY_FREEFORM = 0, DK_KEY_KEYFRAME = 1, DK_KEY_KEYPATH = 2, DK_KEY_RAWDATA = 3 };

struct DK_FcurveKey {
  float time;
  float value;
  float rightSlope;  // out-going tangent, value per unit of time
  float leftSlope;   // in-coming tangent
  short flag;
  short interpolation;  // of the interval that starts at this key
  short keyType;
  short splineIndex;  // of a KEYPATH key
};

struct DK_Fcurve {
  short type;  // curve id, an index of DK_fcv_name
  DK_FcurveKey* keys;
  short nbKeys;
  short preExtrapolation;
  short postExtrapolation;
  short flags;
  short interpolation;
  // Evaluation's memory of whether the keys were found in time order (the
  // array and count it was found for); the kit resets it where it changes
  // keys, a caller that edits keys in place calls DK_fcurveKeysChanged.
  mutable const DK_FcurveKey* orderCheckedKeys;
  mutable short orderCheckedCount;
  mutable signed char keysInOrder;
};

// The active-fcurve slot beside each curve slot of an animated record.
struct DK_ActFcurve {
  short active;
  DK_Fcurve* fcurve;
};
using DK_FcvActivation = DK_ActFcurve;

// Curve ids: 235 slots, 0 empty, 1 to 198 named, the rest without a name.
inline constexpr int DK_FCV_NAME_SLOTS = 235;
extern const char* const DK_fcv_name[DK_FCV_NAME_SLOTS];
// The name of a curve id; null outside 0 to 234 and for slots without one.
const char* DK_fcvName(int id);
enum {
  DK_FCV_MDL_SCL_X = 1, DK_FCV_MDL_ROT_X = 4, DK_FCV_MDL_POS = 7, DK_FCV_MDL_HID = 175, DK_FCV_LIG_HID = 176,
  DK_FCV_CAM_HID = 177, DK_FCV_MDL_ALGO = 178
};

DK_Fcurve* DK_fcurveAllocate();
// Room for n keys rounded up to a multiple of 8, zeroed, the first key's
// spline index -1; null for n below 1 or when memory runs out.
DK_FcurveKey* DK_fcvkeyAllocate(int n);
void DK_fcvkeyDispose(DK_FcurveKey** keys);
void DK_fcurveDispose(DK_Fcurve** curve);
void DK_fcurveArrayDispose(DK_Fcurve** curves, int n);
void DK_actFcurveArrayDispose(DK_ActFcurve* slots, int n);
void DK_fcurveCopy(const DK_Fcurve* source, DK_Fcurve** destination);
void DK_fcurveKeysChanged(const DK_Fcurve* curve);

float DK_fcurveValue(const DK_Fcurve* curve, float time);
int DK_fcurveIntegerValue(const DK_Fcurve* curve, float time, int mode);
float DK_fcurveFloatValue(const DK_Fcurve* curve, float time);

int DK_fcurveBinaryWrite(DK_Stream* stream, const DK_Fcurve* curve);
// Reads one curve chunk into *curve (what it held is disposed first), or
// reads and drops it when curve is null. The flag plays no part.
int DK_fcurveBinaryRead(DK_Stream* stream, DK_Fcurve** curve, int flag = 0);
int DK_fcvkeyBinaryWrite(DK_Stream* stream, const DK_FcurveKey* key);
int DK_fcvkeyBinaryRead(DK_Stream* stream, DK_FcurveKey* key);
