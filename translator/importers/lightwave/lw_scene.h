// The LightWave scene reader's records: keys and motions, the scene's
// parameters with the light being collected, the object entries of the
// hierarchy, and the steps that turn them into the scene (objects, null
// objects, pivots, parenting, lights, background, motions, camera).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "translator/importers/lightwave/lw_import.h"
#include "translator/importers/lightwave/lw_text.h"

struct LWS_Key {
  LdVector position{0, 0, 0};  // z already negated
  float heading = 0, pitch = 0, bank = 0;  // degrees
  LdVector scale{1, 1, 1};
  std::int16_t frame = 0, linear = 0;
  float tension = 0, continuity = 0, bias = 0;
  std::int16_t end_behaviour = 0;  // on the last key only
};

struct LWS_Motion {
  bool read = false, applied = false;
  std::vector<LWS_Key> keys;
  void Clear() { *this = LWS_Motion{}; }
};

// The rotation of a key for row vectors: bank about z, then pitch about x,
// then heading about y (R = Rz(b) Rx(-p) Ry(-h)).
LdMatrix LWS_Key_Rotation(const LWS_Key& key);
// (x, y, z, 0) times the matrix.
LdVector LWS_Turn(const LdVector& v, const LdMatrix& m);
// Key time in ticks of 1/4800 second.
std::int32_t LWS_Key_Time(std::int16_t frame, float frames_per_second);
// The horizontal field of view in degrees that a zoom factor gives.
float LWS_Field_Of_View(float zoom);

struct LWS_Light_Fields {
  LdVector colour{-1, 0, 0};  // x -1: not given
  float intensity = -1;
  std::int16_t type = -1;
  float falloff = -1, cone_angle = -1, edge_angle = -1;
  std::int16_t shadow_map_size = 0, shadow_type = 0;
};

struct LWS_Scene_Params {
  LWS_Motion object_motion, light_motion, camera_motion, zoom_envelope;
  std::int32_t first_frame = 1, last_frame = 1;
  float frames_per_second = 30.0f;
  bool animated = false;
  std::int16_t custom_width = -1, custom_height = -1;
  float zoom_factor = 3.2f;
  std::string light;  // the light being collected
  bool light_pending = false;
  LWS_Light_Fields light_fields;
  std::int16_t solid_backdrop = -1, zenith_only = -1;
  LdVector backdrop{-1, 0, 0}, zenith{-1, 0, 0}, sky{-1, 0, 0}, ground{-1, 0, 0}, nadir{-1, 0, 0};
  std::string background_image;
};

struct LWS_Object_Info {
  std::string file;  // short name; empty for a null object or a missing file
  std::string object;  // empty for a null object
  std::string instance;
  bool object_empty = false;
  bool no_master = false;
  std::int32_t parent = -1;  // 0-based; -1 none
};

// One scene read: the words of the file and every record it collects.
struct LWS_Reader {
  LWS_Reader(LX_File_Reader& file, const char* scene_path, std::int16_t read_mode)
      : text(file), path(scene_path), mode(read_mode) {}

  LW_Text text;
  std::string path;
  std::string folder;  // the scene file's folder ("" or ending in '/')
  std::int16_t mode;
  LWS_Scene_Params scn;
  std::vector<LWS_Object_Info> objects;
  std::unordered_map<std::string, std::size_t> loaded;  // short name -> its first entry
  std::string current;  // the current object's instance
  std::string root_object, root_instance;
  std::string last_keyword = "(unknown)";
  // Object files read, found but not read, and not found (each of the last
  // stands as a null object).
  int objects_read = 0, objects_unread = 0, objects_missing = 0;

  // Values; each false after its message (the read then fails).
  [[noreturn]] void Syntax_Error(const char* message);
  // The file ends `where` (kLwCutNumber...): said as a file cut short, and
  // the import left.
  [[noreturn]] void Cut_Short(const char* where);
  void Syntax_Warning(const char* message);
  // Whether `word` is a real as a scene writes one (a digit, '-' or 'e'
  // first), in *value; a number the scene cannot hold refuses the scene
  // file.
  bool Real_Word(std::string_view word, float* value);
  float Real();
  std::int32_t Integer();
  std::int16_t Short() { return static_cast<std::int16_t>(Integer()); }
  LdVector Position();
  LdVector Colour();
  std::string Name();
  void Motion(LWS_Motion& motion);
  // An envelope block into the record; discarded when `keep` is null.
  void Envelope(LWS_Motion* keep);
  // The next keyword's text, or "" at the end of the file (non-keywords
  // are passed over).
  std::string_view Next_Keyword();

  // Building steps.
  void Load_Object(const std::string& name);
  void Add_Null_Object(const std::string& name);
  void Set_Pivot();
  void Reset_Local_Axes(const std::string& instance);
  void Add_Object_Info(const std::string& file, const std::string& instance, const std::string& object);
  void Start_Light();
  void Apply_Light();
  void Apply_Parenting();
  void Set_Background();
  void Apply_Object_Motion(const std::string& instance);
  void Key_Object_Motion(const std::string& instance, const LWS_Motion& motion);
  void Make_Camera();
  void Camera_At_Key(std::size_t i, LdVector* from, LdVector* at, LdVector* up);
  void Animate_Camera();
  void Set_Frame_Range();
  float Look_Distance(const LdVector& from);
  float camera_distance = -1;
};
