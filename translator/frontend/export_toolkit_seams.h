// Toolkit calls the export driver needs whose API owners have not landed
// them yet. Each seam says which call replaces its body.
#pragma once
#include <cstdint>

// Lx_Inquire_Object(object, Lt_NUMPRIMITIVES, &count, Lt_CMDEND): the
// number of primitives of an object; 0 for an unknown name.
std::int32_t Export_Object_Primitive_Count(const char* object);

// True when the object holds a primitive that gives polygons: anything but
// a line or a surface assignment.
bool Export_Object_Holds_Polygons(const char* object);

// The scene's animation range, from Lx_Inquire_Animation.
void Export_Scene_Animation_Range(std::int32_t* start, std::int32_t* end);

// Lx_BDF_Write(path, &status, Lt_CMDEND): writes the scene as a binary
// scene file; 0 on success.
int Export_Write_BDF_File(const char* path);
