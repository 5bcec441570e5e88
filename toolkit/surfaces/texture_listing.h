// The two text forms of a texture: the console listing of the scene
// listing commands and the Lumscript "texture" command that exporters
// embed in their output.
#pragma once
#include <cstdio>

struct Comm_Type;
struct LdTexture;

// One texture by name, or every texture (null name), through more_printf.
void list_textures(const char* name);
void list_texture(const Comm_Type* node);
// The image-map part of a texture's listing.
void print_texture_params(LdTexture* texture);
// The texture as a Lumscript command; every line starts with prefix.
void LX_List_Lumsript_Texture_Info_To_File(FILE* stream, const char* prefix, const Comm_Type* node);
