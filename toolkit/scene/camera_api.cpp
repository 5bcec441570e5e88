// Lx_Camera, Lx_Inquire_Camera and Lx_Inquire_Active_Camera: a camera
// created or changed from a token list through a work record that replaces
// the camera only when the whole list was taken, its values answered
// through result addresses, and the name of the active camera.
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "toolkit/runtime/api/lx_notify.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/scene/option_loop.h"
#include "toolkit/scene/scene_record.h"

namespace {

constexpr const char* kCamera = "Lx_Camera()";
constexpr const char* kInquireCamera = "Lx_Inquire_Camera()";
// Serves both as the least difference that counts as a change for auto-record and as the least
// hither, focal length and window size accepted.
constexpr float kCameraSmall = 0.00001f;

// The copy is shallow: pointers inside the source, such as the node of an inversion record, are
// shared with it. Null stays null, so an absent sub-record stays absent.
template <typename T>
T* own_copy(const T* source) {
  if (!source) return nullptr;
  auto* copy = static_cast<T*>(LX_Alloc_Mem(kCamera, 0, 0, sizeof(T)));
  *copy = *source;
  return copy;
}

// Releases the three sub-records a camera record owns and clears the pointers, so a second call
// does no harm. The channel chain is left alone, because a work record shares it with the stored
// camera.
void free_work_records(Camera_Type* c) {
  std::free(c->viewport);
  std::free(c->drtparams);
  std::free(c->inversion);
  c->viewport = nullptr;
  c->drtparams = nullptr;
  c->inversion = nullptr;
}

bool differs(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i] - b[i]) >= kCameraSmall) return true;
  return false;
}

// The groups of values auto-record keys, in the order keys are recorded.
struct Changed {
  // Flags are only ever raised during a call. A value changed and then set back within the same
  // list still gets its key.
  bool position = false, look_at = false, roll = false, fov = false;
};

// Applies the items of the token list to the work record, so a bad item late in the list leaves
// the stored values untouched. The exception is channel removal, which takes effect at once.
// make_active and changed are left for Lx_Camera to act on after the run.
class Camera_Change : public LX_Option_Loop {
 public:
  Camera_Change(Camera_Type* work, Comm_Type* node, LX_Arg_List& list)
      : LX_Option_Loop(kCamera, list), work_(work), node_(node) {}

  bool make_active = false;
  Changed changed;

 private:
  Camera_Type* work_;
  Comm_Type* node_;

  bool recording() const { return curr_scene->anim_auto_record != 0; }

  int enabled(LdToken item, std::int16_t* flag) {
    return LX_Parse_Enabled_OnOff(kCamera, flag, item, list_) ? kFailed : after(item);
  }

  // A near-zero up vector is reported and skipped while the list goes on; a word that does not
  // parse ends the call. The group flag may be null-free for callers here, as each passes one of
  // the flags in changed.
  int vector(LdToken item, LdHVector* out, bool* group) {
    LdVector v{};
    if (LX_Parse_Vector(kCamera, list_.next(), &v, item)) return kFailed;
    if (item == Lt_LOOKUP && std::fabs(v.x) < 0.000001f && std::fabs(v.y) < 0.000001f &&
        std::fabs(v.z) < 0.000001f) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_LOOKUP_VEC", kCamera);
      return after(item);
    }
    // The comparison has to come before the assignment, since out still holds the previous value
    // here. It reads x, y and z as three consecutive floats.
    if (recording() && differs(&v.x, &out->x, 3)) *group = true;
    *out = {v.x, v.y, v.z, 1.0f};
    return after(item);
  }

  // Success is answered with kEntry, not with the step to the next item: the caller still has to
  // check the values and call after() itself.
  int float_pair(LdToken item, std::int16_t non_negative, float* out) {
    const float* p = nullptr;
    if (LX_Parse_PtrToLdFloatArray(kCamera, 2, non_negative, 0, list_.next(), &p, item)) return kFailed;
    out[0] = p[0];
    out[1] = p[1];
    return kEntry;
  }

  int option(LdToken item) override {
    if (item == Lt_ACTIVE) {
      make_active = true;
      return after(item);
    }
    if (item == Lt_ANIMCHAN) return channel(item);
    if (item == Lt_ANIMCHANOPENED) return enabled(item, &work_->channels_opened);
    if (item == Lt_BDFOVERWRITE) return enabled(item, &work_->bdf_overwrite);
    if (item == Lt_BDFSAVE) return enabled(item, &work_->bdf_save);
    if (item == Lt_CLIPPING) {
      float v[2];
      if (float_pair(item, 1, v) == kFailed) return kFailed;
      // Written as a negation so that equal distances and NaN are refused too. A pair of 5 and 5
      // is reported and both old distances stay, while the rest of the list is still taken.
      if (!(v[1] > v[0]))
        Lx_Report_Error(LX_RECOVERABLE, "ERR_HITH_YON", kCamera, static_cast<double>(v[1]), static_cast<double>(v[0]));
      else if (v[0] < kCameraSmall)
        Lx_Report_Error(LX_RECOVERABLE, "ERR_HITHER_TOOSMALL", kCamera, static_cast<double>(kCameraSmall));
      else {
        work_->hither = v[0];
        work_->yon = v[1];
      }
      return after(item);
    }
    if (item == Lt_DISPLAYLISTCALLBACK) return callback(item);
    if (item == Lt_FOCALLENGTH) {
      float d = 0;
      if (LX_Parse_Pos_Float(kCamera, list_.next(), &d, item)) return kFailed;
      // Unlike a bad clipping pair, a focal length that is too small ends the whole call, so none
      // of the values gathered so far reach the camera.
      if (d < kCameraSmall) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_DISTANCE", kCamera, static_cast<double>(kCameraSmall));
        return kFailed;
      }
      if (recording() && std::fabs(d - work_->window_distance) >= kCameraSmall) changed.fov = true;
      work_->window_distance = d;
      return after(item);
    }
    if (item == Lt_FORMASPECTRATIO) {
      float a = 0;
      if (LX_Parse_Float(kCamera, list_.next(), &a, item)) return kFailed;
      if (!(a > 0.0f)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_FORM_AR_NZ", kCamera);
        return kFailed;
      }
      work_->form_aspect = a;
      return after(item);
    }
    if (item == Lt_FORMMAPPINGTYPE) {
      LdToken t = nullptr;
      if (LX_Parse_Token_List(kCamera, list_.next(), item, &t, {Lt_TYPE1, Lt_TYPE2, Lt_TYPE3, Lt_TYPE4, Lt_TYPE5}))
        return kFailed;
      work_->fit_type = Convert_TYPEx_To_Short(t);
      return after(item);
    }
    if (item == Lt_INVERT) return invert(item);
    if (item == Lt_LOOKAT) return vector(item, &work_->look_at, &changed.look_at);
    if (item == Lt_LOOKFROM) return vector(item, &work_->look_from, &changed.position);
    if (item == Lt_LOOKUP) return vector(item, &work_->up, &changed.roll);
    if (item == Lt_PAROVERRIDE)
      return LX_Parse_Float(kCamera, list_.next(), &work_->pixel_aspect, item) ? kFailed : after(item);
    if (item == Lt_PROJECTION) {
      LdToken t = nullptr;
      if (LX_Parse_Token_List(kCamera, list_.next(), item, &t, {Lt_ORTHOGRAPHIC, Lt_PERSPECTIVE})) return kFailed;
      work_->projection = t == Lt_ORTHOGRAPHIC ? 307 : 304;
      return after(item);
    }
    if (item == Lt_RESOLUTIONOVERRIDE) {
      const std::int32_t* r = nullptr;
      if (LX_Parse_PtrToLdIntArray(kCamera, 2, 0, list_.next(), &r, item)) return kFailed;
      // Both sizes must be 2 or more, or both 0 or less. 640 by 480 and 0 by 0 pass; 640 by 0 and
      // 640 by 1 are reported and the old override stays. Values are clamped to the 16-bit fields,
      // so 40000 is stored as 32767.
      if ((r[0] <= 0 && r[1] <= 0) || (r[0] >= 2 && r[1] >= 2)) {
        work_->resolution_x = static_cast<std::int16_t>(r[0] > 32767 ? 32767 : r[0] < -32768 ? -32768 : r[0]);
        work_->resolution_y = static_cast<std::int16_t>(r[1] > 32767 ? 32767 : r[1] < -32768 ? -32768 : r[1]);
      } else {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_SCR_REZ", kCamera, static_cast<int>(r[0]), static_cast<int>(r[1]));
      }
      return after(item);
    }
    if (item == Lt_SUBPIXELOFFSET) {
      float v[2];
      if (float_pair(item, 0, v) == kFailed) return kFailed;
      // The sub-record may not exist yet, so it has to be provided before the two values are
      // written. It belongs to the work record and not to the stored camera.
      LX_Alloc_DRT_Struct(work_);
      work_->drtparams->values[0] = v[0];
      work_->drtparams->values[1] = v[1];
      return after(item);
    }
    if (item == Lt_TWIST) {
      float t = 0;
      if (LX_Parse_Float(kCamera, list_.next(), &t, item)) return kFailed;
      // Twist and the up vector both raise the roll flag, so changing both in one call still
      // records a single roll key.
      if (recording() && std::fabs(t - work_->twist) >= kCameraSmall) changed.roll = true;
      work_->twist = t;
      return after(item);
    }
    if (item == Lt_WINDOW) {
      float v[2];
      if (float_pair(item, 1, v) == kFailed) return kFailed;
      if (v[0] < kCameraSmall || v[1] < kCameraSmall) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_WINDOW_WIDTH", kCamera, static_cast<double>(kCameraSmall));
        return kFailed;
      }
      const float old[2] = {work_->window_width, work_->window_height};
      if (recording() && differs(v, old, 2)) changed.fov = true;
      work_->window_width = v[0];
      work_->window_height = v[1];
      return after(item);
    }
    return LX_ShowError_And_SkiptoNext(kCamera, item, list_) ? kFailed : kMore;
  }

  int callback(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (step != kEntry) return step;
      if (e == Lt_CBPTR) {
        // Only a compiled caller can hand over a function address.
        const void* f = nullptr;
        if (LX_Parse_Raw_Address(kCamera, list_, list_.next(), &f, e)) return kFailed;
        work_->display_list_callback = reinterpret_cast<LX_DisplayList_Callback>(const_cast<void*>(f));
      } else if (LX_Parse_Long(kCamera, list_.next(), &work_->display_list_param[e == Lt_PARAM1 ? 0 : 1], e)) {
        return kFailed;
      }
    }
  }

  // Lt_REMOVE acts on the channel chosen at the start of the item. Once it is deleted, selected is
  // null and a repeated Lt_REMOVE is passed over instead of touching the deleted node.
  int channel(LdToken item) {
    Comm_Type* selected = LX_Parse_AnimChan_Pointers(kCamera, list_);
    if (!selected) return kFailed;
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_REMOVE});
      if (step != kEntry) return step;
      if (!selected) continue;
      LX_AnimChannel_Struct* ch = LX_Channel_Of(selected);
      Comm_Type** chain = nullptr;
      // A nested channel hangs in its parent channel's list, a top-level one in the camera's. For
      // the latter the head in the work record is used, because that copy replaces the stored one
      // later. A camera still being created has no node, so no top-level channel can match it.
      if (ch->parent_kind == Lt_ANIMCHAN && ch->parent)
        chain = &static_cast<Comm_Type*>(ch->parent)->children;
      else if (ch->parent_kind == Lt_CAMERA && node_ && ch->parent == node_)
        chain = &work_->anim_channels;
      if (!chain) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_CHANNELID", kCamera);
        return kFailed;
      }
      // The children go first, while the channel that holds their list still exists. The deletion
      // cannot be undone, which is why Lx_Camera hands the chain head back even after a failure.
      Lv_Scene_Animation_Seam.delete_channel_nodes(&selected->children);
      Lv_Scene_Animation_Seam.delete_channel_node(selected, chain);
      selected = nullptr;
    }
  }

  // Starts from the present inversion, or from defaults when there is none, so entries that are
  // not named keep their values. The result is applied once, when the entries end; a bad entry
  // returns earlier and applies nothing.
  int invert(LdToken item) {
    std::int16_t on = 1, kind = 0;
    LdHVector o{0, 0, 0, 1}, x{1, 0, 0, 1}, y{0, 1, 0, 1};
    const char* origin_name = nullptr;
    if (const LX_Invert_Struct* v = work_->inversion) {
      on = v->enabled;
      o = v->origin;
      x = v->x_point;
      y = v->y_point;
      // A kind without a node is dropped to 0, so that kind and name always describe an attachment
      // together or none at all.
      kind = v->node ? v->node_kind : 0;
      origin_name = v->node ? v->node->name : nullptr;
    }
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_ATTACH, Lt_DETACH, Lt_ENABLED, Lt_ORIGIN, Lt_XPOINT, Lt_YPOINT});
      if (step == kFailed) return kFailed;
      if (step != kEntry) {
        change_camera_invert_params(work_, 1, on, kind, origin_name, o.x, o.y, o.z, x.x, x.y, x.z, y.x, y.y, y.z);
        return step;
      }
      if (e == Lt_ATTACH) {
        LdToken k = nullptr;
        if (LX_Parse_Token_List(kCamera, list_.next(), e, &k, {Lt_OBJECT, Lt_INSTANCE})) return kFailed;
        const void* p = nullptr;
        if (LX_Parse_Ptr(kCamera, list_.next(), &p, e)) return kFailed;
        if (!LX_Check_Name(kCamera, static_cast<const char*>(p), 0)) return kFailed;
        // The codes must match what the inquiry reads back: 280 is answered as Lt_OBJECT, other
        // non-zero kinds as Lt_INSTANCE. The name is only borrowed from the caller until it is
        // passed on at the end of the entries.
        kind = k == Lt_OBJECT ? 280 : 281;
        origin_name = static_cast<const char*>(p);
      } else if (e == Lt_DETACH) {
        kind = 0;
        origin_name = nullptr;
      } else if (e == Lt_ENABLED) {
        if (LX_Parse_OnOff(kCamera, list_.next(), &on, e)) return kFailed;
      } else {
        LdVector v{};
        if (LX_Parse_Vector(kCamera, list_.next(), &v, e)) return kFailed;
        LdHVector& target = e == Lt_ORIGIN ? o : e == Lt_XPOINT ? x : y;
        target = {v.x, v.y, v.z, 1.0f};
      }
    }
  }
};

// Records one key for each changed group, not one for each value. The early return stands before
// the deferral begins, so each begin is matched by its flush.
void record_camera_keys(const char* name, const Changed& c) {
  if (!curr_scene->anim_auto_record || !(c.position || c.look_at || c.roll || c.fov)) return;
  Lx_Begin_Notification_Defer_Mode();
  if (c.position) Lv_Scene_Animation_Seam.set_camera_key(name, Lt_TRANSLATE);
  if (c.look_at) Lv_Scene_Animation_Seam.set_camera_key(name, Lt_LOOKAT);
  if (c.roll) Lv_Scene_Animation_Seam.set_camera_key(name, Lt_ROLL);
  if (c.fov) Lv_Scene_Animation_Seam.set_camera_key(name, Lt_FOV);
  Lx_EndAndFlush_Notification_Defer_Mode();
}

// Answers straight from the stored record, writing each result as its item is read. When a later
// item fails, the results already written stay in the caller's variables.
class Camera_Inquiry : public LX_Option_Loop {
 public:
  Camera_Inquiry(Comm_Type* node, LX_Arg_List& list)
      : LX_Option_Loop(kInquireCamera, list), node_(node), rec_(LX_Camera_Of(node)) {}

 private:
  Comm_Type* node_;
  Camera_Type* rec_;

  int three(LdToken item, const LdHVector& v) {
    void* at = LX_Get_Inquiry_Data_Ptr(kInquireCamera, item, list_);
    if (!at) return 1;
    const LdVector t{v.x, v.y, v.z};
    LX_Retrieve_Vector(at, &t);
    return 0;
  }
  // The address is untyped, so T alone decides how many bytes are written: two floats or two
  // 32-bit integers in the uses below.
  template <typename T>
  int two(LdToken item, T a, T b) {
    void* at = LX_Get_Inquiry_Data_Ptr(kInquireCamera, item, list_);
    if (!at) return 1;
    const T v[2] = {a, b};
    std::memcpy(at, v, sizeof v);
    return 0;
  }

  int option(LdToken item) override {
    int bad = 0;
    if (item == Lt_ACTIVE) {
      bad = put<std::int32_t>(item, curr_scene->active_camera == node_ ? 1 : 0);
    } else if (item == Lt_ANIMCHAN) {
      return channels(item);
    } else if (item == Lt_ANIMCHANOPENED) {
      bad = put_enabled(item, rec_->channels_opened);
    } else if (item == Lt_BDFOVERWRITE) {
      bad = put_enabled(item, rec_->bdf_overwrite);
    } else if (item == Lt_BDFSAVE) {
      bad = put_enabled(item, rec_->bdf_save);
    } else if (item == Lt_CLIPPING) {
      bad = two(item, rec_->hither, rec_->yon);
    } else if (item == Lt_DISPLAYLISTCALLBACK) {
      return callback(item);
    } else if (item == Lt_FOCALLENGTH) {
      bad = put(item, rec_->window_distance);
    } else if (item == Lt_FORMASPECTRATIO) {
      bad = put(item, rec_->form_aspect);
    } else if (item == Lt_FORMMAPPINGTYPE) {
      bad = put(item, Convert_TYPEx_To_LdToken(rec_->fit_type));
    } else if (item == Lt_INVERT) {
      return invert(item);
    } else if (item == Lt_LOOKFROM) {
      bad = three(item, rec_->look_from);
    } else if (item == Lt_LOOKAT) {
      bad = three(item, rec_->look_at);
    } else if (item == Lt_LOOKUP) {
      bad = three(item, rec_->up);
    } else if (item == Lt_PAROVERRIDE) {
      bad = put(item, rec_->pixel_aspect);
    } else if (item == Lt_PROJECTION) {
      bad = put(item, rec_->projection == 307 ? Lt_ORTHOGRAPHIC : Lt_PERSPECTIVE);
    } else if (item == Lt_RESOLUTIONOVERRIDE) {
      // The type is named because the record keeps 16-bit values. Without it, four bytes would be
      // written where the caller expects eight.
      bad = two<std::int32_t>(item, rec_->resolution_x, rec_->resolution_y);
    } else if (item == Lt_SUBPIXELOFFSET) {
      // This inquiry can add a sub-record to the stored camera, so that there are values to read
      // even if no offset was ever set.
      LX_Alloc_DRT_Struct(rec_);
      bad = two(item, rec_->drtparams->values[0], rec_->drtparams->values[1]);
    } else if (item == Lt_TWIST) {
      bad = put(item, rec_->twist);
    } else if (item == Lt_WINDOW) {
      bad = two(item, rec_->window_width, rec_->window_height);
    } else {
      return LX_ShowError_And_SkiptoNext(kInquireCamera, item, list_) ? kFailed : kMore;
    }
    return bad ? kFailed : after(item);
  }

  int callback(LdToken item) {
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_CBPTR, Lt_PARAM1, Lt_PARAM2});
      if (step != kEntry) return step;
      const int bad = e == Lt_CBPTR ? put(e, rec_->display_list_callback)
                                    : put<std::int32_t>(e, rec_->display_list_param[e == Lt_PARAM1 ? 0 : 1]);
      if (bad) return kFailed;
    }
  }

  // After Lt_NUMACTIVECHANNELS and its address, a word other than
  // Lt_ONLYKFCTRLRS is the next entry.
  int channels(LdToken item) {
    const void* pending = nullptr;
    bool has_pending = false;
    for (;;) {
      // A word read ahead while looking for Lt_ONLYKFCTRLRS is taken here before the list is
      // advanced. With Lt_NUMACTIVECHANNELS, an address and Lt_GETCHANNELID, the last word is held
      // back and then parsed as an entry. A terminator goes the same way, so the list is not read
      // past its end.
      const void* w = has_pending ? pending : list_.next();
      has_pending = false;
      if (is_end(w)) return kEnd;
      if (is_sep(w)) return kMore;
      LdToken e = nullptr;
      if (LX_Parse_Token_List(kInquireCamera, w, item, &e, {Lt_GETCHANNELID, Lt_GETCHANNELNAME, Lt_NUMACTIVECHANNELS}))
        return kFailed;
      if (e != Lt_NUMACTIVECHANNELS) {
        if (LX_Parse_AnimChan_Inquire_Pointers(kInquireCamera, list_, e, &rec_->anim_channels, node_, Lt_CAMERA, nullptr))
          return kFailed;
        continue;
      }
      void* at = LX_Get_Inquiry_Data_Ptr(kInquireCamera, e, list_);
      if (!at) return kFailed;
      const void* next = list_.next();
      const bool keyframed_only = LX_Is_Token(next) && static_cast<LdToken>(next) == Lt_ONLYKFCTRLRS;
      if (!keyframed_only) {
        pending = next;
        has_pending = true;
      }
      std::int32_t count = 0;
      Lv_Scene_Animation_Seam.count_active_channels(&count, keyframed_only ? 1 : 0, rec_->anim_channels);
      std::memcpy(at, &count, sizeof count);
    }
  }

  // Without an inversion record the points are answered with the same defaults the change starts
  // from, but enabled is answered as off. A first Lt_INVERT on a camera turns it on unless its
  // entries say otherwise.
  int invert(LdToken item) {
    const LX_Invert_Struct* v = rec_->inversion;
    for (;;) {
      LdToken e = nullptr;
      const int step = next_entry(item, &e, {Lt_ATTACH, Lt_ENABLED, Lt_ORIGIN, Lt_XPOINT, Lt_YPOINT});
      if (step != kEntry) return step;
      int bad = 0;
      if (e == Lt_ATTACH) {
        const bool has_node = v && v->node && v->node_kind;
        // Takes two result addresses, one for the kind and one for the name. If the first fails,
        // the second is not read. An unattached inversion answers Lt_DETACH and a null name.
        bad = put(e, has_node ? (v->node_kind == 280 ? Lt_OBJECT : Lt_INSTANCE) : Lt_DETACH) ||
              put<const char*>(e, has_node ? v->node->name : nullptr);
      } else if (e == Lt_ENABLED) {
        bad = put(e, v && v->enabled ? Lt_ON : Lt_OFF);
      } else {
        const LdHVector fallback = e == Lt_ORIGIN ? LdHVector{0, 0, 0, 1}
                                   : e == Lt_XPOINT ? LdHVector{1, 0, 0, 1}
                                                    : LdHVector{0, 1, 0, 1};
        const LdHVector& p = !v ? fallback : e == Lt_ORIGIN ? v->origin : e == Lt_XPOINT ? v->x_point : v->y_point;
        bad = three(e, p);
      }
      if (bad) return kFailed;
    }
  }
};

}  // namespace

int Lx_Camera(const char* name, ...) {
  LX_Init_Lx_Function(kCamera);
  if (!LX_Check_Name(kCamera, name, 0)) return 1;
  Comm_Type* node = lookup_name(&curr_scene->cameras, name);
  Camera_Type work;
  if (node) {
    // The work record's sub-records are its own until the call succeeds.
    work = *LX_Camera_Of(node);
    // Without these copies the work record would point at the stored camera's sub-records: changes
    // would show before the list is accepted, and the cleanup after a failure would free what the
    // camera still uses.
    work.viewport = own_copy(work.viewport);
    work.drtparams = own_copy(work.drtparams);
    work.inversion = own_copy(work.inversion);
  } else {
    init_camera_to_default(&work);
  }
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  Camera_Change change(&work, node, list);
  const int status = change.run();
  va_end(ap);
  if (status) {
    // Channels removed before the failing item are already gone, so the stored camera must take
    // over the current chain head or it could keep pointing at a deleted channel.
    if (node) LX_Camera_Of(node)->anim_channels = work.anim_channels;
    free_work_records(&work);
    return 1;
  }
  // The eye vectors are checked together after the whole list, as their items can come in any
  // order and a state between two of them need not be valid. On failure all three are replaced as
  // a set, while the other changes are kept.
  if (!check_eye(&work)) {
    if (node) {
      const Camera_Type* stored = LX_Camera_Of(node);
      work.look_from = stored->look_from;
      work.look_at = stored->look_at;
      work.up = stored->up;
    } else {
      default_eye_vectors(&work);
    }
  }
  if (node) {
    Camera_Type* c = LX_Camera_Of(node);
    // The old sub-records must be freed before the assignment overwrites their pointers.
    // Afterwards those of the work record belong to the camera, so they are not freed here.
    free_work_records(c);
    *c = work;
    c->node = node;
  } else {
    if (!alloc_camera(name, &work, 0)) {
      free_work_records(&work);
      return 1;
    }
    node = lookup_name(&curr_scene->cameras, name);
  }
  // Activation comes before the test below, so a newly activated camera is exported as well as one
  // that was active already. Keys follow last, when the scene holds the new values.
  if (change.make_active) curr_scene->active_camera = node;
  if (curr_scene->active_camera == node) export_camera_values();
  record_camera_keys(name, change.changed);
  return 0;
}

int Lx_Inquire_Camera(const char* name, ...) {
  LX_Init_Lx_Function(kInquireCamera);
  if (!LX_Check_Name(kInquireCamera, name, 0)) return 1;
  Comm_Type* node = lookup_name(&curr_scene->cameras, name);
  if (!node) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CAMERA_NOT_FOUND", kInquireCamera, name);
    return 1;
  }
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  const int status = Camera_Inquiry(node, list).run();
  va_end(ap);
  return status;
}

// Only pointers are compared while walking the list, so the active pointer is not followed unless
// it is found among the scene's cameras. Otherwise both the result and the name are null. The name
// is the node's own text and not a copy.
Comm_Type* Lx_Inquire_Active_Camera(const char** name) {
  LX_Init_Lx_Function("Lx_Inquire_Active_Camera()");
  Comm_Type* found = nullptr;
  for (Comm_Type* n = curr_scene->cameras.head; n; n = n->next)
    if (n == curr_scene->active_camera) found = n;
  if (name) *name = found ? found->name : nullptr;
  return found;
}
