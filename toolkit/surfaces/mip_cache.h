// The ".mip" cache of an image node: finding it, checking its header
// against the node, reading the pyramid from it and writing it safely.
#pragma once

class LX_File_Reader;
struct LX_Image_Node;

// Looks for "<base name>.mip" along LM_SEARCHPATH_MAPS and keeps the path
// found as the node's cache path ("" when there is none).
void LX_Find_MIPmap_Cache(LX_Image_Node* node);
// Reads the header; 1 when it fits the node: in verify mode (adopt 0) the
// same type, base name, width, height and channels; in adopt mode the same
// type and name and sane sizes, which the node takes over. 0 after a
// message otherwise.
int Read_MIPmap_Header(LX_Image_Node* node, LX_File_Reader& file, const char* path, int adopt, int* compressed);
// Reads the levels of the node's cache into its allocated planes; returns
// the smallest level read completely (0 for all), top level + 1 when not
// even the top level was read.
int LX_Read_MIPmap_Levels(LX_Image_Node* node);
// Writes the node's complete pyramid as "<base name>.mip" into the first
// LM_SEARCHPATH_MAPS folder (else the working folder), through a
// temporary file renamed into place.
void LX_Write_MIPmap_Cache(LX_Image_Node* node);
