// The texture block of binary scene files (see texture_bdf.h).
#include "toolkit/surfaces/texture_bdf.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "toolkit/runtime/api/lx_pattern.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/bdf_codes.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/animation_services.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/snapshot.h"
#include "toolkit/surfaces/snapshot_bdf.h"
#include "toolkit/surfaces/textures.h"

namespace {

// Writes textures as blocks of numbered packets and reads one such block back. On writing,
// LX_Write_BDF_Textures picks the textures and tex_write frames each block round the image or the
// procedural part; tex_written_images is shared by the whole pass, so two passes must not overlap.
// On reading, tex_read_packet gathers packets in a Tex_Read, and the texture is made only after
// the block has been read without error. Packet numbers, value codes and order tie both sides
// together: the name must come before the kind, and the kind before the data that depends on it.
constexpr std::uint16_t kTexChannelBlock = 1114;

// Returns nonzero on failure like the packet writers it wraps, so that calls can be chained with
// || and stop at the first failed write.
int tex_put_short(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t v) {
  return LX_FileWritePacket_Short(f, 1, opcode, &v);
}
int tex_put_float(LX_BDF_Writer* f, std::uint16_t opcode, float v) {
  return LX_FileWritePacket_Float(f, 1, opcode, &v);
}

// Image nodes whose snapshot this writing pass has stored already.
std::unordered_set<const LX_Image_Node*> tex_written_images;

int tex_write_image_map(LX_BDF_Writer* f, const char* path, const LdTexture* t) {
  const LdTextureImageInfo& i = t->image_info;
  LX_Image_Node* n = i.image;
  // Flattened in the order in which the reader hands the four numbers to update_texture_window:
  // first corner, then second.
  const float window[4] = {i.window_corner1[0], i.window_corner1[1], i.window_corner2[0], i.window_corner2[1]};
  // Named from where the file is written, as a reader there finds it.
  const std::string file = LX_Image_Name_From(n, path, "Lx_BDF_Write()");
  if (LX_FileWritePacket_String(f, 15, file.c_str()) || tex_put_short(f, 2189, t->compute_map) ||
      tex_put_short(f, 2190, Convert_ImageFileType_To_BDF_Token(n->image_type)) ||
      LX_BDF_Write_Filtering_Params(f, i.filter, i.pyramid, i.ewa_clamp) ||
      LX_FileWritePacket_Float(f, 4, 2194, window) || tex_put_short(f, 2195, i.wrap_u) ||
      tex_put_short(f, 2196, i.wrap_v) || tex_put_float(f, 2416, i.mipmap_blur) ||
      tex_put_short(f, 2382, Convert_TYPEx_To_BDF_Token(i.alpha_source)) ||
      LX_FileWritePacket_Color(f, 1, 2383, &i.chroma_key) || LX_FileWritePacket_Short(f, 3, 2384, i.chroma_tolerance) ||
      tex_put_short(f, 2385, i.invert))
    return 1;
  // The file keeps the stamp, so a reader need not read the image for it.
  if (!tex_written_images.contains(n) && LX_Postage_Stamp_Of(n)) {
    if (LX_Write_BDF_SnapShotImage(f, path, n->postage_stamp, 1)) return 1;
    // Marked only after the snapshot has been written. Textures that share the node then store the
    // file name and settings but no second snapshot.
    tex_written_images.insert(n);
  }
  return 0;
}

int tex_write_procedural(LX_BDF_Writer* f, const char* path, const LdTexture* t) {
  const char* proc = LX_Lookup_Proc_Texture_Token(t->procedural);
  // The snapshot is optional and written only when valid. It has to follow the kind packet,
  // because reading that packet throws away any snapshot read earlier.
  if ((t->snapshot && t->snapshot->valid && LX_Write_BDF_SnapShotImage(f, path, t->snapshot, 0)) ||
      LX_FileWritePacket_String(f, 2197, proc ? proc : "") || LX_FileWritePacket_Color(f, 1, 2350, &t->colour1) ||
      LX_FileWritePacket_Color(f, 1, 2351, &t->colour2) || LX_FileWritePacket_Color(f, 1, 2352, &t->colour3))
    return 1;
  // The reader finds the map again by its name; it reads the kind in packet 14 but does not use
  // it.
  if (t->colour_map && (LX_FileWritePacket_String(f, 10, LX_Colormap_Name(t->colour_map)) ||
                        tex_put_short(f, 14, t->colour_map->kind == LX_CMAP_LINEAR ? 0 : 1)))
    return 1;
  if (tex_put_short(f, 2199, t->octaves) || tex_put_float(f, 2200, t->turbscale) ||
      tex_put_float(f, 2201, t->frequency) || LX_FileWritePacket_Float(f, 6, 2202, t->param) ||
      tex_put_float(f, 2203, t->fbm_weight))
    return 1;
  // The transform is stored only when both matrices exist, since the reader allocates the pair as
  // soon as either one arrives.
  if (t->matrix && t->inverse &&
      (LX_FileWritePacket_Matrix(f, 2204, t->matrix) || LX_FileWritePacket_Matrix(f, 2205, t->inverse) ||
       tex_put_short(f, 2206, t->matrix_class)))
    return 1;
  return 0;
}

// Returns 0 also for a texture that is passed over: one with no record, or one whose bdf_save is
// off while the context does not ignore the save flags.
int tex_write(LX_BDF_Writer* f, const LX_BDF_Write_Context* context, Comm_Type* node) {
  const auto* t = static_cast<const LdTexture*>(node->payload);
  if (!t || (t->bdf_save == 0 && !context->ignore_save_flags)) return 0;
  const bool image = t->kind == LX_TEXTURE_IMAGE;
  // Checked before the block is opened, so that this failure leaves no half-written block behind.
  if (image && !t->image_info.image) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_TXTRNOIMAGE", "LX_Write_BDF_Texture()", node->name);
    return 1;
  }
  // The order matters to tex_read_packet. The name may replace the whole working record with the
  // default texture's, and the kind resets all but enabled and channels_opened, so those two may
  // stand before it and everything else comes after.
  if (LX_FileWrite_BlockBegin(f, LX_BDF_TEXTURE_BLOCK) || LX_FileWritePacket_String(f, 8, node->name) ||
      tex_put_short(f, 13, t->enabled) || tex_put_short(f, 25, t->channels_opened) ||
      tex_put_short(f, 2188, image ? 0 : 1) ||
      (image ? tex_write_image_map(f, context->path, t) : tex_write_procedural(f, context->path, t)) ||
      (context->anim && t->channels && Lv_Scene_Animation_Seam.write_bdf_channels(f, context->path, t->channels)) ||
      LX_FileWrite_BlockEnd(f, LX_BDF_TEXTURE_BLOCK))
    return 1;
  // Also marks an image for which no stamp was stored, so that later textures sharing it do not
  // ask for one again.
  if (image) tex_written_images.insert(t->image_info.image);
  return 0;
}

// What a texture block builds up before the texture is made: the working
// record and what the file names beside it. Unless the texture was made
// of it, what it holds goes with it, however the read ends (a number the
// scene cannot hold leaves it by exception).
struct Tex_Read {
  Tex_Read() = default;
  // The destructor frees what the record holds, so a copy would free it a second time.
  Tex_Read(const Tex_Read&) = delete;
  Tex_Read& operator=(const Tex_Read&) = delete;
  ~Tex_Read() {
    if (!made) drop_owned();
    // Kept apart from made: a snapshot handed to an image node has its pointer cleared, and one
    // still here belongs to nobody else, even when the texture was made.
    if (image_snapshot) Free_SnapShotImage_Info(&image_snapshot);
  }
  bool made = false;  // the texture node took the working record's parts
  LdTexture local{};
  LdTexture* existing = nullptr;  // the default texture the block updates
  std::string name;
  std::string file;
  bool file_given = false;
  std::int16_t image_type = 445;
  std::int16_t procedural = LX_PROC_NOT_GIVEN;
  // Set by the first channel block, so that the file's channels replace those copied from the
  // default texture, while later blocks add to the ones just read.
  bool channels_cleared = false;
  LdSnapShotImage* image_snapshot = nullptr;

  // Frees what the working record holds that the existing texture does not.
  void drop_owned() {
    // A pointer equal to the existing texture's is borrowed and is only forgotten; any other is
    // owned and freed. Each pointer is cleared afterwards, so a second call, as from the
    // destructor, finds nothing left to free.
    const LdTexture* e = existing;
    if (local.matrix && (!e || local.matrix != e->matrix)) std::free(local.matrix);
    if (local.inverse && (!e || local.inverse != e->inverse)) std::free(local.inverse);
    local.matrix = local.inverse = nullptr;
    if (local.colour_map && (!e || local.colour_map != e->colour_map)) LX_Release_Colormap(local.colour_map);
    local.colour_map = nullptr;
    if (local.snapshot && (!e || local.snapshot != e->snapshot)) Free_SnapShotImage_Info(&local.snapshot);
    local.snapshot = nullptr;
    if (local.channels && (!e || local.channels != e->channels))
      Lv_Scene_Animation_Seam.delete_channel_nodes(&local.channels);
    local.channels = nullptr;
  }
  // The record's own snapshot is about to be replaced or reset: one the
  // existing texture holds goes with it, as update_texture_node would not
  // free it.
  void release_shared_snapshot() {
    if (existing && existing->snapshot && local.snapshot == existing->snapshot) {
      Free_SnapShotImage_Info(&existing->snapshot);
      local.snapshot = nullptr;
    }
  }
};

// Returns 0 when the packet was taken, 1 on failure and LX_BDF_PACKET_UNKNOWN for a number it does
// not handle. Packets may be missing: the record then keeps its default or the value copied from
// the default texture.
int tex_read_packet(LX_BDF_Reader* f, const LX_BDF_Read_Context* c, Tex_Read& r, std::uint16_t op,
                    std::int32_t length) {
  static const char* const caller = "LX_Read_BDF_Texture()";
  LdTexture& t = r.local;
  LdTextureImageInfo& info = t.image_info;
  // This length marks a nested block, not a plain packet, and the numbers of the two are looked up
  // separately.
  if (length == LX_BDF_BLOCK_LENGTH) {
    switch (op) {
      case LX_BDF_SNAPSHOT_BLOCK:
        r.release_shared_snapshot();
        return LX_Read_BDF_SnapShotImage(f, c->path, op, &t.snapshot) ? 1 : 0;
      case LX_BDF_IMAGE_SNAPSHOT_BLOCK:
        // The image node does not exist until the texture is made, so its snapshot waits in
        // Tex_Read.
        return LX_Read_BDF_SnapShotImage(f, c->path, op, &r.image_snapshot) ? 1 : 0;
      case kTexChannelBlock:
        // Without animation the block must still be read past, or the next packet would be looked
        // for inside it.
        if (!c->anim) return LX_Read_BDF_SkipPacket(f, c->path, op, length, 0) ? 1 : 0;
        if (!r.channels_cleared) {
          // Channels borrowed from the default texture are let go without being deleted, since
          // that texture still points to them.
          if (t.channels && (!r.existing || t.channels != r.existing->channels))
            Lv_Scene_Animation_Seam.delete_channel_nodes(&t.channels);
          t.channels = nullptr;
          r.channels_cleared = true;
        }
        return Lv_Scene_Animation_Seam.read_bdf_channel(f, c->path, &t.channels) ? 1 : 0;
      default: return LX_BDF_PACKET_UNKNOWN;
    }
  }
  std::int16_t v = 0;
  switch (op) {
    case 8: {
      char text[LX_BDF_NAME_SIZE];
      if (LX_FileRead_String(f, text, sizeof text)) return 1;
      // Only the default texture is updated in place. Any other name already in use gets a new,
      // unique one, so reading a file with a texture "wood" into a scene that has one adds a
      // second texture.
      if (std::strcmp(text, LX_DEFAULT_NAME) == 0 && (r.existing = lookup_texture(LX_DEFAULT_NAME))) {
        // Must come before the copy, which would overwrite the only pointers to what has been read
        // so far.
        r.drop_owned();
        t = *r.existing;
      } else if (lookup_texture(text) &&
                 LX_BDF_MakeNameUnique("Texture", LX_CODE_TEXTURE, text, text, c->path)) {
        return 1;
      }
      r.name = text;
      return 0;
    }
    case 13: return LX_FileRead_Short(f, 1, &t.enabled) ? 1 : 0;
    case 25: return LX_FileRead_Short(f, 1, &t.channels_opened) ? 1 : 0;
    case 2188: {
      if (LX_FileRead_Short(f, 1, &v)) return 1;
      if (v != 0 && v != 1) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADCODE", caller, static_cast<int>(v), "texture kind");
        return 1;
      }
      // These two are written before the kind, so they are saved across the reset.
      const std::int16_t enabled = t.enabled, opened = t.channels_opened;
      // Has to run before drop_owned, which clears local.snapshot and with it the sign that the
      // snapshot is shared.
      r.release_shared_snapshot();
      r.drop_owned();
      init_texture_2d(&t);
      init_texture_3d(&t);
      // The last initialiser sets the kind: code 1 stops after init_texture_3d and stays
      // procedural, code 0 runs init_texture_2d once more and becomes an image.
      if (v == 0) init_texture_2d(&t);
      t.enabled = enabled;
      t.channels_opened = opened;
      return 0;
    }
    case 15:
      r.file_given = true;
      return LX_FileRead_String(f, &r.file) ? 1 : 0;
    case 2189: return LX_FileRead_Short(f, 1, &t.compute_map) ? 1 : 0;
    // A code that cannot be converted fails the block just as a failed read does.
    case 2190: return LX_FileRead_Short(f, 1, &v) || Convert_ImageFileType_From_BDF_Token(v, &r.image_type) ? 1 : 0;
    case 2191:
      if (LX_FileRead_Short(f, 1, &v)) return 1;
      info.filter = Convert_SamplingMethod_From_BDF_Token(v);
      return 0;
    case 2192: return LX_FileRead_Short(f, 1, &info.pyramid) ? 1 : 0;
    case 2193: return LX_FileRead_Short(f, 1, &info.ewa_clamp) ? 1 : 0;
    case 2194: {
      float w[4];
      if (LX_FileRead_Float(f, 4, w)) return 1;
      update_texture_window(&info, w[0], w[1], w[2], w[3]);
      return 0;
    }
    case 2195: return LX_FileRead_Short(f, 1, &info.wrap_u) ? 1 : 0;
    case 2196: return LX_FileRead_Short(f, 1, &info.wrap_v) ? 1 : 0;
    case 2416: return LX_FileRead_Float(f, 1, &info.mipmap_blur) ? 1 : 0;
    case 2382: return LX_FileRead_Short(f, 1, &v) || Convert_TYPEx_From_BDF_Token(v, &info.alpha_source) ? 1 : 0;
    case 2383: return LX_FileRead_Color(f, 1, &info.chroma_key) ? 1 : 0;
    case 2384: return LX_FileRead_Short(f, 3, info.chroma_tolerance) ? 1 : 0;
    case 2385: return LX_FileRead_Short(f, 1, &info.invert) ? 1 : 0;
    case 2197: {
      std::string proc;
      if (LX_FileRead_String(f, &proc)) return 1;
      const std::int16_t id = LX_Lookup_Proc_Texture(proc.c_str());
      if (id == 0) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADPROCTXTR", caller, proc.c_str(), r.name.c_str());
        return 1;
      }
      r.procedural = id;
      return 0;
    }
    case 2350: return LX_FileRead_Color(f, 1, &t.colour1) ? 1 : 0;
    case 2351: return LX_FileRead_Color(f, 1, &t.colour2) ? 1 : 0;
    case 2352: return LX_FileRead_Color(f, 1, &t.colour3) ? 1 : 0;
    case 2198: {
      // The colour is read only to move past it; the record has no use for it.
      LX_RGBA dropped;
      return LX_FileRead_Color(f, 1, &dropped) ? 1 : 0;
    }
    case 10: {
      std::string map;
      if (LX_FileRead_String(f, &map)) return 1;
      LdColorMap* shared = r.existing ? r.existing->colour_map : nullptr;
      // init_colormap hands back or releases the map it is given: a map the
      // default texture holds gets a reference of its own first.
      if (t.colour_map && t.colour_map == shared) LX_Add_Colormap_Reference(shared);
      t.colour_map = init_colormap(map.empty() ? "none" : map.c_str(), t.colour_map);
      // If the same map came back, the extra reference is given up again, because drop_owned
      // treats a map equal to the existing texture's as borrowed. If another map came back,
      // init_colormap has already used up that reference.
      if (t.colour_map && t.colour_map == shared) LX_Release_Colormap(shared);
      return 0;
    }
    case 14: return LX_FileRead_Short(f, 1, &v) ? 1 : 0;
    case 2199: return LX_FileRead_Short(f, 1, &t.octaves) ? 1 : 0;
    case 2200: return LX_FileRead_Float(f, 1, &t.turbscale) ? 1 : 0;
    case 2201: return LX_FileRead_Float(f, 1, &t.frequency) ? 1 : 0;
    case 2202:
      t.params_changed = 1;
      return LX_FileRead_Float(f, 6, t.param) ? 1 : 0;
    case 2203: return LX_FileRead_Float(f, 1, &t.fbm_weight) ? 1 : 0;
    case 2204:
    case 2205: {
      LdMatrix m;
      if (LX_FileRead_Matrix(f, &m)) return 1;
      const LdTexture* e = r.existing;
      // Either packet prepares both slots: 2204 allocates the pair and fills the matrix, and 2205
      // then only fills the inverse. A slot still pointing to a matrix of the default texture gets
      // its own memory, so that writing through it leaves that texture alone.
      for (LdMatrix** slot : {&t.matrix, &t.inverse})
        if (!*slot || (e && (*slot == e->matrix || *slot == e->inverse)))
          *slot = static_cast<LdMatrix*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LdMatrix)));
      *(op == 2204 ? t.matrix : t.inverse) = m;
      return 0;
    }
    case 2206:
      if (LX_FileRead_Short(f, 1, &v)) return 1;
      t.matrix_class = static_cast<std::uint8_t>(v);
      return 0;
    default: return LX_BDF_PACKET_UNKNOWN;
  }
}

}  // namespace

int LX_BDF_Write_Filtering_Params(LX_BDF_Writer* f, std::int16_t sampling, std::int16_t pyramid, std::int16_t clamp) {
  return tex_put_short(f, 2191, Convert_SamplingMethod_To_BDF_Token(sampling)) || tex_put_short(f, 2192, pyramid) ||
                 tex_put_short(f, 2193, clamp)
             ? 1
             : 0;
}

int LX_Write_BDF_Textures(LX_BDF_Writer* f, const LX_BDF_Write_Context* context) {
  if (curr_scene->texture_count == 0) return 0;
  tex_written_images.clear();
  int status = 0;
  int wildcards = 0;
  Lx_Text_Has_Wildcards(context->pattern, &wildcards);
  // A pattern without wildcards is looked up directly. A name the scene does not have writes
  // nothing and counts as success.
  if (context->pattern && !wildcards) {
    Comm_Type* node = lookup_name(&curr_scene->textures, context->pattern);
    status = node ? tex_write(f, context, node) : 0;
  } else {
    for (Comm_Type* n = curr_scene->textures.head; n && status == 0; n = n->next) {
      if (context->pattern && LX_Enum_Match(context->pattern, 0, n->name) != 1) continue;
      status = tex_write(f, context, n);
    }
  }
  // The set holds bare addresses. Emptying it keeps a node freed later, whose address is used
  // again, from being taken for one already written.
  tex_written_images.clear();
  return status;
}

int LX_Read_BDF_Texture(LX_BDF_Reader* f, const LX_BDF_Read_Context* context) {
  Tex_Read r;
  // With init_texture_3d last, the record is procedural until a kind packet says otherwise.
  init_texture_2d(&r.local);
  init_texture_3d(&r.local);
  r.local.enabled = 1;
  const int failed = LX_BDF_Read_Block(f, context->path, LX_BDF_TEXTURE_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    return tex_read_packet(f, context, r, op, length);
  });
  const bool image = r.local.kind == LX_TEXTURE_IMAGE;
  int status = failed;
  // The name is needed to make the texture and to find it afterwards, so a block without packet 8
  // is an error even if all else was read.
  if (!status && r.name.empty()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_BADOP", "LX_Read_BDF_Texture()", context->path, 1051, 8);
    status = 1;
  }
  if (!status) {
    // A stored snapshot stands in for the one a new image node would make.
    const int load = image && !r.image_snapshot ? 1 : 0;
    // The image is named from the binary scene file's own folder.
    status = update_texture_node(r.name.c_str(), r.existing, &r.local, r.existing ? 1 : 0,
                                 r.file_given ? r.file.c_str() : nullptr, LX_Folder_Of_File(context->path),
                                 r.file_given ? 1 : 0, r.image_type, r.procedural, load);
    if (!status) {
      // Looked up by name because a new texture has no pointer here until update_texture_node has
      // made it.
      LdTexture* made = lookup_texture(r.name.c_str());
      LX_Image_Node* node = made && image ? made->image_info.image : nullptr;
      if (node && r.image_snapshot) {
        // The node's old stamp is freed before the stored one takes its place. Ownership passes to
        // the node, and clearing r.image_snapshot keeps the destructor from freeing it.
        if (node->postage_stamp) Free_SnapShotImage_Info(&node->postage_stamp);
        node->postage_stamp = r.image_snapshot;
        node->stamp_wanted = 0;
        r.image_snapshot = nullptr;
      }
    }
  }
  // From here the texture owns what the record pointed to. After any failure made stays false, and
  // the destructor frees the parts that were read.
  r.made = !status;
  return status ? 1 : 0;
}
