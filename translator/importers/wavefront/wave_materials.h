// The Wavefront material list read from MTL libraries, and the parts of
// the material reader its tests and the scene output look at.
#pragma once
#include <string>

#include "toolkit/runtime/lumora.h"

struct WAVE_Texture_Map {
  std::string file;  // as written in the library; empty for none
  float offset[3] = {0.0f, 0.0f, 0.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  float base[3] = {0.0f, 0.0f, 0.0f};
  float gain[3] = {1.0f, 1.0f, 1.0f};
  float bump_multiplier = 1.0f;
};

enum WAVE_Map_Slot {
  WAVE_MAP_KA = 0,
  WAVE_MAP_KD = 1,
  WAVE_MAP_D = 2,
  WAVE_MAP_DECAL = 3,
  WAVE_MAP_REFL = 4,
  WAVE_MAP_BUMP = 5,
  WAVE_MAP_KS = 6,
  WAVE_MAP_NS = 7,
};

struct WAVE_Material {
  std::string name;
  std::string folder;  // of the library that defined it, whole: its map files are found from there
  double ka[3] = {1.0, 1.0, 1.0};
  double kd[3] = {1.0, 1.0, 1.0};
  double ks[3] = {1.0, 1.0, 1.0};
  double dissolve = 1.0;
  double halo_dissolve = 0.0;
  long shininess = 30;
  long illumination = 2;
  bool ka_given = false, kd_given = false, ks_given = false, shininess_given = false, illumination_given = false,
       dissolve_given = false, halo_given = false;
  WAVE_Texture_Map maps[8];
};

// The listed material of that name, or null.
const WAVE_Material* WAVE_Find_Material(const std::string& name);

// Fills a map slot from the rest of a map statement.
void Parse_Material_Texture_Map(const char* text, WAVE_Material& material, int slot);

// The colour of a material triple and its coefficient: the triple divided
// by its largest component (when that is above 0.001), which becomes the
// coefficient; the colour is then scaled and cut at 1. A black triple
// keeps its colour and gets the coefficient `black`.
void WAVE_Split_Colour(const double* triple, float scale, float* colour, float* coefficient, float black);

// The u/v scale and offset a map slot gives its texture layer.
struct WAVE_Layer_Placement {
  float u_scale, v_scale, u_offset, v_offset;
};
WAVE_Layer_Placement WAVE_Texture_Layer_Placement(const WAVE_Texture_Map& map);

// Defines (or reuses) the image texture of a map file named in a library
// in `folder` (whole), which the name is found from; its scene name. A
// name that finds no image is said once.
std::string WAVE_Define_Image_Texture(const std::string& file, const std::string& folder, bool make_unique);
// The image file a texture of this import was defined with (the file
// found, or the name as written), or null.
const std::string* WAVE_Texture_File(const std::string& texture);
// ASCII letters compared without case over n characters: 0 equal, else 1.
int WAVE_Keyword_Match(const char* text, const char* keyword, int n);
