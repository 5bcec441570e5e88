// The binary TDDD reader: the door that tells the three file forms apart,
// the top-level chunk loop of a "TDDD" FORM, the INFO chunk, the object
// tree of "OBJ " chunks with their descriptions, and external objects.
// Every chunk is read whole through the bounded reader and parsed within
// its size; counts are checked against the bytes of their chunk before
// anything is allocated for them.
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/imagine/ima_chunks.h"
#include "translator/importers/imagine/ima_import.h"
#include "translator/importers/imagine/ima_messages.h"

// Hands out the next chunk as a cursor of its own and moves the parent past it. What the caller
// leaves unread in the body therefore cannot disturb the chunk that follows. It returns false only
// when the parent is exactly used up; one to seven bytes left over are an error.
bool ima_next_chunk(LX_Byte_Cursor& parent, Ima_Chunk& chunk, const char* where) {
  if (parent.At_End()) return false;
  if (!parent.Has(8))
    ima_fail(LX_Format(kImaChunkPastParent, "(header)", 8UL, where, static_cast<unsigned long>(parent.Remaining())));
  // The id is copied before U32_BE moves the cursor over the same four bytes.
  std::memcpy(chunk.id, parent.Here(), 4);
  chunk.id[4] = 0;
  // Only the copy kept for messages is made printable. The tag below is read from the raw bytes,
  // so comparisons are not affected.
  for (char& c : chunk.id)
    if (c && (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)) c = '?';
  chunk.tag = parent.U32_BE();
  const std::uint32_t size = parent.U32_BE();
  if (!parent.Has(size))
    ima_fail(LX_Format(kImaChunkPastParent, chunk.id, static_cast<unsigned long>(size), where,
                       static_cast<unsigned long>(parent.Remaining())));
  chunk.body = LX_Byte_Cursor(parent.Take(size));
  // The pad byte of an odd size; a parent that ends without it is let be.
  if ((size & 1) && parent.Has(1)) parent.Skip(1);
  return true;
}

// Tests the whole body, not what is left of it, so n must count from the start of the chunk. On
// false the message is already out and the caller has only to skip the chunk.
bool ima_chunk_holds(const Ima_Chunk& chunk, std::size_t n) {
  if (chunk.body.Size() >= n) return true;
  Import_IO_printf(kImaChunkTooShort, chunk.id, static_cast<unsigned long>(chunk.body.Size()),
                   static_cast<unsigned long>(n));
  return false;
}

// Measures against the bytes still unread, so the count field itself must be read first. A PNTS
// body of 26 bytes has 24 left after its count, room for two points of 12 bytes.
bool ima_count_fits(const Ima_Chunk& chunk, std::uint64_t count, std::size_t size) {
  if (LX_Count_Fits(count, size, chunk.body.Remaining())) return true;
  Import_IO_printf(kImaCountTooLarge, chunk.id, static_cast<unsigned long>(count),
                   static_cast<unsigned long>(chunk.body.Size()));
  return false;
}

namespace {

// Needs 56 bytes, which the callers check: 18 for the path, three vectors of 12 and 2 for info. An
// existing story is reused, so a second chunk overwrites the first.
void read_story(LX_Byte_Cursor& c, std::unique_ptr<TDDD_Story>& story) {
  if (!story) story = std::make_unique<TDDD_Story>();
  ima_text(c, 18, story->path, 18);
  story->translation = ima_vector(c);
  story->rotation = ima_vector(c);
  story->scale = ima_vector(c);
  story->info = c.U16_BE();
}

void read_info(LX_Byte_Cursor& data, TDDD_World& world) {
  // The INFO data may come once per world; a second chunk is an error rather than a merge.
  if (world.info) ima_fail(kImaSecondInfo);
  world.info = std::make_unique<TDDD_Info>();
  TDDD_Info& info = *world.info;
  Ima_Chunk ch;
  while (ima_next_chunk(data, ch, "INFO")) {
    LX_Byte_Cursor& c = ch.body;
    switch (ch.tag) {
      case ima_tag("BRSH"):
      case ima_tag("STNC"):
      case ima_tag("TXTR"): {
        if (!ima_chunk_holds(ch, 2)) break;
        std::uint16_t index = c.U16_BE();
        // An index past the eight names is reported, and its name goes into slot 0 instead,
        // replacing what was there.
        if (index > 7) {
          Import_IO_printf(kImaInfoIndex, ch.id);
          index = 0;
        }
        // The three tags share one layout and differ only in the table they fill. Each name has 81
        // characters of room for the 80 that are read.
        char(*names)[81] = ch.tag == ima_tag("BRSH") ? info.brushes : ch.tag == ima_tag("STNC") ? info.stencils
                                                                                                : info.textures;
        ima_text(c, 80, names[index], 80);
        break;
      }
      case ima_tag("OBSV"):
        // The 28 bytes are two vectors of 12 and one number of 4. The size is tested before
        // emplace, so a short chunk leaves the observer as it was.
        if (!ima_chunk_holds(ch, 28)) break;
        info.observer.emplace();
        info.observer->camera = ima_vector(c);
        info.observer->rotation = ima_vector(c);
        info.observer->focal = ima_fract(c);
        break;
      case ima_tag("OTRK"):
        ima_text(c, 18, info.track, 18);
        break;
      case ima_tag("OSTR"):
        if (ima_chunk_holds(ch, 56)) read_story(c, info.story);
        break;
      case ima_tag("FADE"):
        if (!ima_chunk_holds(ch, 12)) break;
        info.fade.emplace();
        info.fade->at = ima_fract(c);
        info.fade->by = ima_fract(c);
        info.fade->to = ima_color(c);
        break;
      case ima_tag("SKYC"):
        if (!ima_chunk_holds(ch, 8)) break;
        info.sky.emplace();
        info.sky->horizon = ima_color(c);
        info.sky->zenith = ima_color(c);
        break;
      case ima_tag("AMBI"):
        if (ima_chunk_holds(ch, 4)) info.ambient = ima_color(c);
        break;
      case ima_tag("GLB0"):
        if (!ima_chunk_holds(ch, 8)) break;
        info.global.emplace();
        for (std::uint8_t& b : *info.global) b = c.U8();
        break;
      default:
        break;
    }
  }
}

// The reader state of one description: the current default colour,
// reflect and filter the face lists start from.
struct Desc_Reader {
  // The reader fills this description in place and does not own it, so it must outlive the reader.
  TDDD_Desc& d;
  // Slots 0 to 3 stand for colour, reflect, filter and specular. A colour chunk in the description
  // replaces its slot, and tddd_set_face_count receives the values as they are at that moment, so
  // the order of the chunks matters.
  TDDD_RGB defaults[4] = {{240, 240, 240}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

  template <typename Count>
  void points(Ima_Chunk& ch, Count count) {
    // Each point is three numbers of 4 bytes. The check comes before resize, so a false count
    // cannot cause a huge allocation.
    if (!ima_count_fits(ch, count, 12)) return;
    d.points.resize(count);
    for (TDDD_Vec3& p : d.points) p = ima_vector(ch.body);
  }
  // Wide chunks store 4-byte indices and narrow ones 2-byte indices, which makes 8 or 4 bytes for
  // the two ends of an edge.
  void edges(Ima_Chunk& ch, std::uint64_t count, bool wide) {
    if (!ima_count_fits(ch, count, wide ? 8 : 4)) return;
    d.edges.resize(count);
    LX_Byte_Cursor& c = ch.body;
    for (TDDD_Edge& e : d.edges) {
      // Indices beyond 31 bits cannot name a point; they are kept as -1
      // and refused with the faces that use them.
      const std::uint32_t a = wide ? c.U32_BE() : c.U16_BE();
      const std::uint32_t b = wide ? c.U32_BE() : c.U16_BE();
      e.a = a > 0x7fffffffu ? -1 : static_cast<std::int32_t>(a);
      e.b = b > 0x7fffffffu ? -1 : static_cast<std::int32_t>(b);
    }
  }
  void faces(Ima_Chunk& ch, std::uint64_t count, bool wide) {
    if (!ima_count_fits(ch, count, wide ? 12 : 6)) return;
    // The faces are sized here rather than by a plain resize because the colour lists of the
    // description are tied to the same count.
    tddd_set_face_count(count, d, defaults);
    LX_Byte_Cursor& c = ch.body;
    for (TDDD_Face& f : d.faces)
      for (std::int32_t& e : f.e) {
        const std::uint32_t v = wide ? c.U32_BE() : c.U16_BE();
        // The same rule as for edges: an index that does not fit 31 bits becomes -1 rather than
        // wrapping to some other negative number.
        e = v > 0x7fffffffu ? -1 : static_cast<std::int32_t>(v);
      }
  }
  // The list must be one of the face lists of d. It is never resized directly but through
  // tddd_set_face_count, which is why that call has to come before the loop over its elements.
  void face_list(Ima_Chunk& ch, std::uint64_t count, std::vector<TDDD_RGB>& list) {
    if (!ima_count_fits(ch, count, 3)) return;
    tddd_set_face_count(count, d, defaults);
    for (TDDD_RGB& rgb : list)
      for (std::uint8_t& b : rgb) b = ch.body.U8();
  }
  void texture(Ima_Chunk& ch) {
    // The 161 bytes reach through the name length: 2 for flags, 60 for five vectors, 80 for the
    // parameters and their flags, 17 for the text and 2 for the length. The name itself comes
    // after them.
    if (!ima_chunk_holds(ch, 161)) return;
    int slot = 0;
    while (slot < 4 && d.textures[slot]) ++slot;
    // A description has four texture slots. From the fifth texture on, each one is reported and
    // replaces the one in the last slot.
    if (slot == 4) {
      Import_IO_printf("%s", kImaMoreThan4Txt2);
      slot = 3;
    }
    auto t = std::make_unique<TDDD_Texture>();
    LX_Byte_Cursor& c = ch.body;
    t->flags = c.U16_BE();
    // Gives the slot for each vector in file order: the second vector read goes to slot 2, and the
    // last one goes to slot 1.
    static constexpr int kOrder[5] = {0, 2, 3, 4, 1};
    for (int k = 0; k < 5; ++k) t->vectors[kOrder[k]] = ima_vector(c);
    for (double& p : t->params) p = ima_fract(c);
    for (std::uint8_t& f : t->param_flags) f = c.U8();
    ima_text(c, 17, t->text, 17);
    const std::uint16_t n = c.U16_BE();
    t->name_length = static_cast<std::uint8_t>(n);
    ima_text(c, n, t->name, 85);
    // The texture is stored only once it is complete, so a failure while reading it cannot leave a
    // half-filled one in the slot.
    d.textures[slot] = std::move(t);
  }

  // Chunks may come in any order, and a single-valued one that comes twice keeps the later value.
  // A chunk that is too short is reported and skipped, and reading goes on with the next.
  void read(LX_Byte_Cursor& data) {
    Ima_Chunk ch;
    while (ima_next_chunk(data, ch, "DESC")) {
      LX_Byte_Cursor& c = ch.body;
      switch (ch.tag) {
        case ima_tag("NAME"):
          ima_text(c, 18, d.name, 18);
          break;
        case ima_tag("SHAP"):
        case ima_tag("SHP2"):
          if (ima_chunk_holds(ch, 4)) {
            TDDD_Shape s;
            s.code = c.U16_BE();
            s.lamp = c.U16_BE();
            (ch.tag == ima_tag("SHAP") ? d.shape : d.shape2) = s;
          }
          break;
        case ima_tag("POSI"):
          if (ima_chunk_holds(ch, 12)) d.position = ima_vector(c);
          break;
        case ima_tag("AXIS"):
          // Calls inside a braced list run from left to right, so the three rows are taken in file
          // order. With ordinary function arguments that order would not be guaranteed.
          if (ima_chunk_holds(ch, 36)) d.axes = std::array<TDDD_Vec3, 3>{ima_vector(c), ima_vector(c), ima_vector(c)};
          break;
        case ima_tag("SIZE"):
          if (ima_chunk_holds(ch, 12)) d.size = ima_vector(c);
          break;
        case ima_tag("PNTS"):
          // The count is taken from the cursor before points runs, so the check there sees only
          // the bytes of the points.
          if (ima_chunk_holds(ch, 2)) points(ch, std::uint64_t{c.U16_BE()});
          break;
        case ima_tag("PNT2"):
          if (ima_chunk_holds(ch, 4)) points(ch, std::uint64_t{c.U32_BE()});
          break;
        case ima_tag("EDGE"):
          if (ima_chunk_holds(ch, 2)) edges(ch, c.U16_BE(), false);
          break;
        case ima_tag("EDG2"):
          if (ima_chunk_holds(ch, 4)) edges(ch, c.U32_BE(), true);
          break;
        case ima_tag("EFLG"):
          if (ima_chunk_holds(ch, 2)) {
            const std::uint16_t n = c.U16_BE();
            // This leaves the switch before emplace, so edge_flags stays as it was when the count
            // is false.
            if (!ima_count_fits(ch, n, 1)) break;
            d.edge_flags.emplace(n);
            for (std::uint8_t& f : *d.edge_flags) f = c.U8();
          }
          break;
        case ima_tag("FACE"):
          if (ima_chunk_holds(ch, 2)) faces(ch, c.U16_BE(), false);
          break;
        case ima_tag("FAC2"):
          if (ima_chunk_holds(ch, 4)) faces(ch, c.U32_BE(), true);
          break;
        case ima_tag("TXT2"):
          texture(ch);
          break;
        case ima_tag("FGRP"):
          if (ima_chunk_holds(ch, 20)) {
            const std::uint16_t n = c.U16_BE();
            TDDD_FaceGroup group;
            ima_text(c, 18, group.name, 18);
            // The count stands before the name, but it can be checked only after the name is read,
            // when the bytes left are those of the face numbers alone.
            if (!ima_count_fits(ch, n, 2)) break;
            group.faces.resize(n);
            for (std::int32_t& f : group.faces) f = c.U16_BE();
            // Each group goes in at the front, so the groups end up in the reverse of their file
            // order.
            d.face_groups.insert(d.face_groups.begin(), std::move(group));
          }
          break;
        case ima_tag("COLR"):
        case ima_tag("REFL"):
        case ima_tag("TRAN"):
        case ima_tag("SPC1"):
        case ima_tag("SPC2"): {
          if (!ima_chunk_holds(ch, 4)) break;
          const TDDD_RGB rgb = ima_color(c);
          // SPC1 and SPC2 both give 3, so they share the specular slot and the later one wins.
          const int k = ch.tag == ima_tag("COLR") ? 0 : ch.tag == ima_tag("REFL") ? 1 : ch.tag == ima_tag("TRAN") ? 2 : 3;
          std::optional<TDDD_RGB>* slots[4] = {&d.colour, &d.reflect, &d.filter, &d.specular};
          *slots[k] = rgb;
          // The value is kept twice: as the colour of the whole description and as the default for
          // face lists set up after this chunk.
          defaults[k] = rgb;
          break;
        }
        case ima_tag("CLST"):
          // The six list chunks differ only in the width of their count and in the list they fill;
          // the colours are three bytes per face in both widths.
          if (ima_chunk_holds(ch, 2)) face_list(ch, c.U16_BE(), d.face_colours);
          break;
        case ima_tag("RLST"):
          if (ima_chunk_holds(ch, 2)) face_list(ch, c.U16_BE(), d.face_reflects);
          break;
        case ima_tag("TLST"):
          if (ima_chunk_holds(ch, 2)) face_list(ch, c.U16_BE(), d.face_filters);
          break;
        case ima_tag("CLS2"):
          if (ima_chunk_holds(ch, 4)) face_list(ch, c.U32_BE(), d.face_colours);
          break;
        case ima_tag("RLS2"):
          if (ima_chunk_holds(ch, 4)) face_list(ch, c.U32_BE(), d.face_reflects);
          break;
        case ima_tag("TLS2"):
          if (ima_chunk_holds(ch, 4)) face_list(ch, c.U32_BE(), d.face_filters);
          break;
        case ima_tag("TPAR"):
          if (ima_chunk_holds(ch, 64)) {
            d.texture_params.emplace();
            for (double& p : *d.texture_params) p = ima_fract(c);
          }
          break;
        case ima_tag("SURF"):
          if (ima_chunk_holds(ch, 5)) {
            d.surface.emplace();
            for (std::uint8_t& b : *d.surface) b = c.U8();
          }
          break;
        case ima_tag("MTTR"):
          if (ima_chunk_holds(ch, 2)) {
            TDDD_Material m;
            m.type = c.U8();
            // The byte holds hundredths above 1: a byte of 50 gives 1.5, and 255 gives 3.55.
            m.index = static_cast<float>(c.U8() / 100.0 + 1.0);
            d.material = m;
          }
          break;
        case ima_tag("SPEC"):
          if (ima_chunk_holds(ch, 2)) d.spec = std::array<std::uint8_t, 2>{c.U8(), c.U8()};
          break;
        case ima_tag("PRP0"):
          if (ima_chunk_holds(ch, 6)) {
            d.prp0.emplace();
            for (std::uint8_t& b : *d.prp0) b = c.U8();
          }
          break;
        case ima_tag("PRP1"):
        // PRP2 has the same eight bytes as PRP1 and is kept in the same field, so the later of the
        // two stands.
        case ima_tag("PRP2"):
          if (ima_chunk_holds(ch, 8)) {
            d.prp1.emplace();
            for (std::uint8_t& b : *d.prp1) b = c.U8();
          }
          break;
        case ima_tag("INTS"):
          if (ima_chunk_holds(ch, 4)) d.intensity = ima_fract(c);
          break;
        case ima_tag("INT1"):
          if (ima_chunk_holds(ch, 12)) d.int1 = ima_vector(c);
          break;
        case ima_tag("STRY"):
          if (ima_chunk_holds(ch, 56)) read_story(c, d.story);
          break;
        default:
          break;
      }
    }
  }
};

// Collects the placement and the file name first and loads the object only after the whole chunk,
// so MTRX and LOAD may come in either order.
std::unique_ptr<TDDD_Object> read_extr(LX_Byte_Cursor& data) {
  TDDD_Extr extr;
  Ima_Chunk ch;
  while (ima_next_chunk(data, ch, "EXTR")) {
    if (ch.tag == ima_tag("MTRX")) {
      // The 60 bytes are translation, scale and three rows, five vectors of 12. A short chunk
      // leaves the starting values of extr in place.
      if (!ima_chunk_holds(ch, 60)) continue;
      extr.translation = ima_vector(ch.body);
      extr.scale = ima_vector(ch.body);
      for (TDDD_Vec3& row : extr.rows) row = ima_vector(ch.body);
    } else if (ch.tag == ima_tag("LOAD")) {
      extr.file_name = ima_text(ch.body, 80, 80);
    }
  }
  return load_external_object(extr.file_name, extr);
}

// Reports the position in the file and learns from the same call whether to stop. While an OBJ
// chunk is parsed the position stays at its end, because its bytes were read beforehand.
bool abort_asked(LX_File_Reader& file) {
  Import_Progress_Record progress{20, static_cast<std::int32_t>(file.Position()), ima_total_file_length, -1, -1};
  return Import_IO_Check_For_Abort(&progress) != 0;
}

// One "OBJ " chunk; false after an abort.
bool read_obj(LX_Byte_Cursor& data, TDDD_World& world, LX_File_Reader& file) {
  // The depth starts at 0 for each OBJ chunk and is handed to both the DESC and the TOBJ steps,
  // which place and close objects by it.
  int depth = 0;
  Ima_Chunk ch;
  while (ima_next_chunk(data, ch, "OBJ ")) {
    if (ch.tag == ima_tag("DESC")) {
      if (abort_asked(file)) return false;
      TDDD_Object* placed = ima_place_desc_object(world, depth);
      // Every DESC gets a new reader, so the default colours start again from their initial values
      // and are not inherited from the object before.
      Desc_Reader{*placed->desc}.read(ch.body);
    } else if (ch.tag == ima_tag("TOBJ")) {
      // A TOBJ with no open object to close is reported, and reading goes on.
      if (!ima_close_object(world, depth)) Import_IO_printf("%s", kImaTobjWithoutDesc);
    } else if (ch.tag == ima_tag("EXTR")) {
      ima_append_chain(world, read_extr(ch.body));
    }
  }
  return true;
}

// The word must have at least four characters, since exactly four are compared. A head too short
// to hold them counts as no match.
bool starts_with(std::span<const unsigned char> head, std::size_t at, const char* word) {
  return head.size() >= at + 4 && std::memcmp(head.data() + at, word, 4) == 0;
}

}  // namespace

// Reads one top-level chunk at a time from the file, unlike the nested chunks, which are parsed
// from memory. Null means that the user stopped the import.
std::unique_ptr<TDDD_World> read_TDDD(LX_File_Reader& file, std::uint32_t length) {
  auto world = std::make_unique<TDDD_World>();
  const std::uint64_t count = length >= 4 ? length - 4u : 0;
  if (length < 4) ima_fail(LX_Format(kImaChunkPastParent, "FORM", static_cast<unsigned long>(length), "file", 4UL));
  // A FORM that claims more than the file holds is a file cut short: the
  // objects of the chunks before the cut are kept.
  std::string cut;
  // Counts the OBJ chunks parsed to their end, not the objects in the tree, for the report on a
  // cut file.
  long long whole_objects = 0;
  // Counts the bytes of the FORM not yet consumed; each header, body and pad byte is taken off it.
  std::uint64_t left = count;
  while (left > 0) {
    if (abort_asked(file)) return nullptr;
    LX_Byte_Cursor header;
    const std::uint64_t at = file.Position();
    // Too few bytes left in the FORM for a header means that its sizes contradict each other,
    // which is an error. A file that ends early is the other case, handled by the failed read
    // below.
    if (left < 8)
      ima_fail(LX_Format(kImaChunkPastParent, "(header)", 8UL, "FORM", static_cast<unsigned long>(left)));
    if (!file.Read(8, &header)) {
      cut = LX_Format("inside the chunk header at byte %llu", static_cast<unsigned long long>(at));
      break;
    }
    char id[5] = {};
    std::memcpy(id, header.Here(), 4);
    const std::uint32_t tag = header.U32_BE();
    const std::uint32_t size = header.U32_BE();
    left -= 8;
    LX_Byte_Cursor data;
    // A chunk larger than its FORM is refused before its bytes are read.
    if (size > left)
      ima_fail(LX_Format(kImaChunkPastParent, id, static_cast<unsigned long>(size), "FORM",
                         static_cast<unsigned long>(left)));
    // A chunk that is not there in full is dropped as a whole and never parsed, so only complete
    // chunks reach the world.
    if (!file.Read(size, &data)) {
      for (char& c : id)
        if (c && (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)) c = '?';
      cut = LX_Format("inside chunk '%s' at byte %llu, which declares %lu bytes", id, static_cast<unsigned long long>(at),
                      static_cast<unsigned long>(size));
      break;
    }
    left -= size;
    if (tag == ima_tag("INFO")) {
      read_info(data, *world);
    } else if (tag == ima_tag("OBJ ")) {
      // An abort inside the chunk discards the whole world, including the objects read so far.
      if (!read_obj(data, *world, file)) return nullptr;
      ++whole_objects;
    }
    // Bodies of odd size are followed by one pad byte: a size of 5 takes 6 bytes of the FORM. A
    // last chunk that ends exactly with the FORM has no pad to read.
    if ((size & 1) && left > 0) {
      LX_Byte_Cursor pad;
      if (file.Read(1, &pad)) --left;
    }
  }
  // The cut is reported after the loop, when the number of whole OBJ chunks is known and can be
  // named in the message.
  if (!cut.empty()) {
    if (file.Error()) LX_Read_Failed("Imagine", file.Path().c_str(), file.Error_Number());
    LX_Report_Cut_File(kImaEntryName, "Imagine", file.Path().c_str(), LX_Byte_Place(file.Size()), cut,
                       LX_Kept_Before_Cut({{whole_objects, "object", "objects"}}));
  }
  return world;
}

std::unique_ptr<TDDD_World> read_World(LX_File_Reader& file) {
  // Peek leaves the position alone, so the text reader can still start at the first byte of the
  // file.
  const std::span<const unsigned char> head = file.Peek(12);
  if (!starts_with(head, 0, "FORM")) return read_TTDDD(file);
  LX_Byte_Cursor header;
  char type[5] = {};
  // The type is copied only when all 12 bytes are there. For a shorter file it stays empty and is
  // shown so in the message.
  if (head.size() >= 12) std::memcpy(type, head.data() + 8, 4);
  if (head.size() < 12 || !file.Read(12, &header)) {
    Import_IO_printf(kImaUnknownForm, type);
    return nullptr;
  }
  // Passes over the word FORM to reach the length. The file itself now stands after the type, at
  // the first chunk, which is why both binary readers take 4 off the length.
  header.Skip(4);
  const std::uint32_t length = header.U32_BE();
  if (std::memcmp(type, "TDDD", 4) == 0) return read_TDDD(file, length);
  if (std::memcmp(type, "ISTG", 4) == 0) return read_ISTG(file, length);
  // The type is made printable only after both comparisons, since from here on it serves the
  // message alone.
  for (char& c : type)
    if (c && (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)) c = '?';
  Import_IO_printf(kImaUnknownForm, type);
  return nullptr;
}
