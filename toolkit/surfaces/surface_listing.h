// The two text forms of a surface: the console listing of the scene
// listing commands and the Lumscript "surface" command with its
// "texturelayer" sub-commands that exporters embed in their output.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_scene.h"

struct LX_Image_Node;
struct LdSurfTxtr;
struct Surface_Type;

// One surface by name, or every surface (null name), through more_printf.
void list_surfaces(const char* name);
void list_surface(const Surface_Type* surface);
// Where list_lumscript_surftxtr_callback writes: its client data.
struct LX_Script_Text_Target {
  FILE* stream;
  const char* prefix;
};
// Lx_Enumerate callbacks over the texture layers (Lt_SURFACE, Lt_TEXTURE):
// the listing of one layer (with the heading before the first, or the
// line saying there is none), and its "texturelayer" command (client data:
// an LX_Script_Text_Target). Both return 0.
int list_surftxtr_callback(LX_Enum_Info_Struct* info);
int list_lumscript_surftxtr_callback(LX_Enum_Info_Struct* info);
// The surface as a Lumscript command; every line starts with prefix.
void LX_List_Lumsript_Surface_Info_To_File(FILE* stream, const char* prefix, const Surface_Type* surface);
// "<prefix><label>(<type>, \"<file>\"),\n".
void print_image_ref_to_file(FILE* stream, const char* prefix, const char* label, const LX_Image_Node* image);
