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
