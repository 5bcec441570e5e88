// The root record of a Softimage scene: play control and search paths, the
// scene camera, the lists of lights, root models, splines and waves, the
// rendering and picture settings with fog and fade, the renderer's
// shaders and the database's bookkeeping of the scene.
#pragma once
#include "dbdk/dk_camera.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_udf.h"

struct DK_Light;
struct DK_Model;
struct DK_Spline;
struct DK_Wave;

enum { DK_SCENE_FOG_CURVES = 8, DK_SCENE_FADE_CURVES = 6 };
// Rendering types of a scene (and of setup files).
enum {
  DK_REN_WIRE_FRAME = 0,
  DK_REN_HIDDEN_LINE,
  DK_REN_HIDDEN_LINE_FCT,
  DK_REN_DEPTHCUE,
  DK_REN_RENDERING_LINE,
  DK_REN_HARDWARE_LINE,
  DK_REN_GHOST,
  DK_REN_ROTO_WIRE,
  DK_REN_ROTO_SHADE,
  DK_REN_MENTAL_RAY
};

// A shader file to copy when the scene is saved.
struct DK_ShaderFile {
  char* sourcePath;
  char* shaderName;
  DK_ShaderFile* next;
};

struct DK_Scene {
  char* name;
  char* objectPath;
  char* texturePath;
  char* picturePath;
  char* materialLibrary;
  char* textureLibrary;
  char* paletteLibrary;
  short startFrame;
  short endFrame;
  short frameStep;
  short pause;
  short rate;
  short currentFrame;  // the third value of a FRAME entry

  DK_Camera camera;
  DK_Light* lights;
  DK_Model* models;  // further roots chained through each root's next-root link
  DK_Spline* splines;
  char* waveFileName;
  DK_Wave* waves;

  int renderingType;
  short renderingStartFrame;
  short renderingEndFrame;
  short renderingFrameStep;
  int frameBuffer;
  int pictureFlag;
  char* outputFile;
  short xResolution;
  short yResolution;
  float pixelRatio;
  int pictureFormat;  // index into the film-format table; 13 custom aspect
  float pictureAspect;
  float customWidth;
  float customHeight;
  int antialiasingMode;  // 0 fixed, 1 adaptive, 2 any other
  short filterLevel;
  short antialiasingValue;
  float antialiasingThreshold;
  int backCulling;
  int spareInt;
  float ambience[3];
  short maxRayDepth;
  short maxTriangleDepth;
  short maxTreeDepth;
  int fog;
  float fogStart;
  float fogEnd;
  float fogColour[3];
  float fogDensity;
  float fogBase;
  float fogThickness;
  DK_Fcurve* fogFcv[DK_SCENE_FOG_CURVES];
  DK_ActFcurve fogActiveFcv[DK_SCENE_FOG_CURVES];
  int fade;
  float fadeStart;
  float fadeEnd;
  float fadeColour[3];
  float fadeTransparency;
  DK_Fcurve* fadeFcv[DK_SCENE_FADE_CURVES];
  DK_ActFcurve fadeActiveFcv[DK_SCENE_FADE_CURVES];
  // Stored only: the kit never runs them.
  char* preRendering;
  char* postRendering;
  short motionBlur;
  float shutterSpeed;
  float minMovement;
  int onField;
  short firstField;
  char* spareString;
  int timeStatistics;
  int memoryStatistics;
  int treeStatistics;
  int lineStatistics;
  int dithering[2];
  float ditheringValue;

  int nbOutputShaders;
  int nbLensShaders;      // the camera shaders
  DK_Udf* outputShaders;  // arrays of records
  DK_Udf* lensShaders;
  DK_Udf* atmosphereShader;  // the volume shader
  char* setupFile;
  DK_ShaderFile* shaderFiles;  // newest first
};

// A new scene with its defaults (frames 1 to 100 step 1 at 30, type 4 into
// "default" at 500 x 424, aspect 1.18, fade 20 to 100, the camera's
// defaults); null when memory runs out.
DK_Scene* DK_sceneAllocate();
// Frees the scene with everything it owns and clears the pointer.
void DK_sceneDispose(DK_Scene** scene);
