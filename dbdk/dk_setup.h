// Setup files of a scene: the ASCII file of the user's preferences,
// schematic and duplication options, picture format, active module,
// rendering settings, global switches and preview settings. The reader
// fills the kit's process-wide setup records (never reset between files:
// each file overwrites what it names) and copies the rendering settings
// into the scene being loaded (SIDK_GlbScn).
#pragma once
#include "dbdk/dk_stream.h"

struct DK_Scene;
struct DK_Udf;
struct SI_UdfEntry;

// The film-format table: aspect and display name by picture format.
inline constexpr int SI_FILM_FORMATS = 15;
enum { SI_FMT_HDTV = 8, SI_FMT_CUSTOM_ASPECT = 13, SI_FMT_CUSTOM_SIZE = 14 };
extern float SI_fmtAspect[SI_FILM_FORMATS];  // entries 13 and 14 change at run time
extern const char* const SI_fmtName[SI_FILM_FORMATS];
extern const char* const SI_fmtKeyword[SI_FILM_FORMATS];
// The RENDERING_TYPE keywords of setup files, by rendering type.
inline constexpr int SI_RENDERING_TYPES = 10;
extern const char* const SI_renKeyword[SI_RENDERING_TYPES];

// The camera of setup files, which holds the picture format.
struct SI_SetupCamera {
  char* name;
  short flag1;
  short kind;  // 1 perspective
  float values1[2];
  float value100;
  float values2[6];
  float nearDistance;
  float farDistance;
  short flag2;
  float fov;  // the angle of the projection plane
  short flag3;
  float values3[2];
  float value1;
  int pictureFormat;
  float customAspect;
  float customWidth;
  float customHeight;
  float pictureAspect;  // also the projection plane's width over height
  float value2;
  int word1;
  float projectionDistance;
  float lens[4];
  int lensWords[4];
  float fStop;
  float focalDistance;
  short flag4;
  int words[2];
  short flag5;
  float values4[2];
  short flag6;
  short planeFlag;
  float planeDistance;
  float planeWidth;
  float planeHeight;
  float planeOffset[2];
  int last;
};

SI_SetupCamera* SI_newCamera(const char* name, int kind);
void SI_resetCamera(SI_SetupCamera* camera, int kind);
void SI_resetCamProjPlane(SI_SetupCamera* camera);
void SI_disposeCamera(SI_SetupCamera** camera);
// The setup camera of the last setup file read (the slot of SI_procData).
SI_SetupCamera* SI_setupCamera();

// The rendering control record the rendering section fills.
struct SI_RenderControl {
  short renderingType;
  short pictureBlock;  // 1 after a PICTURE block of the current section
  short fade;
  float fadeStart, fadeEnd;
  float fadeColour[3];
  float fadeTransparency;
  short onField;
  short firstField;
  float pixelRatio;
  short filterLevel;
  short antialiasMode;
  short antialiasValue;
  float antialiasThreshold;
  short frameBuffer;
  short pictureFlag;
  char* outputFile;
  // Stored only: nothing runs them.
  char* preRendering;
  char* postRendering;
  short maxTriangleDepth, maxTreeDepth, maxRayDepth;
  short timeStatistics, treeStatistics, memoryStatistics, lineStatistics;
  short renderingFrames[3];  // start, end, step
  float ambience[3];
  short backCulling;
  short motionBlur;
  float shutterSpeed;
  float minMovement;
  short subregion;
  short drawSubregionOnRender;
  float subregionFrame[4];
  short subregionFrameWords[2];
  short tagFile;
  short zChannel;
  int dithering[2];
  float ditheringValue;
  short fog;
  float fogDensity, fogBase, fogThickness;
  float fogStart, fogEnd;
  float fogColour[3];
  float mrShutter;
  int mrMaxSample, mrMinSample;
  int mrThreads;
  short mrVerbose;
  int mrNice;
  short mrTracer, mrShadow;
  int mrFace;  // 3 both, 1 front, 2 back
  short mrFileOutput, mrFileOutputPerFrame;
  short mrContour, mrZPic, mrNormal;
  int nbOutputShaders, nbLensShaders;
  SI_UdfEntry** outputShaders;  // slots of the dictionary's entries
  SI_UdfEntry** lensShaders;
  int mrRayReflected, mrRayRefracted, mrRayShadow;
  int mrAccelMethod;
  int mrPrimaryRay, mrSecondaryRay;
  int mrMemoryLimit;
  int mrBspDepth, mrBspSize;
  float mrGamma;
  int mrDithering;
  short mrDesaturate, mrAdaptive;
  float mrThreshold[3];
  float mrFilterWidth, mrFilterHeight;
  int mrFilterType;
  SI_UdfEntry* atmosphereShader;
  float mrRefractionReal, mrRefractionImaginary;
  float mrTransmit[3];
  int mrFileOutputType;
  char* mrLinkString;
  // Stored only: nothing opens it.
  char* mrFileName;
  short mrAntialias, mrMotionBlur;
  float mrContourLineWidth, mrContourDepth;
  short previewFlags[6];
  short previewValues[2];
  short globalSwitches[6];
  short resolution[2];
};
extern SI_RenderControl SI_defaultControl;

// A link string longer than this keeps its first characters.
inline constexpr int SI_LINK_STRING_MAX = 1999;

// Scaling (4), rotation (4) and translation (4) increments.
extern float SI_glbIncrem[12];

struct SI_GlbDuplic {
  short flags[23];  // DUP_MATERIAL_DUP ... DUP_DEFORM_ANIM, in their order
  short unused;
  int connectionTo;
  short createNull;
  short geometryCurrent;
  short polyMerge;
};
extern SI_GlbDuplic SI_glbDuplic;

struct SI_GlbSchem {
  int organizationType;
  int repartitionType;
  int relDisplay;
  int words[2];
  int sortType;
  int prefixOption;
  short word1;
  short autoClean;
  short recupEmpties;
  short updateHold;  // while set, SCHEM_UPDATE leaves the mode in force
  short useDefColors;
  short word2;
  short autoScroll;
  short parallelLinks;
  short word3;
  short updateMode;
  short update;
};
extern SI_GlbSchem SI_glbSchem;
extern short SI_active;  // the active module

// Reads a setup file (SI_pipe in piped mode) and copies its rendering
// settings into SIDK_GlbScn when there is one; 0 when it can't be opened.
int DK_setupReadFile(const char* path);
// The same on a stream holding a whole setup file.
int DK_setupReadStream(DK_Stream* stream);
// The body of a setup file, after its header.
void SI_asceneLoadSetup(DK_Stream* stream, float version);
// The rendering section, "RENDERING_TYPE" in si_chrToken: 1 when it ended
// after "DITHERING", 0 at a token it does not know (left in si_chrToken)
// or at the end of the file.
int SceneAsciiRead(DK_Stream* stream, SI_RenderControl* control);
// A picture block, its first token in si_chrToken: 1 when it ended at a
// token it does not know, 0 at the end of the file.
int PictureAsciiRead(DK_Stream* stream, SI_RenderControl* control);
// Copies a dictionary entry into a scene shader record.
void si_setupUdfCopy(DK_Udf* destination, const SI_UdfEntry* source);

// A setup file of the scene's own rendering and picture settings: read
// back into a scene, it gives every setting the reader copies the value
// the scene has (shaders renumbered from 1 in their order). 1, or 0 when
// the file can't be written.
int DK_setupWriteStream(DK_Stream* stream, const DK_Scene* scene);
int DK_setupWriteFile(const char* path, const DK_Scene* scene);

// Start values of every setup record, the film table, the shader
// dictionary and the setup camera (tests).
void SI_setupReset();

// How the setup reader reports: the status line (silent in this build)
// and, at verbosity 1, the kit's diagnostics stream. A quoted token is cut
// so the message fits the 240-character line.
void si_setupMessage(const char* format, const char* token);
