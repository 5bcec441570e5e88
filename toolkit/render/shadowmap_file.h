// Shadow-map files: a node's depth images (every face present, its tiles,
// matrices, bounds and depth range) written after the map is made and read
// back before a frame when the images are not in memory. Values are in the
// writer's byte order, which the header names.
#pragma once

struct LX_Shadowmap_Node;

inline constexpr int LX_SM_FILE_MAGIC = 21930;  // 0x55AA

// Writes the node's faces to its file name: 0, or 1 after a report. The
// name must be relative, inside the working directory (no "..", no "~");
// the file is written under a temporary name and renamed, so a failed
// write leaves nothing behind and no link is followed.
int Write_Shadowmap_Images(LX_Shadowmap_Node* node);
// Replaces the node's faces by those of the file (found along
// LM_SEARCHPATH_MAPS, else as named): 1, or 0 after a report
// (the node then has no faces). A file whose first value is not the magic
// number is refused before the node's faces are touched.
int Read_Shadowmap_Images(const char* file_name, LX_Shadowmap_Node* node);
// Debugging output: every face present as the grey TIFF "shadmap<i>.tif"
// in the working directory (the renderer never calls it). 0, or 1 after a
// report.
int Output_TIFF_Shadow_Map(LX_Shadowmap_Node* node);
