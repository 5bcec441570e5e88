// Records of groups, lights, cameras, renderers and view settings.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

// Group, DisplayGroup, IOProxyDisplayGroup, OrderedDisplayGroup, InfoGroup,
// LightGroup, AmbientLight, the four renderers and ViewHints: no fields.
struct MF3DEmptyObj { MF3DObjHeader header; };

struct MF3DDisplayGroupStateObj { MF3DObjHeader header; std::uint32_t state; };
// Read with the slots "bfc": b fills the 32-bit switch, f the intensity, c the three colour
// floats. Swapping fields here without the string would put values in the wrong place.
struct MF3DLightDataObj { MF3DObjHeader header; std::int32_t on; float intensity; float color[3]; };
struct MF3DDirectionalLightObj { MF3DObjHeader header; float direction[3]; std::int32_t castsShadows; };
struct MF3DPointLightObj {
  MF3DObjHeader header;
  float location[3];
  float attenuation[3];  // constant, linear, quadratic
  std::int32_t castsShadows;
};
// Slots "vvbfffffe": two vectors, the shadow switch, five floats (three attenuations, then the two
// angles) and the enum.
struct MF3DSpotLightObj {
  MF3DObjHeader header;
  float location[3];
  float direction[3];
  std::int32_t castsShadows;
  float attenuation[3];
  float hotAngle;
  float outerAngle;
  // Value looked up through gMF3D_FallOffEnum.
  std::int32_t fallOff;
};
struct MF3DCameraPlacementObj { MF3DObjHeader header; float location[3]; float pointOfInterest[3]; float up[3]; };
struct MF3DCameraRangeObj { MF3DObjHeader header; float hither; float yon; };
// The pair in origin is one p slot, followed by two f slots.
struct MF3DCameraViewPortObj { MF3DObjHeader header; float origin[2]; float width; float height; };
struct MF3DOrthographicCameraObj { MF3DObjHeader header; float left, top, right, bottom; };
struct MF3DViewAngleAspectCameraObj { MF3DObjHeader header; float fieldOfView; float aspectRatio; };
struct MF3DViewPlaneCameraObj {
  MF3DObjHeader header;
  float viewPlane, halfWidth, halfHeight, centreX, centreY;
};
struct MF3DImageClearColorObj { MF3DObjHeader header; float color[3]; };
struct MF3DImageDimensionsObj { MF3DObjHeader header; std::uint32_t width; std::uint32_t height; };
// The one struct here with a buffer pointer of its own, hence its separate disposer.
struct MF3DImageMaskObj {
  MF3DObjHeader header;
  std::uint32_t width;
  std::uint32_t height;
  // Together with height this sets the mask's size; width takes no part in it.
  std::uint32_t rowBytes;
  // Owned by the record. The reader refuses a size of zero, so a successful read leaves at least
  // one byte.
  unsigned char* mask;  // height × rowBytes bytes
};
