// trueSpace lights and views: light chunks describe distant, spot and
// point lights; the viewport chunk yields the cameras of its first
// viewport's perspective and camera eyes; camera chunks only reserve a
// camera name. The lights and cameras are made through the toolkit's light
// and camera commands, whose own messages report what they refuse.
#include "toolkit/runtime/text_format.h"
#include "translator/importers/truespace/cob_messages.h"

namespace {

// Any value that fails both comparisons, NaN included, comes out as 0, so a colour built from it
// stays within 0 to 1.
float clamp01(float v) { return v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f); }

// Records the light under its chunk name, then creates it in the toolkit under a unique one, so
// two lights called "noname" share a name in cob.lights but not in the scene. The first command
// sets colour and model; the later ones address the same light by id.
void make_light(const COB_Light_Definition& light) {
  cob.lights.push_back(light);
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, light.name.c_str());
  const char* id = name.c_str();
  float colour[3] = {light.colour.r, light.colour.g, light.colour.b};
  Lx_Light(id, Lt_COLOR, Lt_RGB, colour, Lt_CMDSEP, Lt_MODEL, light.model, Lt_CMDEND);
  ++cob.counts.lights;
  // A ray-traced shadow switches the shadow map off and selects the ray-trace type; any other
  // shadow only switches the default map on. With no shadows, neither setting is touched.
  if (light.shadows) {
    if (light.ray_traced_shadows)
      Lx_Light(id, Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_SHADOWTYPE, Lt_RAYTRACE, Lt_CMDEND);
    else
      Lx_Light(id, Lt_SHADOWMAP, "default", Lt_ENABLED, Lt_ON, Lt_CMDEND);
  }
  // Each model takes only the fields it needs: a distant light has a direction and no place, a
  // spot light adds cutoff and delta, and a point light gets just its two points.
  LdVector position = light.position, direction = light.direction, aim = light.aim;
  float cutoff = light.cutoff, delta = light.delta;
  if (light.model == Lt_DIRECTION)
    Lx_Light(id, Lt_SHINEDIR, &direction, Lt_CMDEND);
  else if (light.model == Lt_SPOT)
    Lx_Light(id, Lt_SHINEAT, &aim, Lt_CMDSEP, Lt_SHINEFROM, &position, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP,
             Lt_DELTA, &delta, Lt_CMDEND);
  else
    Lx_Light(id, Lt_SHINEAT, &aim, Lt_CMDSEP, Lt_SHINEFROM, &position, Lt_CMDEND);
}

// The camera made last is the active one.
void make_camera(const COB_Camera_Definition& camera) {
  // The record keeps the plain name, while the command below uses the unique one.
  cob.cameras.push_back(camera);
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_CAMERA, camera.name.c_str());
  float focal_length = camera.focal_length;
  float window[2] = {camera.window[0], camera.window[1]};
  LdVector look_from = camera.look_from, look_at = camera.look_at, look_up = camera.look_up;
  Lx_Camera(name.c_str(), Lt_ACTIVE, Lt_CMDSEP, Lt_FOCALLENGTH, &focal_length, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4,
            Lt_CMDSEP, Lt_LOOKFROM, &look_from, Lt_CMDSEP, Lt_LOOKAT, &look_at, Lt_CMDSEP, Lt_LOOKUP, &look_up,
            Lt_CMDSEP, Lt_PROJECTION, Lt_PERSPECTIVE, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDEND);
  ++cob.counts.cameras;
}

void debug_matrix(const LdMatrix& m) {
  for (const auto& row : m.m) COB_Debug("\t%-8.3g %-8.3g %-8.3g %-8.3g \n", row[0], row[1], row[2], row[3]);
}

// Leaves before the matrix is decomposed when no debug file is open, since the result serves the
// listing only.
void debug_light_position(const std::string& name, const LdMatrix& position) {
  if (!cob.debug) return;
  LdVector scale, shear, rotate, translate;
  Lx_Matrix_Decompose(&position, &scale, &shear, &rotate, &translate);
  COB_Debug(kCobDebugLight, name.c_str());
  COB_Debug(kCobDebugRotate, rotate.x, rotate.y, rotate.z);
  COB_Debug(kCobDebugShear, shear.x, shear.y, shear.z);
  COB_Debug(kCobDebugScale, scale.x, scale.y, scale.z);
  COB_Debug(kCobDebugTranslate, translate.x, translate.y, translate.z);
}

// One eye of a viewport. The vectors are in trueSpace's axes while read_eye lists them and in the
// toolkit's axes once it returns.
struct Eye {
  std::int16_t flags, units;
  float zoom, depth;
  LdVector axis, origin, x_axis, y_axis, z_axis;
};

// Reads one eye and moves the cursor exactly past it, so the next eye or viewport starts at the
// right byte. The index `place`, 0 to 4, only picks the view name for the listing.
Eye read_eye(COB_Chunk_Data& data, int place, bool listing) {
  Eye e;
  e.flags = data.Signed_Short("eye flags");
  e.units = data.Signed_Short("eye units");
  e.zoom = data.Float("eye zoom");
  e.depth = data.Float("ortho depth");
  // This order is the order of the vectors in the chunk, and the labels below follow it too, so
  // the two arrays must change together.
  LdVector* vectors[] = {&e.axis, &e.origin, &e.x_axis, &e.y_axis, &e.z_axis};
  for (LdVector* v : vectors) *v = data.Vector("eye vectors");
  if (listing) {
    COB_Debug("Viewport information for: %s view\n", kCobViewNames[place]);
    COB_Debug("\tEye flags = %d\n\tEye units = %d\n", e.flags, e.units);
    COB_Debug("\tEye zoom = %g\n\tOrtho depth = %g\n", e.zoom, e.depth);
    const char* labels[] = {"Eye axis", "Eye origin", "X axis", "Y axis", "Z axis"};
    for (int k = 0; k < 5; ++k) COB_Debug("\t%s = %g %g %g\n", labels[k], vectors[k]->x, vectors[k]->y, vectors[k]->z);
    COB_Debug("\n");
  }
  // Turned only after the listing, so the debug file shows the file's own numbers: an origin
  // listed as 1 2 3 is returned as (-1, 3, 2).
  for (LdVector* v : vectors) cob_swap_vector(v);
  return e;
}

// The eye looks along its z axis, so the point looked at is the origin plus that axis: origin (0,
// 1, 5) with z axis (0, 0, -1) looks at (0, 1, 4). Zoom is taken as the focal length unchanged.
COB_Camera_Definition camera_of(const char* name, const Eye& eye, const float window[2]) {
  COB_Camera_Definition c;
  c.name = name;
  c.focal_length = eye.zoom;
  c.look_from = eye.origin;
  Lx_Vector_Add(&eye.origin, &eye.z_axis, &c.look_at);
  c.look_up = eye.y_axis;
  c.window[0] = window[0];
  c.window[1] = window[1];
  return c;
}

}  // namespace

COB_Light_Definition COB_Light_From(const std::string& name, std::int16_t type, const LdMatrix& position,
                                    const float colour[3], bool shadows, std::uint8_t shadow_flags, float angle_a,
                                    float angle_b) {
  COB_Light_Definition light;
  light.name = name;
  // Type 1 is distant and 4 is spot; any other number falls back to a point light.
  light.model = type == 1 ? Lt_DIRECTION : (type == 4 ? Lt_SPOT : Lt_POINT);
  light.colour = {clamp01(colour[0]), clamp01(colour[1]), clamp01(colour[2])};
  light.shadows = shadows;
  light.ray_traced_shadows = shadows && (shadow_flags & 1);
  const LdVector origin{0, 0, 0};
  // Moving the zero vector through the matrix leaves just its translation, which is the light's
  // position.
  Lx_Vector_Transform(1, 1, 0, 1, 1, 1, &origin, &position, &light.position);
  LdMatrix turn = position;
  // The toolkit's layout keeps the translation in the fourth row. It is cleared here because a
  // direction must only be turned; otherwise the light's distance from the origin would be added
  // to it.
  turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0f;
  const LdVector ahead{0, 0, -1};
  Lx_Vector_Transform(1, 1, 0, 1, 1, 1, &ahead, &turn, &light.direction);
  // Removes any scale the matrix carried into the direction, so the half step below has a fixed
  // length.
  Lx_Vector_Normalize(&light.direction);
  LdVector half;
  Lx_Vector_Scale(&light.direction, 0.5f, &half);
  Lx_Vector_Subtract(&light.position, &half, &light.aim);
  // The chunk gives full angles and the toolkit gets halves: angles of 60 and 40 yield a cutoff of
  // 30 and a delta of 10.
  light.cutoff = angle_a * 0.5f;
  light.delta = angle_a * 0.5f - angle_b * 0.5f;
  return light;
}

// Both passes read every field, so a chunk that is too short ends the import in the first pass,
// before any light exists.
void cob_read_light_chunk(COB_Chunk_Data& data, int pass) {
  const std::string name = data.Name(511, "noname");
  // Read only to move the cursor past the block; the light is placed by the position matrix alone.
  data.Local_Axes();
  const LdMatrix position = data.Position();
  debug_light_position(name, position);
  const std::int16_t type = data.Signed_Short("light type");
  const std::int16_t shadows = data.Signed_Short("shadow flag");
  std::uint8_t shadow_flags = 0;
  // This block is in the chunk only when the flag is set: four bytes, plus a short from minor
  // version 4 on. Reading too much or too little here would shift the colour and angles after it.
  if (shadows != 0) {
    shadow_flags = data.Byte("shadow flags");
    data.Take(3, "shadow flags");
    if (data.Header().minor >= 4) data.Short("shadow settings");
  }
  float colour[3];
  data.Floats(colour, 3, "light colour");
  for (float& c : colour) c = clamp01(c);
  COB_Debug(kCobDebugColour, colour[0], colour[1], colour[2]);
  const float angle_a = data.Float("light angles");
  const float angle_b = data.Float("light angles");
  data.Short("light's last field");
  if (pass != 2) return;
  make_light(COB_Light_From(name, type, position, colour, shadows != 0, shadow_flags, angle_a, angle_b));
}

void cob_read_viewport_chunk(COB_Chunk_Data& data, int pass) {
  // The listing is written in the first pass only, so it appears once.
  const bool listing = pass == 1 && cob.debug;
  const std::uint16_t count = data.Short("viewport count");
  const std::int16_t texture_mapping = data.Signed_Short("viewport flags");
  const std::int16_t grid = data.Signed_Short("viewport flags");
  const std::int16_t background = data.Signed_Short("viewport flags");
  if (listing) {
    COB_Debug("Viewport general information:\n");
    COB_Debug("\tTexture mapping enabled = %d\n\tSolid grid on/off = %d\n\tBackground on/off = %d\n",
              texture_mapping, grid, background);
    if (count != 0) COB_Debug("Viewport flags:\n");
  }
  // Stands as the window when the first viewport is not of type 0.
  float window[2] = {0.5f, 0.5f};
  for (std::uint16_t v = 0; v < count; ++v) {
    const std::int16_t type = data.Signed_Short("view type");
    const std::int16_t number = data.Signed_Short("view number");
    const std::int16_t maximised = data.Signed_Short("maximised flag");
    float d[4];
    data.Floats(d, 4, "viewport dimensions");
    std::int16_t flags[3];
    for (std::int16_t& f : flags) f = data.Signed_Short("viewport shading flags");
    if (type == 0) {
      // Half the width and half the height: dimensions -1, -1, 1, 0.5 give a window of 1 by 0.75.
      window[0] = (d[2] - d[0]) / 2.0f;
      window[1] = (d[3] - d[1]) / 2.0f;
    }
    if (listing) {
      // The range test keeps an unexpected type from indexing past the view names.
      if (type >= 0 && type <= 4) COB_Debug("\tViewport flags for: %s view\n", kCobViewNames[type]);
      COB_Debug("\t\tView num = %d\n\t\tMaximized = %d\n", number, maximised);
      COB_Debug("\t\tDimensions: %g %g %g %g\n", d[0], d[1], d[2], d[3]);
      COB_Debug("\t\tShaded = %d\n\t\tSmoothed/faceted = %d\n\t\tTextured? = %d\n", flags[0], flags[1], flags[2]);
    }
    Eye eyes[5];
    // All five eyes are read for every viewport, used or not, because the next viewport begins
    // right after them.
    for (int e = 0; e < 5; ++e) eyes[e] = read_eye(data, e, listing);
    // Eye 0 is the perspective view and eye 4 the camera view. The camera eye is made second and
    // so ends up as the active camera.
    if (pass == 2 && v == 0) {
      make_camera(camera_of(kCobPerspectiveCamera, eyes[0], window));
      make_camera(camera_of(kCobCameraCamera, eyes[4], window));
    }
  }
  if (cob.debug) std::fflush(cob.debug);
}

// Reads only as far as the two matrices, which serve the debug listing; the data after them is
// left unread.
void cob_read_camera_chunk(COB_Chunk_Data& data, int pass) {
  const std::string name = data.Name(511, "noname");
  const LdMatrix local_axes = data.Local_Axes();
  const LdMatrix position = data.Position();
  if (pass != 2) return;
  if (cob.debug) {
    COB_Debug("Camera: %s\n\tLocal axes matrix:\n", name.c_str());
    debug_matrix(local_axes);
    COB_Debug("\tPosition matrix:\n");
    debug_matrix(position);
    COB_Debug("\n");
  }
  // Only the name is taken, so that later cameras are named around it.
  Import_IO_MakeNameUnique(Lt_CAMERA, name.c_str());
}
