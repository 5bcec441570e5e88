// The LightWave object reader: an IFF "FORM" of type "LWOB" read chunk by
// chunk through the bounded file reader. Every chunk is checked against
// the bytes left in its FORM and in the file before it is read; polygons
// naming a vertex the file does not have are left out. A file cut short
// before the end its FORM declares keeps the polygons read whole.
#include <cctype>
#include <cstring>

#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/lightwave/lw_import.h"
#include "translator/importers/lightwave/lw_messages.h"

namespace {

constexpr std::uint32_t lw_tag(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

bool tag_is_text(std::uint32_t tag) {
  for (int shift = 0; shift < 32; shift += 8) {
    const unsigned c = (tag >> shift) & 0xff;
    if (c < 32 || c > 127) return false;
  }
  return true;
}

struct Object_Reader {
  const char* path;
  std::string base;
  std::int16_t text_mode;
  LW_Mesh mesh;
  std::vector<LW_Surface_Name> surfaces;
  std::vector<LW_Surface_Info> infos;
  LW_UVIEW_Data uview;

  void points(LX_Byte_Cursor& data) {
    // Whole vertices only: a trailing part of one is passed over.
    const std::size_t n = data.Size() / 12;
    mesh.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      LdVector& v = mesh.vertices[i];
      v.x = data.F32_BE();
      v.y = data.F32_BE();
      v.z = data.F32_BE();
    }
    LW_Debug("\tPNTS chunk: Number of vertex coordinates = %ld\n", static_cast<long>(n));
    if (lw.debug && lw_output_debug_info)
      for (std::size_t i = 0; i < n; ++i)
        LW_Debug("\t\t%ld = (%g, %g, %g)\n", static_cast<long>(i), double(mesh.vertices[i].x),
                 double(mesh.vertices[i].y), double(mesh.vertices[i].z));
  }

  void surface_names(LX_Byte_Cursor& data) {
    const std::size_t first = surfaces.size();
    while (!data.At_End()) {
      std::string name;
      LW_Read_IFF_String(data, name);
      if (name.empty()) continue;
      std::string scene = name;
      if (lw_make_surfnames_unique) Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, name.c_str(), &scene);
      surfaces.push_back({std::move(name), std::move(scene)});
    }
    for (std::size_t i = first; i < surfaces.size(); ++i) Lx_Surface(surfaces[i].scene.c_str(), Lt_CMDEND);
    LW_Debug("\tSRFS chunk: Number of surfaces read in = %ld\n", static_cast<long>(surfaces.size() - first));
    for (std::size_t i = first; i < surfaces.size(); ++i)
      LW_Debug("\t\tSurface # %d: %s\n", static_cast<int>(i + 1), surfaces[i].read.c_str());
    lw.counts.surface_defs += static_cast<long>(surfaces.size() - first);
    infos.resize(surfaces.size());
  }

  // True when the polygon at the cursor is there whole: its count, its
  // corners and its surface number. Only a chunk cut short by the end of
  // the file holds one that is not.
  static bool whole_polygon(const LX_Byte_Cursor& data) {
    if (!data.Has(2)) return false;
    const auto count = static_cast<std::int16_t>(data.Here()[0] << 8 | data.Here()[1]);
    return data.Has(2 + 2 * static_cast<std::size_t>(count > 0 ? count : 0) + 2);
  }

  // One polygon; false when it is dropped. `surface` gets the surface
  // number as read (signed).
  bool polygon(LX_Byte_Cursor& data, std::int32_t* surface) {
    const auto count = static_cast<std::int16_t>(data.U16_BE());
    *surface = 1;
    bool kept = count >= 3;
    std::int32_t stored = 0;
    if (kept) {
      mesh.counts.push_back(0);
      for (std::int16_t k = 0; k < count && data.Has(2); ++k, ++stored)
        mesh.indices.push_back(std::int32_t{data.U16_BE()} + 1);
      if (stored < 3) {
        mesh.indices.resize(mesh.indices.size() - static_cast<std::size_t>(stored));
        mesh.counts.pop_back();
        kept = false;
      } else {
        mesh.counts.back() = stored;
      }
    } else if (count > 0) {
      data.Skip(std::min<std::size_t>(std::size_t(count) * 2, data.Remaining()));
    }
    if (data.Has(2)) *surface = static_cast<std::int16_t>(data.U16_BE());
    return kept;
  }

  // The polygons of a POLS chunk; of one cut short (`cut`), those before
  // the first that is not whole.
  void polygons(LX_Byte_Cursor& data, bool cut) {
    // A quad is ten bytes: reserve for quads, the common case.
    mesh.counts.reserve(mesh.counts.size() + data.Size() / 12);
    mesh.indices.reserve(mesh.indices.size() + data.Size() * 2 / 5);
    mesh.surface_of.reserve(mesh.counts.capacity());
    const std::size_t before = mesh.counts.size();
    while (data.Has(2)) {
      if (cut && !whole_polygon(data)) break;
      std::int32_t surface = 1;
      if (polygon(data, &surface)) mesh.surface_of.push_back(surface < 0 ? -surface : surface);
      if (surface >= 0 || !data.Has(2)) continue;
      const std::uint16_t details = data.U16_BE();
      if (lw_print_warnings) Import_IO_printf(kLwDetail, path, int(details));
      for (std::uint16_t d = 0; d < details && data.Has(2); ++d) {
        if (cut && !whole_polygon(data)) break;
        std::int32_t own = 1;
        if (polygon(data, &own)) mesh.surface_of.push_back(own < 0 ? -own : own);
      }
    }
    LW_Debug("\tPOLS chunk: Number of polygons = %ld\n", static_cast<long>(mesh.counts.size() - before));
  }

  void surface(LX_Byte_Cursor& data) {
    std::string name;
    LW_Read_IFF_String(data, name);
    LW_Surface_Info* info = nullptr;
    std::string scene;
    std::size_t position = 0;
    for (; position < surfaces.size(); ++position)
      if (surfaces[position].read == name) {
        info = &infos[position];
        scene = surfaces[position].scene;
        break;
      }
    if (!info) {
      // A surface the list does not name: one of an earlier object of the
      // import, or none (then nothing uses it and it is passed over).
      const char* known = Import_IO_TranslateName(Lt_SURFACE, name.c_str());
      if (!known) {
        LW_Debug("\tSURF chunk: surface '%s' is not in the surface list; skipped\n", name.c_str());
        return;
      }
      scene = known;
    }
    const std::string image = uview.loaded && info ? LW_UVIEW_Image_For(uview, position, name) : std::string();
    lw_read_surface(data, scene, text_mode, info, image);
  }

  // Resolves the surface numbers and leaves out polygons that name a
  // vertex the file does not have (one message for the object).
  void finish_mesh() {
    const auto vertex_count = static_cast<std::int64_t>(mesh.vertices.size());
    const auto list = static_cast<std::int32_t>(surfaces.size());
    std::size_t out_poly = 0, out_index = 0, at = 0;
    long dropped = 0;
    for (std::size_t p = 0; p < mesh.counts.size(); ++p) {
      const std::int32_t n = mesh.counts[p];
      bool good = true;
      for (std::int32_t k = 0; k < n; ++k)
        if (mesh.indices[at + std::size_t(k)] > vertex_count) good = false;
      if (good) {
        if (out_index != at)
          std::memmove(&mesh.indices[out_index], &mesh.indices[at], std::size_t(n) * sizeof(std::int32_t));
        mesh.counts[out_poly] = n;
        const std::int32_t s = mesh.surface_of[p];
        // Surface 0, or no surface list, is the default surface; numbers
        // beyond the list take its last surface.
        mesh.surface_of[out_poly] = (s == 0 || list == 0) ? -1 : (s > list ? list - 1 : s - 1);
        ++out_poly;
        out_index += std::size_t(n);
      } else {
        ++dropped;
      }
      at += std::size_t(n);
    }
    mesh.counts.resize(out_poly);
    mesh.surface_of.resize(out_poly);
    mesh.indices.resize(out_index);
    if (dropped)
      Import_IO_Report_Error(LX_WARNING, LX_Format(kLwBadIndex, base.c_str(), dropped, long(vertex_count)));
  }

  // Texture coordinates that do not fit the object are dropped whole.
  void check_uview() {
    if (!uview.loaded) return;
    bool fits = true;
    if (uview.per_polygon.size() != mesh.counts.size()) {
      Import_IO_printf(kLwUviewPolygons, uview.path.c_str(), long(mesh.counts.size()), long(uview.per_polygon.size()));
      fits = false;
    }
    if (mesh.indices.size() < uview.coords.size()) {
      Import_IO_printf(kLwUviewIndices, uview.path.c_str());
      fits = false;
    }
    if (fits)
      for (std::size_t p = 0; p < mesh.counts.size(); ++p)
        if (uview.per_polygon[p] != mesh.counts[p]) fits = false;
    if (fits && uview.coords.size() != mesh.indices.size()) fits = false;
    if (!fits) {
      Import_IO_printf(kLwUviewDropped, uview.path.c_str());
      uview.coords.clear();
      uview.per_polygon.clear();
      uview.loaded = false;
    }
  }
};

}  // namespace

void LW_Read_IFF_String(LX_Byte_Cursor& data, std::string& out) {
  out.clear();
  std::size_t read = 0;
  bool ended = false;
  while (!data.At_End()) {
    const char c = static_cast<char>(data.U8());
    ++read;
    if (c == '\0') {
      ended = true;
      break;
    }
    if (out.size() < kLwStringLimit) out.push_back(c);
  }
  (void)ended;
  if ((read & 1) && !data.At_End()) data.Skip(1);
}

int read_LWOB(LX_File_Reader& file, const char* path, std::int16_t text_mode, LW_Object_Place& place) {
  Object_Reader r{path, LX_Lower_Case(Import_IO_ExtractBaseFileName(path)), text_mode, {}, {}, {}, {}};
  lw.file_size = file.Size();
  lw.file_offset = file.Position();
  lw.object_path = path;
  lw.image_folder = place.from_scene ? place.scene_folder : LX_Folder_Of_File(path);
  // A float the scene cannot hold (a point, a surface value) refuses the
  // object, naming its byte.
  file.Refuse_Numbers_Not_Held("LightWave");
  LW_Debug(kLwReadingObject, path);
  if (place.from_scene) Import_IO_Display_Info_Text(LX_Format(kLwProcessingObject, r.base.c_str()).c_str());
  auto refuse = [&](const std::string& text) {
    Import_IO_Report_Error(LX_RECOVERABLE, text);
    return 1;
  };
  LX_Byte_Cursor header;
  if (!file.Read(4, &header) || std::memcmp(header.Here(), "FORM", 4) != 0) return refuse(LX_Format(kLwNotIff, path));
  if (!file.Read(8, &header)) return refuse(LX_Format(kLwCorrupt, path, static_cast<unsigned long long>(file.Position())));
  const std::uint32_t length = header.U32_BE();
  if (length == 0) return refuse(LX_Format(kLwZeroForm, path));
  if (std::memcmp(header.Here(), "LWOB", 4) != 0) return refuse(LX_Format(kLwNotLwob, path));
  if (length < 4) return refuse(LX_Format(kLwCorrupt, path, static_cast<unsigned long long>(file.Position())));
  std::uint64_t remaining = length - 4;
  if (lw_import_uview_txtr_coords) LW_UVIEW_File_Parser(path, r.uview);

  // What the file ends inside, when it is cut short before the end its
  // FORM declares: the chunks before the cut are read.
  std::string cut;
  while (remaining != 0 && cut.empty()) {
    lw.file_offset = file.Position();
    Import_Progress_Record progress{20, static_cast<std::int32_t>(lw.file_offset),
                                    static_cast<std::int32_t>(lw.file_size), static_cast<std::int32_t>(lw.counts.objects),
                                    static_cast<std::int32_t>(lw.counts.polygons)};
    if (Import_IO_Check_For_Abort(&progress)) return 1;
    if (remaining < 8) return refuse(LX_Format(kLwCorrupt, path, static_cast<unsigned long long>(file.Position())));
    LX_Byte_Cursor head;
    if (!file.Read(8, &head)) {
      if (file.Error()) LX_Read_Failed("LightWave", path, file.Error_Number());
      cut = LX_Format("inside a chunk header at byte %llu", static_cast<unsigned long long>(lw.file_offset));
      break;
    }
    const std::uint32_t tag = head.U32_BE();
    const std::uint32_t size = head.U32_BE();
    remaining -= 8;
    if (!tag_is_text(tag) || size > remaining)
      return refuse(LX_Format(kLwCorrupt, path, static_cast<unsigned long long>(file.Position())));
    char id[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    LX_Byte_Cursor data;
    if (size > file.Remaining()) {
      // The chunk is cut short: only its whole polygons are of use.
      cut = LX_Format("inside its %s chunk at byte %llu, which declares %lu bytes", id,
                      static_cast<unsigned long long>(lw.file_offset), static_cast<unsigned long>(size));
      if (tag == lw_tag("POLS") && file.Read(static_cast<std::size_t>(file.Remaining()), &data)) r.polygons(data, true);
      if (file.Error()) LX_Read_Failed("LightWave", path, file.Error_Number());
      break;
    }
    if (!file.Read(size, &data)) {
      if (file.Error()) LX_Read_Failed("LightWave", path, file.Error_Number());
      return refuse(LX_Format(kLwCorrupt, path, static_cast<unsigned long long>(file.Position())));
    }
    remaining -= size;
    if (tag == lw_tag("PNTS")) {
      r.points(data);
    } else if (tag == lw_tag("SRFS")) {
      r.surface_names(data);
    } else if (tag == lw_tag("POLS")) {
      r.polygons(data, false);
    } else if (tag == lw_tag("SURF")) {
      r.surface(data);
    } else {
      // Passed over by its length, as IFF readers do; said when warnings are.
      if (lw_print_warnings)
        LX_Report_Record_Passed_Over(kLwEntryName, "LightWave", path, LX_Byte_Place(lw.file_offset),
                                     LX_Format("a chunk of the unknown kind '%s', %lu bytes long", id,
                                               static_cast<unsigned long>(size)));
      LW_Debug("\t\tUnrecognized chunk name!\n");
    }
    // The pad byte of an odd size, when the FORM holds it.
    if ((size & 1) && remaining > 0) {
      LX_Byte_Cursor pad;
      if (file.Read(1, &pad)) --remaining;
    }
  }

  r.finish_mesh();
  if (!cut.empty()) {
    // Cut short: the polygons read whole are kept; with none the object is
    // not read, which in a scene leaves the scene to go on without it.
    const std::string kept = LX_Kept_Before_Cut({{static_cast<long long>(r.mesh.counts.size()), "polygon", "polygons"}});
    try {
      LX_Report_Cut_File(kLwEntryName, "LightWave", path, LX_Byte_Place(file.Size()), cut, kept);
    } catch (const LX_Abort&) {
      return 1;
    }
  }
  // An object that is not read is an error, not a warning: it fails.
  if (r.mesh.counts.empty()) return refuse(LX_Format(kLwNoPolygons, r.base.c_str()));
  if (r.mesh.vertices.size() < 3) return refuse(LX_Format(kLwNoVertices, r.base.c_str()));
  r.check_uview();
  lw.counts.polygons += static_cast<long>(r.mesh.counts.size());
  lw.counts.vertex_indices += static_cast<long>(r.mesh.indices.size());
  lw.counts.vertex_coords += static_cast<long>(r.mesh.vertices.size());
  LW_Object_Input in{r.base, r.mesh, r.surfaces, r.infos, r.uview, text_mode};
  lw_output_object(in, place);
  return 0;
}
