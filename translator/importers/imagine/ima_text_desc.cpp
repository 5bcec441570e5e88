// The DESC block of a text Imagine file: one object description, with a
// count statement before the elements of every array and one statement
// per element; indices are checked against their counts and ranges.
#include <cstring>

#include "translator/importers/imagine/ima_messages.h"
#include "translator/importers/imagine/ima_text.h"

namespace {

// The field must have capacity + 1 bytes. All of them are zeroed first, so the text always ends in
// a zero and no tail of a longer earlier name survives. With capacity 18, a name of 20 characters
// keeps its first 18.
void copy_name(char* field, std::size_t capacity, const std::string& text) {
  std::memset(field, 0, capacity + 1);
  std::memcpy(field, text.data(), text.size() < capacity ? text.size() : capacity);
}

// An index (low 16 bits) checked against a count; false after the warning.
bool index_ok(Ima_Text& text, long long index, std::size_t count, const char* what) {
  // The cast turns a negative index into a huge one, so this single comparison rejects both ends.
  // A count of 0 rejects every index.
  if (static_cast<std::size_t>(index) < count) return true;
  text.Warn("Bad index: %s[%d] should be [0..%d]\n", what, static_cast<int>(index), static_cast<int>(count) - 1);
  return false;
}

// The counterpart of index_ok for arrays of fixed size: `last` is the highest valid index, not a
// count, so 15 admits sixteen entries.
bool range_ok(Ima_Text& text, long long index, int last, const char* what) {
  if (index >= 0 && index <= last) return true;
  text.Warn("Bad index: %s[%d] should be [0..%d]\n", what, static_cast<int>(index), last);
  return false;
}

// Keeps the low 16 bits, so 65537 becomes 1 and -1 becomes 65535. Counts read through it are at
// most 65535, so an index written as -1 still fails the check against them.
long long u16(long long v) { return v & 0xffff; }

// Sets one byte of an optional record. The record is created from `initial` even when the index is
// then rejected, and later statements change only the byte they name: with PRP0's initial values,
// index 2 and value 7 give 255, 0, 7, 1, 0, 0. The value keeps its low 8 bits, so 300 is stored as
// 44.
template <std::size_t N>
void set_byte(Ima_Text& text, std::optional<std::array<std::uint8_t, N>>& record, const char* what,
              const std::array<std::uint8_t, N>& initial) {
  const long long index = u16(text.Int());
  const long long value = text.Int();
  if (!record) record = initial;
  if (range_ok(text, index, static_cast<int>(N) - 1, what)) (*record)[std::size_t(index)] = static_cast<std::uint8_t>(value);
}

// Each statement sets one property of one texture slot. The texture is made at the first mention
// of its slot, so its properties can come in any order and add up. An unknown property word
// changes nothing further.
void texture(Ima_Text& text, TDDD_Desc& d) {
  long long slot = u16(text.Int());
  if (slot > 3) {
    text.Warn("TXT2 index must be [0..3].\n");
    // The statement is still carried out after the warning, on the last slot. The clamp also keeps
    // the array access below in bounds.
    slot = 3;
  }
  if (!d.textures[slot]) d.textures[slot] = std::make_unique<TDDD_Texture>();
  TDDD_Texture& t = *d.textures[slot];
  const std::string sub = text.Token(4, true);
  if (sub == "FLAG") {
    t.flags = static_cast<std::uint16_t>(text.Int());
  } else if (sub == "TRAN") {
    text.Vector(t.vectors[0]);
  } else if (sub == "SCAL") {
    text.Vector(t.vectors[1]);
  } else if (sub == "XAXI") {
    text.Vector(t.vectors[2]);
  } else if (sub == "YAXI") {
    text.Vector(t.vectors[3]);
  } else if (sub == "ZAXI") {
    text.Vector(t.vectors[4]);
  } else if (sub == "PARA") {
    // The index and the value are both taken off the line before the check, and a bad index drops
    // the value.
    const long long j = u16(text.Int());
    const double value = text.Float();
    if (range_ok(text, j, 15, "TXT2 Para")) t.params[j] = value;
  } else if (sub == "PFLA") {
    const long long j = u16(text.Int());
    const long long value = text.Int();
    if (range_ok(text, j, 15, "TXT2 Pfla")) t.param_flags[j] = static_cast<std::uint8_t>(value);
  } else if (sub == "SUBG") {
    copy_name(t.text, 18, text.Token(0, false));
  } else if (sub == "TEXT") {
    const std::string name = text.Token(0, false);
    copy_name(t.name, 85, name);
    // The stored length is clamped to the same 85 as the copy, so it never counts characters that
    // were cut off.
    t.name_length = static_cast<std::uint8_t>(name.size() < 85 ? name.size() : 85);
  }
}

// Fills the description's story piece by piece, creating it on the first STRY statement, so parts
// that are not given keep their initial values.
void story(Ima_Text& text, std::unique_ptr<TDDD_Story>& s) {
  const std::string sub = text.Token(4, true);
  if (!s) s = std::make_unique<TDDD_Story>();
  if (sub == "PATH") copy_name(s->path, 18, text.Token(0, false));
  else if (sub == "TRAN") text.Vector(s->translation);
  else if (sub == "ROTA") text.Vector(s->rotation);
  else if (sub == "SCAL") text.Vector(s->scale);
  else if (sub == "INFO") s->info = ima_story_flags(text);
}

// Shared by the colour, reflect and filter lists. The index is checked against the face count and
// not against the size of `list`, so the lists must be kept as long as the face array.
void face_list_colour(Ima_Text& text, TDDD_Desc& d, std::vector<TDDD_RGB>& list, const char* before, const char* what) {
  const long long i = u16(text.Int());
  // Error does not return, so the lines below can rely on a face count above zero.
  if (!d.face_count_set || d.face_count() == 0) text.Error(before);
  if (index_ok(text, i, d.face_count(), what)) text.Rgb_Byte(list[std::size_t(i)]);
}

}  // namespace

// Hands over the defaults as they stand at the moment of the call, so a COLR, REFL or TRAN
// statement has to come before the count to have an effect here.
void alloc_face_lists(std::size_t count, TDDD_Desc& desc, const Ima_Text& text) {
  tddd_set_face_count(count, desc, text.defaults);
}

// Needs object->desc to be set already. Statement() supplies one keyword at a time, cut to four
// upper-case letters, and the branch for it takes its values off the same line. An unknown keyword
// matches no branch, and the rest of its line is dropped when the next line is read.
void parse_DESC(TDDD_Object* object, Ima_Text& text) {
  TDDD_Desc& d = *object->desc;
  // Must come before the first statement: the reader outlives a single description, and colours
  // set by the previous one would otherwise reach the faces of this one.
  text.Reset_Defaults();
  const std::string comment = text.Open_Block("DESC");
  std::string s;
  while (text.Statement("DESC", comment, &s)) {
    if (s == "PNTS") {
      const std::string sub = text.Token(4, true);
      if (sub == "PCOU") {
        const long long n = u16(text.Int());
        // A second count is ignored so that points already read are not wiped. A count of 0 leaves
        // the array empty, so a later count is still accepted.
        if (!d.points.empty()) text.Warn("PNTS Pcount defined more than once.\n");
        else d.points.assign(std::size_t(n), TDDD_Vec3{});
      } else if (sub == "POIN") {
        const long long i = u16(text.Int());
        if (d.points.empty()) text.Error("'PNTS Point' encountered before 'PNTS PCount'\n");
        if (index_ok(text, i, d.point_count(), "PNTS Point")) text.Vector(d.points[std::size_t(i)]);
      }
    } else if (s == "EDGE") {
      const std::string sub = text.Token(4, true);
      if (sub == "ECOU") {
        const long long n = u16(text.Int());
        if (!d.edges.empty()) text.Warn("EDGE Ecount defined more than once.\n");
        else d.edges.assign(std::size_t(n), TDDD_Edge{});
      } else if (sub == "EDGE") {
        const long long i = u16(text.Int());
        const long long a = u16(text.Int());
        const long long b = u16(text.Int());
        if (d.edges.empty()) text.Error("'EDGE Edge' encountered before 'EDGE ECount'\n");
        if (index_ok(text, i, d.edge_count(), "EDGE Edge"))
          d.edges[std::size_t(i)] = {static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)};
      }
    } else if (s == "EFLG") {
      const std::string sub = text.Token(4, true);
      if (sub == "COUN") {
        const long long n = u16(text.Int());
        if (d.edge_flags && !d.edge_flags->empty()) text.Warn("EFLG Count defined more than once.\n");
        else if (n) d.edge_flags.emplace(std::size_t(n), 0);
      } else if (sub == "EFLG") {
        const long long i = u16(text.Int());
        const long long m = text.Int();
        if (!d.edge_flags || d.edge_flags->empty()) text.Error("'EFLG Eflg' encountered before 'EFLG Count'\n");
        if (index_ok(text, i, d.edge_flags->size(), "EFLG Eflg")) (*d.edge_flags)[std::size_t(i)] = static_cast<std::uint8_t>(m);
      }
    } else if (s == "FACE") {
      const std::string sub = text.Token(4, true);
      if (sub == "TCOU") {
        const long long n = u16(text.Int());
        // FACE TCount and the counts of CLST, RLST and TLST all end up here, so whichever comes
        // first sets the number of faces for all of them. A zero count is passed over.
        if (n) alloc_face_lists(std::size_t(n), d, text);
      } else if (sub == "CONN") {
        const long long i = u16(text.Int());
        std::int32_t e[3];
        for (std::int32_t& x : e) x = static_cast<std::int32_t>(u16(text.Int()));
        if (!d.face_count_set || d.face_count() == 0) text.Error("'FACE Connects' encountered before 'FACE TCount'\n");
        if (index_ok(text, i, d.face_count(), "FACE Connects"))
          std::copy(e, e + 3, d.faces[std::size_t(i)].e);
      }
    } else if (s == "FGRP") {
      const std::string sub = text.Token(4, true);
      if (sub == "NAME") {
        TDDD_FaceGroup group;
        copy_name(group.name, 18, text.Token(0, false));
        // New groups go to the front, so front() is the group that the following Count and Face
        // statements belong to. Groups named A, B, C in the file end up as C, B, A.
        d.face_groups.insert(d.face_groups.begin(), std::move(group));
      } else if (sub == "COUN") {
        const long long n = u16(text.Int());
        if (d.face_groups.empty()) text.Error("'FGRP Count' encountered before 'FGRP Name'\n");
        if (d.face_groups.front().counted) text.Error("'FGRP Count' encountered twice\n");
        d.face_groups.front().faces.assign(std::size_t(n), 0);
        // Only a nonzero count marks the group as counted, so a count of 0 may be followed by a
        // real one without failing the read.
        d.face_groups.front().counted = n != 0;
      } else if (sub == "FACE") {
        const long long i = u16(text.Int());
        const long long k = u16(text.Int());
        // A face before any group has nowhere to go.
        if (d.face_groups.empty()) text.Error("'FGRP Face' encountered before 'FGRP Name'\n");
        TDDD_FaceGroup& g = d.face_groups.front();
        if (index_ok(text, i, g.faces.size(), "FGRP Face")) g.faces[std::size_t(i)] = static_cast<std::int32_t>(k);
      }
    } else if (s == "CLST" || s == "RLST" || s == "TLST") {
      const std::string sub = text.Token(4, true);
      // The three keywords share one statement form and differ only in the list they fill.
      std::vector<TDDD_RGB>& list = s == "CLST" ? d.face_colours : s == "RLST" ? d.face_reflects : d.face_filters;
      if (sub == "COUN") {
        const long long n = u16(text.Int());
        if (n) alloc_face_lists(std::size_t(n), d, text);
      } else if (sub == "COLO") {
        // Both texts are held in named strings because face_list_colour takes plain character
        // pointers, which must stay valid during the call.
        const std::string before = "'" + s + " Color' encountered before '" + s + " Count'\n";
        const std::string what = s + " Color";
        face_list_colour(text, d, list, before.c_str(), what.c_str());
      }
    } else if (s == "NAME") {
      copy_name(d.name, 18, text.Token(0, false));
    } else if (s == "SHAP") {
      const std::string sub = text.Token(4, true);
      // Either half may be given alone: a Lamp statement without a Shape leaves the code at 2.
      if (!d.shape) d.shape = TDDD_Shape{2, 0};
      if (sub == "SHAP") d.shape->code = static_cast<std::uint16_t>(text.Int());
      else if (sub == "LAMP") d.shape->lamp = static_cast<std::uint16_t>(text.Int());
    } else if (s == "POSI") {
      if (!d.position) d.position.emplace();
      text.Vector(*d.position);
    } else if (s == "AXIS") {
      const std::string sub = text.Token(4, true);
      // Starts from the unit axes, so a file that gives only one axis keeps the other two at their
      // unit directions.
      if (!d.axes) d.axes = std::array<TDDD_Vec3, 3>{TDDD_Vec3{1, 0, 0}, TDDD_Vec3{0, 1, 0}, TDDD_Vec3{0, 0, 1}};
      if (sub == "XAXI") text.Vector((*d.axes)[0]);
      else if (sub == "YAXI") text.Vector((*d.axes)[1]);
      else if (sub == "ZAXI") text.Vector((*d.axes)[2]);
    } else if (s == "SIZE") {
      if (!d.size) d.size.emplace();
      text.Vector(*d.size);
    } else if (s == "COLR" || s == "REFL" || s == "TRAN" || s == "SPC1") {
      // k follows the order of Ima_Text::defaults, and the slots below must keep that same order.
      const int k = s == "COLR" ? 0 : s == "REFL" ? 1 : s == "TRAN" ? 2 : 3;
      std::optional<TDDD_RGB>* slots[4] = {&d.colour, &d.reflect, &d.filter, &d.specular};
      // Black is only the starting point of the first statement. As Rgb_Byte can set single
      // components by letter, R 255 followed by a second statement with G 10 gives 255, 10, 0.
      if (!*slots[k]) *slots[k] = TDDD_RGB{0, 0, 0};
      text.Rgb_Byte(**slots[k]);
      // Copied back so that a face count read later in this block gives its faces this colour.
      text.defaults[k] = **slots[k];
    } else if (s == "TPAR") {
      const long long i = u16(text.Int());
      const double value = text.Float();
      if (!d.texture_params) d.texture_params.emplace();
      if (range_ok(text, i, 15, "TPAR")) (*d.texture_params)[std::size_t(i)] = value;
    } else if (s == "SURF") {
      set_byte(text, d.surface, "SURF", {0, 0, 0, 0, 0});
    } else if (s == "MTTR") {
      const std::string sub = text.Token(4, true);
      if (!d.material) d.material.emplace();
      if (sub == "TYPE") {
        const long long type = text.Int() & 0xff;
        if (type >= 5) text.Warn("Invalid MTTR refraction Type %d.  Must be [0..4]\n", static_cast<int>(type));
        // Only the low 8 bits were looked at, so -1 arrives as 255, draws the warning and is
        // stored as type 0.
        d.material->type = static_cast<std::uint8_t>(type >= 5 ? 0 : type);
      } else if (sub == "INDE") {
        const double index = text.Float();
        // Both limits are themselves valid. A missing number reads as 0, so it is warned about and
        // replaced by 1.0 as well.
        const bool bad = index < 1.0 || index > 3.55;
        if (bad) text.Warn("Invalid MTTR Index of refraction.  Must be (1.0 - 3.55)\n");
        d.material->index = bad ? 1.0f : static_cast<float>(index);
      }
    } else if (s == "SPEC") {
      const std::string sub = text.Token(4, true);
      // The two bytes are set by separate statements, and the one not given stays 0.
      if (!d.spec) d.spec = std::array<std::uint8_t, 2>{0, 0};
      if (sub == "SPEC") (*d.spec)[0] = static_cast<std::uint8_t>(text.Int());
      else if (sub == "HARD") (*d.spec)[1] = static_cast<std::uint8_t>(text.Int());
    } else if (s == "PRP0") {
      set_byte(text, d.prp0, "PRP0", {255, 0, 0, 1, 0, 0});
    } else if (s == "PRP1") {
      set_byte(text, d.prp1, "PRP1", {0, 0, 0, 0, 0, 0, 0, 0});
    } else if (s == "TXT2") {
      texture(text, d);
    } else if (s == "INTS") {
      d.intensity = text.Float();
    } else if (s == "INT1") {
      if (!d.int1) d.int1.emplace();
      text.Vector(*d.int1);
    } else if (s == "STRY") {
      story(text, d.story);
    }
  }
}
