// Image types whose layout this build has no description of: run-length
// "dgprle" images (and the type codes without a reader of their own) and
// Electric Image pictures. Their headers never decode, so a texture naming
// one keeps its name and file but gets no pixels, with a message.
#include "toolkit/images/readers.h"

bool DecodeHeader(LX_Image_Input&, LX_Image_Header*) { return false; }
bool DecodeCCLine(LX_Image_Input&, const LX_Image_Rows&) { return false; }
void shutdown_rle_reader(LX_Image_Input& in) { in.state.reset(); }

bool EIDecodeHeader(LX_Image_Input&, LX_Image_Header*) { return false; }
bool Read_EI_Scanline(LX_Image_Input&, const LX_Image_Rows&) { return false; }
void Close_EI_Read_File(LX_Image_Input& in) { in.state.reset(); }
