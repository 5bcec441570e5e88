// Loading the image of an image node into the top level of its pyramid
// (reader dispatch, tiling to the power-of-two square, synthesised alpha,
// the ".mip" cache), and the flush operations.
#pragma once

struct LdTextureImageInfo;

// 1 when the image is (or already was) loaded; 0 otherwise, also after a
// header-only call, which only reads the sizes.
int Load_Texture_Image(LdTextureImageInfo* info, int header_only);
// The alpha plane of the top level from the image-map settings.
void compute_alpha_channel(const LdTextureImageInfo* info, int file_channels, int stored_channels);
// The sub-levels of the named texture's image, or of every texture's
// image for a null name, are freed.
void LX_Flush_MIPmaps(const char* texture_name);
// As LX_Flush_MIPmaps, and the top levels too: the images load afresh.
void LX_Flush_Images_And_MIPmaps(const char* texture_name);
