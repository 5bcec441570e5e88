// The blocks of a text Imagine file: the top level, INFO, OBJ with its
// object nesting, EXTR (an external object placed by a matrix), MXTR
// (several external objects merged into one), and ISTG with its staging
// objects and their timed entries.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/imagine/ima_messages.h"
#include "translator/importers/imagine/ima_text.h"

namespace {

// Writes capacity + 1 bytes, so the field must be at least one byte longer than the capacity
// passed, as the 81-byte names filled with 80 are. Clearing it first leaves a closing zero even
// when the text is cut.
void copy_text(char* field, std::size_t capacity, const std::string& text) {
  std::memset(field, 0, capacity + 1);
  std::memcpy(field, text.data(), text.size() < capacity ? text.size() : capacity);
}

void parse_INFO(Ima_Text& text) {
  TDDD_World& world = text.World();
  // ima_fail is relied on not to come back: the next line would otherwise replace the record
  // already read.
  if (world.info) ima_fail("Parse error: More than one INFO chunk!\n");
  world.info = std::make_unique<TDDD_Info>();
  TDDD_Info& info = *world.info;
  const std::string comment = text.Open_Block("INFO");
  std::string s;
  while (text.Statement("INFO", comment, &s)) {
    if (s == "BRSH" || s == "STNC" || s == "TXTR") {
      const long long index = text.Int();
      const std::string name = text.Token(0, false);
      // Only 0 to 7 gets as far as the row lookup below; -1 or 8 prints the message and leaves the
      // name tables as they were.
      if (index < 0 || index > 7) {
        Import_IO_printf(kImaInfoIndex, s.c_str());
        continue;
      }
      char(*names)[81] = s == "BRSH" ? info.brushes : s == "STNC" ? info.stencils : info.textures;
      copy_text(names[index], 80, name);
    } else if (s == "OBSV") {
      const std::string sub = text.Token(4, true);
      // The record is made by the first OBSV statement and filled by the later ones, so CAME, ROTA
      // and FOCA may come on separate lines in any order. OSTR, FADE and SKYC work the same way.
      if (!info.observer) info.observer.emplace();
      if (sub == "CAME") text.Vector(info.observer->camera);
      else if (sub == "ROTA") text.Vector(info.observer->rotation);
      else if (sub == "FOCA") info.observer->focal = text.Float();
    } else if (s == "OTRK") {
      copy_text(info.track, 18, text.Token(0, false));
    } else if (s == "OSTR") {
      const std::string sub = text.Token(4, true);
      if (!info.story) info.story = std::make_unique<TDDD_Story>();
      if (sub == "PATH") copy_text(info.story->path, 18, text.Token(0, false));
      else if (sub == "TRAN") text.Vector(info.story->translation);
      else if (sub == "ROTA") text.Vector(info.story->rotation);
      else if (sub == "SCAL") text.Vector(info.story->scale);
      else if (sub == "INFO") info.story->info = ima_story_flags(text);
    } else if (s == "FADE") {
      const std::string sub = text.Token(6, true);
      if (!info.fade) info.fade.emplace();
      if (sub == "FADEAT") info.fade->at = text.Float();
      else if (sub == "FADEBY") info.fade->by = text.Float();
      else if (sub == "FADETO") text.Rgb_Byte(info.fade->to);
    } else if (s == "SKYC") {
      const std::string sub = text.Token(4, true);
      if (!info.sky) info.sky.emplace();
      if (sub == "HORI") text.Rgb_Byte(info.sky->horizon);
      else if (sub == "ZENI") text.Rgb_Byte(info.sky->zenith);
    } else if (s == "AMBI") {
      if (!info.ambient) info.ambient.emplace();
      text.Rgb_Byte(*info.ambient);
    } else if (s == "GLB0") {
      const long long index = text.Int();
      const long long value = text.Int();
      // The value is cut to its low byte when stored: 300 becomes 44 and -1 becomes 255. An index
      // out of range is warned about and stores nothing.
      if (!info.global) info.global.emplace();
      if (index < 0 || index > 7)
        text.Warn("Bad index: GLB0[%d] should be [0..7]\n", static_cast<int>(index));
      else
        (*info.global)[std::size_t(index)] = static_cast<std::uint8_t>(value & 0xff);
    }
  }
}

// An empty chain means that the block contributes no object at all.
struct Loaded {
  std::unique_ptr<TDDD_Object> chain;  // what replaces the placeholder
};

// An EXTR block: the objects of the file it names, placed; or the
// placeholder with its record when the file cannot be opened.
Loaded parse_EXTR(std::unique_ptr<TDDD_Object> placeholder, Ima_Text& text) {
  placeholder->extr = std::make_unique<TDDD_Extr>();
  TDDD_Extr& extr = *placeholder->extr;
  const std::string comment = text.Open_Block("EXTR");
  std::string s;
  while (text.Statement("EXTR", comment, &s)) {
    if (s == "MTRX") {
      const std::string sub = text.Token(4, true);
      if (sub == "TRAN") text.Vector(extr.translation);
      else if (sub == "SCAL") text.Vector(extr.scale);
      else if (sub == "ROTA")
        for (TDDD_Vec3& row : extr.rows) text.Vector(row);
    } else if (s == "LOAD") {
      // The name is only kept here and the file is read after the loop, so MTRX statements count
      // whether they stand before or after LOAD.
      extr.file_name = text.Token(0, false).substr(0, 80);
    }
  }
  bool opened = false;
  // The flag separates two outcomes. A file that cannot be opened keeps the placeholder, with its
  // name and matrix; one that was opened but gave no objects returns an empty chain, and the
  // placeholder is dropped.
  std::unique_ptr<TDDD_World> world = ima_read_named_file(extr.file_name, &opened);
  Loaded out;
  if (!opened) {
    Import_IO_printf("Can't load in EXTR object: '%s'... ignored.\n", extr.file_name.c_str());
    out.chain = std::move(placeholder);
    return out;
  }
  if (!world || !world->objects) return out;
  // The walk follows the next links alone, so it is the objects of the file's top level that are
  // handed to move_extr and cut from a parent.
  for (TDDD_Object* o = world->objects.get(); o; o = o->next.get()) {
    move_extr(o, extr);
    o->parent = nullptr;
  }
  // Taking the list out of the loaded world keeps the objects alive when that world is destroyed
  // on return.
  out.chain = std::move(world->objects);
  return out;
}

// Covers the attributes that belong to the whole object. Points, edges, faces, the per-face lists
// and the face groups are left out because parse_MXTR builds them from all members. An attribute
// added to TDDD_Desc needs a line here, or merged objects lose it.
void copy_desc_attributes(const TDDD_Desc& from, TDDD_Desc& to) {
  std::memcpy(to.name, from.name, sizeof to.name);
  to.edge_flags = from.edge_flags;
  to.shape = from.shape;
  to.position = from.position;
  to.axes = from.axes;
  to.size = from.size;
  to.colour = from.colour;
  to.reflect = from.reflect;
  to.filter = from.filter;
  to.specular = from.specular;
  to.texture_params = from.texture_params;
  to.surface = from.surface;
  to.material = from.material;
  to.spec = from.spec;
  to.prp0 = from.prp0;
  to.prp1 = from.prp1;
  to.intensity = from.intensity;
  to.int1 = from.int1;
}

// An MXTR block: the first object of each EXTR inside, merged into one.
Loaded parse_MXTR(std::unique_ptr<TDDD_Object> placeholder, Ima_Text& text) {
  std::vector<std::unique_ptr<TDDD_Object>> members;
  const std::string comment = text.Open_Block("MXTR");
  std::string s;
  while (text.Statement("MXTR", comment, &s)) {
    if (s != "EXTR") continue;
    // An EXTR whose file cannot be opened comes back as its bare placeholder, which has no
    // description, so the test below drops it as well.
    Loaded one = parse_EXTR(std::make_unique<TDDD_Object>(), text);
    // Only the first object of each file is merged, and only one with a
    // description; the rest of its file is let go.
    if (one.chain && one.chain->desc) {
      one.chain->next.reset();
      members.push_back(std::move(one.chain));
    }
  }
  Loaded out;
  // Leaves before members.front() is used, which needs at least one member. The placeholder goes
  // with it, so the block adds nothing.
  if (members.empty()) return out;
  placeholder->extr.reset();
  placeholder->desc = std::make_unique<TDDD_Desc>();
  TDDD_Desc& merged = *placeholder->desc;
  copy_desc_attributes(*members.front()->desc, merged);
  text.Reset_Defaults();
  std::size_t points = 0, edges = 0, faces = 0;
  for (const auto& m : members) {
    points += m->desc->point_count();
    edges += m->desc->edge_count();
    faces += m->desc->face_count();
  }
  merged.points.reserve(points);
  merged.edges.reserve(edges);
  // The loop below writes the faces and their colour, reflect and filter lists by index, so these
  // need their full length beforehand. Without faces nothing is written and the call can be left
  // out.
  if (faces) alloc_face_lists(faces, merged, text);
  // Where the current member's points, edges and faces start in the merged lists. If the first
  // member has 8 points and 12 edges, the second one's edge {0, 1} becomes {8, 9} and its face
  // edge 3 becomes 15.
  std::size_t p = 0, e = 0, f = 0;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const TDDD_Desc& d = *members[k]->desc;
    merged.points.insert(merged.points.end(), d.points.begin(), d.points.end());
    for (const TDDD_Edge& edge : d.edges)
      merged.edges.push_back({edge.a < 0 ? -1 : static_cast<std::int32_t>(edge.a + p),
                              edge.b < 0 ? -1 : static_cast<std::int32_t>(edge.b + p)});
    for (std::size_t i = 0; i < d.face_count(); ++i) {
      TDDD_Face face = d.faces[i];
      // A face refers to edges, not points, so it is shifted by e. A negative entry stays -1,
      // since adding the offset could turn it into the number of a real edge.
      for (std::int32_t& x : face.e) x = x < 0 ? -1 : static_cast<std::int32_t>(x + e);
      merged.faces[f + i] = face;
      merged.face_colours[f + i] = d.face_colours[i];
      merged.face_reflects[f + i] = d.face_reflects[i];
      merged.face_filters[f + i] = d.face_filters[i];
    }
    for (const TDDD_FaceGroup& g : d.face_groups) {
      TDDD_FaceGroup group;
      // The member number keeps groups of the same name apart: "ROOF" in members 0 and 1 becomes
      // "ROOF0" and "ROOF1". Cutting the name to 13 characters leaves five of the field's 18 for
      // the number.
      const std::string name = std::string(g.name).substr(0, 13) + std::to_string(k);
      copy_text(group.name, 18, name);
      for (std::int32_t face : g.faces)
        group.faces.push_back(static_cast<std::int32_t>((face + f) & 0xffff));
      // Each group goes in front of those before it, so the merged list runs backwards: A and B of
      // the first member and C of the second end up as C, B, A.
      merged.face_groups.insert(merged.face_groups.begin(), std::move(group));
    }
    // The offsets move on only after the groups are done, because the group faces above still need
    // this member's own f.
    p += d.point_count();
    e += d.edge_count();
    f += d.face_count();
  }
  out.chain = std::move(placeholder);
  return out;
}

// Reads its lines itself instead of through Statement, because DESC and TOBJ open and close
// objects across lines. One depth is handed to both the placing and the closing call, and END is
// handled here with its own comment check.
void parse_OBJ(Ima_Text& text) {
  TDDD_World& world = text.World();
  int depth = 0;
  const std::string comment = text.Open_Block("OBJ");
  std::string s;
  for (;;) {
    if (!text.Read_Line()) return;
    s = text.Token(4, true);
    if (s == "DESC") {
      TDDD_Object* placed = ima_place_desc_object(world, depth);
      parse_DESC(placed, text);
    } else if (s == "TOBJ") {
      if (!ima_close_object(world, depth)) text.Warn("TOBJ without DESC.  Ignored.\n");
    } else if (s == "EXTR" || s == "MXTR") {
      auto placeholder = std::make_unique<TDDD_Object>();
      Loaded loaded = s == "EXTR" ? parse_EXTR(std::move(placeholder), text) : parse_MXTR(std::move(placeholder), text);
      // The chain may be empty, after a file without objects or an MXTR without usable members, so
      // ima_append_chain has to accept a null pointer.
      ima_append_chain(world, std::move(loaded.chain));
    } else if (s == "END") {
      // The counts belong to the world, not to this block. With 5 DESC and 3 TOBJ the warning
      // names 2, and the loop then closes objects until ima_close_object finds none left.
      if (world.tobj_count < world.desc_count) {
        text.Warn("Missing %d 'TOBJ'.  Inserted.\n", world.desc_count - world.tobj_count);
        while (ima_close_object(world, depth)) {
        }
      }
      // The closing word comes before the quoted comment on the line, so the two are read in that
      // order. A mismatch in either only warns; the block ends all the same.
      const std::string closing = text.Token(4, true);
      if (closing != "OBJ") text.Warn("Expected 'END OBJ' but got: 'END %s'\n", closing.c_str());
      if (text.Token(0, false) != comment) text.Warn("'OBJ Begin' and 'End OBJ' quoted comments do not match\n");
      return;
    }
  }
}

// Maps the first word of a timed entry to its kind. A word without a row here is passed over by
// parse_SOBJ without a message.
constexpr struct {
  const char* word;
  TDDD_Stage_Kind kind;
} kEntryKinds[] = {{"OSIZ", kStageOSIZ}, {"POSN", kStagePOSN}, {"ALGN", kStageALGN}, {"PALN", kStagePALN},
                   {"TALN", kStageTALN}, {"PTH2", kStagePTH2}, {"GLB2", kStageGLB2}, {"AXIS", kStageAXIS},
                   {"LITE", kStageLITE}, {"FILE", kStageFILE}};

void parse_SOBJ(TDDD_Staging& staging, Ima_Text& text) {
  TDDD_StagingObject* sobj = add_SOBJ(staging);
  const std::string comment = text.Open_Block("SOBJ");
  std::string s;
  while (text.Statement("SOBJ", comment, &s)) {
    if (s == "NAME") {
      copy_text(sobj->name, 18, text.Token(0, false));
    } else if (s == "STGF") {
      // Only the low 16 bits are kept: 65537 is stored as 1.
      sobj->flags = static_cast<std::uint16_t>(text.Int());
    } else {
      for (const auto& k : kEntryKinds)
        if (s == k.word) parse_stage_entry(k.kind, *sobj, text);
    }
  }
}

// Each SOBJ reads its own lines through to its end, after which this loop carries on with the next
// statement of ISTG. As with INFO, a world takes one such block.
void parse_ISTG(Ima_Text& text) {
  TDDD_World& world = text.World();
  if (world.staging) ima_fail("Parse error: More than one ISTG chunk!\n");
  world.staging = std::make_unique<TDDD_Staging>();
  const std::string comment = text.Open_Block("ISTG");
  std::string s;
  while (text.Statement("ISTG", comment, &s)) {
    if (s == "MAXF") world.staging->max_frame = static_cast<std::uint16_t>(text.Int());
    else if (s == "SOBJ") parse_SOBJ(*world.staging, text);
  }
}

}  // namespace

// Uses up the rest of the line, a word at a time, and joins the bits of the words it knows:
// "ABS_TRA Y_ALIGN" gives 1 + 512 = 513. Unknown words add nothing. Every word in the table has
// the 7 characters asked of Token.
std::uint16_t ima_story_flags(Ima_Text& text) {
  static constexpr struct {
    const char* word;
    std::uint16_t bit;
  } kFlags[] = {{"ABS_TRA", 1},    {"ABS_ROT", 2},    {"ABS_SCL", 4},     {"LOC_TRA", 16},   {"LOC_ROT", 32},
                {"LOC_SCL", 64},   {"X_ALIGN", 256},  {"Y_ALIGN", 512},   {"Z_ALIGN", 1024}, {"FOLLOW_", 4096}};
  std::uint16_t flags = 0;
  while (!text.Line_Empty()) {
    const std::string word = text.Token(7, true);
    for (const auto& f : kFlags)
      if (word == f.word) flags |= f.bit;
  }
  return flags;
}

// Null is returned only when the text cannot be started; a file without a known chunk still gives
// a world, though an empty one. The block parsers consume their own lines, so this loop sees the
// lines between blocks.
std::unique_ptr<TDDD_World> read_TTDDD(LX_File_Reader& file) {
  // Text the reader cannot take is said, and the object is not loaded, as
  // one that cannot be opened is not.
  if (!LX_Start_Named_Text(file, "read_TTDDD()", "Imagine", file.Path().c_str())) return nullptr;
  auto world = std::make_unique<TDDD_World>();
  Ima_Text text(file, *world);
  while (text.Read_Line()) {
    const std::string token = text.Token(4, true);
    if (token == "INFO") {
      parse_INFO(text);
    } else if (token == "OBJ") {
      parse_OBJ(text);
    } else if (token == "ISTG") {
      parse_ISTG(text);
    } else {
      // Only this one line is skipped. The lines inside an unknown block come to this loop next
      // and are each judged as a chunk name of their own.
      Import_IO_printf("Invalid chunk on line %d: '%s' (skipped)\n", world->line, token.c_str());
    }
  }
  return world;
}
