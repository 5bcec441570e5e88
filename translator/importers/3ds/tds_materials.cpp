// Material entries (chunk 0xAFFF): the material list of one conversion,
// one record per lower-cased name with a bare surface made at once so that
// meshes can link to it, the reading of colours, percentages, flags and
// the eight map slots, and the material's listing in the debug file.
#include <cctype>

#include "translator/importers/3ds/tds_chunk_ids.h"
#include "translator/importers/3ds/tds_import.h"

// Builds the material records of one conversion and looks them up by name.
// tds_read_material_definition walks one entry: its name chunk finds or makes a record through
// tds_add_material_name, and the chunks after it go to read_property, which passes ids it does not
// know to the map table before skipping them. The list keeps the records in order of creation, and
// by_name maps a lower-cased name to an index in it. A record counts as defined only once its
// entry has been read to the end; until then it is just a name with a bare surface.
TDS_Material_List tds_materials;

namespace {

// The slot a map chunk or a mask chunk fills.
struct Slot_Row {
  std::uint16_t map;
  std::uint16_t mask;
  TDS_Map_Slot slot;
};
// Both ids of a row lead to one slot: 0xA200 fills maps[TDS_TEXTURE1].map and 0xA33E its mask.
// read_property tries its own cases first, so an id listed here must not be a case there.
constexpr Slot_Row kSlots[] = {
    {0xA200, 0xA33E, TDS_TEXTURE1},      {0xA33A, 0xA340, TDS_TEXTURE2},       {0xA230, 0xA344, TDS_BUMP},
    {0xA204, 0xA348, TDS_SPECULAR},      {0xA33C, 0xA346, TDS_SHININESS_MAP}, {0xA33D, 0xA34A, TDS_SELF_ILLUM_MAP},
    {0xA210, 0xA342, TDS_OPACITY},       {0xA220, 0xA34C, TDS_REFLECTION},
};

// A name the toolkit takes as a surface name: printable, no quote.
void repair_surface_name(std::string& name) {
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < ' ' || u > '~' || c == '"') c = '_';
  }
  // Only a leading space is replaced; spaces inside the name stay. The caller has already turned
  // an empty name into "_".
  if (name[0] == ' ') name[0] = '_';
}

// Serves map and mask chunks alike. A value without a sub-chunk keeps what the record had before.
void read_map_definition(const TDS_Chunk& chunk, TDS_Map_Params& p) {
  while (tds_reader.Offset() < chunk.end) {
    const TDS_Chunk c = tds_reader.Head(&chunk);
    switch (c.id) {
      case tds::kMapFileName:
        p.file_name = tds_reader.String(119);
        // Set together with the name, so that the two stay in step if a second file name replaces
        // the first.
        p.image_type = tds_get_filetype(p.file_name);
        break;
      case tds::kMapTiling:
        p.tiling = tds_reader.Short();
        // Bit 0 alone decides this: 0x0011 gives 1 and 0x0010 gives 0. list_map_params tests the
        // other bits in tiling itself.
        p.decal_mode = (p.tiling & 1) ? 1 : 0;
        break;
      case tds::kMapBlur:
        p.blur = tds_reader.Float();
        break;
      case tds::kMapUScale:
        // A scale of 0 would make the layer's scale infinite.
        p.u_scale = tds_reader.Float();
        if (p.u_scale == 0.0f) p.u_scale = 1.0f;
        break;
      case tds::kMapVScale:
        p.v_scale = tds_reader.Float();
        if (p.v_scale == 0.0f) p.v_scale = 1.0f;
        break;
      case tds::kMapUOffset:
        p.u_offset = tds_reader.Float();
        break;
      case tds::kMapVOffset:
        p.v_offset = tds_reader.Float();
        break;
      case tds::kMapRotation:
        p.rotation = tds_reader.Float();
        break;
      case tds::kMapLumaTint1:
        tds_reader.Color_24(p.luma_tint1);
        break;
      case tds::kMapLumaTint2:
        tds_reader.Color_24(p.luma_tint2);
        break;
      case tds::kMapRedTint:
        tds_reader.Color_24(p.red_tint);
        break;
      case tds::kMapGreenTint:
        tds_reader.Color_24(p.green_tint);
        break;
      case tds::kMapBlueTint:
        tds_reader.Color_24(p.blue_tint);
        break;
      default:
        tds_reader.Skip(c, true, "texture definition or mask");
    }
  }
}

// One colour sub-chunk, or two byte colours when the chunk is 24 bytes
// long (the second replaces the first).
void read_material_color(const TDS_Chunk& c, float rgb[3]) {
  tds_read_color(c, rgb);
  // The 24 bytes are the 6-byte chunk header and two byte colours of 9 bytes, each a 6-byte header
  // and three components.
  if (c.length == 24) tds_read_color(c, rgb);
}

void read_auto_reflection(TDS_Material& m) {
  // The 12 bytes are one that is passed over, the anti-aliasing level, a two-byte flag word and
  // two four-byte numbers. The cursor only moves forward, so the reads must keep this order.
  LX_Byte_Cursor b = tds_reader.Block(12);
  b.U8();
  m.anti_alias = b.U8();
  // Keeps the level within the four rows of the oversampling table in automatic_reflection.
  if (m.anti_alias > 3) m.anti_alias = 3;
  m.auto_reflect_flags = b.U16_LE() & 0xFF;
  m.image_size = static_cast<std::uint16_t>(b.U32_LE() & 0xFFFF);
  m.frames_to_skip = static_cast<std::uint16_t>(b.U32_LE() & 0xFF);
  // Turns tds_output_material from the reflection image of a file to the automatic map.
  m.auto_reflect = true;
}

// Tells whether the chunk was consumed. On false the reader still stands just behind the header,
// so that read_property can skip the chunk.
bool read_map_or_mask(const TDS_Chunk& c, TDS_Material& m) {
  for (const Slot_Row& row : kSlots) {
    if (c.id == row.map) {
      TDS_Material_Map& slot = m.maps[row.slot];
      slot.enabled = true;
      slot.percentage = tds_read_slider(c);
      read_map_definition(c, slot.map);
      return true;
    }
    if (c.id == row.mask) {
      // A mask does not switch its slot on; only the map chunk sets enabled.
      read_map_definition(c, m.maps[row.slot].mask);
      return true;
    }
  }
  return false;
}

// Each case has to consume its chunk's data, because the caller looks for the next header at the
// reader's offset. For the flag chunks being present is the value, so nothing is read. A repeated
// chunk replaces the earlier value.
void read_property(const TDS_Chunk& c, TDS_Material& m) {
  switch (c.id) {
    case tds::kMatAmbient: read_material_color(c, m.ambient); break;
    case tds::kMatDiffuse: read_material_color(c, m.diffuse); break;
    case tds::kMatSpecular: read_material_color(c, m.specular); break;
    case tds::kMatShininess: m.shininess = tds_read_slider(c); break;
    case tds::kMatShininessStrength: m.shininess_strength = tds_read_slider(c); break;
    case tds::kMatTransparency: m.transparency = tds_read_slider(c); break;
    case tds::kMatFalloff: m.falloff = tds_read_slider(c); break;
    case tds::kMatReflectBlur: m.reflect_blur = tds_read_slider(c); break;
    case tds::kMatSelfIllum: m.self_illumination = tds_read_slider(c); break;
    case tds::kMatSelfIllumButton: m.self_illum_button = true; break;
    case tds::kMatTwoSided: m.two_sided = true; break;
    case tds::kMatDecal: m.decal = true; break;
    case tds::kMatAdditive: m.subtractive = false; break;
    case tds::kMatWire: m.wire = true; break;
    case tds::kMatWireSize: m.wire_size = tds_reader.Float(); break;
    case tds::kMatFaceMap: m.face_map = true; break;
    case tds::kMatFalloffInside: m.falloff_inside = true; break;
    case tds::kMatSoften: m.soften = true; break;
    case tds::kMatWireInUnits: m.wire_in_units = true; break;
    // The level is stored as read, low byte only; the switch in tds_output_material deals with
    // values it does not know.
    case tds::kMatShading: m.shading = static_cast<std::uint8_t>(tds_reader.Short() & 0xFF); break;
    case tds::kMatUseFalloff: m.use_falloff = true; break;
    case tds::kMatUseReflectBlur: m.use_reflect_blur = true; break;
    case tds::kMatAutoReflect: read_auto_reflection(m); break;
    default:
      if (!read_map_or_mask(c, m)) tds_reader.Skip(c, true, "material definition");
  }
}

const char* on_off(bool on) { return on ? "on" : "off"; }

void list_map_params(const char* label, const TDS_Map_Params& p) {
  auto rgb = [](const char* what, const float c[3]) {
    tds_debug("\t\t\t%s = %g %g %g\n", what, double{c[0]}, double{c[1]}, double{c[2]});
  };
  tds_debug("\t\t%s:\n", label);
  tds_debug("\t\t\tFilename = %s\n", p.file_name.empty() ? "none" : p.file_name.c_str());
  tds_debug("\t\t\tIgnore Map Alpha button is %s\n", on_off(p.tiling & 0x0100));
  tds_debug("\t\t\tMirror button is %s\n", on_off(p.tiling & 0x0002));
  tds_debug("\t\t\tNegative button is %s\n", on_off(p.tiling & 0x0008));
  tds_debug("\t\t\tFiltering type is %s\n", (p.tiling & 0x0020) ? "summed area tables" : "MIPmapping");
  const char* source = "RGB\n";
  // Both bits are tested before either one alone: 0x00C0 is Alpha Tint, 0x0040 Alpha Source and
  // 0x0080 Lumina Tint. The RGB Tint bit counts only when both are clear.
  if ((p.tiling & 0x0040) && (p.tiling & 0x0080))
    source = "Alpha Tint\n";
  else if (p.tiling & 0x0040)
    source = "Alpha Source\n";
  else if (p.tiling & 0x0080)
    source = "Lumina Tint\n";
  else if (p.tiling & 0x0200)
    source = "RGB Tint\n";
  tds_debug("\t\t\tRGB source is %s", source);
  rgb("Lumina tint color # 1", p.luma_tint1);
  rgb("Lumina tint color # 2", p.luma_tint2);
  rgb("RGB tint red color", p.red_tint);
  rgb("RGB tint green color", p.green_tint);
  rgb("RGB tint blue color", p.blue_tint);
  tds_debug("\t\t\tFilter blur = %g\n", double{p.blur});
  tds_debug("\t\t\tDecal mode is %s", p.decal_mode == 0 ? "'Tile'\n" : p.decal_mode == 1 ? "'Decal'\n" : "'Both'\n");
  tds_debug("\t\t\tU scale = %g\n", double{p.u_scale});
  tds_debug("\t\t\tU offset = %g\n", double{p.u_offset});
  tds_debug("\t\t\tV scale = %g\n", double{p.v_scale});
  tds_debug("\t\t\tV offset = %g\n", double{p.v_offset});
  tds_debug("\t\t\tRotation angle = %g\n", double{p.rotation});
}

void list_material_map(const char* label, const TDS_Material_Map& map) {
  tds_debug("\t%s is %s. Slider value = %g.\n", label, on_off(map.enabled), double{map.percentage});
  if (!map.enabled) return;
  list_map_params("Map Params", map.map);
  list_map_params("Mask Params", map.mask);
}

}  // namespace

// Takes the name by value because it is lower-cased in place, ASCII letters only. "Red" and "RED"
// therefore share one record, and a second entry of that name writes into the record of the first.
TDS_Material* tds_add_material_name(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (auto found = tds_materials.by_name.find(name); found != tds_materials.by_name.end())
    return tds_materials.items[found->second].get();
  auto material = std::make_unique<TDS_Material>();
  material->number = static_cast<std::int32_t>(tds_materials.items.size());
  // Only the surface name is filled in and repaired. The key stays the plain lower-cased name, so
  // that a lookup with the name from the file still finds it.
  material->name = name.empty() ? "_" : name;
  repair_surface_name(material->name);
  // Saved first, so that an import abandoned later removes it. A name is
  // unique in one file by the format, but an earlier input of the run may
  // have a surface of that name: kept apart ("red #2"), as every reader
  // keeps it. Faces without a material take the scene's own default.
  if (material->name != kTdsDefaultSurface) {
    // The unique name is written back into the record, so later surface calls reach the surface
    // made here and not the one of an earlier input.
    Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, material->name.c_str(), &material->name);
    // The default surface is made and saved only if the scene has none. An existing one is reused
    // without being saved as this import's own, so abandoning the import does not remove it.
    Lx_Surface(material->name.c_str(), Lt_CMDEND);
  } else if (int exists = 0; Lx_Handle_Name_Exists(material->name.c_str(), &exists, Lt_SURFACE, Lt_CMDEND), !exists) {
    Import_IO_SaveHandleName(Lt_SURFACE, material->name.c_str());
    Lx_Surface(material->name.c_str(), Lt_CMDEND);
  }
  ++tds_counts.surfaces;
  // Before push_back the size is the index the new record is about to get; afterwards it would be
  // one too high. The name is moved away here and must not be used below.
  tds_materials.by_name.emplace(std::move(name), tds_materials.items.size());
  tds_materials.items.push_back(std::move(material));
  // The list holds pointers to the records, so this address stays valid when the list grows.
  return tds_materials.items.back().get();
}

// Compares the name as given, so the caller has to lower-case it first. An unknown name gives null
// and makes no record.
TDS_Material* tds_lookup_material(const std::string& name) {
  auto found = tds_materials.by_name.find(name);
  return found == tds_materials.by_name.end() ? nullptr : tds_materials.items[found->second].get();
}

void tds_read_material_definition(const TDS_Chunk& block) {
  TDS_Material* m = nullptr;
  long before_name = 0;
  while (tds_reader.Offset() < block.end) {
    const TDS_Chunk c = tds_reader.Head(&block);
    if (c.id == tds::kMatName) {
      std::string name = tds_reader.String();
      tds_fix_name(name);
      // The chunks that follow apply to the record of the latest name.
      m = tds_add_material_name(name);
    } else if (!m) {
      // Nothing to apply it to yet.
      tds_reader.Skip(c, false, "material definition");
      // Counted so that a single warning after the loop covers them all.
      ++before_name;
    } else {
      read_property(c, *m);
    }
  }
  // Only a whole entry defines its material: one cut short by the end of
  // the file is not read.
  if (m) m->defined = true;
  if (before_name)
    Import_IO_Report_Error(LX_WARNING, LX_Format("The material entry at offset %llx has %ld chunks before its name; "
                                                 "they were skipped.",
                                                 static_cast<unsigned long long>(block.start), before_name));
  // Listed here, the colours are still as read; tds_output_material later clamps and normalises
  // them in place.
  if (m && tds_debug_fp) tds_list_material_definition(*m);
}

void tds_list_material_definition(const TDS_Material& m) {
  auto rgb = [](const char* what, const float c[3]) {
    tds_debug("\t%s = %g %g %g\n", what, double{c[0]}, double{c[1]}, double{c[2]});
  };
  tds_debug("\nMaterial name: '%s'\n", m.name.c_str());
  rgb("Ambient color", m.ambient);
  rgb("Diffuse color", m.diffuse);
  rgb("Specular color", m.specular);
  tds_debug("\tSelf illumination slider = %g\n", double{m.self_illumination});
  tds_debug("\tShininess = %g\n", double{m.shininess});
  tds_debug("\tShininess strength = %g\n", double{m.shininess_strength});
  tds_debug("\tTransparency = %g\n", double{m.transparency});
  tds_debug("\tTransparency falloff = %g\n", double{m.falloff});
  tds_debug((m.falloff < 0 || m.falloff_inside) ? "\tTransparent inside\n" : "\tTransparent outside\n");
  tds_debug("\tTransparency falloff enable is %s\n", on_off(m.use_falloff));
  tds_debug("\tReflection blur = %g\n", double{m.reflect_blur});
  tds_debug("\tReflection blur enable is %s\n", on_off(m.use_reflect_blur));
  tds_debug("\tWire frame shading parameters:\n");
  tds_debug("\t\tEnabled is %s\n", on_off(m.wire));
  tds_debug("\t\tThickness = %g\n", double{m.wire_size});
  tds_debug("\t\tUnits type = %s\n", m.wire_in_units ? "Units" : "Pixels");
  tds_debug("\tAutomatic reflection map parameters:\n");
  tds_debug("\t\tEnabled = %s\n", on_off(m.auto_reflect));
  tds_debug("\t\tAnti-aliasing level = %d (0=none, 3=high)\n", static_cast<int>(m.anti_alias));
  tds_debug("\t\tImage size = %d\n", static_cast<int>(m.image_size));
  tds_debug("\t\tNumber of frames to skip = %d\n", static_cast<int>(m.frames_to_skip));
  if (m.auto_reflect_flags & 0x08) tds_debug("\t\tReflection map computed on 1st frame only\n");
  // This is the bit by which automatic_reflection chooses between the flat and the cubical map.
  tds_debug((m.auto_reflect_flags & 0x10) ? "\t\tReflection map is a flat mirror\n" : "\t\tReflection map is cubical\n");
  tds_debug("\tSelf-Illumination button is %s\n", on_off(m.self_illum_button));
  tds_debug("\tTwo-sided button is %s\n", on_off(m.two_sided));
  tds_debug("\tTile button is %s\n", on_off(!m.decal));
  tds_debug("\tDecal button is %s\n", on_off(m.decal));
  tds_debug("\t'Add' button is %s\n", on_off(!m.subtractive));
  tds_debug("\t'Sub' button is %s\n", on_off(m.subtractive));
  tds_debug("\t'Face Map' button is %s\n", on_off(m.face_map));
  tds_debug("\t'Soften' button is %s\n", on_off(m.soften));
  static constexpr const char* kLevels[] = {"wireframe\n", "flat\n", "Gouraud\n", "Phong\n"};
  // The names cover 0 to 3; the test keeps a larger level from indexing past the table.
  tds_debug("\tShading level is %s", m.shading < 4 ? kLevels[m.shading] : "Unknown\n");
  list_material_map("Texture map # 1", m.maps[TDS_TEXTURE1]);
  list_material_map("Texture map # 2", m.maps[TDS_TEXTURE2]);
  list_material_map("Bump map # 2", m.maps[TDS_BUMP]);
  list_material_map("Opacity map", m.maps[TDS_OPACITY]);
  list_material_map("Reflection map", m.maps[TDS_REFLECTION]);
  list_material_map("Shininess map", m.maps[TDS_SHININESS_MAP]);
  list_material_map("Self illumination map", m.maps[TDS_SELF_ILLUM_MAP]);
  list_material_map("Specular map", m.maps[TDS_SPECULAR]);
}
