// The ASCII "actor_data" block of a model node and the inverse-kinematics
// and envelope lines inside it.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dbdk/dk_dynamics.h"
#include "dbdk/dk_geometry.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_skeleton.h"
#include "dbdk/dk_tokens.h"

namespace {

// "\n", the indentation, two blanks, the keyword and a blank, padded with
// blanks to `width` characters.
void ska_keyword(DK_Stream* s, const char* in, const char* word, int width) {
  // The blank after the word counts towards the width: "ik_type" with width 17 takes 7 + 1
  // characters and gets 9 more blanks. A word that fills the width still has its one blank.
  dk_printf(s, "\n%s  %s ", in, word);
  for (int n = static_cast<int>(std::strlen(word)) + 1; n < width; ++n) dk_printf(s, " ");
}

double ska_g(float v) { return static_cast<double>(v); }

// The end of the file gives an empty word. That matches no keyword, which is what ends the keyword
// loops of the readers below.
std::string ska_next_word(DK_Stream* s) {
  std::string word;
  if (!dk_readWord(s, &word)) word.clear();
  return word;
}
float ska_real(DK_Stream* s) { return dk_atof(ska_next_word(s).c_str()); }
int ska_integer(DK_Stream* s) { return dk_atoi(ska_next_word(s).c_str()); }
// Keeps the low 16 bits, so 70000 is read as 4464.
short ska_integer16(DK_Stream* s) { return static_cast<short>(ska_integer(s)); }

// The two role words of a node (either may be null).
void ska_role_words(const DK_Model* m, const char** first, const char** second) {
  *first = *second = nullptr;
  // The type decides before the role does: a joint is written as "joint" whatever its skeletonRole
  // holds.
  if (m->type == DK_MODEL_JOINT) {
    *first = "articulated_chain", *second = "joint";
    return;
  }
  static const char* const dynamic[] = {"gravity", "force", "wind", "default_gravity", "fan", "nail"};
  const int role = m->skeletonRole;
  // Roles 5 to 10 index the table, so role 7 gives dynamic[2], "wind". The order must match the
  // table in DK_modelActorDataReadAscii, which adds the 5 back. Roles 0 and 12 get no words; 11
  // and values out of range get the first word alone.
  if (role == 1 || role == 2) *first = "articulated_chain", *second = "chain_root";
  else if (role == 3 || role == 4) *first = "articulated_chain", *second = "chain_leaf";
  else if (role >= 5 && role <= 10) *first = "dynamic_control", *second = dynamic[role - 5];
  else if (role == 11 || role < 0 || role > 12) *first = "dynamic_control";
}

// These three keywords are the ones invKinReadAscii knows. It takes them in any order, but a
// keyword it doesn't know would end its record there.
void ska_invkin_write(DK_Stream* s, const DK_InvKin* k, const char* j) {
  ska_keyword(s, j, "ik_type", 17);
  dk_printf(s, "%d ", k->type);
  ska_keyword(s, j, "ik_nbjnts", 17);
  dk_printf(s, "%d ", k->nbJoints);
  ska_keyword(s, j, "ik_pref_angles", 17);
  for (float a : k->preferredAngles) dk_printf(s, "%g ", ska_g(a));
  dk_printf(s, "\n");
}

// The name, "inner" or "outer", is the front of each keyword: "inner" gives "inner_curve_beg",
// which envelopReadAscii compares as a whole. The type goes out through %g, so 3 still appears as
// "3" and can be read as an integer.
void ska_curve_write(DK_Stream* s, const DK_EnvelopCurve& c, const char* j, const char* name) {
  const std::string prefix = name;
  ska_keyword(s, j, (prefix + "_curve_type").c_str(), 21);
  dk_printf(s, "%g ", static_cast<double>(static_cast<float>(c.type)));
  const char* parts[] = {"_curve_beg", "_curve_end", "_curve_ampl", "_curve_scale"};
  // Paired by index with the keywords above; both arrays must keep the same order.
  const float values[] = {c.begin, c.end, c.amplitude, c.scale};
  for (int i = 0; i < 4; ++i) {
    ska_keyword(s, j, (prefix + parts[i]).c_str(), 21);
    dk_printf(s, "%g ", ska_g(values[i]));
  }
}

void ska_curve_data_write(DK_Stream* s, const DK_EnvelopCurve& c, const char* j, const char* name) {
  const std::string prefix = name;
  // The values the record holds, with their own count.
  const int n = c.data && c.count > 0 ? c.count : 0;
  ska_keyword(s, j, (prefix + "_curve_nbpts").c_str(), 21);
  dk_printf(s, "%d ", n);
  // An empty curve has no data keyword. ska_curve_data_read relies on this: with a count of 0 it
  // returns without looking for one.
  if (n == 0) return;
  ska_keyword(s, j, (prefix + "_curve_data").c_str(), 21);
  // Two values to a line, so five values take three lines, and the check on i + 1 keeps the last,
  // odd one from reading past the array.
  for (int i = 0; i < n; i += 2) {
    dk_printf(s, "%g ", ska_g(c.data[i]));
    if (i + 1 < n) dk_printf(s, "   %g ", ska_g(c.data[i + 1]));
    dk_printf(s, "\n%s%21s  ", j, "");
  }
}

// Writes one braced block in the form DK_envelopVertReadAscii takes. The vertex's vector isn't
// part of it. Width and decimals of the matrix numbers come from DK_FM and DK_FD, while the other
// reals use %g.
void ska_vertex_write(DK_Stream* s, const DK_EnvelopVert* v, const char* j) {
  const int w = DK_FM, d = DK_FD;
  dk_printf(s, "\n%s    {", j);
  dk_printf(s, "\n%s     %-20s %d ", j, "vert_index", v->vertexIndex);
  for (int r = 0; r < 4; ++r) {
    // Only the first row carries the keyword. The reader takes sixteen words one after another, so
    // the line breaks are just layout.
    if (r == 0) dk_printf(s, "\n%s     %-20s ", j, "transform_matrix");
    else dk_printf(s, "\n%s%21s     ", j, "");
    const float* row = v->transform[r];
    dk_printf(s, "%*.*f  %*.*f  %*.*f  %*.*f", w, d, ska_g(row[0]), w, d, ska_g(row[1]), w, d, ska_g(row[2]), w, d, ska_g(row[3]));
  }
  dk_printf(s, "\n%s     %-20s %g ", j, "vert_ratio", ska_g(v->ratio));
  dk_printf(s, "\n%s     %-20s %g ", j, "vert_thickness", ska_g(v->thickness));
  dk_printf(s, "\n%s     %-20s %g ", j, "vert_weight", ska_g(v->weight));
  dk_printf(s, "\n%s    }", j);
}

// Level, vectors, joint area and curves come first, the envelopes last. The record's matrix and
// further fields are not written.
void ska_envelope_write(DK_Stream* s, const DK_EnvelopData* e, const char* j) {
  ska_keyword(s, j, "level", 21);
  dk_printf(s, "%d ", e->level);
  const struct {
    const char* word;
    const float* v;
  } vectors[] = {{"initial_vrot", e->initialRotation},
                 {"initial_root_scl", e->initialRootScaling},
                 {"initial_root_rot", e->initialRootRotation},
                 {"initial_root_trs", e->initialRootTranslation}};
  for (const auto& line : vectors) {
    ska_keyword(s, j, line.word, 21);
    dk_printf(s, "%g %g %g ", ska_g(line.v[0]), ska_g(line.v[1]), ska_g(line.v[2]));
  }
  ska_keyword(s, j, "joint_area", 21);
  dk_printf(s, "%g ", ska_g(e->jointArea));
  ska_curve_write(s, e->inner, j, "inner");
  ska_curve_write(s, e->outer, j, "outer");
  ska_curve_data_write(s, e->inner, j, "inner");
  ska_curve_data_write(s, e->outer, j, "outer");
  int n = 0;
  // Counted ahead because the reader needs the number before the envelopes to know how many to
  // take; the same goes for the vertices of each envelope below.
  for (const DK_EnvelopListVert* l = e->envelopes; l; l = l->next) ++n;
  ska_keyword(s, j, "nb_envelopes", 21);
  dk_printf(s, "%d ", n);
  for (const DK_EnvelopListVert* l = e->envelopes; l; l = l->next) {
    int k = 0;
    for (const DK_EnvelopVert* v = l->vertices; v; v = v->next) ++k;
    ska_keyword(s, j, "nb_vertices", 21);
    dk_printf(s, "%d ", k);
    for (const DK_EnvelopVert* v = l->vertices; v; v = v->next) ska_vertex_write(s, v, j);
  }
  dk_printf(s, "\n");
}

}  // namespace

// Writes the optional records only when the node has them, each after its own keyword, which is
// how the reader tells which follow. The result is 0 without a stream or model, else that of the
// last print.
int DK_modelActorDataWriteAscii(DK_Stream* s, const DK_Model* m, const char* indentation) {
  if (!s || !m) return 0;
  const std::string in = indentation ? indentation : "";
  const std::string in2 = in + "  ";
  dk_printf(s, "\n%sactor_data", in.c_str());
  // Nodes of other types get no role words; their block goes straight on to the envelope type.
  if (m->type == DK_MODEL_NULL || m->type == DK_MODEL_JOINT) {
    const char *first, *second;
    ska_role_words(m, &first, &second);
    dk_printf(s, "\n%s", in2.c_str());
    if (first) dk_printf(s, "%s ", first);
    dk_printf(s, "   ");
    if (second) dk_printf(s, "%s ", second);
  }
  dk_printf(s, "\n%senvelope_type ", in2.c_str());
  dk_printf(s, "       %d\n", m->envelopeType);
  // The keyword alone is written, nothing of the record's contents; the reader answers it with a
  // newly allocated record.
  if (m->dynaRoot) dk_printf(s, "\n%sdynamic_root ", in2.c_str());
  if (m->physical) {
    dk_printf(s, "\n%sphysical_properties ", in2.c_str());
    DK_dynamatterWriteAscii(s, m->physical, in2.c_str());
  }
  if (m->joint) {
    dk_printf(s, "\n%sjoint_properties ", in2.c_str());
    DK_dynajntpropWriteAscii(s, m->joint, in2.c_str());
  }
  if (m->invKin) {
    dk_printf(s, "\n%sinverse_kinematics ", in2.c_str());
    ska_invkin_write(s, m->invKin, in2.c_str());
  }
  if (m->envelope) {
    dk_printf(s, "\n%s%-20s ", in2.c_str(), "flexible_envelope");
    ska_envelope_write(s, m->envelope, in2.c_str());
  }
  return dk_printf(s, "\n");
}

// Reads until a word that isn't one of its keywords. That word is already taken from the stream,
// so it is handed back in *token and the caller must deal with it before reading on. The caller
// owns the record, which may be null.
DK_InvKin* invKinReadAscii(DK_Stream* s, std::string* token) {
  DK_InvKin* k = DK_invKinAllocate();
  if (!k && dk_verbose()) std::fprintf(DK_option.stream, "invKinReadAscii : Allocate failed ! \n");
  std::string word;
  // Read without a record too (its words are passed over); a shortage
  // unwinds with the record read so far.
  try {
    for (;;) {
      word = ska_next_word(s);
      if (word == "ik_type") {
        const short v = ska_integer16(s);
        if (k) k->type = v;
      } else if (word == "ik_nbjnts") {
        const short v = ska_integer16(s);
        if (k) k->nbJoints = v;
      } else if (word == "ik_pref_angles") {
        for (int i = 0; i < 3; ++i) {
          const float v = ska_real(s);
          if (k) k->preferredAngles[i] = v;
        }
      } else {
        break;
      }
    }
  } catch (...) {
    // The caller hasn't been given the pointer yet, so nobody else could free the record.
    DK_invKinDispose(&k);
    throw;
  }
  if (token) *token = word;
  return k;
}

// Answers 1 when a block was read, with or without an envelope to hold it, and 0 when the next
// word isn't "{" or no vertex could be allocated. In both cases of 0 that one word has been
// consumed.
int DK_envelopVertReadAscii(DK_Stream* s, DK_EnvelopListVert* envelope) {
  if (ska_next_word(s) != "{") return 0;
  DK_EnvelopVert* v = DK_envelopVertAllocate();
  if (!v) {
    if (dk_verbose()) std::fprintf(DK_option.stream, "DK_envelopVertReadAscii : Allocate failed ! \n");
    return 0;
  }
  // Linked before its fields are read, so the envelope already owns the vertex if reading throws.
  // Vertices go to the front and end up in the reverse of file order.
  if (envelope) v->next = envelope->vertices, envelope->vertices = v;
  // Without an envelope the vertex is read and dropped, also when a
  // shortage unwinds.
  const std::unique_ptr<DK_EnvelopVert, decltype(&std::free)> dropped(envelope ? nullptr : v, &std::free);
  std::string word;
  // The end of the file ends the block too; the vertex is kept.
  while (dk_readWord(s, &word) && word != "}") {
    // The keywords may come in any order and unknown words are passed over one at a time. Fields
    // that aren't mentioned keep the defaults of DK_envelopVertAllocate.
    if (word == "vert_index") v->vertexIndex = ska_integer(s);
    else if (word == "transform_matrix")
      for (auto& row : v->transform)
        for (float& x : row) x = ska_real(s);
    else if (word == "vert_ratio") v->ratio = ska_real(s);
    else if (word == "vert_thickness") v->thickness = ska_real(s);
    else if (word == "vert_weight") v->weight = ska_real(s);
  }
  return 1;
}

namespace {

// Called after the "nbpts" keyword: reads the count, then expects the data keyword and that many
// numbers. A count of zero or less, or another word in place of the keyword, leaves the curve
// unchanged; that other word is consumed.
void ska_curve_data_read(DK_Stream* s, DK_EnvelopCurve* c, const char* dataWord) {
  const short n = ska_integer16(s);
  if (n <= 0) return;
  if (ska_next_word(s) != dataWord) return;
  // Held while its numbers are read, which may run short.
  std::unique_ptr<float, decltype(&std::free)> data(static_cast<float*>(dk_calloc(static_cast<std::size_t>(n), sizeof(float))),
                                                  &std::free);
  for (int i = 0; i < n && !dk_ended(s); ++i) {
    const float v = ska_real(s);
    if (data) data.get()[i] = v;
  }
  // The old values go only once the new ones are read, so a throw before this leaves the curve
  // whole.
  std::free(c->data);
  // Must come before release(), which empties the holder and would make this test give 0.
  c->count = data ? n : 0;
  c->data = data.release();
}

}  // namespace

// Works like invKinReadAscii: reads keywords in any order and leaves the first unknown word in
// *token. If the record can't be allocated, one word is still read, so the caller has a next word
// to go on with.
DK_EnvelopData* envelopReadAscii(DK_Stream* s, std::string* token) {
  DK_EnvelopData* e = DK_envelopDataAllocate(0, nullptr);
  if (!e) {
    if (dk_verbose()) std::fprintf(DK_option.stream, "envelopReadAscii : Allocate failed ! \n");
    if (token) *token = ska_next_word(s);
    return nullptr;
  }
  std::string word;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  try {
    for (;;) {
      word = ska_next_word(s);
      // The word is looked up among the keywords with three numbers and then among those with one.
      // The pointers lead into the record, and no word is in both groups, so at most one of them
      // is set.
      float* vector = word == "initial_vrot"       ? e->initialRotation
                      : word == "initial_root_scl" ? e->initialRootScaling
                      : word == "initial_root_rot" ? e->initialRootRotation
                      : word == "initial_root_trs" ? e->initialRootTranslation
                                                   : nullptr;
      float* scalar = word == "joint_area"          ? &e->jointArea
                      : word == "inner_curve_beg"   ? &e->inner.begin
                      : word == "inner_curve_end"   ? &e->inner.end
                      : word == "inner_curve_ampl"  ? &e->inner.amplitude
                      : word == "inner_curve_scale" ? &e->inner.scale
                      : word == "outer_curve_beg"   ? &e->outer.begin
                      : word == "outer_curve_end"   ? &e->outer.end
                      : word == "outer_curve_ampl"  ? &e->outer.amplitude
                      : word == "outer_curve_scale" ? &e->outer.scale
                                                    : nullptr;
      if (vector) {
        for (int i = 0; i < 3; ++i) vector[i] = ska_real(s);
      } else if (scalar) {
        *scalar = ska_real(s);
      } else if (word == "level") {
        e->level = ska_integer(s);
      } else if (word == "inner_curve_type") {
        e->inner.type = ska_integer16(s);
      } else if (word == "outer_curve_type") {
        e->outer.type = ska_integer16(s);
      } else if (word == "inner_curve_nbpts") {
        // Takes the data keyword and its numbers along with the count, so this loop doesn't see
        // "inner_curve_data" when the two stand together.
        ska_curve_data_read(s, &e->inner, "inner_curve_data");
      } else if (word == "outer_curve_nbpts") {
        ska_curve_data_read(s, &e->outer, "outer_curve_data");
      } else if (word == "nb_envelopes") {
        const short m = ska_integer16(s);
        // Starts from the present end of the list, so a second "nb_envelopes" adds to the first.
        // Envelopes keep file order, unlike the vertices inside them.
        DK_EnvelopListVert* tail = e->envelopes;
        while (tail && tail->next) tail = tail->next;
        for (int i = 0; i < m && !dk_ended(s); ++i) {
          // A different word is consumed and uses up one of the m turns, without making an
          // envelope.
          if (ska_next_word(s) != "nb_vertices") continue;
          const int k = ska_integer(s);
          // The envelope's before its vertices are read: a shortage there
          // leaves it the record's.
          DK_EnvelopListVert* l = DK_envelopListVertAllocate(0);
          if (l) {
            if (tail) tail->next = l, l->prev = tail;
            else e->envelopes = l;
            tail = l;
          }
          // With a null envelope the blocks are still read and their vertices dropped, which keeps
          // the text in step.
          for (int v = 0; v < k && !dk_ended(s); ++v) DK_envelopVertReadAscii(s, l);
        }
      } else {
        break;
      }
    }
  } catch (...) {
    DK_envelopDataDispose(&e);
    throw;
  }
  if (token) *token = word;
  return e;
}

namespace {

// A node that becomes a null node or a joint has no geometry record: what
// it held under its old type goes.
void ska_set_type(DK_Model* m, int type) {
  // Disposal picks the kind of geometry by the type, so it must run before the type changes. A
  // node that already has the type keeps its definition.
  if (m->type != type) DK_geometryDispose(m->type, &m->definition);
  m->type = type;
}

}  // namespace

// Each turn handles the keyword in word and then fetches the next one. A null model is allowed:
// the block is read the same way and its records are disposed of. The result is 1 in every case,
// also for an empty block.
int DK_modelActorDataReadAscii(DK_Stream* s, DK_Model* m, std::string* token) {
  std::string word = ska_next_word(s);
  for (;;) {
    if (word == "articulated_chain") {
      if (m) ska_set_type(m, DK_MODEL_NULL);
      const std::string role = ska_next_word(s);
      // A joint has become a null node just above, so its type changes twice. Roles 1 and 2 are
      // both written as "chain_root" and come back as 1; likewise 3 and 4 come back as 3.
      if (m && role == "joint") m->skeletonRole = 1, ska_set_type(m, DK_MODEL_JOINT);
      else if (m && role == "chain_root") m->skeletonRole = 1;
      else if (m && role == "chain_leaf") m->skeletonRole = 3;
    } else if (word == "dynamic_control") {
      // Cleared first, so a name that isn't in the table leaves role 0. "wind" has index 2 and
      // gives role 7, the reverse of ska_role_words. The node's type isn't touched here.
      if (m) m->skeletonRole = 0;
      const std::string role = ska_next_word(s);
      static const char* const names[] = {"gravity", "force", "wind", "default_gravity", "fan", "nail"};
      for (int i = 0; i < 6; ++i)
        if (m && role == names[i]) m->skeletonRole = 5 + i;
    } else if (word == "envelope_type") {
      const short v = ska_integer16(s);
      if (m) m->envelopeType = v;
    } else if (word == "dynamic_root") {
      if (m) {
        // The old record is released before its pointer is replaced, so a repeated keyword doesn't
        // leak one.
        DK_dynaChnVarDispose(&m->dynaRoot);
        m->dynaRoot = DK_dynaChnVarAllocate();
      }
    } else if (word == "physical_properties") {
      DK_DynaMatterInfo* r = DK_dynamatterReadAscii(s, &word);
      // The model takes over the new record and its old one is disposed of; a null result leaves
      // the model with none. Without a model the record has no owner and goes at once.
      if (m) DK_dynaMatterInfoDispose(&m->physical), m->physical = r;
      else DK_dynaMatterInfoDispose(&r);
      // The record's reader has already left the next keyword in word. Falling through to the
      // fetch at the end of the loop would lose it; the three branches below skip it for the same
      // reason.
      continue;
    } else if (word == "joint_properties") {
      DK_DynaJntInfo* r = DK_dynajntpropReadAscii(s, &word);
      if (m) DK_dynaJntInfoDispose(&m->joint), m->joint = r;
      else DK_dynaJntInfoDispose(&r);
      continue;
    } else if (word == "inverse_kinematics") {
      // Read in full before the model is touched, so if this throws, the model still has its
      // earlier record.
      DK_InvKin* r = invKinReadAscii(s, &word);
      if (m) DK_invKinDispose(&m->invKin), m->invKin = r;
      else DK_invKinDispose(&r);
      continue;
    } else if (word == "flexible_envelope") {
      DK_EnvelopData* r = envelopReadAscii(s, &word);
      if (m) DK_envelopDataDispose(&m->envelope), m->envelope = r;
      else DK_envelopDataDispose(&r);
      continue;
    } else {
      // Any word that isn't a keyword of the block ends it, as does the empty word at the end of
      // the file. The caller gets that word through token.
      break;
    }
    word = ska_next_word(s);
  }
  if (token) *token = word;
  return 1;
}
