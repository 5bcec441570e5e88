// The Imagine importer's own records of a file read: the world with its
// scene information, its tree of objects and their descriptions (points,
// edges, faces, colours and the other attributes), the external-object
// placement and the staging records. Nothing here touches the scene.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TDDD_Vec3 {
  double x = 0, y = 0, z = 0;
};
using TDDD_RGB = std::array<std::uint8_t, 3>;

struct TDDD_Story {
  char path[19] = {};
  TDDD_Vec3 translation, rotation, scale;
  std::uint16_t info = 0;
};

struct TDDD_Texture {
  std::uint16_t flags = 0;
  // The file's first, fifth, second, third and fourth vector.
  TDDD_Vec3 vectors[5];
  double params[16] = {};
  std::uint8_t param_flags[16] = {};
  char text[81] = {};
  std::uint8_t name_length = 0;
  char name[86] = {};
};

struct TDDD_FaceGroup {
  std::vector<std::int32_t> faces;
  char name[19] = {};
  bool counted = false;  // the text form's count was given
};

struct TDDD_Edge {
  std::int32_t a = 0, b = 0;
};
struct TDDD_Face {
  std::int32_t e[3] = {0, 0, 0};
};

struct TDDD_Shape {
  std::uint16_t code = 0;
  std::uint16_t lamp = 0;  // light bits in bits 0 and 1
};

struct TDDD_Material {
  std::uint8_t type = 0;
  float index = 0;
};

struct TDDD_Desc {
  char name[19] = {};
  std::optional<TDDD_Shape> shape, shape2;
  std::optional<TDDD_Vec3> position, size;
  std::optional<std::array<TDDD_Vec3, 3>> axes;
  std::vector<TDDD_Vec3> points;
  std::vector<TDDD_Edge> edges;
  std::vector<TDDD_Face> faces;
  // Present together once the face count is set; one triple per face.
  std::vector<TDDD_RGB> face_colours, face_reflects, face_filters;
  bool face_count_set = false;
  std::optional<TDDD_RGB> colour, reflect, filter, specular;
  std::optional<std::array<double, 16>> texture_params;
  std::optional<std::array<std::uint8_t, 5>> surface;
  std::optional<TDDD_Material> material;
  std::optional<std::array<std::uint8_t, 2>> spec;
  std::optional<std::array<std::uint8_t, 6>> prp0;
  std::optional<std::array<std::uint8_t, 8>> prp1;
  std::optional<double> intensity;
  std::optional<TDDD_Vec3> int1;
  std::unique_ptr<TDDD_Story> story;
  std::vector<TDDD_FaceGroup> face_groups;  // newest first
  std::optional<std::vector<std::uint8_t>> edge_flags;
  std::unique_ptr<TDDD_Texture> textures[4];

  std::size_t point_count() const { return points.size(); }
  std::size_t edge_count() const { return edges.size(); }
  std::size_t face_count() const { return faces.size(); }
};

// The placement of an externally loaded object.
struct TDDD_Extr {
  TDDD_Vec3 translation{0, 0, 0};
  TDDD_Vec3 scale{1, 1, 1};
  TDDD_Vec3 rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::string file_name;
};

struct TDDD_Object {
  std::unique_ptr<TDDD_Extr> extr;  // an external reference that stayed unresolved
  std::unique_ptr<TDDD_Desc> desc;
  TDDD_Object* parent = nullptr;
  std::unique_ptr<TDDD_Object> child;  // first child
  std::unique_ptr<TDDD_Object> next;   // next sibling
  ~TDDD_Object();
};

struct TDDD_Observer {
  TDDD_Vec3 camera, rotation;
  double focal = 0;
};
struct TDDD_Fade {
  double at = 0, by = 0;
  TDDD_RGB to{};
};
struct TDDD_Sky {
  TDDD_RGB horizon{}, zenith{};
};

struct TDDD_Info {
  char brushes[8][81] = {};
  char stencils[8][81] = {};
  char textures[8][81] = {};
  std::optional<TDDD_Observer> observer;
  char track[19] = {};
  std::unique_ptr<TDDD_Story> story;
  std::optional<TDDD_Fade> fade;
  std::optional<TDDD_Sky> sky;
  std::optional<TDDD_RGB> ambient;
  std::optional<std::array<std::uint8_t, 8>> global;
};

// --- staging ---------------------------------------------------------------------

enum TDDD_Stage_Kind { kStageOSIZ, kStagePOSN, kStageALGN, kStagePALN, kStageTALN, kStagePTH2,
                       kStageGLB2, kStageAXIS, kStageLITE, kStageFILE, kStageKinds };

struct TDDD_StageEntry {
  TDDD_StageEntry* next = nullptr;
  TDDD_StageEntry* previous = nullptr;
  std::int16_t flags = 0;
  std::uint16_t start = 0, stop = 0;
  TDDD_Vec3 vector;  // OSIZ size, POSN position, ALGN angles, LITE colour
  double values[4] = {};   // TALN init, final; PTH2 start, end; GLB2 star field; FILE cycle, init
  std::int32_t ints[6] = {};  // PTH2 accel, decel; GLB2 sky, tran, brush, backdrop; LITE, FILE tran
  TDDD_Vec3 colours[5];    // GLB2 ambient, horizon, zenith 1, zenith 2, fog colour
  double fog[3] = {};      // GLB2 bottom, top, length
  std::string name;        // TALN track, PTH2 path, GLB2 global, FILE object file
  std::string backdrop;    // GLB2
};

struct TDDD_StagingObject {
  TDDD_StagingObject* next = nullptr;
  TDDD_StagingObject* previous = nullptr;
  char name[19] = {};
  std::uint16_t flags = 0;
  TDDD_StageEntry* lists[kStageKinds] = {};
  ~TDDD_StagingObject();
};

struct TDDD_Staging {
  std::uint16_t max_frame = 0;
  TDDD_StagingObject* first = nullptr;
  TDDD_StagingObject* last = nullptr;
  ~TDDD_Staging();
};

struct TDDD_World {
  std::unique_ptr<TDDD_Info> info;
  std::unique_ptr<TDDD_Staging> staging;
  std::unique_ptr<TDDD_Object> objects;  // first top-level object
  int desc_count = 0;
  int tobj_count = 0;
  int line = 0;  // physical lines of a text file read so far
  TDDD_Object* current = nullptr;
};
