// Postage stamps of image nodes: the small palette pictures of a texture's
// image that listings and clients show.
#pragma once

struct LX_Image_Node;

// Builds the node's postage stamp from its image.
void Create_PostageStamp_Image(LX_Image_Node* node);
