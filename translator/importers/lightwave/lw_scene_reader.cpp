// The LightWave scene reader: the keyword table, the values, motion and
// envelope blocks of a scene file, the scene's root object and instance,
// and the keyword loop that collects the scene and calls its building
// steps in order. Any value that cannot be read ends the import with the
// line and the keyword it belonged to.
#include <cctype>
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/common/import_numbers.h"
#include "translator/importers/lightwave/lw_messages.h"
#include "translator/importers/lightwave/lw_scene.h"

namespace {

// What the keyword loop does for a word of the table. Ignored rows still count as keywords: they
// end the search in Next_Keyword and become last_keyword, while their values are left unread and
// passed over by the following search.
enum class Kw : std::uint8_t {
  Ignored,
  LoadObject, AddNullObject, AddBone, ObjectMotion, ParentObject, PivotPoint,
  AddLight, LightColor, LgtIntensity, LightType, LightMotion, ConeAngle, EdgeAngle, Falloff,
  ShadowType, ShadowMapSize, ShadowFuzziness, UseConeAngle, TargetObject,
  AmbientColor, AmbIntensity, CameraMotion, ZoomFactor, CustomSize, Resolution,
  FirstFrame, LastFrame, FrameStep, LookAheadFrames, FramesPerSecond,
  BackdropColor, SolidBackdrop, ZenithOnly, ZenithColor, SkyColor, GroundColor, NadirColor, BGImage,
  Envelope, EndBehavior, LightName,
};

struct Keyword_Row {
  const char* text;
  Kw action;
};

// The keywords of scene files in their alphabetical order (case ignored,
// "(envelope)" as "envelope"); matched exactly, case included.
constexpr Keyword_Row kKeywords[] = {
    {"AdaptiveSampling", Kw::Ignored},  {"AdaptiveThreshold", Kw::Ignored}, {"AddBone", Kw::AddBone},
    {"AddLight", Kw::AddLight},         {"AddNullObject", Kw::AddNullObject}, {"AmbientColor", Kw::AmbientColor},
    {"AmbIntensity", Kw::AmbIntensity}, {"AnimatedDither", Kw::Ignored},    {"Antialiasing", Kw::Ignored},
    {"BackdropColor", Kw::BackdropColor}, {"BGImage", Kw::BGImage},         {"BlurLength", Kw::Ignored},
    {"CameraMotion", Kw::CameraMotion}, {"ConeAngle", Kw::ConeAngle},       {"CustomSize", Kw::CustomSize},
    {"DepthOfField", Kw::Ignored},      {"DitherIntensity", Kw::Ignored},   {"EdgeAngle", Kw::EdgeAngle},
    {"EnableLensFlare", Kw::Ignored},   {"EnableShadowMaps", Kw::Ignored},  {"EndBehavior", Kw::EndBehavior},
    {"(envelope)", Kw::Envelope},       {"Falloff", Kw::Falloff},           {"FieldRendering", Kw::Ignored},
    {"FilmSize", Kw::Ignored},          {"FilterType", Kw::Ignored},        {"FirstFrame", Kw::FirstFrame},
    {"FogEffect", Kw::Ignored},         {"FogType", Kw::Ignored},           {"FramesPerSecond", Kw::FramesPerSecond},
    {"FrameStep", Kw::FrameStep},       {"GridSize", Kw::Ignored},          {"GroundColor", Kw::GroundColor},
    {"LastFrame", Kw::LastFrame},       {"LayoutGrid", Kw::Ignored},        {"LensFlare", Kw::Ignored},
    {"Letterbox", Kw::Ignored},         {"LgtIntensity", Kw::LgtIntensity}, {"LightColor", Kw::LightColor},
    {"LightMotion", Kw::LightMotion},   {"LightName", Kw::LightName},       {"LightType", Kw::LightType},
    {"LoadObject", Kw::LoadObject},     {"LookAheadFrames", Kw::LookAheadFrames}, {"Metamorph", Kw::Ignored},
    {"MorphSurfaces", Kw::Ignored},     {"MorphTarget", Kw::Ignored},       {"MotionBlur", Kw::Ignored},
    {"NadirColor", Kw::NadirColor},     {"ObjDissolve", Kw::Ignored},       {"ObjectMotion", Kw::ObjectMotion},
    {"ObjPolygonEdges", Kw::Ignored},   {"Overscan", Kw::Ignored},          {"ParentObject", Kw::ParentObject},
    {"PathAlignment", Kw::Ignored},     {"PivotPoint", Kw::PivotPoint},     {"PixelAspectRatio", Kw::Ignored},
    {"RayTraceEffects", Kw::Ignored},   {"RenderMode", Kw::Ignored},        {"Resolution", Kw::Resolution},
    {"ShadowCasting", Kw::Ignored},     {"ShadowFuzziness", Kw::ShadowFuzziness}, {"ShadowMapSize", Kw::ShadowMapSize},
    {"ShadowOptions", Kw::Ignored},     {"ShadowType", Kw::ShadowType},     {"ShowBGImage", Kw::Ignored},
    {"ShowBones", Kw::Ignored},         {"ShowCamera", Kw::Ignored},        {"ShowFogRadius", Kw::Ignored},
    {"ShowLights", Kw::Ignored},        {"ShowMotionPath", Kw::Ignored},    {"ShowObjects", Kw::Ignored},
    {"ShowRedraw", Kw::Ignored},        {"ShowSafeAreas", Kw::Ignored},     {"SkyColor", Kw::SkyColor},
    {"SolidBackdrop", Kw::SolidBackdrop}, {"TargetObject", Kw::TargetObject}, {"UseConeAngle", Kw::UseConeAngle},
    {"ViewAimpoint", Kw::Ignored},      {"ViewDirection", Kw::Ignored},     {"ViewMode", Kw::Ignored},
    {"ViewZoomFactor", Kw::Ignored},    {"ZenithColor", Kw::ZenithColor},   {"ZenithOnly", Kw::ZenithOnly},
    {"ZoomFactor", Kw::ZoomFactor},
};
// Catches a row lost or doubled while editing; change the number together with the table.
static_assert(std::size(kKeywords) == 85);

// A linear search that returns a pointer into the constant table, so the row stays valid for the
// whole run. A null result is how Next_Keyword tells a value or an unknown word from a keyword.
const Keyword_Row* lookup(std::string_view word) {
  for (const Keyword_Row& row : kKeywords)
    if (word == row.text) return &row;
  return nullptr;
}

// Counts Envelope calls open at the same time: the 32nd nested block is still read, the 33rd ends
// the import.
constexpr int kEnvelopeDepthLimit = 32;
// Also a row of the table: where a number is expected, the readers compare with this word
// themselves; where a keyword is expected, the loop meets it as Kw::Envelope.
constexpr char kEnvelopeWord[] = "(envelope)";

float clamp01(float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; }

// Scenes of LightWave 6 and later (version 3 on) hold their values in
// another layout, which this reader does not know.
constexpr long kLastSceneVersion = 2;

// The version number that follows "LWSC" at the start of the scene, 0 when
// no number follows.
long scene_version(std::span<const unsigned char> head) {
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  // The four letters are skipped, not checked. A head shorter than that fails both loop conditions
  // at once and gives 0.
  std::size_t at = std::string_view("LWSC").size();
  while (at < text.size() && LX_Is_Name_Blank(text[at])) ++at;
  long version = 0;
  // Nine digits at most keep the result at or below 999999999, which fits a 32-bit long. "LWSC 3"
  // gives 3, above kLastSceneVersion.
  for (int digits = 0; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 9;
       ++at, ++digits)
    version = version * 10 + (text[at] - '0');
  return version;
}

}  // namespace

// Reports first, then aborts. The callers count on not getting control back: Real would otherwise
// return the value it just refused, and Envelope has no other stop at its depth limit.
void LWS_Reader::Syntax_Error(const char* message) {
  Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(kLwSyntax, message, int(text.Lines() - 1), last_keyword.c_str()));
  Import_IO_Abort_Import(message);
}

// For input that ends where something more was needed; `where` says what was being read. The
// keyword is added only once one has been met, since last_keyword is empty before that.
void LWS_Reader::Cut_Short(const char* where) {
  LX_Report_Cut_File(kLwEntryName, "LightWave", path.c_str(), LX_Format("line %lld", text.Line_Number()),
                     last_keyword.empty() ? std::string(where)
                                          : LX_Format("%s, after its '%s' keyword", where, last_keyword.c_str()),
                     "");
  Import_IO_Abort_Import(where);  // not reached: the report leaves
}

// Tells apart two kinds of bad input: a word that is no number gives false, and the caller picks
// warning or error; a number that fails LX_Number_Held goes to LX_Refuse_Number. The first
// character must be a digit, '-' or 'e', so ".5" gives false even if it parses. As `value` may
// already be written by then, use it only after a true result.
bool LWS_Reader::Real_Word(std::string_view word, float* value) {
  if (!Import_Parse_Float(word, value)) return false;
  if (!LX_Number_Held(*value)) LX_Refuse_Number("LightWave", path.c_str(), text.Line_Number(), word);
  const char c = word[0];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == 'e';
}

// Same text as Syntax_Error, but control comes back, so the caller has to go on with values that
// still make sense.
void LWS_Reader::Syntax_Warning(const char* message) {
  Import_IO_Report_Error(LX_WARNING, LX_Format(kLwSyntax, message, int(text.Lines() - 1), last_keyword.c_str()));
}

// Reads one number, or a whole envelope block standing in its place, of which only the first key's
// value is used; a block without keys counts as 0. Envelope reads its own values through here, so
// the two call each other, up to kEnvelopeDepthLimit.
float LWS_Reader::Real() {
  std::string_view word;
  if (!text.Next_Word(&word)) Cut_Short(kLwCutNumber);
  if (word == kEnvelopeWord) {
    // The other keys are dropped with this local, but Envelope has still marked the scene as
    // animated.
    LWS_Motion envelope;
    Envelope(&envelope);
    return envelope.keys.empty() ? 0.0f : envelope.keys.front().position.x;
  }
  float value = 0;
  if (!Real_Word(word, &value)) Syntax_Error(kLwFloat);
  return value;
}

std::int32_t LWS_Reader::Integer() {
  std::string_view word;
  if (!text.Next_Word(&word)) Cut_Short(kLwCutNumber);
  if (word == kEnvelopeWord) {
    LWS_Motion envelope;
    Envelope(&envelope);
    const float v = envelope.keys.empty() ? 0.0f : envelope.keys.front().position.x;
    // Casting a float outside the int range is undefined, so the ends are cut off first;
    // 2147483520 is the largest float below 2^31. A first key of 3e9 gives INT32_MAX, one of 2.9
    // gives 2.
    return v > 2147483520.0f ? INT32_MAX : v < -2147483520.0f ? INT32_MIN : static_cast<std::int32_t>(v);
  }
  std::int64_t value = 0;
  const char c = word.empty() ? 0 : word[0];
  // The first character is tested before parsing, so "+5" and an empty word are refused whatever
  // the parser would accept.
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-') || !Import_Parse_Integer(word, &value))
    Syntax_Error(kLwInt);
  return static_cast<std::int32_t>(value);
}

// Mirrors the z axis: 1 2 3 in the file becomes (1, 2, -3). The three reads are separate
// statements because each consumes words, and their order must follow the file.
LdVector LWS_Reader::Position() {
  LdVector p;
  p.x = Real();
  p.y = Real();
  p.z = -Real();
  return p;
}

// Turns components of 0 to 255 into 0 to 1, cutting off what lies outside: 51 gives 0.2, 300 gives
// 1, -5 gives 0. A component may be an envelope, since Integer takes its first key.
LdVector LWS_Reader::Colour() {
  LdVector c;
  c.x = clamp01(float(Integer()) / 255.0f);
  c.y = clamp01(float(Integer()) / 255.0f);
  c.z = clamp01(float(Integer()) / 255.0f);
  return c;
}

// Takes the rest of the line instead of one word, so names may hold spaces. It ends at the first
// tab, is trimmed, and is then cut to 255 bytes.
std::string LWS_Reader::Name() {
  if (!text.Skip_Blanks()) Cut_Short(kLwCutName);
  std::string_view rest = text.Rest_Of_Line();
  const std::size_t tab = rest.find('\t');
  if (tab != std::string_view::npos) rest = rest.substr(0, tab);
  rest = LX_Trim_Name(rest);
  if (rest.size() > 255) rest = rest.substr(0, 255);
  return std::string(rest);
}

// Passes over everything that is not in the table, which is how unread values and unknown keywords
// disappear. A value spelled exactly like a keyword is therefore taken for one. No row has an
// empty text, so an empty result can only mean the end of the input.
std::string_view LWS_Reader::Next_Keyword() {
  std::string_view word;
  while (text.Next_Word(&word))
    if (lookup(word)) return word;
  return {};
}

// The "EndBehavior" that closes a block, its value kept on the last key.
namespace {
// Runs after the last key of a block. Next_Keyword skips extra values before the closing word.
// Messages from here name the keyword that opened the block, as last_keyword is not changed.
void end_behaviour(LWS_Reader& r, LWS_Motion& motion) {
  const std::string_view word = r.Next_Keyword();
  if (word.empty()) r.Cut_Short(kLwCutEndBehavior);
  if (word != "EndBehavior") {
    r.Syntax_Warning(kLwEndBehavior);
    return;
  }
  const std::int16_t value = r.Short();
  if (!motion.keys.empty()) motion.keys.back().end_behaviour = value;
}
}  // namespace

// Reads a block of one word, a channel count and a key count, then the keys with nine channels and
// five further values, and last the EndBehavior. Clearing first keeps keys of an earlier object,
// light or camera block from surviving when this one has none.
void LWS_Reader::Motion(LWS_Motion& motion) {
  motion.Clear();
  std::string_view name;
  if (!text.Next_Word(&name)) Cut_Short(kLwCutNumber);
  Integer();  // channel count: the layout is fixed at nine channels
  const std::int16_t n = Short();
  // No EndBehavior is looked for without keys; if one follows, the keyword loop takes it and does
  // nothing.
  if (n <= 0) return;
  // The 16-bit count limits this allocation to 32767 keys, however short the file is.
  motion.keys.resize(std::size_t(n));
  for (LWS_Key& k : motion.keys) {
    // The reads follow the order of the file. Position flips z for the place only; the scale below
    // is read value by value and keeps its signs.
    k.position = Position();
    k.heading = Real();
    k.pitch = Real();
    k.bank = Real();
    k.scale.x = Real();
    k.scale.y = Real();
    k.scale.z = Real();
    k.frame = Short();
    k.linear = Short();
    k.tension = Real();
    k.continuity = Real();
    k.bias = Real();
  }
  end_behaviour(*this, motion);
  motion.read = true;
  // A single key is a fixed placement, so it takes two to make the scene animated. Envelope sets
  // the flag from one key on.
  if (n >= 2) scn.animated = true;
}

// Reads a block like Motion's but without the leading word and with one value per key, held in
// position.x. With a null `keep` the block is read only to get past it, and the keys go to
// `local`.
void LWS_Reader::Envelope(LWS_Motion* keep) {
  // Envelopes may stand for values inside envelopes: the nesting is capped.
  if (lw.depth >= kEnvelopeDepthLimit) Syntax_Error(kLwEnvelopeDepth);
  ++lw.depth;
  LWS_Motion local;
  LWS_Motion& motion = keep ? *keep : local;
  motion.Clear();
  Integer();
  const std::int16_t n = Short();
  if (n > 0) {
    motion.keys.resize(std::size_t(n));
    // The reference `k` stays good while Real reads nested envelopes, because those fill motions
    // of their own and do not resize this vector.
    for (LWS_Key& k : motion.keys) {
      k.position.x = Real();
      k.frame = Short();
      k.linear = Short();
      k.tension = Real();
      k.continuity = Real();
      k.bias = Real();
    }
    end_behaviour(*this, motion);
    motion.read = true;
    scn.animated = true;
  }
  --lw.depth;
}

// Returns 1 when the scene was built, and 0 for a newer scene version, a stop by the user or a
// scene with no readable object file. Lights, camera, ambient light and background are made in
// mode 0 only; their keywords are still read in other modes.
int LW_Read_Scene_File(LX_File_Reader& file, const char* path, std::int16_t mode) {
  // Checked before the reader and the root nodes exist, so a refused scene leaves nothing behind.
  if (const long version = scene_version(file.Peek(64)); version > kLastSceneVersion) {
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(kLwSceneVersion, path, version));
    return 0;
  }
  LWS_Reader r(file, path, mode);
  // The depth is shared state outside the reader. An import that ended inside an envelope never
  // reached the decrement there, so the count starts afresh for each scene.
  lw.depth = 0;
  const std::string path_text = path;
  const std::size_t slash = path_text.find_last_of('/');
  // The slash is kept, so a file name can be appended directly: "scenes/a.lws" gives "scenes/".
  if (slash != std::string::npos) r.folder = path_text.substr(0, slash + 1);
  r.text.Next_Line();  // "LWSC" and its version are passed over as words

  const std::string base = LX_Lower_Case(Import_IO_ExtractBaseFileName(path));
  const std::string root = base + kLwFromSceneFile;
  // The names are saved in the reader, and the calls below use those rather than `root`, which may
  // already be taken. The object must exist before its instance, and the instance before it is
  // attached to the world.
  Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, root.c_str(), &r.root_object);
  Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, root.c_str(), &r.root_instance);
  Lx_Add_Empty_Node(Lt_OBJECT, r.root_object.c_str(), Lt_CMDEND);
  Lx_Add_Instance(Lt_INSTANCE, r.root_instance.c_str(), Lt_OBJECT, r.root_object.c_str(), Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, r.root_instance.c_str(), Lt_INSTANCE, "world", Lt_CMDEND);
  Import_IO_Set_Root_Imported_Instance_Name(r.root_instance.c_str());

  int pass = 0;
  for (;;) {
    // Progress is reported and a stop by the user noticed on every tenth keyword, ignored ones
    // included.
    if (++pass == 10) {
      pass = 0;
      Import_Progress_Record progress{20, static_cast<std::int32_t>(file.Position()),
                                      static_cast<std::int32_t>(file.Size()), static_cast<std::int32_t>(lw.counts.objects),
                                      static_cast<std::int32_t>(lw.counts.polygons)};
      if (Import_IO_Check_For_Abort(&progress)) return 0;
    }
    const std::string_view word = r.Next_Keyword();
    // The end of the file is normal here, between keywords; inside a value it goes to Cut_Short.
    if (word.empty()) break;
    // Not null: Next_Keyword returns only words that lookup has found.
    const Keyword_Row* row = lookup(word);
    // Set before any value is read, so that messages name the right keyword.
    r.last_keyword = row->text;
    LWS_Scene_Params& s = r.scn;
    switch (row->action) {
      case Kw::LoadObject: r.Load_Object(r.Name()); break;
      case Kw::AddNullObject: r.Add_Null_Object(r.Name()); break;
      case Kw::AddBone:
        // The motion read so far belongs to the object and is applied before a bone's ObjectMotion
        // overwrites it. With `current` empty, ParentObject and PivotPoint lines of the bone no
        // longer touch the object.
        r.Apply_Object_Motion(r.current);
        r.current.clear();
        break;
      case Kw::ObjectMotion: r.Motion(s.object_motion); break;
      case Kw::ParentObject: {
        const std::int16_t n = r.Short();
        // Numbers from 1; 0 and below mean no parent.
        if (!r.current.empty() && !r.objects.empty()) r.objects.back().parent = n > 0 ? n - 1 : -1;
        break;
      }
      case Kw::PivotPoint:
        if (!r.current.empty()) r.Set_Pivot();
        break;
      case Kw::AddLight: r.Start_Light(); break;
      // The pending flag makes the code after the loop build the last light, which has no later
      // AddLight to follow it.
      case Kw::LightColor: s.light_fields.colour = r.Colour(); s.light_pending = true; break;
      case Kw::LgtIntensity: s.light_fields.intensity = r.Real(); s.light_pending = true; break;
      case Kw::LightType: s.light_fields.type = r.Short(); s.light_pending = true; break;
      case Kw::LightMotion: r.Motion(s.light_motion); s.light_pending = true; break;
      case Kw::ConeAngle: s.light_fields.cone_angle = r.Real(); break;
      case Kw::EdgeAngle: s.light_fields.edge_angle = r.Real(); break;
      case Kw::Falloff: s.light_fields.falloff = r.Real(); break;
      case Kw::ShadowType: s.light_fields.shadow_type = r.Short(); s.light_pending = true; break;
      case Kw::ShadowMapSize: s.light_fields.shadow_map_size = r.Short(); s.light_pending = true; break;
      // Read and dropped, which also gets past an envelope in place of the number. UseConeAngle,
      // TargetObject and Resolution are treated alike.
      case Kw::ShadowFuzziness: r.Real(); s.light_pending = true; break;
      case Kw::UseConeAngle: r.Short(); s.light_pending = true; break;
      case Kw::TargetObject: r.Short(); break;
      case Kw::AmbientColor: {
        LdVector c = r.Colour();
        // The colour is read in any mode, so a bad value ends the import even when no light is
        // set.
        if (r.mode == 0) Lx_Light("defaultambient", Lt_COLOR, Lt_RGB, &c, Lt_CMDEND);
        break;
      }
      case Kw::AmbIntensity: {
        float v = r.Real();
        if (r.mode == 0) Lx_Light("defaultambient", Lt_INTENSITY, &v, Lt_CMDEND);
        break;
      }
      case Kw::CameraMotion: r.Motion(s.camera_motion); break;
      case Kw::ZoomFactor: {
        // A bad zoom factor is reported and the reading goes on.
        std::string_view value;
        if (!r.text.Next_Word(&value)) {
          r.Syntax_Warning(kLwFloat);
          break;
        }
        // Read into a local so that a refused word leaves the earlier zoom factor as it was.
        float zoom = 0;
        if (value == kEnvelopeWord) {
          // Unlike the other numbers, the zoom keeps its whole envelope; zoom_factor holds the
          // first key's value besides.
          r.Envelope(&s.zoom_envelope);
          s.zoom_factor = s.zoom_envelope.keys.empty() ? 0.0f : s.zoom_envelope.keys.front().position.x;
        } else {
          if (r.Real_Word(value, &zoom))
            s.zoom_factor = zoom;
          else
            r.Syntax_Warning(kLwFloat);
        }
        break;
      }
      case Kw::CustomSize:
        s.custom_width = r.Short();
        s.custom_height = r.Short();
        break;
      case Kw::Resolution: r.Short(); break;
      case Kw::FirstFrame: s.first_frame = r.Integer(); break;
      case Kw::LastFrame: s.last_frame = r.Integer(); break;
      case Kw::FrameStep:
      case Kw::LookAheadFrames: r.Integer(); break;
      case Kw::FramesPerSecond: {
        const float fps = r.Real();
        // Key times divide by the rate: a rate of 0 or below is refused.
        if (fps > 0)
          s.frames_per_second = fps;
        else
          r.Syntax_Warning(kLwFpsRefused);
        break;
      }
      case Kw::BackdropColor: s.backdrop = r.Colour(); break;
      case Kw::SolidBackdrop: s.solid_backdrop = r.Short(); break;
      case Kw::ZenithOnly: s.zenith_only = r.Short(); break;
      case Kw::ZenithColor: s.zenith = r.Colour(); break;
      case Kw::SkyColor: s.sky = r.Colour(); break;
      case Kw::GroundColor: s.ground = r.Colour(); break;
      case Kw::NadirColor: s.nadir = r.Colour(); break;
      case Kw::BGImage: {
        std::string_view name;
        if (!r.text.Next_Word(&name)) r.Cut_Short(kLwCutName);
        // One word only, so unlike Name the image name ends at a blank. It is copied out of the
        // text before the conversion changes it in place.
        s.background_image.assign(name);
        convert_lw_filename(s.background_image, 0, true);
        break;
      }
      // Reached when the keyword before did not read its value, as with "ObjDissolve (envelope)".
      // The block is read through and dropped, though its keys still mark the scene as animated.
      case Kw::Envelope: r.Envelope(nullptr); break;
      case Kw::Ignored:
      case Kw::EndBehavior:
      case Kw::LightName: break;
    }
  }

  // A scene none of whose object files could be read (LWO2 objects, files
  // not found) holds nothing it was written for: a failed input, not an
  // empty one. Scenes of null objects, lights and cameras alone still read.
  if (r.objects_read == 0 && r.objects_unread + r.objects_missing > 0) {
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(kLwNoObjectRead, path));
    return 0;
  }
  // No later keyword follows the last object, so its motion is applied here.
  r.Apply_Object_Motion(r.current);
  // Waits until all objects are read, since an object may name a parent that comes later in the
  // file.
  r.Apply_Parenting();
  if (mode == 0 && r.scn.light_pending) r.Apply_Light();
  if (mode == 0) r.Make_Camera();
  // Needed only when some motion or envelope set the animated flag, and left out when only the
  // first keyframe is imported.
  if (mode == 0 && !lw_import_keyframe0_only && r.scn.animated) r.Set_Frame_Range();
  if (mode == 0) r.Set_Background();
  return 1;
}
