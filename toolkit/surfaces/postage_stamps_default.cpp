// Building postage stamps needs the colour quantiser, which is not written
// yet: a node gets no stamp, and its snapshot error flag stays as it was,
// so a later build is still tried. The stamp code replaces this file.
#include "toolkit/surfaces/postage_stamps.h"

void Create_PostageStamp_Image(LX_Image_Node*) {}
