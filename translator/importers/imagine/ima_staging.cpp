// Imagine staging files: the binary ISTG reader (staging objects with
// their timed entries, each within its chunk), the text form's entry
// statements, the time-ordered entry lists and their pruning to one frame,
// the objects of a frame loaded and placed by their position, size and
// alignment entries, and the 3x3 matrix helpers that go with them.
#include <cmath>
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/imagine/ima_chunks.h"
#include "translator/importers/imagine/ima_messages.h"
#include "translator/importers/imagine/ima_text.h"

namespace {

// This cuts the names of TALN, PTH2 and GLB2 entries, and the GLB2 backdrop, in both the binary
// and the text form, so the two readers give names of the same greatest length.
constexpr std::size_t kEntryName = 255;
constexpr std::size_t kFileName = 259;

struct Binary_Kind {
  std::uint32_t tag;
  TDDD_Stage_Kind kind;
  // The count includes the six bytes of flags, start and stop that open each entry. PTH2, for
  // example, is 6 + 4 * 4 + 1 = 23, the last byte being the one dropped before the name.
  std::size_t fixed;  // bytes before the trailing name (or in all)
};
// These sizes must stay in step with the reads in read_entry, which tests the size once and then
// reads without further checks. GLB2 adds up as 6 common bytes, 12 for three numbers, 60 for five
// colours, 12 for the fog, 8 for two integers, 256 for the backdrop and 1 dropped byte, 355 in
// all.
constexpr Binary_Kind kBinaryKinds[] = {
    {ima_tag("OSIZ"), kStageOSIZ, 18}, {ima_tag("POSN"), kStagePOSN, 18}, {ima_tag("ALGN"), kStageALGN, 18},
    {ima_tag("PALN"), kStagePALN, 6},  {ima_tag("TALN"), kStageTALN, 15}, {ima_tag("PTH2"), kStagePTH2, 23},
    {ima_tag("GLB2"), kStageGLB2, 355}, {ima_tag("AXIS"), kStageAXIS, 6}, {ima_tag("LITE"), kStageLITE, 22},
    {ima_tag("FILE"), kStageFILE, 19},
};

// Turns one chunk into one entry of the staging object. A chunk shorter than the fixed size is
// reported by ima_chunk_holds and leaves no entry. The size test comes before the allocation, so
// the early return has nothing to free.
void read_entry(Ima_Chunk& ch, const Binary_Kind& kind, TDDD_StagingObject& sobj) {
  if (!ima_chunk_holds(ch, kind.fixed)) return;
  LX_Byte_Cursor& c = ch.body;
  auto* e = new TDDD_StageEntry;
  e->flags = static_cast<std::int16_t>(c.U16_BE());
  e->start = c.U16_BE();
  e->stop = c.U16_BE();
  // The name has no length of its own: it takes whatever the chunk has left after the fixed part,
  // so it must be the last thing read.
  auto rest_name = [&](std::size_t limit) { return ima_text(c, c.Remaining(), limit); };
  switch (kind.kind) {
    case kStageOSIZ:
    case kStagePOSN:
    case kStageALGN:
      e->vector = ima_vector(c);
      break;
    case kStageTALN:
      e->values[0] = ima_fract(c);
      e->values[1] = ima_fract(c);
      // One byte stands between the numbers and the name and is dropped here. It is counted in the
      // fixed size, and without this read it would become the first character of the name.
      c.U8();
      e->name = rest_name(kEntryName);
      break;
    case kStagePTH2:
      e->ints[0] = c.I32_BE();
      e->values[0] = ima_fract(c);
      e->ints[1] = c.I32_BE();
      e->values[1] = ima_fract(c);
      c.U8();
      e->name = rest_name(kEntryName);
      break;
    case kStageGLB2:
      e->ints[0] = c.I32_BE();
      e->values[0] = ima_fract(c);
      e->ints[1] = c.I32_BE();
      for (TDDD_Vec3& colour : e->colours) colour = ima_vector(c);
      for (double& f : e->fog) f = ima_fract(c);
      e->ints[2] = c.I32_BE();
      e->ints[3] = c.I32_BE();
      // The backdrop fills a field of 256 bytes whatever its text length, so the dropped byte and
      // the name that follow are found at a constant offset.
      e->backdrop = ima_text(c, 256, kEntryName);
      c.U8();
      e->name = rest_name(kEntryName);
      break;
    case kStageLITE:
      e->vector = ima_vector(c);
      e->ints[0] = c.I32_BE();
      break;
    case kStageFILE:
      e->values[0] = ima_fract(c);
      e->values[1] = ima_fract(c);
      e->ints[0] = c.I32_BE();
      c.U8();
      e->name = rest_name(kFileName);
      break;
    // PALN and AXIS come here: their six bytes are already read, and they carry nothing but flags
    // and times.
    default:
      break;
  }
  // The kind is also the index of the list, so entries of different kinds are never compared with
  // each other. The list takes over the entry, which unlink_and_free later deletes.
  insert_into_sorted_list(&sobj.lists[kind.kind], e);
}

// The object is linked into the staging before its chunks are read, so it stays there even when it
// holds no usable entry.
void read_SOBJ(LX_Byte_Cursor& data, TDDD_Staging& staging) {
  TDDD_StagingObject* sobj = add_SOBJ(staging);
  Ima_Chunk ch;
  while (ima_next_chunk(data, ch, "SOBJ")) {
    if (ch.tag == ima_tag("NAME")) {
      ima_text(ch.body, ch.body.Size(), sobj->name, 18);
    } else if (ch.tag == ima_tag("STGF")) {
      if (ima_chunk_holds(ch, 2)) sobj->flags = ch.body.U16_BE();
    } else {
      // The tags in the table are all different, so at most one row matches. A tag without a row
      // is passed over without a message.
      for (const Binary_Kind& k : kBinaryKinds)
        if (ch.tag == k.tag) read_entry(ch, k, *sobj);
    }
  }
}

// Takes the address of the list head because removing the first entry has to move the head to the
// second one. The entry must belong to this very list.
void unlink_and_free(TDDD_StageEntry** list, TDDD_StageEntry* e) {
  if (e->previous) e->previous->next = e->next;
  else *list = e->next;
  if (e->next) e->next->previous = e->previous;
  delete e;
}

// Builds a row-major matrix for column vectors, with axis 0 for x, 2 for z and other values for y.
// With 90 degrees about z, c is about 0 and s about 1, so (1, 0, 0) turns into (0, 1, 0).
void rotation_about(int axis, double degrees, double r[9]) {
  const double a = degrees * 3.14159265 / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const double z[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  const double x[9] = {1, 0, 0, 0, c, -s, 0, s, c};
  const double y[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
  std::memcpy(r, axis == 2 ? z : axis == 0 ? x : y, sizeof z);
}

// Row i goes to m[3 * i] to m[3 * i + 2], the layout that matrix3_premultiply expects. rows_from
// is the way back.
void extr_rows_to(const TDDD_Extr& e, double m[9]) {
  for (int i = 0; i < 3; ++i) {
    m[3 * i] = e.rows[i].x;
    m[3 * i + 1] = e.rows[i].y;
    m[3 * i + 2] = e.rows[i].z;
  }
}
void rows_from(const double m[9], TDDD_Extr& e) {
  for (int i = 0; i < 3; ++i) e.rows[i] = {m[3 * i], m[3 * i + 1], m[3 * i + 2]};
}

}  // namespace

// Expects the file to stand just after the form type, where read_World leaves it. The world
// returned has staging data only; its objects come later, from load_staging_frame_objects.
std::unique_ptr<TDDD_World> read_ISTG(LX_File_Reader& file, std::uint32_t length) {
  if (length == 0) ima_fail(kImaBadFormLength);
  // The length counts the four bytes of the form type, which are already consumed: a length of 100
  // leaves 96 bytes of chunks. The test keeps the unsigned subtraction from wrapping round for
  // lengths below 4.
  const std::uint64_t count = length >= 4 ? length - 4u : 0;
  LX_Byte_Cursor data;
  if (length < 4) ima_fail(LX_Format(kImaChunkPastParent, "FORM", static_cast<unsigned long>(length), "file", 4UL));
  // A staging file is read whole or not at all.
  if (count > file.Remaining() || !file.Read(static_cast<std::size_t>(count), &data)) {
    // A failed read and a file that simply ends too early get different messages, and only the
    // file's error state tells them apart.
    if (file.Error()) LX_Read_Failed("Imagine", file.Path().c_str(), file.Error_Number());
    LX_Report_Cut_File(kImaEntryName, "Imagine", file.Path().c_str(), LX_Byte_Place(file.Size()),
                       LX_Format("inside its FORM, which claims %lu bytes", static_cast<unsigned long>(length)), "");
  }
  auto world = std::make_unique<TDDD_World>();
  world->staging = std::make_unique<TDDD_Staging>();
  Ima_Chunk ch;
  while (ima_next_chunk(data, ch, "FORM")) {
    if (ch.tag == ima_tag("MAXF")) {
      if (ima_chunk_holds(ch, 2)) world->staging->max_frame = ch.body.U16_BE();
    } else if (ch.tag == ima_tag("SOBJ")) {
      read_SOBJ(ch.body, *world->staging);
    }
  }
  return world;
}

// Appends at the tail, so the objects keep the order of the file, and a frame's objects are later
// loaded in that order.
TDDD_StagingObject* add_SOBJ(TDDD_Staging& staging) {
  auto* sobj = new TDDD_StagingObject;
  sobj->previous = staging.last;
  if (staging.last) staging.last->next = sobj;
  else staging.first = sobj;
  staging.last = sobj;
  return sobj;
}

// Walks from the head and puts the entry before the first one that starts after it stops, or at
// the end if there is none. With 1-5 and 10-20 in the list, 6-9 passes 1-5 and goes in before
// 10-20, since 9 < 10.
void insert_into_sorted_list(TDDD_StageEntry** list, TDDD_StageEntry* entry) {
  entry->next = entry->previous = nullptr;
  if (!*list) {
    *list = entry;
    return;
  }
  for (TDDD_StageEntry* e = *list;; e = e->next) {
    // An end point shared with an entry passed on the way gives a message and nothing more; the
    // entry is still inserted. Adding 10-20 after 1-10 is reported because both use frame 10.
    if (entry->start == e->start || entry->start == e->stop || entry->stop == e->start || entry->stop == e->stop)
      Import_IO_printf(kImaTimesCollide, unsigned(entry->start), unsigned(entry->stop), unsigned(e->start),
                       unsigned(e->stop));
    if (entry->stop < e->start) {
      entry->next = e;
      entry->previous = e->previous;
      if (e->previous) e->previous->next = entry;
      else *list = entry;
      e->previous = entry;
      return;
    }
    // The list is not empty here, so the walk must end at a last entry, and this return is what
    // stops the loop.
    if (!e->next) {
      e->next = entry;
      entry->previous = e;
      return;
    }
  }
}

// Drops entries from the head until the head is the one in force at the frame, and leaves those
// behind it alone. With 1-5, 10-20 and 30-40, frame 12 deletes 1-5 and stops at 10-20. The
// deletion is permanent, so a later call for an earlier frame no longer finds them.
void delete_unused_frames(TDDD_StageEntry** list, int frame) {
  while (*list) {
    TDDD_StageEntry* e = *list;
    const bool inside = e->start <= frame && frame <= e->stop;
    // An entry stays in force after its stop until the next one starts: with 1-5 and 10-20, frame
    // 7 keeps 1-5. A last entry holds for all later frames. If even the first entry starts after
    // the frame, nothing qualifies and the list ends up empty.
    const bool ended_before_next = frame >= e->stop && (!e->next || frame < e->next->start);
    if (inside || ended_before_next) return;
    unlink_and_free(list, e);
  }
}

// Sets the placement that changes nothing, so that an object without a POSN, OSIZ or ALGN entry
// keeps a neutral value for that part.
void init_extr_transform(TDDD_Extr& extr) {
  extr.translation = {0, 0, 0};
  extr.scale = {1, 1, 1};
  extr.rows[0] = {1, 0, 0};
  extr.rows[1] = {0, 1, 0};
  extr.rows[2] = {0, 0, 1};
}

// Replaces b with the product a * b. The result is gathered in t first because every row of it
// needs all the old rows of b.
void matrix3_premultiply(const double a[9], double b[9]) {
  double t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  std::memcpy(b, t, sizeof t);
}

// Writes the transposed cofactors, that is the inverse before division by the determinant. All
// inputs are copied first, so m and out may be the same array.
void adjoint(const double m[9], double out[9]) {
  const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
  const double r[9] = {e * i - f * h, -(b * i - c * h), b * f - c * e, -(d * i - f * g), a * i - c * g,
                       -(a * f - c * d), d * h - e * g,  -(a * h - b * g), a * e - b * d};
  std::memcpy(out, r, sizeof r);
}

// Divides the adjoint by the determinant. For a diagonal of 2, 2, 2 the adjoint has 4s, the
// determinant is 8 and the result has 0.5s. Here m and out must be different arrays, because the
// determinant is taken from m after out has been written.
void inverse(const double m[9], double out[9]) {
  adjoint(m, out);
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
                     m[6] * (m[1] * m[5] - m[2] * m[4]);
  // For a determinant this close to zero, out keeps the undivided adjoint, and the caller is not
  // told.
  if (std::fabs(det) < 1e-8) return;
  for (int k = 0; k < 9; ++k) out[k] *= 1.0 / det;
}

// The placement comes by value because it is adjusted to the loaded file below without touching
// the caller's copy.
std::unique_ptr<TDDD_Object> load_staging_object(std::string file_name, TDDD_Extr placement) {
  std::unique_ptr<TDDD_World> world;
  for (;;) {
    bool opened = false;
    world = ima_read_named_file(file_name, &opened);
    if (opened) break;
    // Asks for another name until a file opens. An empty answer gives the object up and returns
    // null.
    file_name = ima_prompt_file_name(file_name, kFileName);
    if (file_name.empty()) return nullptr;
  }
  // A file that opened but gave no world is not asked for again.
  if (!world) return nullptr;
  if (const TDDD_Object* first = world->objects.get(); first && first->desc) {
    const TDDD_Desc& d = *first->desc;
    if (d.size) {
      // The wanted size becomes a factor relative to the size of the file's first object: a wanted
      // 10 over an own size of 5 scales by 2. A zero component is left undivided to avoid dividing
      // by zero.
      if (d.size->x != 0) placement.scale.x /= d.size->x;
      if (d.size->y != 0) placement.scale.y /= d.size->y;
      if (d.size->z != 0) placement.scale.z /= d.size->z;
    }
    if (d.axes) {
      const double axes[9] = {(*d.axes)[0].x, (*d.axes)[0].y, (*d.axes)[0].z, (*d.axes)[1].x, (*d.axes)[1].y,
                              (*d.axes)[1].z, (*d.axes)[2].x, (*d.axes)[2].y, (*d.axes)[2].z};
      double rotation[9];
      extr_rows_to(placement, rotation);
      // The first object's own axes are multiplied in from the left, and the product replaces the
      // rows of the placement.
      matrix3_premultiply(axes, rotation);
      rows_from(rotation, placement);
    }
  }
  // Every top-level object of the file gets the same placement, although size and axes were taken
  // from the first one alone.
  for (TDDD_Object* o = world->objects.get(); o; o = o->next.get()) {
    move_extr(o, placement);
    o->parent = nullptr;
  }
  // The explicit move is needed because objects is a member, not a local variable, and a
  // unique_ptr cannot be copied. The rest of the loaded world is destroyed on return.
  return std::move(world->objects);
}

// Adds the objects of one frame to the world. Frames count from 1 up to and including max_frame;
// other frames give a message and change nothing.
void load_staging_frame_objects(TDDD_World* world, int frame) {
  if (!world || !world->staging) return;
  TDDD_Staging& staging = *world->staging;
  if (frame < 1 || frame > staging.max_frame) {
    Import_IO_printf(kImaFrameTooLarge, frame, int(staging.max_frame));
    return;
  }
  for (TDDD_StagingObject* sobj = staging.first; sobj; sobj = sobj->next) {
    // The reference to the pointer matters: pruning may replace the head stored in the object.
    // Afterwards each list is either empty or starts with the entry in force, which is why the
    // code below looks only at the heads.
    for (TDDD_StageEntry*& list : sobj->lists) delete_unused_frames(&list, frame);
    const TDDD_StageEntry* file = sobj->lists[kStageFILE];
    if (!file) continue;
    TDDD_Extr placement;
    init_extr_transform(placement);
    if (const TDDD_StageEntry* p = sobj->lists[kStagePOSN]) placement.translation = p->vector;
    // This is a size rather than a factor until load_staging_object divides it by the size of the
    // loaded object.
    if (const TDDD_StageEntry* s = sobj->lists[kStageOSIZ]) placement.scale = s->vector;
    if (const TDDD_StageEntry* a = sobj->lists[kStageALGN]) {
      const double angles[3] = {a->vector.x, a->vector.y, a->vector.z};
      for (int axis : {2, 0, 1}) {
        if (angles[axis] == 0) continue;
        double r[9], rotation[9];
        rotation_about(axis, angles[axis], r);
        extr_rows_to(placement, rotation);
        matrix3_premultiply(r, rotation);
        rows_from(rotation, placement);
        break;
      }
    }
    ima_append_chain(*world, load_staging_object(file->name, placement));
  }
}

// Reads keyword and value pairs up to the end of the line and stores them in the same fields as
// read_entry, so later code need not know which form the file had.
void parse_stage_entry(TDDD_Stage_Kind kind, TDDD_StagingObject& sobj, Ima_Text& text) {
  auto* e = new TDDD_StageEntry;
  // An entry that names no times covers frame 1 alone.
  e->start = e->stop = 1;
  const bool whole = kind == kStagePTH2 || kind == kStageGLB2;
  // A keyword written with "..." matches on the part before the dots.
  auto is = [](const std::string& word, const char* key) {
    // For "FLAG..." n is 7, so the first four characters are compared and "FLAGS" matches too. A
    // key without dots must match as a whole.
    const std::size_t n = std::strlen(key);
    if (n > 3 && std::strcmp(key + n - 3, "...") == 0) return word.compare(0, n - 3, key, n - 3) == 0;
    return word == key;
  };
  auto name = [&](std::size_t limit) { return text.Token(0, false).substr(0, limit); };
  while (!text.Line_Empty()) {
    const std::string k = text.Token(whole ? 0 : 4, true);
    if (!whole) {
      if (k == "FLAG") e->flags = static_cast<std::int16_t>(text.Int());
      else if (k == "STAR") e->start = static_cast<std::uint16_t>(text.Int());
      else if (k == "STOP") e->stop = static_cast<std::uint16_t>(text.Int());
      else if ((kind == kStageOSIZ && k == "SIZE") || (kind == kStagePOSN && k == "POSN") ||
               (kind == kStageALGN && k == "ALGN"))
        text.Vector(e->vector);
      else if (kind == kStageTALN && k == "INIT") e->values[0] = text.Float();
      else if (kind == kStageTALN && k == "FINA") e->values[1] = text.Float();
      else if (kind == kStageTALN && (k == "TRAC" || k == "NAME" || k == "OBJE")) e->name = name(kEntryName);
      else if (kind == kStageLITE && k == "COLO") text.Rgb_Float(e->vector);
      else if ((kind == kStageLITE || kind == kStageFILE) && k == "TRAN") e->ints[0] = static_cast<std::int32_t>(text.Int());
      else if (kind == kStageFILE && k == "CYCL") e->values[0] = text.Float();
      else if (kind == kStageFILE && k == "INIT") e->values[1] = text.Float();
      else if (kind == kStageFILE && (k == "DESC" || k == "NAME")) e->name = name(kFileName);
      // A word that fits no keyword of this kind is passed over, and the next word is tried as a
      // keyword.
      continue;
    }
    // START has no dots and so must match exactly, which lets words beginning with START_ or STARF
    // get past it to their own branches further down.
    if (is(k, "FLAG...")) e->flags = static_cast<std::int16_t>(text.Int());
    else if (is(k, "START")) e->start = static_cast<std::uint16_t>(text.Int());
    else if (kind == kStagePTH2 && is(k, "STOP...")) e->stop = static_cast<std::uint16_t>(text.Int());
    else if (kind == kStageGLB2 && is(k, "STOP")) e->stop = static_cast<std::uint16_t>(text.Int());
    else if (kind == kStagePTH2 && is(k, "ACCE...")) e->ints[0] = static_cast<std::int32_t>(text.Int());
    else if (kind == kStagePTH2 && is(k, "START_...")) e->values[0] = text.Float();
    else if (kind == kStagePTH2 && is(k, "DECEL...")) e->ints[1] = static_cast<std::int32_t>(text.Int());
    else if (kind == kStagePTH2 && is(k, "END_...")) e->values[1] = text.Float();
    else if (kind == kStagePTH2 && (is(k, "PATH") || is(k, "NAME"))) e->name = name(kEntryName);
    else if (kind == kStageGLB2 && is(k, "SKY_...")) e->ints[0] = static_cast<std::int32_t>(text.Int());
    else if (kind == kStageGLB2 && is(k, "STARF...")) e->values[0] = text.Float();
    else if (kind == kStageGLB2 && is(k, "TRAN...")) e->ints[1] = static_cast<std::int32_t>(text.Int());
    else if (kind == kStageGLB2 && is(k, "AMBI...")) text.Rgb_Float(e->colours[0]);
    else if (kind == kStageGLB2 && is(k, "HORI...")) text.Rgb_Float(e->colours[1]);
    else if (kind == kStageGLB2 && is(k, "ZENITH1")) text.Rgb_Float(e->colours[2]);
    else if (kind == kStageGLB2 && is(k, "ZENITH2")) text.Rgb_Float(e->colours[3]);
    else if (kind == kStageGLB2 && is(k, "FOG_C...")) text.Rgb_Float(e->colours[4]);
    else if (kind == kStageGLB2 && is(k, "FOG_B...")) e->fog[0] = text.Float();
    else if (kind == kStageGLB2 && is(k, "FOG_T...")) e->fog[1] = text.Float();
    else if (kind == kStageGLB2 && is(k, "FOG_L...")) e->fog[2] = text.Float();
    else if (kind == kStageGLB2 && is(k, "BRUSH_S...")) e->ints[2] = static_cast<std::int32_t>(text.Int());
    else if (kind == kStageGLB2 && is(k, "BACKDROP_S...")) e->ints[3] = static_cast<std::int32_t>(text.Int());
    else if (kind == kStageGLB2 && is(k, "BACKDROP")) e->backdrop = name(kEntryName);
    else if (kind == kStageGLB2 && is(k, "GLOB...")) e->name = name(kEntryName);
  }
  // The entry goes in only after the whole line is read, because its place in the list depends on
  // start and stop, which may come anywhere on the line.
  insert_into_sorted_list(&sobj.lists[kind], e);
}
