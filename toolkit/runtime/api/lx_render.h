// Rendering calls of the toolkit API: the mapping between the coordinate
// spaces of a camera.
#pragma once

#include "toolkit/runtime/api/lx_types.h"

// Lx_Inquire_Mapping(camera, result, Lt_FROM, space, [instance name],
// Lt_TO, space, [instance name], Lt_CMDEND): the matrix that carries
// row-vector points from the first space to the second. A space is
// Lt_PRIMITIVE (followed by the instance whose primitive space is meant),
// Lt_WORLD, Lt_CAMERA or Lt_NDC. Any failure leaves the identity.
void Lx_Inquire_Mapping(const char* camera_name, LdMatrix* result, ...);

// Renders the scene with the current camera and options: items AREA
// (Lt_IMAGEASPECTRATIO ratio Lt_CROPWINDOW four floats), EVALSCENE,
// INSTANCE name, SELECTED [Lt_CHANGED], STATISTICS record, SUBSCANLINES
// (Lt_START, Lt_END, Lt_HEIGHT, Lt_DELTA, Lt_OUTPUTRENDEREDONLY), separated
// by Lt_CMDSEP and ended by Lt_CMDEND. The display function's result.
int Lx_Render(LdToken token, ...);
// One target and Lt_CMDEND: Lt_STRUCTURES (empties the scene),
// Lt_MIPMAPS or Lt_IMAGES [Lt_TEXTURE name], Lt_SHADOWMAPS [Lt_LIGHT name]
// [Lt_SHADOWMAP name], Lt_POSTAGESTAMP, Lt_AUTOCUBENVMAPS or
// Lt_AUTOREFLECTMAPS [Lt_INSTANCE name].
int Lx_Flush(LdToken token, ...);
