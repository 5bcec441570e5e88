// Scene records.
#include "dbdk/dk_scene.h"

#include <cstdlib>

#include "dbdk/dk_light.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_wave.h"

// Creates a scene record with its defaults and frees one together with everything hanging from it.
// DK_sceneAllocate relies on dk_calloc handing back zeroed memory: the fields it does not assign
// start at zero, and their null pointers let DK_sceneDispose run on a scene that was never filled.
// A new owned pointer in DK_Scene therefore needs a matching release in DK_sceneDispose.
DK_Scene* DK_sceneAllocate() {
  auto* s = static_cast<DK_Scene*>(dk_calloc(1, sizeof(DK_Scene)));
  if (!s) return nullptr;
  s->outputFile = dk_strdup("default");
  if (!s->outputFile) {
    std::free(s);
    return nullptr;
  }
  s->startFrame = 1;
  s->endFrame = 100;
  s->frameStep = 1;
  s->rate = 30;
  s->currentFrame = 1;
  DK_cameraInitialize(&s->camera);
  s->renderingType = DK_REN_RENDERING_LINE;
  s->renderingStartFrame = s->renderingEndFrame = s->renderingFrameStep = 1;
  s->frameBuffer = 1;
  s->pictureFlag = 1;
  s->xResolution = 500;
  s->yResolution = 424;
  s->pixelRatio = 1.0f;
  // Format 13 is the custom aspect; the 1.18 below fits the resolution above, as 500 / 424 is
  // about 1.179.
  s->pictureFormat = 13;
  s->pictureAspect = 1.18f;
  s->filterLevel = 1;
  s->antialiasingValue = 1;
  s->antialiasingThreshold = 0.05f;
  s->backCulling = 1;
  s->ambience[0] = s->ambience[1] = s->ambience[2] = 0.3f;
  s->maxRayDepth = 1;
  s->maxTriangleDepth = 10;
  s->maxTreeDepth = 30;
  s->fadeStart = 20.0f;
  s->fadeEnd = 100.0f;
  s->shutterSpeed = 1.0f;
  s->minMovement = 5.0f;
  s->firstField = 1;
  return s;
}

namespace {

// The records lie in one block, so the two strings of each go first and the block last. count must
// be the array's own length; the caller's counter is not reset.
void scene_free_udf_array(DK_Udf** array, int count) {
  if (*array)
    for (int i = 0; i < count; ++i) {
      std::free((*array)[i].name);
      std::free((*array)[i].text);
    }
  std::free(*array);
  *array = nullptr;
}

}  // namespace

void DK_sceneDispose(DK_Scene** scene) {
  if (!scene || !*scene) return;
  DK_Scene* s = *scene;
  for (char* text : {s->name, s->objectPath, s->texturePath, s->picturePath, s->materialLibrary, s->textureLibrary,
                     s->paletteLibrary})
    std::free(text);
  DK_cameraDisposeContents(&s->camera);
  DK_lightDispose(&s->lights);
  DK_modelDispose(&s->models);  // every root with its tree
  DK_splineDispose(&s->splines);
  std::free(s->waveFileName);
  DK_waveDispose(&s->waves);
  std::free(s->outputFile);
  DK_fcurveArrayDispose(s->fogFcv, DK_SCENE_FOG_CURVES);
  DK_actFcurveArrayDispose(s->fogActiveFcv, DK_SCENE_FOG_CURVES);
  DK_fcurveArrayDispose(s->fadeFcv, DK_SCENE_FADE_CURVES);
  DK_actFcurveArrayDispose(s->fadeActiveFcv, DK_SCENE_FADE_CURVES);
  std::free(s->preRendering);
  std::free(s->postRendering);
  std::free(s->spareString);
  scene_free_udf_array(&s->outputShaders, s->nbOutputShaders);
  scene_free_udf_array(&s->lensShaders, s->nbLensShaders);
  // A single record held by pointer, unlike the two arrays above, so it has its own dispose call.
  DK_udfDispose(&s->atmosphereShader);
  std::free(s->setupFile);
  for (DK_ShaderFile* f = s->shaderFiles; f;) {
    // The link is read before the node that holds it is freed.
    DK_ShaderFile* next = f->next;
    std::free(f->sourcePath);
    std::free(f->shaderName);
    std::free(f);
    f = next;
  }
  std::free(s);
  *scene = nullptr;
}
