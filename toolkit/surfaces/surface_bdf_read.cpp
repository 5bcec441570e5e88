// Reading the surface block of binary scene files, older packet forms
// included. A clashing name gets a new one (recorded, so that later
// references follow); "default" changes the scene's default surface; a
// block that fails removes the surface it was making.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolkit/images/image_types.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/channel_record.h"
#include "toolkit/surfaces/snapshot_bdf.h"
#include "toolkit/surfaces/surface_bdf.h"
#include "toolkit/surfaces/surface_blocks.h"
#include "toolkit/surfaces/surface_layers.h"
#include "toolkit/surfaces/surface_list.h"

namespace {

// Turns the packets of a surface block into a live surface record. A Surface_Reader lives for one
// block: run() hands the block to LX_BDF_Read_Block, which calls back into surface_packet() for
// what it finds, and nested blocks go through nested() to a handler of their own. The name packet
// has to come first, because it decides which record the later values land in. Handlers answer
// with the packet codes READ, UNKNOWN or FAILED, while the small helpers answer 0 or non-zero and
// result() joins the two. Older files differ in how many values a packet holds, so some reads take
// their count from the file version.
constexpr const char* kReader = "LX_Read_BDF_Surface()";
constexpr std::int16_t kKindSurface = 433;
constexpr std::int16_t kKindTexture = 415;
// Position in the file's flag list against the bit set in a layer's modulate word. The table skips
// 0x0008, so flag 3 sets 0x0010, not 0x0008; the order has to stay that of the file.
constexpr std::uint16_t kLayerBits[14] = {0x0001, 0x0002, 0x0004, 0x0010, 0x0020, 0x0040, 0x0080,
                                          0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000};

bool is_block(std::int32_t length) { return length == LX_BDF_BLOCK_LENGTH; }

// A version of the file at or below major.minor.
bool version_upto(const LX_BDF_Reader* f, int major, int minor) {
  // Major and minor compare as whole numbers, not as a decimal: 1.14 is later than 1.6, so
  // version_upto(f, 1, 6) is false for a 1.14 file.
  return f->version_major < major || (f->version_major == major && f->version_minor <= minor);
}

// A sampling code of the file: 0..3 the methods, 4 "disabled".
int read_sampling(LX_BDF_Reader* f, std::int16_t* out) {
  std::int16_t code = 0;
  if (LX_FileRead_Short(f, 1, &code)) return 1;
  // The range is checked before the conversion, so an unlisted code fails the read and leaves *out
  // as it was.
  if (code < 0 || code > 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCODE", kReader, static_cast<int>(code), "sampling method");
    return f->Fail();
  }
  *out = Convert_SamplingMethod_From_BDF_Token(code);
  return 0;
}

int read_image_type(LX_BDF_Reader* f, std::int16_t* out) {
  std::int16_t code = 0;
  if (LX_FileRead_Short(f, 1, &code)) return 1;
  if (Convert_ImageFileType_From_BDF_Token(code, out)) return f->Fail();
  return 0;
}

// Reads into a local first, so a failed read neither allocates the slot nor disturbs a matrix
// already there. A repeated packet reuses the existing allocation.
int read_matrix(LX_BDF_Reader* f, LdMatrix** slot) {
  LdMatrix m;
  if (LX_FileRead_Matrix(f, &m)) return 1;
  if (!*slot) *slot = static_cast<LdMatrix*>(LX_Alloc_Mem(kReader, 0, 0, sizeof(LdMatrix)));
  **slot = m;
  return 0;
}

std::uint8_t colour_byte(float v) {
  // Written as a negated test so that NaN, which fails every comparison, gives 0 along with zero
  // and negatives.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  // Truncates and does not round: 0.5 gives 127.5 and so 127. The tests above keep the product
  // within 0 to 255, where the cast is well defined.
  return static_cast<std::uint8_t>(v * 255.0f);
}

// File codes are 0 for off and 1 for RGB; any other value is taken as the alpha channel, so no
// code is refused here.
std::int16_t mask_from_file(std::int16_t v) { return v == 0 ? LX_CODE_OFF : v == 1 ? LX_LAYER_RGB : LX_LAYER_ALPHACHAN; }
// Two-way choice with no "off": zero means alpha and non-zero RGB, the reverse of what the mask
// codes might suggest.
std::int16_t source_from_file(std::int16_t v) { return v ? LX_LAYER_RGB : LX_LAYER_ALPHACHAN; }

// Reads a single surface block and holds the state its handlers share. Use it for one run() only:
// the target chosen by the name packet is not reset afterwards. It keeps the file and context
// pointers without owning them, so both must outlive the call.
class Surface_Reader {
 public:
  Surface_Reader(LX_BDF_Reader* file, const LX_BDF_Read_Context* context) : f_(file), c_(context) {}

  int run() {
    const int failed = LX_BDF_Read_Block(f_, c_->path, LX_BDF_SURFACE_BLOCK,
                                         [&](std::uint16_t op, std::int32_t len) { return surface_packet(op, len); });
    // A block can end without a read error and still have made no surface, when no name packet
    // came. That is reported here and counts as failure; a failed read goes straight to the
    // clean-up.
    if (failed || !s_) {
      if (!failed) Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADOP", kReader, c_->path, LX_BDF_SURFACE_BLOCK + 1, 7);
      discard();
      return 1;
    }
    // The default surface is replaced only now, after the whole block was read, so a block that
    // fails halfway leaves the scene's default untouched. A created surface needs no step here,
    // since it was allocated under its name at the start.
    if (target_ == Target::Default) {
      replace_surface_data(LX_DEFAULT_NAME, &scratch_);
    } else if (target_ == Target::Dropped) {
      free_surface_structs(&scratch_, 0);
    }
    return 0;
  }

 private:
  // Where the values go. Created is a surface allocated in the scene; Default and Dropped both
  // fill scratch_, and differ only at the end, when the first replaces the default's data and the
  // second is freed. None lasts until a name is accepted.
  enum class Target { None, Default, Dropped, Created };
  LX_BDF_Reader* f_;
  const LX_BDF_Read_Context* c_;
  // The record being filled, either a scene surface or &scratch_. Null means no name was accepted
  // yet, and surface_packet() refuses values until it is set.
  Surface_Type* s_ = nullptr;
  Surface_Type scratch_{};
  Target target_ = Target::None;

  // Undoes what the name packet began, by target: a scene surface is deleted, while scratch_ is a
  // member and has just its sub-structures freed. With target None there is nothing to undo.
  void discard() {
    if (target_ == Target::Created && s_) {
      delete_surface(s_);
    } else if (target_ == Target::Default || target_ == Target::Dropped) {
      free_surface_structs(&scratch_, 0);
    }
    s_ = nullptr;
  }

  // Picks the target from the name and makes s_ valid. The string is read before anything is
  // decided, so the reader moves past the packet even when a second name is ignored.
  int read_name() {
    std::string name;
    if (LX_FileRead_String(f_, &name)) return LX_BDF_PACKET_FAILED;
    if (s_) return LX_BDF_PACKET_READ;  // a second name changes nothing
    if (name == LX_DEFAULT_NAME || name == LX_INHERITED_SURFACE_MARKER) {
      // Values missing from the file keep the defaults set here. The inherited marker is read in
      // full like any other surface, so that the block is consumed, and then discarded by run().
      init_surface_to_default(&scratch_);
      scratch_.name = nullptr;
      s_ = &scratch_;
      target_ = name == LX_DEFAULT_NAME ? Target::Default : Target::Dropped;
      return LX_BDF_PACKET_READ;
    }
    // An empty name cannot identify a surface, so it is reported and fails the block before
    // anything is allocated; discard() then finds no target.
    if (name.empty()) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADOP", kReader, c_->path, 7, 7);
      return LX_BDF_PACKET_FAILED;
    }
    if (lookup_surface(name.c_str())) name = LX_BDF_Make_Unique_Name(kKindSurface, name.c_str());
    s_ = alloc_surface(name.c_str(), nullptr);
    if (!s_) return LX_BDF_PACKET_FAILED;
    target_ = Target::Created;
    return LX_BDF_PACKET_READ;
  }

  // Dispatches one top-level item. Nested blocks and plain packets have separate switches, chosen
  // by the length marker, and both end by turning the local bad flag into a packet code. An
  // unlisted code returns UNKNOWN with nothing read.
  int surface_packet(std::uint16_t op, std::int32_t len) {
    if (op == 7 && !is_block(len)) return read_name();
    if (!s_) {
      // Every value belongs to the surface the name makes.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADOP", kReader, c_->path, static_cast<int>(op), 7);
      return LX_BDF_PACKET_FAILED;
    }
    Surface_Type* s = s_;
    int bad = 0;
    std::int16_t v = 0;
    if (is_block(len)) {
      // For the optional maps and the render model the init call comes before the nested read,
      // because the handlers use pointers such as s_->chrome without a null check. It also
      // supplies the values the file leaves out.
      switch (op) {
        case 1006: init_chrome_params(s); bad = nested(op, [&](std::uint16_t o, std::int32_t l) { return chrome(o, l); }); break;
        case 1082: init_cubicalenvmap_params(s); bad = cubical(); break;
        case 1008: init_sphenvmap_params(s); bad = nested(op, [&](std::uint16_t o, std::int32_t l) { return spherical(o, l); }); break;
        case 1010: init_reflectmap_params(s); bad = reflection(); break;
        case 1020: init_rendermodel_params(s); bad = nested(op, [&](std::uint16_t o, std::int32_t l) { return render_model(o, l); }); break;
        case 1012: bad = nested(op, [&](std::uint16_t o, std::int32_t l) { return solarize(o, l); }); break;
        case 1018: bad = layer(); break;
        // Channel blocks are read only on request, and only into a surface
        // this file makes (the default surface keeps its own).
        case 1114:
          if (c_->anim && target_ == Target::Created) {
            bad = Lv_Scene_Animation_Seam.read_bdf_channel(f_, c_->path, &s->channels);
            // The file names the owner by kind only: the channels are this surface's.
            for (Comm_Type* n = s->channels; n; n = LX_Channel_Of(n)->next)
              if (!LX_Channel_Of(n)->parent) LX_Channel_Of(n)->parent = s;
          } else {
            // The channel block still has to be consumed when it isn't wanted, or the next read
            // would start inside it.
            bad = LX_Read_BDF_SkipPacket(f_, c_->path, op, len, 0);
          }
          break;
        case LX_BDF_SNAPSHOT_BLOCK: bad = LX_Read_BDF_SnapShotImage(f_, c_->path, op, &s->snapshot); break;
        default: return LX_BDF_PACKET_UNKNOWN;
      }
      return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
    }
    switch (op) {
      // Five shorts are stored in the packet but the first four alone map to flag bits; the fifth
      // is read to keep the position right. The flags word is rebuilt from zero, so bits set
      // earlier by defaults do not survive.
      case 2021: {
        std::int16_t flags[5];
        bad = LX_FileRead_Short(f_, 5, flags);
        if (bad) break;
        const std::uint16_t bits[4] = {LX_SURF_AMBIENT_COLOUR, LX_SURF_SPECULAR_COLOUR, LX_SURF_SHADOW_CATCHER,
                                       LX_SURF_LUMINOUS_COLOUR};
        s->flags = 0;
        for (int i = 0; i < 4; ++i)
          if (flags[i]) s->flags |= bits[i];
        break;
      }
      case 2373: bad = LX_FileRead_Short(f_, 1, &s->pass_to_children); break;
      case 2454: bad = LX_FileRead_Short(f_, 1, &s->fresnel); break;
      case 2318: bad = LX_FileRead_Short(f_, 1, &s->edge_enabled); break;
      case 25: bad = LX_FileRead_Short(f_, 1, &s->channels_opened); break;
      case 2022: bad = LX_FileRead_Color(f_, 1, &s->colour); break;
      case 2023: bad = LX_FileRead_Color(f_, 1, &s->ambient_colour); break;
      case 2397: bad = LX_FileRead_Color(f_, 1, &s->luminous_colour); break;
      case 2024: bad = LX_FileRead_Color(f_, 1, &s->specular_colour); break;
      case 2317: {
        float o[4];
        bad = LX_FileRead_Float(f_, 4, o);
        // Assigned after the read succeeds, so a failed packet doesn't leave a half-changed set of
        // opacities.
        if (!bad) s->face_opacity = o[0], s->reflect_opacity = o[1], s->edge_opacity = o[2], s->edge_exponent = o[3];
        break;
      }
      // Only 0 and 1 change the model. Another value is accepted and leaves the model as it stood.
      case 2326:
        bad = LX_FileRead_Short(f_, 1, &v);
        if (!bad && v == 0) s->specular_model = LX_CODE_PHONG;
        if (!bad && v == 1) s->specular_model = LX_CODE_BLINN;
        break;
      case 2327: {
        float m[5];
        bad = LX_FileRead_Float(f_, 5, m);
        if (!bad) {
          // The file holds a float but the field is a 16-bit integer. Converting a value out of
          // range is undefined in C++, so NaN, infinities and magnitudes of 32767 or more become
          // 0; 40.7 is truncated to 40.
          s->shininess = static_cast<std::int16_t>(std::isfinite(m[0]) && std::fabs(m[0]) < 32767.0f ? m[0] : 0.0f);
          s->phong_metal = m[1], s->c3 = m[2], s->blinn_ior = m[3], s->blinn_metal = m[4];
        }
        break;
      }
      case 2030: {
        bad = LX_FileRead_Short(f_, 1, &v);
        constexpr std::int16_t kShading[5] = {LX_CODE_DISABLED, LX_CODE_FLAT, LX_CODE_GOURAUD, LX_CODE_SMOOTH,
                                              LX_CODE_OFF};
        // The file's code is an index into kShading, so the bounds test guards the array. A code
        // outside 0 to 4 keeps the present override.
        if (!bad && v >= 0 && v <= 4) s->shading_override = kShading[v];
        break;
      }
      case 2025: {
        // The packet grew over time: a 1.5 file holds three coefficients, a 1.6 file six and a
        // 1.15 file seven. Reading the wrong count would shift everything after it.
        const int n = version_upto(f_, 1, 5) ? 3 : version_upto(f_, 1, 14) ? 6 : 7;
        float k[7] = {};
        bad = LX_FileRead_Float(f_, n, k);
        if (bad) break;
        s->ambient = k[0], s->diffuse = k[1], s->specular = k[2];
        // With three values the reflection, index of refraction and luminous fields keep what they
        // had. The seventh value of newer files is read and not stored.
        if (n >= 6) s->reflect = k[3], s->ior = k[4], s->luminous = k[5];
        break;
      }
      case 2026:
      case 2027: {
        float k[3] = {};
        bad = LX_FileRead_Float(f_, op == 2026 ? 2 : 3, k);
        // These values are read from files of any version to move past them, but stored just for
        // files up to 1.1. In later files packet 2327 is the one that sets these same five fields.
        if (bad || !version_upto(f_, 1, 1)) break;
        if (op == 2026) {
          s->shininess = static_cast<std::int16_t>(std::isfinite(k[0]) && std::fabs(k[0]) < 32767.0f ? k[0] : 0.0f);
          s->phong_metal = k[1];
        } else {
          s->c3 = k[0], s->blinn_ior = k[1], s->blinn_metal = k[2];
        }
        break;
      }
      default: return LX_BDF_PACKET_UNKNOWN;
    }
    return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ;
  }

  // Reads a nested block with the given packet handler, which sees plain packets only. Blocks
  // within it are settled here: channel blocks are skipped and others reported as unknown, so the
  // handlers can ignore the length argument.
  template <typename Handler>
  int nested(std::uint16_t op, Handler&& handler) {
    return LX_BDF_Read_Block(f_, c_->path, op, [&](std::uint16_t o, std::int32_t l) {
      // A layer's channel blocks are passed over like the surface's.
      if (is_block(l) && o == 1114) return result(LX_Read_BDF_SkipPacket(f_, c_->path, o, l, 0));
      if (is_block(l)) return LX_BDF_PACKET_UNKNOWN;
      return handler(o, l);
    });
  }

  // Maps the readers' zero or non-zero outcome to the packet codes the block loop expects.
  static int result(int bad) { return bad ? LX_BDF_PACKET_FAILED : LX_BDF_PACKET_READ; }

  int chrome(std::uint16_t op, std::int32_t) {
    LX_Chrome_Params* c = s_->chrome;
    switch (op) {
      case 3: return result(read_matrix(f_, &c->rotation));
      case 13: return result(LX_FileRead_Short(f_, 1, &c->enabled));
      case 2028: return result(LX_FileRead_Float(f_, 1, &c->reflect_coeff));
      case 2031: return result(LX_FileRead_Color(f_, 1, &c->ground));
      case 2032: return result(LX_FileRead_Color(f_, 1, &c->horizon));
      case 2033: return result(LX_FileRead_Color(f_, 1, &c->sky));
      case 2034: return result(LX_FileRead_Color(f_, 1, &c->zenith));
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  }

  // Takes no packet arguments, unlike chrome(), because it opens the nested read itself: the image
  // type must persist from one packet to the next, and a local captured by the lambda does that.
  int cubical() {
    LX_CubicalEnvMap_Params* m = s_->cubical_map;
    // Used for faces whose name arrives before a type packet. A type packet affects the faces
    // bound after it, not those already bound.
    std::int16_t type = LX_IMAGE_TIFF;
    return nested(1082, [&](std::uint16_t op, std::int32_t) {
      switch (op) {
        case 13: return result(LX_FileRead_Short(f_, 1, &m->enabled));
        case 2369: return result(LX_FileRead_Short(f_, 1, &m->automatic));
        case 2028: return result(LX_FileRead_Float(f_, 1, &m->reflect_coeff));
        case 2516: return result(LX_FileRead_Float(f_, 1, &m->dimming));
        case 2346: {
          std::int16_t filter = 0;
          if (read_sampling(f_, &filter)) return LX_BDF_PACKET_FAILED;
          // The file stores one sampling method for the whole map, so it is copied to each face.
          for (LdTextureImageInfo& face : m->faces) face.filter = filter;
          return LX_BDF_PACKET_READ;
        }
        case 2347: return result(read_image_type(f_, &type));
        default:
          // Codes 2332 to 2337 are the face images, and the offset is the face index: 2334 binds
          // faces[2]. The range test keeps the index within 0 to 5.
          if (op < 2332 || op > 2337) return LX_BDF_PACKET_UNKNOWN;
          return result(bind_image(&m->faces[op - 2332], type));
      }
    });
  }

  // Reads an image name and assigns it with the type seen so far. An empty name is passed as null,
  // not as an empty string.
  int bind_image(LdTextureImageInfo* info, std::int16_t type) {
    std::string name;
    if (LX_FileRead_String(f_, &name)) return 1;
    // Named from the binary scene file's own folder.
    Update_Image_Assignment(name.empty() ? nullptr : name.c_str(), LX_Folder_Of_File(c_->path), type, info);
    return 0;
  }

  int spherical(std::uint16_t op, std::int32_t) {
    LX_SphEnvMap_Params* m = s_->spherical_map;
    switch (op) {
      case 13: return result(LX_FileRead_Short(f_, 1, &m->enabled));
      case 2028: return result(LX_FileRead_Float(f_, 1, &m->reflect_coeff));
      case 2516: return result(LX_FileRead_Float(f_, 1, &m->dimming));
      case 12: {
        float p[4];
        if (LX_FileRead_Float(f_, 4, p)) return LX_BDF_PACKET_FAILED;
        m->u_scale = p[0], m->v_scale = p[1], m->u_offset = p[2], m->v_offset = p[3];
        return LX_BDF_PACKET_READ;
      }
      // The rotated mark is set only once the matrix is stored, so it does not claim a rotation
      // after a failed read.
      case 3:
        if (read_matrix(f_, &m->rotation)) return LX_BDF_PACKET_FAILED;
        m->rotated = 1;
        return LX_BDF_PACKET_READ;
      case 8: {
        std::string name;
        if (LX_FileRead_String(f_, &name)) return LX_BDF_PACKET_FAILED;
        // A link read again replaces the one before.
        if (m->texture) m->texture->user_count -= 1;
        // Cleared before the lookup: if the new name leads nowhere, the map must not keep a
        // pointer whose use was just given back.
        m->texture = nullptr;
        // Texture references go through the name translation before the lookup, as the name in the
        // file may not be the one the texture has in the scene.
        const char* translated = LX_BDF_TranslateName(kKindTexture, name.c_str());
        LdTexture* t = lookup_texture(translated);
        // The scratch surface has a null name, so reports about it use the default surface's name
        // instead.
        const char* surface = target_ == Target::Created ? s_->name : LX_DEFAULT_NAME;
        if (!t) {
          // A missing texture, or one that is not an image, switches the map off and is reported,
          // but the packet still counts as read. One bad reference therefore doesn't cost the
          // whole surface.
          m->enabled = 0;
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_SPHENVMAP_2D", kReader, surface, translated);
        } else if (t->kind != LX_TEXTURE_IMAGE) {
          m->enabled = 0;
          Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_SPHENVMAP_3D", kReader, surface, translated);
        } else {
          m->texture = t;
          // The count matches the link stored just above; whoever drops the link has to take it
          // back, as the start of this case does.
          t->user_count += 1;
        }
        return LX_BDF_PACKET_READ;
      }
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  }

  int reflection() {
    LX_ReflectMap_Params* m = s_->reflection_map;
    // Same rule as in cubical(): the type applies to an image name that follows it, with TIFF
    // assumed until a type packet arrives.
    std::int16_t type = LX_IMAGE_TIFF;
    return nested(1010, [&](std::uint16_t op, std::int32_t) {
      switch (op) {
        case 13: return result(LX_FileRead_Short(f_, 1, &m->enabled));
        case 2372: return result(LX_FileRead_Short(f_, 1, &m->automatic));
        case 2028: return result(LX_FileRead_Float(f_, 1, &m->reflect_coeff));
        case 2516: return result(LX_FileRead_Float(f_, 1, &m->dimming));
        case 2348: return result(read_sampling(f_, &m->image.filter));
        case 2349: return result(read_image_type(f_, &type));
        case 8: return result(bind_image(&m->image, type));
        default: return LX_BDF_PACKET_UNKNOWN;
      }
    });
  }

  // Each packet fills one field of the render model. The short lambdas bind the file and a count
  // of one, so a case names just its destination.
  int render_model(std::uint16_t op, std::int32_t) {
    LX_RenderModel_Params* r = s_->render_model;
    auto shrt = [&](std::int16_t* out) { return result(LX_FileRead_Short(f_, 1, out)); };
    auto flt = [&](float* out) { return result(LX_FileRead_Float(f_, 1, out)); };
    auto col = [&](LX_RGBA* out) { return result(LX_FileRead_Color(f_, 1, out)); };
    auto vtx = [&](float* out) { return result(LX_FileRead_Vertex(f_, 1, out)); };
    switch (op) {
      case 2046: return shrt(&r->outliner);
      case 2047: return col(&r->outliner_colour);
      case 2048: return shrt(&r->outline_fill);
      case 2049: return flt(&r->outline_width);
      case 2050: return col(&r->outline_fill_colour);
      case 2051: {
        std::int16_t v = 0;
        if (LX_FileRead_Short(f_, 1, &v)) return LX_BDF_PACKET_FAILED;
        // 0 is outline and 1 interior; anything else, not just 2, is taken as both.
        r->mode = v == 0 ? LX_CODE_OUTLINE : v == 1 ? LX_CODE_INTERIOR : LX_CODE_BOTH;
        return LX_BDF_PACKET_READ;
      }
      case 2052: return flt(&r->delta_area);
      case 2053: return shrt(&r->extrude);
      case 2054: return flt(&r->extrude_depth);
      case 2055: return col(&r->side_colour);
      case 2056: return col(&r->back_colour);
      case 2057: return shrt(&r->front_face_enabled);
      case 2058: return shrt(&r->side_face_enabled);
      case 2059: return shrt(&r->back_face_enabled);
      case 2060: return shrt(&r->vanishing_point_enabled);
      case 2061: {
        const int rr = vtx(r->vanishing_point);
        // The fourth component is set to 1 here whatever the packet held, making the vanishing
        // point a homogeneous position.
        r->vanishing_point[3] = 1.0f;
        return rr;
      }
      case 2062: return shrt(&r->fake_shadow);
      case 2063: return vtx(r->shadow_plane_mask);
      case 2064: return vtx(r->shadow_plane_position);
      case 2065: return flt(&r->colour_scale);
      case 2066: return col(&r->plane_colour[0]);
      case 2067: return col(&r->plane_colour[1]);
      case 2068: return col(&r->plane_colour[2]);
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  }

  int solarize(std::uint16_t op, std::int32_t) {
    std::int16_t v = 0;
    switch (op) {
      case 13: return result(LX_FileRead_Short(f_, 1, &s_->solarize_override));
      case 10: {
        std::string name;
        if (LX_FileRead_String(f_, &name)) return LX_BDF_PACKET_FAILED;
        // An empty name becomes "none" before the call. The map held so far is passed in and the
        // result takes its place, so the field must be assigned from the return value.
        s_->solarize_colormap = init_colormap(name.empty() ? "none" : name.c_str(), s_->solarize_colormap);
        return LX_BDF_PACKET_READ;
      }
      // Read into a local and dropped; no field takes this value, but the packet has to be
      // consumed.
      case 14: return result(LX_FileRead_Short(f_, 1, &v));
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  }

  // Builds the layer in a local and attaches it to the surface at the end, since its name and
  // texture may come in either order. Until it is attached the local owns its sub-structures, so
  // each failing exit frees them.
  int layer() {
    LdSurfTxtr t{};
    init_surftxtr_to_default(&t);
    std::string name, texture;
    bool have_name = false;
    const int failed = nested(1018, [&](std::uint16_t op, std::int32_t) { return layer_packet(op, &t, &name, &have_name, &texture); });
    if (failed) {
      free_surftxtr_substructs(&t);
      return 1;
    }
    if (!have_name) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADOP", kReader, c_->path, 1019, 11);
      free_surftxtr_substructs(&t);
      return 1;
    }
    const char* translated = LX_BDF_TranslateName(kKindTexture, texture.c_str());
    // A null result means the layer was not taken, so its parts are freed here. The block still
    // counts as read, and the surface goes on without this layer.
    if (!alloc_surftxtr(name.c_str(), translated, s_, &t, 1)) free_surftxtr_substructs(&t);
    return 0;
  }

  // Fills the layer under construction and hands the two names back through pointers. have_name is
  // kept apart from the string so that an empty name can be told from an absent one.
  int layer_packet(std::uint16_t op, LdSurfTxtr* l, std::string* name, bool* have_name, std::string* texture) {
    std::int16_t v = 0;
    switch (op) {
      case 11:
        if (LX_FileRead_String(f_, name)) return LX_BDF_PACKET_FAILED;
        *have_name = true;
        return LX_BDF_PACKET_READ;
      case 13:
      case 2042: return result(LX_FileRead_Short(f_, 1, &l->enabled));
      case 8: return result(LX_FileRead_String(f_, texture));
      case 12: {
        float p[4];
        if (LX_FileRead_Float(f_, 4, p)) return LX_BDF_PACKET_FAILED;
        l->u_scale = p[0], l->v_scale = p[1], l->u_offset = p[2], l->v_offset = p[3];
        return LX_BDF_PACKET_READ;
      }
      case 2040: {
        // The flag count follows the version: 3 in 1.0, 4 up to 1.2, 6 up to 1.6, and 14 after
        // that. The array starts at zero, so flags an older file lacks come out as off.
        const int n = version_upto(f_, 1, 0) ? 3 : version_upto(f_, 1, 2) ? 4 : version_upto(f_, 1, 6) ? 6 : 14;
        std::int16_t flags[14] = {};
        if (LX_FileRead_Short(f_, n, flags)) return LX_BDF_PACKET_FAILED;
        l->modulate = 0;
        for (int i = 0; i < 14; ++i)
          if (flags[i]) l->modulate |= kLayerBits[i];
        return LX_BDF_PACKET_READ;
      }
      case 2410: {
        // Four colour channels with three multipliers and three biases give 24 values, and nine
        // scalars with a multiplier and a bias each give 18, so 42 in total. The colour triples
        // are grouped, while the scalar values alternate.
        float values[42];
        if (LX_FileRead_Float(f_, 42, values)) return LX_BDF_PACKET_FAILED;
        int n = 0;
        for (int c = 0; c < 4; ++c) {
          for (int i = 0; i < 3; ++i) l->colour_multiplier[c][i] = values[n++];
          for (int i = 0; i < 3; ++i) l->colour_bias[c][i] = values[n++];
        }
        for (int i = 0; i < 9; ++i) {
          l->multiplier[i] = values[n++];
          l->bias[i] = values[n++];
        }
        return LX_BDF_PACKET_READ;
      }
      case 2411: return result(LX_FileRead_Float(f_, 4, l->blend));
      case 2414: return result(LX_FileRead_Float(f_, 7, l->mix));
      case 2412: {
        std::int16_t m[4];
        if (LX_FileRead_Short(f_, 4, m)) return LX_BDF_PACKET_FAILED;
        for (int i = 0; i < 4; ++i) l->blend_mask[i] = mask_from_file(m[i]);
        return LX_BDF_PACKET_READ;
      }
      case 2413: {
        std::int16_t src[LX_LAYER_SOURCES];
        if (LX_FileRead_Short(f_, LX_LAYER_SOURCES, src)) return LX_BDF_PACKET_FAILED;
        for (int i = 0; i < LX_LAYER_SOURCES; ++i) l->source[i] = source_from_file(src[i]);
        return LX_BDF_PACKET_READ;
      }
      case 2074:
      case 2075: {
        // The first of the two to arrive makes both.
        if (!l->matrix || !l->inverse) {
          if (!l->matrix) l->matrix = static_cast<LdMatrix*>(LX_Alloc_Mem(kReader, 1, 0, sizeof(LdMatrix)));
          if (!l->inverse) l->inverse = static_cast<LdMatrix*>(LX_Alloc_Mem(kReader, 1, 0, sizeof(LdMatrix)));
        }
        // Reads straight into the layer's own matrix, unlike read_matrix(). That is harmless on
        // failure, because layer() then throws the whole layer away.
        return result(LX_FileRead_Matrix(f_, op == 2074 ? l->matrix : l->inverse));
      }
      case 2076:
        if (LX_FileRead_Short(f_, 1, &v)) return LX_BDF_PACKET_FAILED;
        // Keeps the low byte alone, so 258 would be stored as 2.
        l->matrix_class = static_cast<std::uint8_t>(v & 0xff);
        return LX_BDF_PACKET_READ;
      case 2043: return result(LX_FileRead_Short(f_, 1, &l->matte_enabled));
      case 2044: {
        LX_RGBA c{};
        if (LX_FileRead_Color(f_, 1, &c)) return LX_BDF_PACKET_FAILED;
        // Bytes are stored in reverse order, red at index 3 down to blue at index 1. Index 0 is
        // left alone and the colour's alpha is not used.
        l->matte_colour[3] = colour_byte(c.r);
        l->matte_colour[2] = colour_byte(c.g);
        l->matte_colour[1] = colour_byte(c.b);
        return LX_BDF_PACKET_READ;
      }
      // Older forms.
      case 2041: {
        // Consumed to keep the position right; the value has no place in the layer.
        float ignored = 0;
        return result(LX_FileRead_Float(f_, 1, &ignored));
      }
      case 2045: return result(LX_FileRead_Float(f_, 1, &l->blend[0]));
      case 2328: {
        float k[14];
        if (LX_FileRead_Float(f_, 14, k)) return LX_BDF_PACKET_FAILED;
        // Older form of packet 2410, with one colour and four scalars: values 0 to 2 are the
        // colour multipliers and 3 to 5 the biases.
        for (int i = 0; i < 3; ++i) l->colour_multiplier[LX_LC_COLOUR][i] = k[i], l->colour_bias[LX_LC_COLOUR][i] = k[3 + i];
        const int scalars[4] = {LX_LS_BUMPU, LX_LS_BUMPV, LX_LS_FACE_OPACITY, LX_LS_REFLECT_OPACITY};
        // Multiplier and bias alternate from value 6 on: for i = 2, face opacity, they are k[10]
        // and k[11].
        for (int i = 0; i < 4; ++i) l->multiplier[scalars[i]] = k[6 + 2 * i], l->bias[scalars[i]] = k[7 + 2 * i];
        return LX_BDF_PACKET_READ;
      }
      case 2329: return result(LX_FileRead_Float(f_, 1, &l->mix[LX_LM_FACE_OPACITY]));
      case 2330: return result(LX_FileRead_Float(f_, 1, &l->mix[LX_LM_REFLECT_OPACITY]));
      case 2386:
        if (LX_FileRead_Short(f_, 1, &v)) return LX_BDF_PACKET_FAILED;
        l->blend_mask[0] = mask_from_file(v);
        return LX_BDF_PACKET_READ;
      case 2387: {
        std::int16_t src[5];
        if (LX_FileRead_Short(f_, 5, src)) return LX_BDF_PACKET_FAILED;
        // In the source array the scalars follow the four colour channels, hence the offset of 4.
        // Entries this older packet does not mention keep their defaults.
        const int at[5] = {0, 4 + LX_LS_BUMPU, 4 + LX_LS_BUMPV, 4 + LX_LS_FACE_OPACITY, 4 + LX_LS_REFLECT_OPACITY};
        for (int i = 0; i < 5; ++i) l->source[at[i]] = source_from_file(src[i]);
        return LX_BDF_PACKET_READ;
      }
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  }
};

}  // namespace

int LX_Read_BDF_Surface(LX_BDF_Reader* file, const LX_BDF_Read_Context* context) {
  return Surface_Reader(file, context).run();
}
