// The scene classes of a Strata StudioPro file: groups, models, cameras,
// lights, instances with their shader records and key frames, shaders and
// surface attributes. Each class has its reader (parent part first) and
// its output step: the listing, root class first, and the group node,
// camera, light or surface it makes.
#include "toolkit/runtime/text_format.h"
#include "translator/importers/strata/strata_import.h"

namespace {

// Turns one scene record at a time into listing text and scene nodes. Strata_Scene_Record clears
// the shared work record W, picks the class by name, runs its reader and then its output step.
// Both follow the class chain through the parent parts, so a spot light passes through group,
// light and positional light. Values needed only during the record stay in W, while instance and
// attribute data go to the hierarchy entry at stra.object_count, where they outlast it. An output
// step relies on what the reader left, so the reader must have finished first.
struct Scene_Work {
  // TGroup
  std::int32_t itsCreator = 0, dataLength = 0, numInstances = 0;
  std::uint16_t timeOffset = 0;
  std::uint8_t ungroupable = 0, groupFiller = 0;
  // Hierarchy entry numbers of the members, in file order; that order becomes the sibling order.
  std::vector<std::int32_t> theIndex;
  // TCamera
  std::int32_t numStates = 0;
  std::uint8_t isSteadyCam = 0, cameraFiller = 0;
  // Signed, unlike the one-byte name lengths of models and shaders: 0xFFFF becomes -1 and is
  // treated as no name.
  std::int16_t cameraNameLength = 0;
  std::string cameraName;
  std::vector<CameraState> states;
  // TLight and below
  float intensity = 0, red = 0, green = 0, blue = 0;
  std::int32_t listLength = 0;
  std::uint16_t cachedTime = 0;
  std::uint8_t mayCastShadows = 0, lightFiller = 0;
  float attenuation = 0, coneAngleCos = 0;
  std::uint16_t spotFactor = 0;
  // TModel
  std::int32_t modelModification = 0, previewLength = 0, modelDataLength = 0;
  MappingParameters modelMapping;
  std::uint8_t active = 0, modelFiller1 = 0, modelNameLength = 0, modelFiller2 = 0;
  std::string modelName;
  // TShader
  std::int32_t shaderModification = 0, shaderPreviewLength = 0;
  std::uint8_t isGel = 0, shaderFiller1 = 0, shaderNameLength = 0, shaderFiller2 = 0;
  std::string shaderName;
  // TMetalShader
  std::int32_t environmentIndex = 0;
  std::uint8_t reflectOnlyEnvironment = 0, metalFilled = 0;

  // Assigning a fresh record also empties the vectors and strings, so a group without members
  // cannot inherit those of the record before it.
  void Reset() { *this = Scene_Work{}; }
};

// The one work record shared by all readers and output steps here. It makes them non-reentrant: a
// second record must not be started before the first has been output.
Scene_Work W;

// The entry of the record being read. It depends on stra.object_count, which must not change
// between a record's reader and its output step.
Hierarchy_Entry& scene_entry() { return Entry(stra.object_count); }
bool scene_selects(std::int32_t bit) { return (strata_import_select_flag & bit) != 0; }

// --- readers -------------------------------------------------------------------------

void Parse_TGroup(Strata_Stream& s) {
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TGroup");
  Check_Class_Version(s, 2, "TGroup");
  LX_Byte_Cursor c = s.Bytes(16);
  W.itsCreator = c.I32_BE();
  W.dataLength = c.I32_BE();
  W.numInstances = c.I32_BE();
  W.timeOffset = c.U16_BE();
  W.ungroupable = c.U8();
  W.groupFiller = c.U8();
  if (W.numInstances > 0) {
    // The count comes straight from the file, so Need is called before the vector is sized by it.
    // A count of 3 asks for 12 bytes.
    s.Need(static_cast<std::uint64_t>(W.numInstances), 4);
    LX_Byte_Cursor m = s.Bytes(std::size_t(W.numInstances) * 4);
    W.theIndex.resize(static_cast<std::size_t>(W.numInstances));
    for (std::int32_t& i : W.theIndex) i = m.I32_BE();
  }
  // The data block is stepped over unread. Without this, a derived class would look for its
  // version number inside the block.
  s.Skip(W.dataLength);
}

void Parse_TCamera(Strata_Stream& s) {
  Strata_Offset_Line(s, "TCamera");
  Parse_TGroup(s);
  Strata_Offset_Line(s, "TCamera");
  Check_Class_Version(s, 4, "TCamera");
  LX_Byte_Cursor c = s.Bytes(8);
  W.numStates = c.I32_BE();
  W.isSteadyCam = c.U8();
  W.cameraFiller = c.U8();
  W.cameraNameLength = static_cast<std::int16_t>(c.U16_BE());
  // The name follows the fixed 8 bytes and comes before the states, so it has to be consumed even
  // when the camera itself is not wanted.
  if (W.cameraNameLength > 0) W.cameraName = s.Characters(static_cast<std::size_t>(W.cameraNameLength));
  if (W.numStates > 0) {
    // Need gets the count at 80 bytes a state before memory is reserved for it.
    s.Need(static_cast<std::uint64_t>(W.numStates), 80);
    W.states.reserve(static_cast<std::size_t>(W.numStates));
    for (std::int32_t i = 0; i < W.numStates; ++i) W.states.push_back(Parse_CameraState(s));
  }
}

void Parse_TLight(Strata_Stream& s) {
  Parse_TGroup(s);
  Strata_Offset_Line(s, "TLight");
  Check_Class_Version(s, 2, "TLight");
  LX_Byte_Cursor c = s.Bytes(24);
  W.intensity = c.F32_BE();
  W.red = c.F32_BE();
  W.green = c.F32_BE();
  W.blue = c.F32_BE();
  W.listLength = c.I32_BE();
  W.cachedTime = c.U16_BE();
  W.mayCastShadows = c.U8();
  W.lightFiller = c.U8();
  // The list is not kept, but the parts of the derived lights start right after it.
  s.Skip(W.listLength);
}

void Parse_TDirectionalLight(Strata_Stream& s) {
  Parse_TLight(s);
  Strata_Offset_Line(s, "TDirectionalLight");
  Check_Class_Version(s, 0, "TDirectionalLight");
}

void Parse_TPositionalLight(Strata_Stream& s) {
  Parse_TLight(s);
  Strata_Offset_Line(s, "TPositionalLight");
  Check_Class_Version(s, 0, "TPositionalLight");
  W.attenuation = s.F32();
}

// The cone values lie behind the complete positional light part, so the file order is group,
// light, attenuation, then these 6 bytes.
void Parse_TSpotLight(Strata_Stream& s) {
  Parse_TPositionalLight(s);
  Strata_Offset_Line(s, "TSpotLight");
  Check_Class_Version(s, 0, "TSpotLight");
  W.coneAngleCos = s.F32();
  W.spotFactor = s.U16();
}

void Parse_TModel(Strata_Stream& s) {
  Parse_TGroup(s);
  Strata_Offset_Line(s, "TModel");
  Check_Class_Version(s, 2, "TModel");
  W.modelModification = s.I32();
  W.previewLength = s.I32();
  W.modelMapping = Parse_MappingParameters(s);
  LX_Byte_Cursor c = s.Bytes(8);
  W.modelDataLength = c.I32_BE();
  W.active = c.U8();
  W.modelFiller1 = c.U8();
  W.modelNameLength = c.U8();
  W.modelFiller2 = c.U8();
  // The name comes first, then the preview, then the data. The two skips use lengths read earlier,
  // the preview's from before the mapping parameters, and they leave the stream at the end of the
  // record.
  W.modelName = s.Characters(W.modelNameLength);
  s.Skip(W.previewLength);
  s.Skip(W.modelDataLength);
}

void Parse_TInstance(Strata_Stream& s) {
  // The instance record lives in the hierarchy entry and not in W, because Instantiate_Tree needs
  // it after further records have been read and W has been cleared.
  scene_entry().instance = std::make_unique<Strata_Instance>();
  Parse_TEntity(s);
  Strata_Offset_Line(s, "TInstance");
  Check_Class_Version(s, 3, "TInstance");
  Strata_Instance& r = *scene_entry().instance;
  LX_Byte_Cursor c = s.Bytes(36);
  r.theEntity = c.I32_BE();
  r.theLayer = c.I32_BE();
  r.flags = c.U16_BE();
  r.cachedTime = c.U16_BE();
  r.cachedOrigin.x = c.F32_BE();
  r.cachedOrigin.y = c.F32_BE();
  r.cachedOrigin.z = c.F32_BE();
  // Both counts are signed 16-bit values, so 0xFFFF becomes -1 and the tests below read no records
  // for it.
  r.numShaderRecords = static_cast<std::int16_t>(c.U16_BE());
  r.numKeyFrames = static_cast<std::int16_t>(c.U16_BE());
  r.theLinkages = c.I32_BE();
  r.cycleBackTo = c.U16_BE();
  r.hasCachedTransform = c.U8();
  r.filled = c.U8();
  // The matrix is in the file only when the flag is set. Reading it regardless would take the
  // bytes of the first shader record or key frame.
  if (r.hasCachedTransform) r.transform = Parse_Matrix512(s);
  if (r.numShaderRecords > 0) {
    // Shader records are counted at 82 bytes each, so 3 of them ask for 246, ahead of the reserve
    // that trusts the count.
    s.Need(static_cast<std::uint64_t>(r.numShaderRecords), 82);
    r.shaders.reserve(static_cast<std::size_t>(r.numShaderRecords));
    for (int i = 0; i < r.numShaderRecords; ++i) r.shaders.push_back(Parse_ShaderRecord(s));
  }
  if (r.numKeyFrames > 0) {
    s.Need(static_cast<std::uint64_t>(r.numKeyFrames), 96);
    r.keyframes.reserve(static_cast<std::size_t>(r.numKeyFrames));
    for (int i = 0; i < r.numKeyFrames; ++i) r.keyframes.push_back(Parse_KeyFrame(s));
  }
  // The count goes up only once the whole record has been read, and on the entry that is placed,
  // not on the instance's own.
  ++Strata_Entry(r.theEntity, "instanced entity").instance_count;
}

void Parse_TMetalShader(Strata_Stream& s) {
  Parse_TAttribute(s);
  Strata_Offset_Line(s, "TMetalShader");
  Check_Class_Version(s, 0, "TMetalShader");
  // These 6 bytes follow the whole attribute part, which Parse_TAttribute has by then stored in
  // the entry.
  W.environmentIndex = s.I32();
  W.reflectOnlyEnvironment = s.U8();
  W.metalFilled = s.U8();
}

// --- output steps ---------------------------------------------------------------------

void Output_TGroup(bool create, const char* base) {
  Output_TEntity();
  if (Strata_Listing()) {
    Strata_Debug("TGroup\n");
    Strata_Debug("itsCreator: %d\n", W.itsCreator);
    Strata_Debug("dataLength: %d\n", W.dataLength);
    Strata_Debug("numInstances: %d\n", W.numInstances);
    Strata_Debug("timeOffset: %d\n", W.timeOffset);
    Strata_Debug("ungroupable: %d\n", W.ungroupable);
    Strata_Debug("filler: %d\n", W.groupFiller);
    for (std::size_t i = 0; i < W.theIndex.size(); ++i)
      Strata_Debug("theIndex %d: %d\n", static_cast<int>(i), W.theIndex[i]);
    Strata_Debug("data: %s\n", "");
  }
  if (!create) return;
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base && *base ? base : "Group", &name);
  Lx_Add_Empty_Node(Lt_OBJECT, name.c_str(), Lt_CMDEND);
  // Every member number is checked before any entry is linked.
  for (std::int32_t m : W.theIndex) Strata_Entry(m, "group member");
  Hierarchy_Entry& e = scene_entry();
  // Instantiate_Tree places an entry as an object only if its kind is Lt_OBJECT and its name is
  // not empty, so both must be set here.
  e.name = name;
  e.kind = Lt_OBJECT;
  e.is_group = 1;
  const std::size_t n = W.theIndex.size();
  if (n > 0) e.first_child = W.theIndex[0];
  // Links the members into a two-way chain. With members 5, 8 and 9, the group's first child is 5,
  // next links run 5 to 8 to 9, prev links run back, and the outer ends are left as they were.
  // Create_Polygons walks this chain in both directions to gather the polygons of one group.
  for (std::size_t i = 0; i < n; ++i) {
    Hierarchy_Entry& member = Entry(W.theIndex[i]);
    member.parent = stra.object_count;
    if (i + 1 < n) member.next_sibling = W.theIndex[i + 1];
    if (i > 0) member.prev_sibling = W.theIndex[i - 1];
  }
  Lx_Object(name.c_str(), Lt_OPENED, Lt_ENABLED, Lt_OFF, Lt_CMDSEP, Lt_CMDEND);
}

void Output_TCamera() {
  Output_TGroup(false, nullptr);
  if (Strata_Listing()) {
    Strata_Debug("TCamera\n");
    Strata_Debug("numStates: %d\n", W.numStates);
    Strata_Debug("isSteadyCam: %d\n", W.isSteadyCam);
    Strata_Debug("filler: %d\n", W.cameraFiller);
    Strata_Debug("nameLength: %d\n", W.cameraNameLength);
    Strata_Debug("name: %s\n", W.cameraName.c_str());
    for (std::size_t i = 0; i < W.states.size(); ++i) {
      Strata_Debug("state %d\n", static_cast<int>(i));
      Output_CameraState(W.states[i]);
    }
  }
  // The selection is tested after the listing, so a camera that is not imported still appears
  // there.
  if (!scene_selects(kStrataSelectCameras)) return;
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_CAMERA, W.cameraName.c_str(), &name);
  Lx_Camera(name.c_str(), Lt_CMDEND);
  if (!W.states.empty()) {
    // The scene camera is set from the first state alone; the others are only listed.
    const CameraState& st = W.states[0];
    LdVector from{st.viewFrom.x, st.viewFrom.y, st.viewFrom.z};
    LdVector towards{st.viewTowards.x, st.viewTowards.y, st.viewTowards.z};
    LdVector up{st.viewUp.x, st.viewUp.y, st.viewUp.z};
    LdVector at;
    // viewTowards is used as a direction from the eye, while Lt_LOOKAT is given a point. From (0,
    // 0, 10) towards (0, 0, -1) gives the point (0, 0, 9).
    Lx_Vector_Add(&from, &towards, &at);
    const Rect& b = st.windowBounds;
    // Half the window's width and height, scaled. Bounds 640 wide and 480 high with a scale of
    // 0.01 give 3.2 and 2.4; the focal length takes the same scale, so 50 becomes 0.5.
    float window[2] = {st.scale * float(int(b.right) - int(b.left)) / 2.0f,
                       st.scale * float(int(b.bottom) - int(b.top)) / 2.0f};
    float focal = st.focalLength * st.scale;
    // An empty or inverted window, or a tiny focal length, fails this test. The camera then exists
    // without any of these settings, the position included.
    if (window[0] > 0.1f && window[1] > 0.1f && focal > 0.1f)
      Lx_Camera(name.c_str(), Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at,
                Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4,
                Lt_CMDSEP, Lt_CMDEND);
  }
  scene_entry().name = name;
  scene_entry().kind = Lt_CAMERA;
  ++stra.cameras;
}

// Makes the light for all three light classes, which differ here only in the model token. The
// group part is listed but gets no node, since the light takes its place.
void Output_TLight(LdToken model) {
  Output_TGroup(false, nullptr);
  if (Strata_Listing()) {
    Strata_Debug("TLight\n");
    Strata_Debug("intensity: %f\n", double(W.intensity));
    Strata_Debug("Red: %f\n", double(W.red));
    Strata_Debug("Green: %f\n", double(W.green));
    Strata_Debug("Blue: %f\n", double(W.blue));
    Strata_Debug("listLength: %d\n", W.listLength);
    Strata_Debug("cachedTime: %d\n", W.cachedTime);
    Strata_Debug("MayCastShadows: %d\n", W.mayCastShadows);
    Strata_Debug("filler: %d\n", W.lightFiller);
    Strata_Debug("data: %s\n", "");
  }
  if (!scene_selects(kStrataSelectLights)) return;
  std::string name;
  Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, "Light", &name);
  float rgb[3] = {W.red, W.green, W.blue};
  Lx_Light(name.c_str(), Lt_COLOR, Lt_RGB, rgb, Lt_CMDSEP, Lt_INTENSITY, &W.intensity, Lt_CMDSEP, Lt_SHADOWMAP,
           "default", Lt_ENABLED, W.mayCastShadows ? Lt_ON : Lt_OFF, Lt_CMDSEP, Lt_CMDEND);
  // The entry is marked as a light under the name that was made unique, which is also the name the
  // model is set on next.
  scene_entry().name = name;
  scene_entry().kind = Lt_LIGHT;
  Lx_Light(name.c_str(), Lt_MODEL, model, Lt_CMDSEP, Lt_CMDEND);
  ++stra.lights;
}

void Output_TDirectionalLight() {
  Output_TLight(Lt_DIRECTION);
  Strata_Debug("TDirectionalLight\n");
}

// Serves both as a class of its own and as the parent part of a spot light. The flag must be
// passed down because the light is made in Output_TLight, before the spot light's own step
// continues.
void Output_TPositionalLight(bool spot) {
  Output_TLight(spot ? Lt_SPOT : Lt_POINT);
  Strata_Debug("TPositionalLight\n");
  Strata_Debug("attenuation: %f\n", double(W.attenuation));
}

void Output_TSpotLight() {
  Output_TPositionalLight(true);
  Strata_Debug("TSpotLight\n");
  Strata_Debug("coneAngleCos: %f\n", double(W.coneAngleCos));
  Strata_Debug("spotFactor: %d\n", W.spotFactor);
}

void Output_TModel() {
  // The node is made before the listing test, so a model is imported whether or not a listing is
  // written.
  Output_TGroup(true, W.modelName.c_str());
  if (!Strata_Listing()) return;
  Strata_Debug("TModel\n");
  Strata_Debug("modification: %d\n", W.modelModification);
  Strata_Debug("previewLength: %d\n", W.previewLength);
  Output_MappingParameters(W.modelMapping);
  Strata_Debug("dataLength: %d\n", W.modelDataLength);
  Strata_Debug("active: %d\n", W.active);
  Strata_Debug("filler1: %d\n", W.modelFiller1);
  Strata_Debug("nameLength: %d\n", W.modelNameLength);
  Strata_Debug("filler2: %d\n", W.modelFiller2);
  Strata_Debug("name: %s\n", W.modelName.c_str());
  Strata_Debug("preview: %s\n", "");
  Strata_Debug("data: %s\n", "");
}

// Only lists the record. The scene instance is made later by Instantiate_Tree, so the record has
// to stay in the entry.
void Output_TInstance() {
  Output_TEntity();
  if (!Strata_Listing()) return;
  const Strata_Instance& r = *scene_entry().instance;
  Strata_Debug("TInstance\n");
  Strata_Debug("theEntity: %d\n", r.theEntity);
  Strata_Debug("theLayer: %d\n", r.theLayer);
  Strata_Debug("flags: %d\n", r.flags);
  Strata_Debug("cachedTime: %d\n", r.cachedTime);
  Strata_Debug("cachedOrigin: ");
  Output_Vector3d(r.cachedOrigin);
  Strata_Debug("numShaderRecords: %d\n", r.numShaderRecords);
  Strata_Debug("numKeyFrames: %d\n", r.numKeyFrames);
  Strata_Debug("theLinkages: %d\n", r.theLinkages);
  Strata_Debug("cycleBackTo: %d\n", r.cycleBackTo);
  Strata_Debug("hasCachedTransform: %d\n", r.hasCachedTransform);
  Strata_Debug("filled: %d\n", r.filled);
  if (r.hasCachedTransform) {
    Strata_Debug("Matrix :\n");
    Output_Matrix512(r.transform);
  }
  for (std::size_t i = 0; i < r.shaders.size(); ++i) {
    Strata_Debug("Shader Record %d:\n", static_cast<int>(i));
    Output_ShaderRecord(r.shaders[i]);
  }
  for (std::size_t i = 0; i < r.keyframes.size(); ++i) {
    Strata_Debug("Key Frame %d:\n", static_cast<int>(i));
    Output_KeyFrame(r.keyframes[i]);
  }
}

void Output_TShader() {
  if (!Strata_Listing()) return;
  Strata_Debug("TShader\n");
  Strata_Debug("modification: %d\n", W.shaderModification);
  Strata_Debug("previewLength: %d\n", W.shaderPreviewLength);
  Strata_Debug("isGel: %d\n", W.isGel);
  Strata_Debug("filler1: %d\n", W.shaderFiller1);
  Strata_Debug("nameLength: %d\n", W.shaderNameLength);
  Strata_Debug("filler2: %d\n", W.shaderFiller2);
  Strata_Debug("Preview: %s\n", "");
  Strata_Debug("Name: %s\n", W.shaderName.c_str());
}

// Makes the surface from the entry's attribute and the shader name in W, so it must run after
// Parse_TAttribute, which sets both. When textures are not selected the entry gets no name here,
// and Instantiate_Tree attaches no shader whose entry has an empty name.
void make_surface() {
  if (!scene_selects(kStrataSelectTextures)) return;
  const Strata_Attribute& a = *scene_entry().attribute;
  std::string name;
  // A shader called "default" keeps that exact name, so it sets the surface of that name instead
  // of a uniquely named new one.
  if (W.shaderName == "default")
    name = "default";
  else
    Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, W.shaderName.empty() ? "Surface" : W.shaderName.c_str(), &name);
  // Ambience is cut to a fifth, so 0.5 becomes 0.1. Opacity is the complement of transparency:
  // 0.25 transparent is 0.75 opaque.
  float ambient = a.ambience * 0.2f, opacity = 1.0f - a.transparency;
  float diffuse[3] = {a.diffuseColor.x, a.diffuseColor.y, a.diffuseColor.z};
  float specular[3] = {a.specularColor.x, a.specularColor.y, a.specularColor.z};
  float luminous = a.emissivity, diffusivity = a.diffusivity, specularity = a.specularity, reflect = a.reflectivity,
        ior = a.refraction;
  Lx_Surface(name.c_str(), Lt_COLOR, Lt_RGB, diffuse, Lt_CMDSEP, Lt_SPECULARCOLOR, Lt_ENABLED, Lt_ON, Lt_COLOR, Lt_RGB,
             specular, Lt_CMDSEP, Lt_SHADINGCOEFFS, Lt_LUMINOUS, &luminous, Lt_AMBIENT, &ambient, Lt_DIFFUSE,
             &diffusivity, Lt_SPECULAR, &specularity, Lt_REFLECT, &reflect, Lt_IOR, &ior, Lt_CMDSEP, Lt_OPACITY,
             Lt_FACECOEFF, &opacity, Lt_CMDSEP, Lt_CMDEND);
  Hierarchy_Entry& e = scene_entry();
  e.name = name;
  e.kind = Lt_SURFACE;
  e.pruned = 1;
  e.shortened = 1;
  e.parent = -1;
  ++stra.surfaces;
}

void Output_TAttribute() {
  // The surface comes ahead of the listing because the return below would otherwise skip it when
  // nothing is listed.
  make_surface();
  Output_TShader();
  if (!Strata_Listing()) return;
  const Strata_Attribute& a = *scene_entry().attribute;
  Strata_Debug("TAttribute\n");
  Strata_Debug("diffuseColor: ");
  Output_Vector3d(a.diffuseColor);
  Strata_Debug("specularColor: ");
  Output_Vector3d(a.specularColor);
  // The values and the names below are paired by position, so an entry added or moved in one array
  // must be changed in the other as well.
  const float values[] = {a.ambience,     a.bumpAmplitude, a.diffusivity, a.emissivity,
                          a.reflectivity, a.refraction,    a.specularity, a.transparency};
  const char* value_names[] = {"ambience",     "bumpAmplitude", "diffusivity", "emissivity",
                               "reflectivity", "refraction",    "specularity", "transparency"};
  for (std::size_t i = 0; i < std::size(values); ++i) Strata_Debug("%s: %f\n", value_names[i], double(values[i]));
  const char* index_names[] = {"ambienceIndex",     "bumpIndex",          "diffuseColorIndex",
                               "diffusivityIndex",  "emissivityIndex",    "reflectivityIndex",
                               "specularColorIndex", "specularityIndex", "transparencyIndex"};
  // The loop runs over the attribute's indices, not over the names, so index_names needs a name
  // for each of them.
  for (std::size_t i = 0; i < a.index.size(); ++i) Strata_Debug("%s: %d\n", index_names[i], a.index[i]);
  Strata_Debug("smoothness1: %d\n", a.smoothness1);
  Strata_Debug("smoothness2: %d\n", a.smoothness2);
  Strata_Debug("smoothnessWeight1: %d\n", a.smoothnessWeight1);
  Strata_Debug("flags: %d\n", a.flags);
}

void Output_TMetalShader() {
  Output_TAttribute();
  Strata_Debug("TMetalShader\n");
  Strata_Debug("environmentIndex: %d\n", W.environmentIndex);
  Strata_Debug("reflectOnlyEnvironment: %d\n", W.reflectOnlyEnvironment);
  Strata_Debug("filled: %d\n", W.metalFilled);
}

}  // namespace

// Fills the shared W without clearing it, and unlike the group classes it reads no entity part
// first.
void Parse_TShader(Strata_Stream& s) {
  Strata_Offset_Line(s, "TShader");
  Check_Class_Version(s, 2, "TShader");
  LX_Byte_Cursor c = s.Bytes(12);
  W.shaderModification = c.I32_BE();
  W.shaderPreviewLength = c.I32_BE();
  W.isGel = c.U8();
  W.shaderFiller1 = c.U8();
  W.shaderNameLength = c.U8();
  W.shaderFiller2 = c.U8();
  // Here the preview comes before the name, the reverse of a model, so the skip must happen before
  // the name is read.
  s.Skip(W.shaderPreviewLength);
  W.shaderName = s.Characters(W.shaderNameLength);
}

void Parse_TAttribute(Strata_Stream& s) {
  Parse_TShader(s);
  Strata_Offset_Line(s, "TAttribute");
  Check_Class_Version(s, 2, "TAttribute");
  auto a = std::make_unique<Strata_Attribute>();
  // The 100 bytes are two colours (24), eight floats (32), the indices (36) and four 16-bit values
  // (8). The loops below follow that file order, so their lists must not be rearranged.
  LX_Byte_Cursor c = s.Bytes(100);
  for (Vector3d* v : {&a->diffuseColor, &a->specularColor}) {
    v->x = c.F32_BE();
    v->y = c.F32_BE();
    v->z = c.F32_BE();
  }
  for (float* f : {&a->ambience, &a->bumpAmplitude, &a->diffusivity, &a->emissivity, &a->reflectivity,
                   &a->refraction, &a->specularity, &a->transparency})
    *f = c.F32_BE();
  for (std::int32_t& i : a->index) i = c.I32_BE();
  a->smoothness1 = c.U16_BE();
  a->smoothness2 = c.U16_BE();
  a->smoothnessWeight1 = c.U16_BE();
  a->flags = c.U16_BE();
  // The attribute is handed to the entry only when complete. The entry then owns it, and
  // make_surface and the listing read it from there.
  scene_entry().attribute = std::move(a);
}

// Returns false for a class name not handled here, with nothing read from the stream, so the
// caller can still treat the record otherwise. Names must match exactly, in capitals.
bool Strata_Scene_Record(Strata_Stream& s, const std::string& name) {
  // Clearing comes before the name is compared, so even an unhandled name wipes the values of the
  // previous record.
  W.Reset();
  if (name == "TGROUP") {
    Parse_TGroup(s);
    Output_TGroup(true, nullptr);
  } else if (name == "TCAMERA") {
    Parse_TCamera(s);
    Output_TCamera();
  } else if (name == "TMODEL") {
    Parse_TModel(s);
    Output_TModel();
  } else if (name == "TDIRECTIONALLIGHT") {
    Parse_TDirectionalLight(s);
    Output_TDirectionalLight();
  } else if (name == "TPOSITIONALLIGHT") {
    Parse_TPositionalLight(s);
    Output_TPositionalLight(false);
  } else if (name == "TSPOTLIGHT") {
    Parse_TSpotLight(s);
    Output_TSpotLight();
  } else if (name == "TINSTANCE") {
    Parse_TInstance(s);
    Output_TInstance();
  } else if (name == "TSHADER") {
    Parse_TShader(s);
    Output_TShader();
  } else if (name == "TATTRIBUTE") {
    Parse_TAttribute(s);
    Output_TAttribute();
  } else if (name == "TMETALSHADER") {
    Parse_TMetalShader(s);
    Output_TMetalShader();
  } else {
    return false;
  }
  return true;
}
