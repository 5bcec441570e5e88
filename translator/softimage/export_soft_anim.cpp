// Instance animation as the function curves of the exported models:
// translation (a path or per axis), scale and rotation per axis, one
// spline curve per key list, quaternion rotations resampled into angles.
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_model.h"
#include "toolkit/animation/anim_records.h"
#include "toolkit/animation/key_resampling.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "translator/softimage/export_soft.h"

namespace {

// Copies an instance's animation keys into spline curves on its exported model. Key lists are
// gathered in ten positions (path, three translations, three scales, three rotations), some are
// replaced by resampled lists, and each usable one is then copied into a kit curve. The position
// is the link throughout: the channel, its list, the owned replacement and the row of kRows share
// one index.
constexpr char kAnimation[] = "LX_SOFT_Output_Instance_Animation_Data()";

// Rows: key list, curve type, model curve slot.
struct Row {
  short type;
  int slot;
};
// Row order must match the channel positions: row 7, the X rotation, gives curve type 4 in model
// slot 3.
constexpr Row kRows[10] = {{7, 6}, {139, 8}, {140, 9}, {141, 10}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}};

Comm_Type* channel(Comm_Type* chain, LdToken type) {
  Comm_Type* found = nullptr;
  LX_FindAnimChannel(&found, chain, type);
  return found;
}

LX_AnimKeyframe_Node* keys_of(Comm_Type* c) { return c ? LX_GetKeyFramePtrFromAnimChanNode(c) : nullptr; }
LX_AnimController_Struct* controller_of(Comm_Type* c) { return c ? LX_GetAnimControllerPtrFromAnimChanNode(c) : nullptr; }

bool resampling(std::int32_t bit) {
  return curr_scene && curr_scene->export_resample && (curr_scene->export_channel_mask & bit);
}

// Lists made here, freed when the call ends.
struct Owned_Lists {
  LX_AnimKeyframe_Node* lists[10] = {};
  // Frees only lists resampled here, on each way out; the channels' own lists never enter this
  // array.
  ~Owned_Lists() {
    for (LX_AnimKeyframe_Node*& l : lists)
      if (l) LX_Delete_All_AnimKeyframe_Nodes(&l);
  }
};

}  // namespace

float lx_soft_key_time(std::int32_t ticks) {
  // With a scale factor of 2, 2400 ticks give 1.0.
  return static_cast<float>(si.options.time_scale_factor) * static_cast<float>(ticks) / 4800.0f;
}

int LX_SOFT_Output_Instance_Animation_Data(Comm_Type* instance, DK_Model* model) {
  if (!si.animation || !instance || instance->state == -1 || !model) return 0;
  Comm_Type* chain = LX_Instance_Of(instance)->anim_channels;
  if (!chain) return 0;
  LX_AnimKeyframe_Node* lists[10] = {};
  Comm_Type* channels[10] = {};
  // A path takes the place of the per-axis translations, which are then not looked up.
  channels[0] = channel(chain, Lt_TRANSLATEPATH);
  if (!channels[0]) {
    channels[1] = channel(chain, Lt_XTRANSLATE);
    channels[2] = channel(chain, Lt_YTRANSLATE);
    channels[3] = channel(chain, Lt_ZTRANSLATE);
  }
  channels[4] = channel(chain, Lt_XSCALE);
  channels[5] = channel(chain, Lt_YSCALE);
  channels[6] = channel(chain, Lt_ZSCALE);
  Comm_Type* quaternion = channel(chain, Lt_QUATROTATE);
  if (!quaternion) {
    channels[7] = channel(chain, Lt_XROTATE);
    channels[8] = channel(chain, Lt_YROTATE);
    channels[9] = channel(chain, Lt_ZROTATE);
  }
  for (int i = 0; i < 10; ++i) lists[i] = keys_of(channels[i]);
  Owned_Lists owned;
  if (quaternion) {
    Lx_Report_Error(LX_INFO, "ERR_ANIM_RESAMPLING_ROTATE", kAnimation);
    if (LX_AnimController_Struct* c = controller_of(quaternion)) {
      // The angle lists are used only on a result of 1. Otherwise no rotation is written, since
      // the per-axis channels were skipped.
      if (LX_ResampleQuaternionKeyframeRotationsToEulerRotationKeyframes(c, 6, &owned.lists[7], &owned.lists[8],
                                                                         &owned.lists[9]) == 1) {
        for (int i = 7; i < 10; ++i) lists[i] = owned.lists[i];
      }
    }
  }
  auto resample = [&](int first, const char* key) {
    Lx_Report_Error(LX_INFO, key, kAnimation);
    for (int i = first; i < first + 3; ++i) {
      LX_AnimController_Struct* c = controller_of(channels[i]);
      if (!lists[i] || !c) continue;
      // On failure the list keeps the channel's original keys, and a partly made replacement is
      // dropped.
      if (LX_ResampleSingleFloatKeyframes(c, &owned.lists[i]) == 1) {
        lists[i] = owned.lists[i];
      } else if (owned.lists[i]) {
        LX_Delete_All_AnimKeyframe_Nodes(&owned.lists[i]);
      }
    }
  };
  // Positions 1 to 3 are empty when a path exists, so there is nothing to resample.
  if (!channels[0] && resampling(1)) resample(1, "ERR_ANIM_RESAMPLING_TRANSLATE");
  if (resampling(2)) resample(4, "ERR_ANIM_RESAMPLING_SCALE");
  bool any = false;
  for (LX_AnimKeyframe_Node* l : lists) any = any || l;
  if (!any) return 0;
  for (int r = 0; r < 10; ++r) {
    // A list with fewer than two keys yields no curve, and the model's slot stays as it was.
    const int n = lx_anim_count_keyframes(lists[r]);
    // The kit counts keys in 16 bits.
    if (n < 2 || n > 32767) continue;
    DK_Fcurve* curve = DK_fcurveAllocate();
    // A shortage skips this curve alone; the remaining rows are still tried.
    if (!curve) continue;
    curve->keys = DK_fcvkeyAllocate(n);
    if (!curve->keys) {
      DK_fcurveDispose(&curve);
      continue;
    }
    curve->type = kRows[r].type;
    curve->nbKeys = static_cast<short>(n);
    curve->interpolation = DK_FCV_SPLINE;
    int k = 0;
    for (const LX_AnimKeyframe_Node* key = lists[r]; key && k < n; key = key->next, ++k) {
      DK_FcurveKey& out = curve->keys[k];
      out.time = lx_soft_key_time(key->time);
      out.value = key->value[0];
      out.flag = 2;
      out.keyType = DK_KEY_KEYFRAME;
    }
    // The old curve is released only once its replacement is complete, and the model then holds
    // the new one.
    DK_fcurveDispose(&model->fcurves[kRows[r].slot]);
    model->fcurves[kRows[r].slot] = curve;
  }
  // Means that keys were found, even if each list was too short or too long to give a curve.
  return 1;
}
