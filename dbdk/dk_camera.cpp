// Camera records and their chunk.
#include "dbdk/dk_camera.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_tokens.h"

// Fills, empties and stores camera records. Initialization clears a record and sets its defaults
// without freeing anything, so a camera already in use must have its contents disposed of first.
// The chunk is a run of 16-bit tags, each followed by its payload, and a zero tag closes it. No
// lengths are stored, so writer and reader must agree on the payload of every tag. Names, paths,
// constraints and curves belong to the record but do not go into the chunk.
void DK_cameraInitialize(DK_Camera* c) {
  if (!c) return;
  std::memset(c, 0, sizeof *c);
  c->position[1] = 2.0f;
  c->position[2] = 20.0f;
  c->nearDistance = 0.1f;
  c->farDistance = 32768.0f;
  c->focalLength = 50.0f;
  c->fStop = 5.6f;
  c->focalDistance = 20.0f;
  c->fov = 0.725f;
  c->depthOfField = DK_DOF_OFF;
  c->nearFocus = 11.817f;
  c->farFocus = 65.033f;
  c->maxCircleOfConfusion = 0.00289f;
  c->outOfFocus = 133.95f;
  c->wireColour = 490;
}

void DK_cameraDisposeContents(DK_Camera* c) {
  if (!c) return;
  std::free(c->positionConstraintName);
  std::free(c->interestConstraintName);
  c->positionConstraintName = c->interestConstraintName = nullptr;
  DK_splineDispose(&c->positionPath);
  DK_splineDispose(&c->interestPath);
  std::free(c->positionPathModel);
  std::free(c->interestPathModel);
  c->positionPathModel = c->interestPathModel = nullptr;
  DK_constraintDispose(&c->constraints);
  DK_fcurveArrayDispose(c->fcv, DK_CAMERA_CURVES);
  DK_actFcurveArrayDispose(c->active_fcv, DK_CAMERA_CURVES);
}

int DK_cameraBinaryWrite(DK_Stream* s, const DK_Camera* c) {
  if (!s || !c) return 0;
  dk_writeI16(s, 3);
  positionBinaryWrite(s, c->position);
  dk_writeI16(s, 4);
  positionBinaryWrite(s, c->interest);
  dk_writeI16(s, 5);
  valueBinaryWrite(s, c->orientation[2], nullptr);
  dk_writeI16(s, 6);
  value3BinaryWrite(s, c->orientation[0], c->orientation[1], c->orientation[2]);
  // The order of this array gives the tags: nearDistance goes out as 7 and fov as 12. The table in
  // DK_cameraBinaryRead must keep the same order.
  const float values[] = {c->nearDistance, c->farDistance, c->focalLength, c->fStop, c->focalDistance, c->fov};
  for (int i = 0; i < 6; ++i) {
    dk_writeI16(s, static_cast<std::int16_t>(7 + i));
    valueBinaryWrite(s, values[i], nullptr);
  }
  dk_writeI16(s, 13);
  dk_writeI16(s, static_cast<std::int16_t>(c->depthOfField));
  // Tags 14 to 17. outOfFocus (16) goes ahead of maxCircleOfConfusion (17), the reverse of their
  // order in the record.
  const float focus[] = {c->nearFocus, c->farFocus, c->outOfFocus, c->maxCircleOfConfusion};
  for (int i = 0; i < 4; ++i) {
    dk_writeI16(s, static_cast<std::int16_t>(14 + i));
    valueBinaryWrite(s, focus[i], nullptr);
  }
  dk_writeI16(s, 18);
  dk_writeI16(s, static_cast<std::int16_t>(c->enlarge));
  dk_writeI16(s, 0);
  return 1;
}

int DK_cameraBinaryRead(DK_Stream* s, DK_Camera* c) {
  if (!s) return 0;
  std::int16_t tag = 0;
  if (!c) {
    std::printf("CameraBinaryRead: cannot allocate camera, skipping.");
    std::fflush(stdout);
    while (dk_readI16(s, &tag) && tag != 0) {
    }
    return 0;
  }
  // Indexed by tag - 7, so tag 12 finds entry 5, the fov. The null entry holds the place of tag
  // 13, whose payload is a 16-bit word and has its own case.
  float* values[] = {
      &c->nearDistance, &c->farDistance, &c->focalLength, &c->fStop,      &c->focalDistance,       &c->fov,
      nullptr,          &c->nearFocus,   &c->farFocus,    &c->outOfFocus, &c->maxCircleOfConfusion};
  while (dk_readI16(s, &tag) && tag != 0) {
    std::int16_t word = 0;
    switch (tag) {
      // The word is read and dropped, so that the next read lands on a tag again.
      case 1:
      case 2: dk_readI16(s, &word); break;
      case 3: positionBinaryRead(s, c->position); break;
      case 4: positionBinaryRead(s, c->interest); break;
      case 5: valueBinaryRead(s, &c->orientation[2]); break;
      // Tags 5 and 6 both carry orientation[2]; whichever comes later in the chunk decides it.
      case 6: value3BinaryRead(s, &c->orientation[0], &c->orientation[1], &c->orientation[2]); break;
      case 7:
      case 8:
      case 9:
      case 10:
      case 11:
      case 12:
      case 14:
      case 15:
      case 16:
      case 17: valueBinaryRead(s, values[tag - 7]); break;
      case 13:
        if (dk_readI16(s, &word)) c->depthOfField = word;
        break;
      case 18:
        if (dk_readI16(s, &word)) c->enlarge = word;
        break;
      case 19: valueBinaryRead(s, nullptr); break;
      default: break;  // no payload
    }
  }
  return 1;
}
