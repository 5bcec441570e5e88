// The Alias triangle file after its magic number: a stream of big-endian
// words in which 99999.0 starts an object record and -99999.0 ends the
// innermost open one; other words are passed over. An object with
// triangles becomes a polygon object with an instance, one without an
// empty instance grouping the objects nested in it (removed again when
// nothing was nested). Since the toolkit hangs children only below
// instances without an object, an object with triangles that has objects
// nested in it becomes a group of its own instance and theirs. Surfaces come from the object's texture file, or
// per triangle from its average vertex colour.
#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/alias/alias_import.h"
#include "translator/importers/common/colour_list.h"
#include "translator/importers/common/unavailable_calls.h"

namespace {

// Three vertices of eleven floats: normal, position, colour (0 to 255),
// texture coordinates.
constexpr std::size_t kTriangleBytes = 132;

const char kTextureLayer[] = "layer 1";

// Clamps a colour from the file's 0 to 255 into 0 to 1; what is no number
// counts as 0.
float unit_colour(float c) {
  c /= 255.0f;
  if (!(c >= 0.0f)) return 0.0f;
  return c > 1.0f ? 1.0f : c;
}

class Alias_Reader {
 public:
  Alias_Reader(LX_File_Reader& file, const char* root) : file_(file) { levels_[0].instance = root; }

  void Run() {
    try {
      LX_Byte_Cursor word;
      while (file_.Read(4, &word)) {
        bytes_ += 4;
        // A word between records is passed over, whatever its bits.
        const float value = std::bit_cast<float>(word.U32_BE());
        if (value == kAliasStartWord)
          object_record();
        else if (value == kAliasEndWord)
          close_level();
      }
      if (file_.Error()) read_error();
      if (file_.Remaining() > 0) cut_short(LX_Format("inside a word at byte %llu", static_cast<unsigned long long>(bytes_)));
      if (level_ > 0)
        cut_short(LX_Format("inside object '%s', without its end record", levels_[level_].name.c_str()));
    } catch (const Cut& cut) {
      // The objects read whole before the cut are kept; with none the file
      // is not read.
      Import_IO_Free_Indexedpolygons();
      LX_Report_Cut_File(kAliasEntryName, "Alias", file_.Path().c_str(), LX_Byte_Place(file_.Size()), cut.where,
                         LX_Kept_Before_Cut({{made_, "object", "objects"}}));
    }
  }

 private:
  struct Level {
    std::string name;      // the object's
    std::string instance;  // empty: none (listing only)
    std::string group;     // the group made for children of an object
    int children = 0;
    bool has_object = false;
    // Where the level's children hang.
    const std::string& Node() const { return group.empty() ? instance : group; }
  };
  struct Texture_Entry {
    std::string file;
    std::string surface;
  };

  [[noreturn]] void fail(const std::string& why) {
    Import_IO_Report_Error(LX_RECOVERABLE, std::string(kAliasEntryName) + ": " + why);
    Import_IO_Abort_Import("bad file");
  }
  [[noreturn]] void read_error() { LX_Read_Failed("Alias", file_.Path().c_str(), file_.Error_Number()); }
  // The file ends inside `where`: thrown to Run, which keeps what was read
  // whole (a read that failed is said as such).
  struct Cut {
    std::string where;
  };
  [[noreturn]] void cut_short(const std::string& where) {
    if (file_.Error()) read_error();
    throw Cut{where};
  }

  // A name ended by a zero byte, at most 255 characters.
  std::string name(const char* what) {
    std::string text;
    for (;;) {
      LX_Byte_Cursor byte;
      if (!file_.Read(1, &byte))
        cut_short(LX_Format("inside the %s at byte %llu", what, static_cast<unsigned long long>(file_.Position() - text.size())));
      const char c = static_cast<char>(byte.U8());
      if (c == '\0') return text;
      if (text.size() == kAliasLongestName)
        fail(LX_Format("the %s '%.40s...' is longer than %zu characters.\n", what, text.c_str(), kAliasLongestName));
      text.push_back(c);
    }
  }

  void progress() {
    auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
    Import_Progress_Record record{20, clamp(bytes_), clamp(file_.Size()), static_cast<std::int32_t>(objects_ + 1),
                                  clamp(triangles_)};
    if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
  }

  void object_record() {
    const std::string object_name = name("object name");
    LX_Byte_Cursor count;
    if (!file_.Read(4, &count)) cut_short(LX_Format("inside the triangle count of object '%s'", object_name.c_str()));
    bytes_ += 4;
    const std::int32_t n = count.I32_BE();
    if (n < 0) fail(LX_Format("object '%s' has a negative triangle count (%d).\n", object_name.c_str(), n));
    // The texture name takes at least its zero byte.
    if (n > 0 && static_cast<std::uint64_t>(n) > (file_.Remaining() - std::min<std::uint64_t>(file_.Remaining(), 1)) /
                                                      kTriangleBytes)
      cut_short(LX_Format("inside object '%s', which announces %d triangles", object_name.c_str(), n));
    if (level_ + 1 > kAliasMostLevels)
      fail(LX_Format("object '%s' is nested deeper than %d levels.\n", object_name.c_str(), kAliasMostLevels));
    if (n != 0 && (alias_verbose || alias_list_objects)) {
      Import_IO_printf("Object name = %s. Hierarchy level = %d.\n", object_name.c_str(), level_ + 1);
      if (alias_verbose) Import_IO_printf("\tNumber of triangles = %ld\n", static_cast<long>(n));
    }
    triangles_ += static_cast<std::uint64_t>(n);
    progress();
    ++level_;
    levels_[level_] = Level{};
    levels_[level_].name = object_name;
    if (n != 0) {
      const std::string texture = name("texture file name");
      if (alias_verbose && !texture.empty()) Import_IO_printf("\tTexture name = '%s'\n", texture.c_str());
      ++objects_;
      // A listing passes over the triangles word by word.
      if (alias_list_objects) return;
      build_object(object_name, n, texture);
      return;
    }
    if (alias_list_objects) return;
    Level& level = levels_[level_];
    level.instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, object_name.c_str());
    Lx_Add_Empty_Node(Lt_INSTANCE, level.instance.c_str(), Lt_CMDEND);
    attach(level.instance);
  }

  void attach(const std::string& instance) {
    Level& parent = levels_[level_ - 1];
    if (parent.has_object && parent.group.empty()) make_group(level_ - 1);
    Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, parent.Node().c_str(), Lt_CMDEND);
    ++parent.children;
  }

  // The object's instance moves into a new empty instance in its place.
  void make_group(int at) {
    Level& level = levels_[at];
    const std::string& above = levels_[at - 1].Node();
    level.group = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, level.name.c_str());
    Lx_Add_Empty_Node(Lt_INSTANCE, level.group.c_str(), Lt_CMDEND);
    Lx_Detach(Lt_INSTANCE, level.instance.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, level.group.c_str(), Lt_INSTANCE, above.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, level.instance.c_str(), Lt_INSTANCE, level.group.c_str(), Lt_CMDEND);
  }

  void close_level() {
    if (level_ == 0)
      fail(LX_Format("an end word at byte %llu closes no object.\n", static_cast<unsigned long long>(bytes_ - 4)));
    Level& level = levels_[level_];
    if (!alias_list_objects && !level.instance.empty() && !level.has_object && level.children == 0) {
      Lx_Detach(Lt_INSTANCE, level.instance.c_str(), Lt_CMDEND);
      Lx_Remove(Lt_INSTANCE, level.instance.c_str(), Lt_CMDEND);
      --levels_[level_ - 1].children;
    }
    level = Level{};
    --level_;
    name("name of an end record");
  }

  void build_object(const std::string& object_name, std::int32_t n, const std::string& texture) {
    const std::int32_t corners = 3 * n;
    if (!Import_IO_Alloc_Indexedpolygons(n, corners, corners, corners, 0, corners, 0, 0, 0, 0, 0, 0, 1))
      Import_IO_Abort_Import("no polygon record");
    averages_.resize(static_cast<std::size_t>(n));
    for (std::int32_t t = 0; t < n; ++t) {
      LX_Byte_Cursor record;
      if (!file_.Read(kTriangleBytes, &record))
        cut_short(LX_Format("inside the triangles of object '%s'", object_name.c_str()));
      bytes_ += kTriangleBytes;
      float f[33];
      for (float& v : f) v = record.F32_BE();
      std::array<float, 3> sum{0.0f, 0.0f, 0.0f};
      for (int i = 0; i < 3; ++i) {
        const float* v = f + 11 * i;
        const std::int32_t k = 3 * t + i;
        IPI->normals[k] = {v[0], v[1], v[2]};
        IPI->vertices[k] = {v[3], v[4], v[5]};
        IPI->textures[k] = {v[9], v[10], 1.0f};
        IPI->vertex_indices[k] = IPI->normal_indices[k] = IPI->texture_indices[k] = k + 1;
        for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += unit_colour(v[6 + c]);
      }
      IPI->vertices_per_polygon[t] = 3;
      averages_[static_cast<std::size_t>(t)] = {sum[0] / 3.0f, sum[1] / 3.0f, sum[2] / 3.0f};
    }
    const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, object_name.c_str());
    std::string texture_surface;
    if (!texture.empty())
      texture_surface = textured_surface(object_name, texture);
    else
      colour_surfaces(object_name, n);
    Import_IO_Compute_BoundingBox(corners, IPI->vertices);
    Lx_Object_Define(object.c_str(), Lt_CMDEND);
    const int refused = Import_IO_Simple_Output_Indexedpolygons();
    Lx_Object_End(Lt_CMDEND);
    Import_IO_Free_Indexedpolygons();
    if (refused) Import_IO_Abort_Import("polygon record refused");
    if (!texture_surface.empty())
      Lx_Surfacelink(Lt_SURFACE, texture_surface.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
    Level& level = levels_[level_];
    level.instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, object_name.c_str());
    level.has_object = true;
    Lx_Add_Instance(Lt_INSTANCE, level.instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
    attach(level.instance);
    ++made_;
  }

  // Objects in a row that name one texture file share its surface; a
  // colour surface made between them starts the row anew.
  std::string textured_surface(const std::string& object_name, const std::string& file) {
    for (auto entry = textures_.rbegin(); entry != textures_.rend(); ++entry)
      if (entry->file == file) return entry->surface;
    const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, object_name.c_str());
    const std::string texture = Import_IO_MakeAndSaveUniqueName(Lt_TEXTURE, object_name.c_str());
    Lx_Texture(texture.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, file.c_str(), Lt_CMDSEP, Lt_FROM, Import_IO_Input_Folder().c_str(), Lt_CMDEND);
    Lx_Surface(surface.c_str(), Lt_CMDEND);
    // This build's surfaces may not take a texture layer yet: the surface
    // stays without it, which is said once.
    if (Lx_Surface(surface.c_str(), Lt_TEXTURE, kTextureLayer, Lt_TEXTURELINK, texture.c_str(), Lt_CMDEND) != 0)
      missing_.Report(Import_Missing_Call::Texture_Layer, kAliasEntryName);
    textures_.push_back({file, surface});
    return surface;
  }

  // Each triangle shows the surface of its average colour; a triangle with
  // the surface of the one before it names none of its own.
  void colour_surfaces(const std::string& object_name, std::int32_t n) {
    int previous = -1;
    for (std::int32_t t = 0; t < n; ++t) {
      float rgb[3] = {averages_[static_cast<std::size_t>(t)][0], averages_[static_cast<std::size_t>(t)][1],
                      averages_[static_cast<std::size_t>(t)][2]};
      int entry = colours_.Find(rgb);
      if (entry < 0) {
        const std::string surface = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, object_name.c_str());
        Lx_Surface(surface.c_str(), Lt_COLOR, Lt_RGB, rgb, Lt_CMDEND);
        entry = colours_.Add(rgb, surface);
        textures_.clear();
      }
      if (entry != previous) Import_IO_Copy_String(&IPI->surface_names[t], colours_.Surface(entry).c_str());
      previous = entry;
    }
  }

  LX_File_Reader& file_;
  std::array<Level, kAliasMostLevels + 1> levels_;
  int level_ = 0;
  std::uint64_t bytes_ = 4;  // the magic number
  std::uint64_t triangles_ = 0;
  std::int64_t objects_ = 0;
  long long made_ = 0;  // objects with triangles made
  std::vector<std::array<float, 3>> averages_;
  std::vector<Texture_Entry> textures_;  // since the last colour surface
  Import_Colour_List colours_;
  Import_Missing_Calls missing_;
};

}  // namespace

void Alias_Read(LX_File_Reader& file, const char* root) {
  // A float of a triangle that the scene cannot hold refuses the file,
  // naming its byte.
  file.Refuse_Numbers_Not_Held("Alias");
  Alias_Reader reader(file, root);
  reader.Run();
}
