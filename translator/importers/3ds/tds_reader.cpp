// The chunk reader: typed fields and chunk heads through the bounded file
// reader, skipping, the recognition of the first chunk (also the probe),
// and the three loops of the file level, the mesh data and the named
// object. Loops run while the reader's offset lies before their chunk's
// end; every head read advances it by at least six bytes, so every loop
// ends, and nesting is the fixed depth of these loops.
#include "toolkit/runtime/api/lx_filenames.h"
#include "toolkit/runtime/filenames.h"
#include "translator/importers/3ds/tds_chunk_ids.h"
#include "translator/importers/3ds/tds_import.h"

// Decodes the chunk format and steers the import. tds_read_file checks the first chunk and walks
// the outer level, tds_read_main_data hands each chunk of the scene to its reader, and
// tds_read_named_object does so for meshes, lights and cameras. All of them share the one
// tds_reader, whose position is the state that carries the parse forward, and tds_object, which
// holds the name and flags of the object being read. A file that ends too early leaves these loops
// as a TDS_File_Cut exception, and tds_file_cut reports what was kept.
TDS_Reader tds_reader;
TDS_Object_State tds_object;
TDS_Global_Shadows tds_global_shadows;

namespace {

constexpr char kNotA3ds[] =
    "The input file is either not a .3DS file, a .MLI file, a .PRJ file, or the version number is not "
    "recognized.";

// Callers carry on right after this call as if the check had passed, so the fatal report must not
// return.
void not_a_3ds_file() { Import_IO_Report_Error(LX_FATAL, kNotA3ds); }

}  // namespace

// The same change of axes as for mesh vertices: the file's (1, 2, 3) becomes (1, 3, -2).
LdVector TDS_Reader::Point() {
  LX_Byte_Cursor c = take(12);
  const float x = c.F32_LE(), y = c.F32_LE(), z = c.F32_LE();
  return {x, z, -y};
}

// Bytes map to 0 through 1, so 255 gives exactly 1.
void TDS_Reader::Color_24(float rgb[3]) {
  LX_Byte_Cursor c = take(3);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<float>(c.U8() / 255.0);
}

// Reads up to the terminating zero. Characters past keep are read but not stored, so the reader
// still ends up behind the whole string.
std::string TDS_Reader::String(std::size_t keep) {
  std::string s;
  for (;;) {
    LX_Byte_Cursor c;
    if (!file_.Read(1, &c)) Premature_End("inside a string");
    const char ch = static_cast<char>(c.U8());
    if (ch == '\0') break;
    if (s.size() < keep) s.push_back(ch);
  }
  // A leading space or dot replaces the whole string, not just that character. An empty string
  // stays empty.
  if (!s.empty() && (s[0] == ' ' || s[0] == '.')) s = "none.tif";
  return s;
}

// Asks for six bytes, a full chunk head, though two are used, and does not move the reader. The
// low byte comes first: 00 41 gives 0x4100.
bool TDS_Reader::Peek_Id(std::uint16_t* id) {
  std::span<const unsigned char> head = file_.Peek(6);
  if (head.size() < 6) return false;
  *id = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
  return true;
}

bool TDS_Reader::Discard(std::size_t n) {
  LX_Byte_Cursor c;
  return file_.Read(n, &c);
}

// A read error of the system is reported as such; otherwise the file is simply too short. If Head
// has noted a chunk that claims more than the file holds, that chunk is named instead of the place
// where the bytes ran out.
void TDS_Reader::Premature_End(const std::string& where) {
  if (file_.Error()) LX_Read_Failed("3D Studio", file_.Path().c_str(), file_.Error_Number());
  throw TDS_File_Cut{cut_chunk_.empty() ? where : cut_chunk_};
}

// Tells a false count from a cut file. For 100 entries of 12 bytes, a chunk with 600 bytes left
// gives false; a chunk with 1200 left in a file with 900 left ends in Premature_End.
bool TDS_Reader::Count_Fits(std::uint64_t count, std::uint64_t each, const TDS_Chunk& c) {
  if (!LX_Count_Fits(count, each, Left_In(c))) return false;
  if (!LX_Count_Fits(count, each, Length() - Offset()))
    Premature_End(LX_Format("inside the %llu entries of chunk %x at byte %llu", static_cast<unsigned long long>(count),
                            c.id, static_cast<unsigned long long>(c.start + base_)));
  return true;
}

// Set by tds_read_file from the first chunk. It lets tds_file_cut count the materials of a library
// that has no objects.
bool tds_reading_library = false;

void tds_file_cut(const TDS_File_Cut& cut) {
  Import_IO_Free_Indexedpolygons();
  long materials = 0;
  // Materials count if they were asked for and have been defined; an entry made just by a face
  // group naming it should not appear as kept.
  if (tds_import_select_flag & TDS_SELECT_MATERIALS)
    for (const auto& m : tds_materials.items) materials += m->defined;
  // A scene cut before anything of it but its materials keeps nothing: its
  // materials would make an empty model of the scene.
  if (!tds_reading_library && tds_counts.objects + tds_counts.lights + tds_counts.cameras == 0) materials = 0;
  const std::string kept = LX_Kept_Before_Cut({{tds_counts.objects, "object", "objects"},
                                               {tds_counts.lights, "light", "lights"},
                                               {tds_counts.cameras, "camera", "cameras"},
                                               {materials, "material", "materials"}});
  LX_Report_Cut_File(kTdsEntryName, "3D Studio", tds_input_path.c_str(),
                     LX_Byte_Place(tds_reader.File_Size()), cut.where, kept);
}

// A null parent is for the first chunk of the file, which has nothing to be cut to.
TDS_Chunk TDS_Reader::Head(const TDS_Chunk* parent) {
  TDS_Chunk c;
  c.start = Offset();
  LX_Byte_Cursor h = take(6);
  c.id = h.U16_LE();
  c.length = h.U32_LE();
  // The length includes the six bytes of the head. A smaller value is taken as 6, so a chunk at
  // 100 with length 0 ends at 106 and is empty.
  const std::uint64_t length = c.length < 6 ? 6 : c.length;
  // Added in 64 bits, so a length near 4 GB cannot wrap round to a small end.
  c.end = c.start + length;
  tds_debug("Offset %llx. Reading packet, opcode = %x, length = %lu\n", static_cast<unsigned long long>(c.start), c.id,
            static_cast<unsigned long>(c.length));
  if (parent && c.end > parent->end) {
    // The end is never put before the current offset. If the parent ends at 103 and this head ran
    // from 100 to 106, the chunk ends at 106.
    const std::uint64_t cut = parent->end > Offset() ? parent->end : Offset();
    Import_IO_Report_Error(LX_WARNING,
                           LX_Format("Offset %llx. Chunk %x of %lu bytes runs past the end of chunk %x at offset "
                                     "%llx; it is cut there.",
                                     static_cast<unsigned long long>(c.start), c.id, static_cast<unsigned long>(c.length),
                                     parent->id, static_cast<unsigned long long>(parent->end)));
    c.end = cut;
  }
  // Not an error yet, since the bytes needed may all be there. The text is kept for Premature_End,
  // and a later chunk that also runs past the end replaces it.
  if (c.end > Length())
    cut_chunk_ = LX_Format("inside chunk %x at byte %llu, which claims %lu bytes", c.id,
                           static_cast<unsigned long long>(c.start + base_), static_cast<unsigned long>(c.length));
  return c;
}

// Passes over what is left of the chunk, so it also works after some of its fields have been read.
void TDS_Reader::Skip(const TDS_Chunk& c, bool warn, const char* context) {
  if (warn) {
    const std::string text = LX_Format("Offset %llx. Skipping %s opcode %x.", static_cast<unsigned long long>(c.start),
                                       context, c.id);
    // Id 0xFFFF goes to the debug log but is not reported to the user.
    if (c.id != 0xFFFF && tds_print_warnings) Import_IO_Report_Error(LX_RECOVERABLE, text);
    tds_debug("%s\n", text.c_str());
  }
  std::uint64_t left = Left_In(c);
  while (left > 0) {
    // Goes in pieces of at most one block, as a 32-bit length could otherwise ask for gigabytes in
    // one read.
    const std::size_t n = left > LX_File_Reader::kBlockSize ? LX_File_Reader::kBlockSize : static_cast<std::size_t>(left);
    LX_Byte_Cursor skipped;
    if (!file_.Read(n, &skipped))
      Premature_End(LX_Format("inside block '%s' at byte %llu", context, static_cast<unsigned long long>(c.start + base_)));
    left -= n;
  }
}

bool tds_valid_file_id(std::uint16_t id) {
  return id == tds::kMeshData || id == tds::kMaterialLibrary || id == tds::kScene || id == tds::kProject;
}

// Returns 1 for a known first chunk, -1 for a missing path or a file that does not open, and -2
// for other content.
int tds_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!path || !*path || !file.Open(path)) return -1;
  auto valid_at = [&file](std::size_t skip) {
    if (skip) {
      LX_Byte_Cursor dropped;
      if (!file.Read(skip, &dropped)) return false;
    }
    std::span<const unsigned char> head = file.Peek(6);
    return head.size() == 6 && tds_valid_file_id(static_cast<std::uint16_t>(head[0] | (head[1] << 8)));
  };
  // The first test just peeks, so the 128 bytes dropped by the second are counted from the start
  // of the file. tds_read_file accepts the same two places, and the two must agree.
  if (valid_at(0) || valid_at(128)) return 1;
  return -2;
}

// Makes sure that a name is not empty and begins with a printable character: an empty name becomes
// "_" and a leading tab becomes "_". Later characters are not looked at.
void tds_fix_name(std::string& name) {
  if (name.empty()) {
    name = "_";
    return;
  }
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (first < 33 || first > 126) name[0] = '_';
}

LdToken tds_get_filetype(const std::string& file) {
  // TIFF remains the answer unless the call below writes another type.
  LdToken type = Lt_TIFF;
  Lx_Determine_Image_File_Type(file.c_str(), &type);
  return type;
}

void tds_check_for_abort() {
  // The progress record has 32-bit fields, so an offset of 3 GB is shown as 2147483647 rather than
  // a negative number.
  auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  Import_Progress_Record record{20, clamp(tds_reader.Offset()), clamp(tds_reader.Length()),
                                static_cast<std::int32_t>(tds_counts.objects),
                                static_cast<std::int32_t>(tds_counts.polygons)};
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}

// Reads one sub-chunk. If there is none, or its id is unknown, rgb is left untouched, so the
// caller should fill in a default first.
void tds_read_color(const TDS_Chunk& parent, float rgb[3]) {
  // A colour chunk without room for a sub-chunk has none.
  if (tds_reader.Left_In(parent) < 6) return;
  const TDS_Chunk c = tds_reader.Head(&parent);
  switch (c.id) {
    case tds::kColorFloat:
    case tds::kColorFloatGamma:
      for (int i = 0; i < 3; ++i) rgb[i] = tds_reader.Float();
      break;
    case tds::kColor24:
    case tds::kColor24Gamma:
      tds_reader.Color_24(rgb);
      break;
    default:
      tds_reader.Skip(c, true, "color");
  }
}

// Gives 0 when there is no sub-chunk or its id is unknown.
float tds_read_slider(const TDS_Chunk& parent) {
  if (tds_reader.Left_In(parent) < 6) return 0.0f;
  const TDS_Chunk c = tds_reader.Head(&parent);
  switch (c.id) {
    case tds::kPercentShort:
      // The cast makes the value signed before it is divided: 50 gives 0.5, and 0xFFCE, which is
      // -50, gives -0.5.
      return static_cast<float>(static_cast<std::int16_t>(tds_reader.Short()) / 100.0);
    case tds::kPercentFloat:
      return tds_reader.Float();
    default:
      tds_reader.Skip(c, true, "slider");
      return 0.0f;
  }
}

void tds_read_file() {
  tds_reader.Rebase();
  tds_reading_library = false;
  std::uint16_t id = 0;
  if (!tds_reader.Peek_Id(&id)) not_a_3ds_file();
  if (!tds_valid_file_id(id)) {
    // The first chunk may also stand 128 bytes in. Peek_Id did not move the reader, so these bytes
    // are counted from the start.
    if (!tds_reader.Discard(128)) not_a_3ds_file();
    tds_reader.Rebase();
    if (!tds_reader.Peek_Id(&id) || !tds_valid_file_id(id)) not_a_3ds_file();
  }
  // Cleared for each file, so that shadow values from one import do not reach the next.
  tds_global_shadows = {};
  tds_reading_library = id == tds::kMaterialLibrary;
  const TDS_Chunk top = tds_reader.Head(nullptr);
  // The data can stand at the top without an outer chunk. There is then no keyframe section to
  // read, and the hierarchy list is not touched.
  if (top.id == tds::kMeshData || top.id == tds::kMaterialLibrary) {
    tds_read_main_data(top);
    return;
  }
  // An exception in the loop skips the call after it, so the list is also emptied before reading.
  tds_free_hierarchy_list();
  while (tds_reader.Offset() < top.end) {
    const TDS_Chunk c = tds_reader.Head(&top);
    switch (c.id) {
      case tds::kVersion:
        // The value is not used, but its four bytes must be read for the next head to start in the
        // right place.
        tds_reader.Long();
        break;
      case tds::kMeshData:
        tds_read_main_data(c);
        break;
      case tds::kKeyFrames:
        tds_read_keyframe_data(c);
        break;
      default:
        tds_reader.Skip(c, true, "outer level");
    }
  }
  tds_free_hierarchy_list();
}

// Chunks are handled in file order, and a repeated shadow setting replaces the one before it.
void tds_read_main_data(const TDS_Chunk& data) {
  while (tds_reader.Offset() < data.end) {
    const TDS_Chunk c = tds_reader.Head(&data);
    switch (c.id) {
      case tds::kMasterScale:
      case tds::kMeshVersion:
        tds_reader.Long();
        break;
      case tds::kBitmapName:
      case tds::kUseBitmap:
      case tds::kSolidBackground:
      case tds::kUseSolidBackground:
      case tds::kGradient:
      case tds::kUseGradient:
        tds_read_background(c);
        break;
      case tds::kShadowBias:
        tds_global_shadows.bias = tds_reader.Float();
        tds_debug("Global shadowmap bias value = %g\n", static_cast<double>(tds_global_shadows.bias));
        break;
      case tds::kShadowMapSize:
        tds_global_shadows.map_size = tds_reader.Short();
        tds_debug("Global shadowmap size = %d\n", static_cast<int>(tds_global_shadows.map_size));
        break;
      case tds::kShadowRange:
        tds_global_shadows.range = tds_reader.Float();
        tds_debug("Global shadowmap range value = %g\n", static_cast<double>(tds_global_shadows.range));
        break;
      case tds::kAmbientLight:
        tds_read_ambient_light(c);
        break;
      case tds::kFog:
        tds_read_fog(c);
        break;
      case tds::kUseFog:
        tds_fog_end();
        break;
      case tds::kDistanceCue:
        tds_read_distance_cue(c);
        break;
      case tds::kUseDistanceCue:
        tds_cueing_end();
        break;
      case tds::kDefaultViews:
        tds_read_default_views(c);
        break;
      case tds::kNamedObject:
        tds_read_named_object(c);
        break;
      case tds::kViewportLayout:
        tds_reader.Skip(c, true, "view window info");
        break;
      case tds::kMaterialEntry:
        tds_read_material_definition(c);
        break;
      default:
        tds_reader.Skip(c, true, "main data");
    }
  }
}

// The flags are set to their defaults first, since their chunks carry no value and are present
// just when the default does not hold.
void tds_read_named_object(const TDS_Chunk& object) {
  tds_object.hidden = false;
  tds_object.casts_shadows = true;
  std::string name = tds_reader.String();
  tds_fix_name(name);
  // Must be set before the loop, because tds_read_trimesh names the object after it and records it
  // under this name.
  tds_object.name = name;
  tds_debug("Object name: %s.\n", name.c_str());
  bool mesh_made = false;
  while (tds_reader.Offset() < object.end) {
    const TDS_Chunk c = tds_reader.Head(&object);
    switch (c.id) {
      case tds::kObjectHidden:
        tds_object.hidden = true;
        break;
      case tds::kObjectNoShadows:
        tds_object.casts_shadows = false;
        break;
      case tds::kTriangleMesh:
        // Kinds that were not selected are skipped without a warning, as leaving them out is what
        // was asked for.
        if (tds_import_select_flag & TDS_SELECT_MESHES) {
          if (tds_read_trimesh(c)) mesh_made = true;
        } else {
          tds_reader.Skip(c, false, "mesh");
        }
        break;
      case tds::kLight:
        if (tds_import_select_flag & TDS_SELECT_LIGHTS)
          tds_read_light(c);
        else
          tds_reader.Skip(c, false, "light");
        break;
      case tds::kCamera:
        if (tds_import_select_flag & TDS_SELECT_CAMERAS)
          tds_read_camera();
        else
          tds_reader.Skip(c, false, "camera");
        break;
      default:
        tds_reader.Skip(c, true, "named object");
    }
  }
  // The flags are applied after the loop because their chunks may follow the mesh. Without a mesh
  // there is no instance here to set them on.
  if (!mesh_made) return;
  // Can still be null, as tds_read_trimesh also returns true for a mesh with fewer than 3
  // vertices, which makes no object.
  if (const TDS_Imported_Object* made = tds_lookup_imported(tds_object.name)) {
    Lx_Instance(made->instance.c_str(), Lt_CASTSSHADOWS, Lt_ENABLED, tds_object.casts_shadows ? Lt_ON : Lt_OFF,
                Lt_CMDEND);
    Lx_Instance(made->instance.c_str(), Lt_HIDDEN, Lt_ENABLED, tds_object.hidden ? Lt_ON : Lt_OFF, Lt_CMDEND);
  }
  tds_debug("Hidden = %s.\n", tds_object.hidden ? "true" : "false");
  tds_debug("Casts Shadows = %s.\n", tds_object.casts_shadows ? "true" : "false");
}
