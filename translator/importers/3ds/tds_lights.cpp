// Lights (chunk 0x4600 of a named object), the ambient light (0x2100), the
// background as a solid colour, a bitmap or a gradient (0x1100 to 0x1301),
// fog (0x2200, 0x2201) and distance cueing (0x2300, 0x2301).
#include <cmath>

#include "translator/importers/3ds/tds_chunk_ids.h"
#include "translator/importers/3ds/tds_import.h"

namespace {

// Reads lights, the background, fog and distance cueing from their chunks and hands them to the
// scene. A light is built in a local record and made before its reader returns. The three records
// here outlive a call, because values are stored in one call and applied in another:
// tds_read_background keeps a colour or file name until the matching use chunk, and tds_fog_end
// and tds_cueing_end apply what tds_read_fog and tds_read_distance_cue stored. These three reach
// the scene only when TDS_SELECT_OTHER is set, but their chunks are read either way.
TDS_Background_Item background;
TDS_Fog_Item fog;
TDS_Fog_Item cueing;

void make_light(TDS_Light_Item& light, float hotspot, float falloff) {
  if (light.type == 1) {
    light.name = "defaultambient";
    if (tds_make_light(light)) ++tds_counts.lights;
    return;
  }
  // The light goes under a unique form of the object's name, and the table entry ties the file's
  // name to that form. The ambient light above has no object and needs neither.
  light.name = Import_IO_MakeNameUnique(Lt_LIGHT, tds_object.name.c_str());
  tds_add_handle_name(Lt_LIGHT, tds_object.name, light.name);
  tds_spot_angles(hotspot, falloff, &light.cutoff, &light.delta);
  if (tds_make_light(light)) ++tds_counts.lights;
}

}  // namespace

// Turns full cone angles into half angles: the cutoff, and the band between hotspot and falloff. A
// falloff of 90 and a hotspot of 72 give a cutoff of 45 and a delta of 9.
void tds_spot_angles(float hotspot, float falloff, float* cutoff, float* delta) {
  *cutoff = falloff / 2.0f;
  *delta = (falloff - hotspot) / 2.0f;
}

// Position and colour come first in the chunk, so they are read ahead of the loop. The light is
// made only after the loop, because the checks there need the final type and ranges, whatever the
// order of the sub-chunks.
void tds_read_light(const TDS_Chunk& chunk) {
  TDS_Light_Item light;
  float hotspot = 2.0f, falloff = 90.0f;
  float inner = -1.0f, outer = -1.0f;
  light.position = tds_reader.Point();
  tds_read_color(chunk, light.color);
  tds_debug("\tLight position: %g %g %g\n", double{light.position.x}, double{light.position.y},
            double{light.position.z});
  tds_debug("\tLight color: %g %g %g\n", double{light.color[0]}, double{light.color[1]}, double{light.color[2]});
  // The spotlight's own sub-chunks come in this loop too.
  while (tds_reader.Offset() < chunk.end) {
    const TDS_Chunk c = tds_reader.Head(&chunk);
    switch (c.id) {
      case tds::kSpotlight:
        light.type = 3;
        // Only the fixed fields of the spotlight chunk are consumed, which leaves the reader at
        // its first sub-chunk for the loop to take. Skipping to the chunk's end would lose the
        // shadow settings.
        light.target = tds_reader.Point();
        hotspot = tds_reader.Float();
        falloff = tds_reader.Float();
        // The negated comparison catches NaN as well as zero and negatives. The falloff is settled
        // first because the hotspot falls back to 80 percent of it: with both zero they become 180
        // and 144.
        if (!(falloff > 0.0f)) falloff = 180.0f;
        if (!(hotspot > 0.0f)) hotspot = 0.8f * falloff;
        tds_debug("\tSpotlight target: %g %g %g\n", double{light.target.x}, double{light.target.y},
                  double{light.target.z});
        tds_debug("\tSpotlight falloff angle: %g\n", double{falloff});
        tds_debug("\tSpotlight hotspot angle: %g\n", double{hotspot});
        break;
      case tds::kLightOff:
        light.enabled = false;
        break;
      case tds::kAttenuation:
        light.attenuate = true;
        tds_debug("\tAttenuation is enabled.\n");
        break;
      case tds::kSpotShadowed:
        light.shadows = true;
        tds_debug("\tSpotlight casts shadows\n");
        break;
      case tds::kLocalShadow:
        light.use_global = false;
        light.bias = tds_reader.Float();
        light.range = tds_reader.Float();
        light.map_size = tds_reader.Short();
        tds_debug("\tSpotlight shadowmap parameters: bias = %g, range = %g, size = %d\n", double{light.bias},
                  double{light.range}, static_cast<int>(light.map_size));
        break;
      case tds::kSpotSeeCone:
        tds_debug("\tSpotlight cone is visible\n");
        break;
      case tds::kSpotProjector:
        // The string is read only to move the reader past it; nothing is kept.
        tds_reader.String();
        break;
      case tds::kInnerRange:
        inner = tds_reader.Float();
        tds_debug("\tInner range = %g\n", double{inner});
        break;
      case tds::kOuterRange:
        outer = tds_reader.Float();
        tds_debug("\tOuter range = %g\n", double{outer});
        break;
      case tds::kMultiplier:
        light.intensity = tds_reader.Float();
        tds_debug("\tMultiplier = %g\n", double{light.intensity});
        break;
      default:
        tds_reader.Skip(c, true, "light");
    }
  }
  // Attenuation needs its flag and 0 < inner < outer. The starting -1 makes a missing range fail,
  // so the divisor below comes from a positive span.
  if (!light.attenuate || !(inner > 0.0f) || !(outer > 0.0f) || !(inner < outer)) {
    light.attenuate = false;
  } else {
    light.distance = inner;
    // A quarter of the span: inner 10 and outer 50 give a distance of 10 and a divisor of 10.
    light.decay_divisor = (outer - inner) * 0.2f / 0.8f;
  }
  // A shadow chunk can turn up in a light without a spotlight chunk, so this waits until the type
  // is final.
  if (light.type != 3) light.shadows = false;
  make_light(light, hotspot, falloff);
  tds_debug("\tLight enabled flag = %s\n", light.enabled ? "on" : "off");
  tds_debug(light.type == 3 ? "\tLight type = Spotlight\n" : "\tLight type = Omni-directional\n");
}

void tds_read_ambient_light(const TDS_Chunk& c) {
  TDS_Light_Item light;
  tds_read_color(c, light.color);
  // A length of 42 is the 6-byte chunk header plus two float colours of 18 bytes, each a 6-byte
  // header and three floats. The second replaces the first.
  if (c.length == 42) tds_read_color(c, light.color);
  light.type = 1;
  make_light(light, 0.0f, 0.0f);
  tds_debug("Ambient light color: %g %g %g\n", double{light.color[0]}, double{light.color[1]}, double{light.color[2]});
}

void tds_read_background(const TDS_Chunk& c) {
  // The 118 bytes are the 6-byte header, a 4-byte midpoint and six float colours of 18 bytes:
  // three colours, each given twice, of which the later copy wins.
  const bool doubled_gradient = c.length == 118;
  switch (c.id) {
    case tds::kBitmapName:
      background.bitmap = tds_reader.String();
      break;
    case tds::kUseBitmap:
      background.kind = 2;
      tds_debug("\tBackground is a bitmap, file = %s\n", background.bitmap.c_str());
      // No file name since the last background: no background.
      if (!background.bitmap.empty() && (tds_import_select_flag & TDS_SELECT_OTHER)) {
        background.bitmap_type = tds_get_filetype(background.bitmap);
        tds_set_background(background);
      }
      // Cleared whether or not it was applied, so that a later use chunk without a name chunk of
      // its own does not pick up this file again.
      background.bitmap.clear();
      break;
    case tds::kSolidBackground:
      tds_read_color(c, background.solid);
      if (c.length == 42) tds_read_color(c, background.solid);
      break;
    case tds::kUseSolidBackground:
      background.kind = 1;
      if (tds_import_select_flag & TDS_SELECT_OTHER) tds_set_background(background);
      background.bitmap.clear();
      tds_debug("\tBackground solid color: %g %g %g\n", double{background.solid[0]}, double{background.solid[1]},
                double{background.solid[2]});
      break;
    case tds::kGradient:
      background.midpoint = tds_reader.Float();
      // Top first, as the exporter and other writers (lib3ds) have it.
      for (float* color : {background.top, background.middle, background.bottom}) {
        tds_read_color(c, color);
        if (doubled_gradient) tds_read_color(c, color);
      }
      break;
    case tds::kUseGradient:
      background.kind = 3;
      if (tds_import_select_flag & TDS_SELECT_OTHER) tds_set_background(background);
      background.bitmap.clear();
      tds_debug("\tBackground is a gradient:\n");
      tds_debug("\tBackground gradient top color: %g %g %g\n", double{background.top[0]}, double{background.top[1]},
                double{background.top[2]});
      tds_debug("\tBackground gradient mid-color: %g %g %g @ %g\n", double{background.middle[0]},
                double{background.middle[1]}, double{background.middle[2]}, double{background.midpoint});
      tds_debug("\tBackground gradient bottom color: %g %g %g\n", double{background.bottom[0]},
                double{background.bottom[1]}, double{background.bottom[2]});
      break;
  }
}

void tds_read_fog(const TDS_Chunk& chunk) {
  // The reset keeps the background flag of an earlier fog chunk from carrying over. Densities are
  // divided by 100, so 25 is stored as 0.25.
  fog = {};
  fog.near_plane = tds_reader.Float();
  fog.near_blend = tds_reader.Float() / 100.0f;
  fog.far_plane = tds_reader.Float();
  fog.far_blend = tds_reader.Float() / 100.0f;
  tds_read_color(chunk, fog.color);
  while (tds_reader.Offset() < chunk.end) {
    const TDS_Chunk c = tds_reader.Head(&chunk);
    if (c.id == tds::kFogBackground)
      fog.background = true;
    else
      tds_reader.Skip(c, true, "fog");
  }
}

void tds_read_distance_cue(const TDS_Chunk& chunk) {
  cueing = {};
  // Marks the record as cueing, since fog goes through the same tds_set_fog call. No colour is
  // read here, so it stays as the reset left it.
  cueing.distance_cue = true;
  cueing.near_plane = tds_reader.Float();
  cueing.near_blend = tds_reader.Float() / 100.0f;
  cueing.far_plane = tds_reader.Float();
  cueing.far_blend = tds_reader.Float() / 100.0f;
  while (tds_reader.Offset() < chunk.end) {
    const TDS_Chunk c = tds_reader.Head(&chunk);
    if (c.id == tds::kDimBackground)
      cueing.background = true;
    else
      tds_reader.Skip(c, true, "depth cueing");
  }
}

// Has to run after tds_read_fog, whose record it applies. The listing is written even when the
// selection leaves the fog out.
void tds_fog_end() {
  if (tds_import_select_flag & TDS_SELECT_OTHER) tds_set_fog(fog);
  if (fog.background) tds_debug("\tBackground is fogged\n");
  tds_debug("\tFog far plane: %g, far density %g\n", double{fog.far_plane}, double{fog.far_blend});
  tds_debug("\tFog color: %g %g %g\n", double{fog.color[0]}, double{fog.color[1]}, double{fog.color[2]});
  tds_debug("\tFog near plane: %g, near density %g\n", double{fog.near_plane}, double{fog.near_blend});
}

void tds_cueing_end() {
  if (tds_import_select_flag & TDS_SELECT_OTHER) tds_set_fog(cueing);
  if (cueing.background) tds_debug("\tBackground is dimmed for cueing\n");
  tds_debug("\tDepth cueing far plane: %g, far density %g\n", double{cueing.far_plane}, double{cueing.far_blend});
  tds_debug("\tDepth cueing near plane: %g, near density %g\n", double{cueing.near_plane}, double{cueing.near_blend});
}
