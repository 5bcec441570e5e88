// The body of a LightWave "SURF" chunk: shading values and flags, the
// reflection map and the texture descriptions, read sub-chunk by sub-chunk
// from inside the chunk's own bytes, then handed to the toolkit's surface
// (and, for textures, to the layer builder).
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/lightwave/lw_import.h"
#include "translator/importers/lightwave/lw_messages.h"

namespace {

// lw_read_surface walks the chunk once and gives each sub-chunk a cursor of its own. A texture
// start opens a new LW_Texture_Info, surface_sub_chunk fills the shading values, and
// texture_sub_chunk changes the texture opened last. Nothing goes to the toolkit during the walk:
// the values gather in one Surface_Values, where a later sub-chunk replaces an earlier one of the
// same kind. Afterwards lw_recognise_textures has to run before lw_make_texture_layers, which
// chooses its layers by the kinds and the projection found there. In text mode the shading and
// layer calls are left out, but info and the opacity are still set.
constexpr std::uint32_t sub_tag(const char* text) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// The sub-chunks that start a texture description, in channel order.
constexpr const char* kTextureStarts[] = {"CTEX", "DTEX", "STEX", "RTEX", "TTEX", "LTEX", "BTEX"};

// A name's position is its bit in the "FLAG" word, so the order must stay and the length must
// match the ten bits printed by surface_sub_chunk.
constexpr const char* kFlagNames[] = {"Luminous_flag",       "Outline_flag",          "Smoothing_flag",
                                      "Color_Highlights_flag", "Color_Filter_flag",   "Opaque_Edge_Flag",
                                      "Transparent_edge_flag", "Sharp_Terminator_flag", "Double_Sided_flag",
                                      "Additive_flag"};

// Indexed by channel, so the order has to match kTextureStarts.
constexpr const char* kChannelLines[] = {"\t\tColor texture info:\n",        "\t\tDiffuse texture info:\n",
                                         "\t\tSpecular texture info:\n",     "\t\tReflection texture info:\n",
                                         "\t\tTranparency texture info:\n",  "\t\tLuminous texture info:\n",
                                         "\t\tBump texture info:\n"};

// A 16-bit count of 256ths: 256 gives 1.0 and 128 gives 0.5. Nothing is clamped, so larger counts
// give values above 1.
float percent(LX_Byte_Cursor& d) { return float(d.U16_BE()) / 256.0f; }

// Three bytes scaled to 0..1, 255 giving 1.0. The fourth byte is read and dropped, so the cursor
// ends after the whole four-byte value.
LdVector colour(LX_Byte_Cursor& d) {
  LdVector c;
  c.x = float(d.U8()) / 255.0f;
  c.y = float(d.U8()) / 255.0f;
  c.z = float(d.U8()) / 255.0f;
  d.U8();
  return c;
}

// Separate statements fix the order in which x, y and z are read; as arguments of one call, their
// order of evaluation would be open.
LdVector vector3(LX_Byte_Cursor& d) {
  LdVector v;
  v.x = d.F32_BE();
  v.y = d.F32_BE();
  v.z = d.F32_BE();
  return v;
}

// Takes its own copy of the name, because the conversion changes the string in place.
std::string image_name(std::string name) {
  convert_lw_filename(name, lw_strip_filepaths_from_images ? 0 : 999, true);
  return name;
}

// The initial values are what a surface gets when its chunk lacks the matching sub-chunk, for
// example glossiness 25 and refraction 1.0.
struct Surface_Values {
  LdVector colour{0, 0, 0};
  // Tells a black surface from one without "COLR"; for the latter no colour call is made.
  bool has_colour = false;
  std::uint16_t flags = 0;
  float luminosity = 0, diffuse = 0, specular = 0, reflection = 0, transparency = 0;
  std::int32_t glossiness = 25;
  std::string reflection_image;
  float seam_angle = 0, refraction = 1.0f, edge_threshold = 0;
  float smoothing_angle = 0;
  std::vector<LW_Texture_Info> textures;
  // Set when the UView image replaces a colour texture's own, so that it is used once per surface
  // and no extra texture is added for it.
  bool uview_taken = false;

  // Bits count from the lowest: flags of 0x0004 make flag(2) true.
  bool flag(int bit) const { return (flags >> bit) & 1; }
};

// Changes t, the description started last. A tag that is_texture_sub_chunk accepts but that has no
// branch here, such as "TALP", leaves t as it was.
void texture_sub_chunk(std::uint32_t tag, LX_Byte_Cursor& d, LW_Texture_Info& t, const std::string& uview_image,
                       Surface_Values& v) {
  if (tag == sub_tag("TIMG")) {
    std::string name;
    LW_Read_IFF_String(d, name);
    // The first colour texture with a "TIMG" gets the UView image in place of the file's. This
    // comes before the "(none)" test, so even a texture without an image of its own can receive
    // it.
    if (t.channel == 0 && !uview_image.empty() && !v.uview_taken) {
      name = uview_image;
      v.uview_taken = true;
    }
    t.image = name == "(none)" ? std::string() : image_name(name);
  } else if (tag == sub_tag("TWRP")) {
    // Wrapping is bit 1 of each word, so 2 and 3 turn it on while 0 and 1 do not. The width's word
    // comes first.
    t.wrap_w = (d.U16_BE() & 2) != 0;
    t.wrap_h = (d.U16_BE() & 2) != 0;
  } else if (tag == sub_tag("TFLG")) {
    // The whole word is kept for the debug listing and its low seven bits are unpacked: 0x0011
    // sets x_axis and negative.
    const std::uint16_t f = d.U16_BE();
    t.flags = static_cast<std::int16_t>(f);
    t.x_axis = f & 1;
    t.y_axis = (f >> 1) & 1;
    t.z_axis = (f >> 2) & 1;
    t.world = (f >> 3) & 1;
    t.negative = (f >> 4) & 1;
    t.blending = (f >> 5) & 1;
    t.antialias = (f >> 6) & 1;
  } else if (tag == sub_tag("TSIZ")) {
    t.size = vector3(d);
  } else if (tag == sub_tag("TREF")) {
    LW_Read_IFF_String(d, t.reference);
  } else if (tag == sub_tag("TCTR")) {
    t.centre = vector3(d);
    // Only the centre has its z negated here; size, falloff and velocity keep their signs.
    // lw_set_txtrproj_info later works with the negated centre.
    t.centre.z = -t.centre.z;
  } else if (tag == sub_tag("TFAL")) {
    t.falloff = vector3(d);
  } else if (tag == sub_tag("TVEL")) {
    t.velocity = vector3(d);
  } else if (tag == sub_tag("TCLR")) {
    t.colour = colour(d);
  } else if (tag == sub_tag("TVAL")) {
    t.value = percent(d);
  } else if (tag == sub_tag("TAMP")) {
    t.amplitude = d.F32_BE();
  } else if (tag == sub_tag("TFRQ")) {
    t.frequencies = static_cast<std::int16_t>(d.U16_BE());
  } else if (tag == sub_tag("TSP0") || tag == sub_tag("TFP0")) {
    // "TSP0" and "TFP0" bring a float and "TIP0" a count of 256ths for the same slot; the last one
    // read stays. For images, set_uv_scale divides by slots 0 and 1.
    t.param[0] = d.F32_BE();
  } else if (tag == sub_tag("TSP1") || tag == sub_tag("TFP1")) {
    t.param[1] = d.F32_BE();
  } else if (tag == sub_tag("TSP2") || tag == sub_tag("TFP2")) {
    t.param[2] = d.F32_BE();
  } else if (tag == sub_tag("TIP0")) {
    t.param[0] = percent(d);
  } else if (tag == sub_tag("TIP1")) {
    t.param[1] = percent(d);
  } else if (tag == sub_tag("TIP2")) {
    t.param[2] = percent(d);
  } else if (tag == sub_tag("TAAS")) {
    t.aa_strength = d.F32_BE();
  } else if (tag == sub_tag("TOPC")) {
    const float o = d.F32_BE();
    // Held to 0..1 because link_layer also uses 1 - opacity as a mix: 1.5 becomes 1 and leaves a
    // mix of 0.
    t.opacity = o < 0 ? 0.0f : o > 1 ? 1.0f : o;
  }
}

// Has to list each tag that texture_sub_chunk handles. A tag handled there but absent here would
// be passed over as unknown and never reach it.
bool is_texture_sub_chunk(std::uint32_t tag) {
  static constexpr const char* kIds[] = {"TIMG", "TWRP", "TFLG", "TSIZ", "TREF", "TCTR", "TFAL", "TVEL",
                                         "TCLR", "TVAL", "TAMP", "TFRQ", "TSP0", "TFP0", "TSP1", "TFP1",
                                         "TSP2", "TFP2", "TIP0", "TIP1", "TIP2", "TALP", "TAAS", "TOPC"};
  for (const char* id : kIds)
    if (tag == sub_tag(id)) return true;
  return false;
}

// One sub-chunk's value into the surface values; false for an unknown one.
bool surface_sub_chunk(std::uint32_t tag, LX_Byte_Cursor& d, Surface_Values& v) {
  if (tag == sub_tag("COLR")) {
    v.colour = colour(d);
    v.has_colour = true;
    LW_Debug("\t\tColor = %g %g %g\n", double(v.colour.x), double(v.colour.y), double(v.colour.z));
  } else if (tag == sub_tag("FLAG")) {
    v.flags = d.U16_BE();
    for (int bit = 0; bit < 10; ++bit) LW_Debug("\t\t%s = %d\n", kFlagNames[bit], int(v.flag(bit)));
  } else if (tag == sub_tag("LUMI") || tag == sub_tag("VLUM")) {
    // The older tag holds 256ths and the "V" tag a float, for one and the same field; whichever
    // comes later in the chunk wins. The next four pairs work alike.
    v.luminosity = tag == sub_tag("LUMI") ? percent(d) : d.F32_BE();
    LW_Debug("\t\tLuminosity = %g\n", double(v.luminosity));
  } else if (tag == sub_tag("DIFF") || tag == sub_tag("VDIF")) {
    v.diffuse = tag == sub_tag("DIFF") ? percent(d) : d.F32_BE();
    LW_Debug("\t\tDiffuse = %g\n", double(v.diffuse));
  } else if (tag == sub_tag("SPEC") || tag == sub_tag("VSPC")) {
    v.specular = tag == sub_tag("SPEC") ? percent(d) : d.F32_BE();
    LW_Debug("\t\tSpecular = %g\n", double(v.specular));
  } else if (tag == sub_tag("REFL") || tag == sub_tag("VRFL")) {
    v.reflection = tag == sub_tag("REFL") ? percent(d) : d.F32_BE();
    LW_Debug("\t\tReflection = %g\n", double(v.reflection));
  } else if (tag == sub_tag("TRAN") || tag == sub_tag("VTRN")) {
    v.transparency = tag == sub_tag("TRAN") ? percent(d) : d.F32_BE();
    LW_Debug("\t\tTransparency = %g\n", double(v.transparency));
  } else if (tag == sub_tag("GLOS")) {
    std::int32_t g = d.U16_BE();
    // Values above 300 become 300, and 6 to 15 all become 6; the rest stay. So 10 gives 6, while 5
    // and 16 are kept.
    if (g > 300) g = 300;
    else if (g >= 6 && g <= 15) g = 6;
    v.glossiness = g;
    LW_Debug("\t\tGlossiness = %ld\n", long(g));
  } else if (tag == sub_tag("RIMG")) {
    std::string name;
    LW_Read_IFF_String(d, name);
    v.reflection_image = image_name(name);
    LW_Debug("\t\tReflection map image filename = %s\n", v.reflection_image.c_str());
  } else if (tag == sub_tag("RFLT")) {
    // Has a branch only so that the tag counts as known; its value is not kept.
    d.U16_BE();
  } else if (tag == sub_tag("RSAN")) {
    v.seam_angle = d.F32_BE();
    LW_Debug("\t\tReflection map seam angle = %g\n", double(v.seam_angle));
  } else if (tag == sub_tag("RIND")) {
    v.refraction = d.F32_BE();
    LW_Debug("\t\tRefraction index = %g\n", double(v.refraction));
  } else if (tag == sub_tag("EDGE")) {
    v.edge_threshold = d.F32_BE();
    LW_Debug("\t\tEdge transparency threshold = %g\n", double(v.edge_threshold));
  } else if (tag == sub_tag("SMAN")) {
    // The file's angle is in radians: 1.5708 becomes about 90 degrees. It replaces the default
    // that lw_read_surface put in.
    v.smoothing_angle = d.F32_BE() * 57.29577951308232f;
    LW_Debug("\t\tSmoothing angle = %g (degrees)\n", double(v.smoothing_angle));
  } else {
    // Nothing has been read from d at this point, so the caller can still offer the sub-chunk to
    // the texture reader.
    return false;
  }
  return true;
}

void debug_textures(const std::string& name, const std::vector<LW_Texture_Info>& textures) {
  if (!lw.debug || !lw_output_debug_info) return;
  bool first = true;
  for (const LW_Texture_Info& t : textures) {
    if (t.type.empty()) continue;
    // The heading waits for the first texture with a type, so a surface without one prints no bare
    // heading.
    if (first) LW_Debug("\tTexture descriptions for surface '%s':\n", name.c_str());
    first = false;
    LW_Debug("%s", kChannelLines[t.channel < 7 ? t.channel : 0]);
    LW_Debug("\t\t\tTexture description = %s\n", t.type.c_str());
    if (!t.image.empty()) LW_Debug("\t\t\tImage filename = %s\n", t.image.c_str());
    const std::pair<const char*, const LdVector*> triples[] = {{"color", &t.colour},
                                                               {"size", &t.size},
                                                               {"center", &t.centre},
                                                               {"falloff", &t.falloff},
                                                               {"velocity", &t.velocity}};
    for (const auto& [label, v] : triples)
      LW_Debug("\t\t\tTexture's %s = (%g, %g, %g)\n", label, double(v->x), double(v->y), double(v->z));
    LW_Debug("\t\t\tIntensity = %g\n\t\t\tAmplitude = %g\n\t\t\tNumber of frequencies/wave sources = %d\n",
             double(t.value), double(t.amplitude), int(t.frequencies));
    for (int k = 0; k < 3; ++k) LW_Debug("\t\t\tParameter %d = %g\n", k + 1, double(t.param[k]));
    LW_Debug("\t\t\tWrap X flag = %d\n\t\t\tWrap Y flag = %d\n\t\t\tX axis flag = %d\n\t\t\tY axis flag = %d\n"
             "\t\t\tZ axis flag = %d\n\t\t\tWorld coordinates flag = %d\n\t\t\tNegative image flag = %d\n"
             "\t\t\tPixel blending flag = %d\n\t\t\tAntialiasing flag = %d\n\t\t\tTexture flag = 0x%x\n",
             int(t.wrap_w), int(t.wrap_h), int(t.x_axis), int(t.y_axis), int(t.z_axis), int(t.world),
             int(t.negative), int(t.blending), int(t.antialias), unsigned(std::uint16_t(t.flags)));
  }
}

// Called only when there is an image and the reflection is above 0. The base name goes into the
// texture's name alone; the toolkit still gets the image's name as it was stored.
void reflection_map(const std::string& name, const Surface_Values& v) {
  std::string file = v.reflection_image;
  if (!lw_strip_filepaths_from_images) {
    std::string base;
    Lx_ExtractBaseFileName(file.c_str(), base, 0);
    file = base;
  }
  const std::string texture = "rmap: " + file;
  LdToken type = nullptr;
  Lx_Determine_Image_File_Type(v.reflection_image.c_str(), &type);
  // If no file type was determined, type is still null and IFF is named instead.
  Lx_Texture(texture.c_str(), Lt_IMAGE, Lt_TEXTUREIMAGE, type ? type : Lt_IFF, v.reflection_image.c_str(),
             Lt_CMDSEP, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_FROM, lw.image_folder.c_str(), Lt_CMDEND);
  float reflection = v.reflection;
  float seam = v.seam_angle;
  // The matrix is reset before the rotation, so the seam angle is the map's whole turn about Y and
  // does not add to an earlier one.
  Lx_Surface(name.c_str(), Lt_SPHENVMAP, Lt_ENABLED, Lt_ON, Lt_REFLECTCOEFF, &reflection, Lt_TEXTURELINK,
             texture.c_str(), Lt_RESETMATRIX, Lt_ROTATE, Lt_YAXIS, &seam, Lt_CMDSEP, Lt_CMDEND);
}

}  // namespace

// Without info, the textures are neither recognised nor made into layers. An empty uview_image
// means that there is none for this surface.
void lw_read_surface(LX_Byte_Cursor& data, const std::string& surface_name, std::int16_t text_mode,
                     LW_Surface_Info* info, const std::string& uview_image) {
  LW_Debug("\tSURF chunk: Parsing surface definition '%s'\n", surface_name.c_str());
  // The caller has turned the file's name into the scene's: translating it
  // again would take it for another object's surface of that file name.
  const std::string& name = surface_name;
  Surface_Values v;
  // Stands until an "SMAN" sub-chunk gives the surface its own angle.
  v.smoothing_angle = lw_smoothing_angle;
  // A header is six bytes, four of tag and two of size; fewer bytes left at the end are ignored.
  while (data.Remaining() >= 6) {
    const std::size_t at = data.Size() - data.Remaining();  // within the SURF chunk's data
    const std::uint32_t tag = data.U32_BE();
    const std::uint16_t size = data.U16_BE();
    // IFF data is padded to an even length: a size of 5 takes up 6 bytes.
    const std::size_t padded = std::size_t(size) + (size & 1);
    char id[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    // The walk stops here because the next header cannot be found, but what was read before is
    // still applied.
    if (size > data.Remaining()) {
      Import_IO_Report_Error(LX_WARNING, LX_Format(kLwSubChunkPastSurf, name.c_str(), id));
      break;
    }
    // data has now moved past the whole sub-chunk, so a branch that reads fewer bytes than size
    // does not shift the next header.
    LX_Byte_Cursor d(data.Take(size));
    // An odd sub-chunk at the very end may lack its pad byte.
    if (padded > size && !data.At_End()) data.Skip(1);
    bool started = false;
    for (std::uint16_t c = 0; c < 7; ++c)
      if (tag == sub_tag(kTextureStarts[c])) {
        LW_Texture_Info t;
        // The position in kTextureStarts is the channel number: "BTEX" gives 6, which is kBump in
        // lw_textures.cpp.
        t.channel = c;
        LW_Read_IFF_String(d, t.type);
        v.textures.push_back(std::move(t));
        started = true;
      }
    if (started) continue;
    if (surface_sub_chunk(tag, d, v)) continue;
    if (is_texture_sub_chunk(tag)) {
      // Before the first texture start there is nothing to apply them to.
      if (!v.textures.empty()) texture_sub_chunk(tag, d, v.textures.back(), uview_image, v);
      continue;
    }
    // Passed over by its length, as IFF readers do; said when warnings are.
    if (lw_print_warnings)
      LX_Report_Record_Passed_Over(
          kLwEntryName, "LightWave", lw.object_path.c_str(),
          LX_Byte_Place(lw.file_offset + 8 + at),
          LX_Format("a sub-chunk of the unknown kind '%s' in surface '%s', %lu bytes long", id, name.c_str(),
                    static_cast<unsigned long>(size)));
    LW_Debug("\t\tUnrecognized sub-Chunk name: '%s', size = %lu\n", id, (unsigned long)size);
  }
  // The UView image goes to the first colour texture, or to one of its own.
  if (!uview_image.empty() && !v.uview_taken) {
    LW_Texture_Info t;
    t.channel = 0;
    // Must be spelt as in kImageMapTypes to be recognised as projection 0. The texture goes last,
    // so an image map from the chunk itself still decides the projection.
    t.type = "Planar Image Map";
    t.image = uview_image;
    v.textures.push_back(std::move(t));
  }
  if (info) {
    info->smoothing = v.flag(2);
    info->smoothing_angle = v.smoothing_angle;
    // The axis and world flags come from the first texture in the chunk; lw_recognise_textures
    // then adds the projection with its centre and size.
    const LW_Texture_Info* first = v.textures.empty() ? nullptr : &v.textures.front();
    info->x_axis = first && first->x_axis;
    info->y_axis = first && first->y_axis;
    info->z_axis = first && first->z_axis;
    info->world = first && first->world;
    lw_recognise_textures(v.textures, *info);
  }
  if (!text_mode) {
    if (v.has_colour) Lx_Surface(name.c_str(), Lt_COLOR, Lt_RGB, &v.colour, Lt_CMDEND);
    std::int32_t glossiness = v.glossiness;
    // The colour highlights flag, bit 3, becomes a metal value of 1 or 0.
    float metal = v.flag(3) ? 1.0f : 0.0f;
    float luminosity = v.luminosity, diffuse = v.diffuse, specular = v.specular, reflection = v.reflection;
    // An index below 1 is raised to 1, so 0.5 is sent as 1.
    float refraction = v.refraction < 1.0f ? 1.0f : v.refraction;
    Lx_Surface(name.c_str(), Lt_MODEL, Lt_PHONG, Lt_SHININESS, &glossiness, Lt_METAL, &metal, Lt_CMDSEP,
               Lt_SHADINGCOEFFS, Lt_AMBIENT, &luminosity, Lt_DIFFUSE, &diffuse, Lt_SPECULAR, &specular, Lt_LUMINOUS,
               &luminosity, Lt_REFLECT, &reflection, Lt_IOR, &refraction, Lt_CMDSEP, Lt_CMDEND);
    if (!v.reflection_image.empty() && v.reflection > 0) reflection_map(name, v);
  }
  debug_textures(name, v.textures);
  // Has to follow the calls above: procedural textures ask the toolkit for the surface's colour,
  // and a specular layer sets metal to 1, which the phong call would overwrite.
  if (!text_mode && info) lw_make_texture_layers(name, v.textures, info->projection);
  // Opacity is the complement of transparency, held to 0..1: 0.3 gives 0.7 and 1.2 gives 0.
  float face = 1.0f - v.transparency;
  face = face < 0 ? 0.0f : face > 1 ? 1.0f : face;
  Lx_Surface(name.c_str(), Lt_OPACITY, Lt_FACECOEFF, &face, Lt_CMDEND);
  const bool opaque_edge = v.flag(5), transparent_edge = v.flag(6);
  if (opaque_edge || transparent_edge) {
    float coefficient = 0;
    // With a threshold of 0.25 an opaque edge gets 0.75 and a transparent one 0.25. If both flags
    // are set, the transparent edge wins because it is tested last.
    if (opaque_edge) coefficient = 1.0f - v.edge_threshold;
    if (transparent_edge) coefficient = v.edge_threshold;
    coefficient = coefficient < 0 ? 0.0f : coefficient > 1 ? 1.0f : coefficient;
    float exponent = 1.0f;
    Lx_Surface(name.c_str(), Lt_OPACITY, Lt_EDGECOEFF, &coefficient, Lt_EDGEEXP, &exponent, Lt_EDGE, Lt_ENABLED,
               Lt_ON, Lt_CMDEND);
  }
}
