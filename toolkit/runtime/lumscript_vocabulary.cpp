// Look-ups over the Lumscript vocabulary: word to code for the lexer, code
// to word for listings, the math-function dispatch and the abbreviation
// search offered to hosts.
#include "toolkit/runtime/lumscript_vocabulary.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_script.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"

namespace {

// A 15-bit generator for "random(": deterministic, process-wide.
std::uint32_t random_state = 1;
// The argument is ignored; it is there to fit Math_Op's pointer type. The state steps modulo 2^32
// and bits 16 to 30 are taken, so results run from 0 to 32767/32768 and never reach 1. From state
// 1 the first call makes 1103527590, which gives 16838 and so about 0.5139.
double lx_random(double) {
  random_state = random_state * 1103515245u + 12345u;
  return static_cast<double>((random_state / 65536u) % 32768u) / 32768.0;
}

double lx_sin(double x) { return std::sin(x); }
double lx_cos(double x) { return std::cos(x); }
double lx_tan(double x) { return std::tan(x); }
double lx_asin(double x) { return std::asin(x); }
double lx_acos(double x) { return std::acos(x); }
double lx_atan(double x) { return std::atan(x); }
double lx_exp(double x) { return std::exp(x); }
double lx_sqrt(double x) { return std::sqrt(x); }
double lx_sinh(double x) { return std::sinh(x); }
double lx_cosh(double x) { return std::cosh(x); }
double lx_tanh(double x) { return std::tanh(x); }
double lx_ln(double x) { return std::log(x); }
double lx_log(double x) { return std::log10(x); }
double lx_ceil(double x) { return std::ceil(x); }
double lx_floor(double x) { return std::floor(x); }
double lx_abs(double x) { return std::fabs(x); }
double lx_radians(double x) { return x * std::numbers::pi / 180.0; }
double lx_degrees(double x) { return x * 180.0 / std::numbers::pi; }
// Halves go away from zero: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
double lx_round(double x) { return x < 0 ? std::ceil(x - 0.5) : std::floor(x + 0.5); }
// A NaN fails both comparisons and gives 0, as zero does.
double lx_sign(double x) { return x < 0 ? -1.0 : x > 0 ? 1.0 : 0.0; }

struct Math_Op {
  std::int16_t code;
  double (*function)(double);
};
// The dispatch rows in the vocabulary's order; "pow(" has none (the
// grammar computes it).
constexpr Math_Op kMathRows[] = {
#define LX_LUMSCRIPT_MATH(word, code, fn) {code, fn},
#include "toolkit/runtime/lumscript_vocabulary.def"
};

// A table by word (the words are unique), made on first use: the lexer asks
// for every word it reads. Open addressing over a power of two at most
// half full, so a miss (most names) ends at an empty slot within a probe
// or two.
class Word_Table {
 public:
  // The slots keep views of the rows' words, not copies, so the text must outlive the table. With
  // 100 rows the size doubles from 16 to 256, since 128 is still below 200.
  explicit Word_Table(std::span<const LumscriptKeyword> rows) {
    std::size_t size = 16;
    while (size < 2 * rows.size()) size *= 2;
    slots_.resize(size);
    for (const auto& row : rows) {
      // The mask stands for a modulo only because the size is a power of two.
      std::size_t i = hash(row.word) & (size - 1);
      while (slots_[i].word.data()) i = (i + 1) & (size - 1);
      slots_[i] = {row.word, row.code};
    }
  }
  // Probes from the same start and in the same order as the constructor, and gives -1 for an
  // unknown word. The loop has no bound of its own: it relies on the empty slots that the sizing
  // leaves.
  int find(std::string_view word) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(word) & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (!slot.word.data()) return -1;
      if (slot.word == word) return slot.code;
    }
  }

 private:
  struct Slot {
    std::string_view word;  // no data: empty
    std::int16_t code = -1;
  };
  static std::size_t hash(std::string_view word) {  // FNV-1a: the words are short
    std::uint32_t h = 2166136261u;
    // The cast keeps bytes above 127 from being sign-extended into the upper bits of the hash.
    for (const char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // The slot is chosen by the low bits alone, so the high ones are folded into them.
    return h ^ (h >> 15);
  }
  std::vector<Slot> slots_;
};

const Word_Table& keywords() {
  // A local static is built once even when several threads arrive together, and it is const
  // afterwards, so look-ups need no lock.
  static const Word_Table table(kLumscriptKeywords);
  return table;
}
const Word_Table& procedurals() {
  static const Word_Table table(kLumscriptProcedurals);
  return table;
}
const Word_Table& math_words() {
  static const Word_Table table(kLumscriptMathWords);
  return table;
}

// When rows share a code, the first one in table order names it.
const char* word_in(std::span<const LumscriptKeyword> rows, int code) {
  for (const auto& row : rows)
    if (row.code == code) return row.word;
  return nullptr;
}

// One table's part of keyword_search.
struct Table_Match {
  // 0 for no match, 1 for a single one, 2 for several that share nothing beyond the typed letters;
  // negative for several that share more, its size being the length of the whole common beginning.
  int status = 0;
  const char* word = nullptr;
};

Table_Match search_table(std::span<const LumscriptKeyword> rows, std::string_view word) {
  Table_Match match;
  const std::size_t n = word.size();
  // An empty word begins every row, so without this the whole table would be listed.
  if (n == 0) return match;
  std::vector<const char*> candidates;
  for (const auto& row : rows)
    if (std::string_view(row.word).substr(0, n) == word) candidates.push_back(row.word);
  if (candidates.empty()) return match;
  match.word = candidates.front();
  if (candidates.size() == 1) {
    match.status = 1;
    return match;
  }
  more_printf("\n\t");
  int column = 8;
  for (const char* candidate : candidates) {
    const int length = static_cast<int>(std::strlen(candidate));
    // The tab counts as 8 columns. A word of 10 letters at column 69 makes 69 + 10 + 1 = 80 and
    // starts a new line.
    if (column + length + 1 >= 80) {
      more_printf("\n\t");
      column = 8;
    }
    more_printf("%s ", candidate);
    column += length + 1;
  }
  const std::string_view first = candidates.front();
  std::size_t shared = 0;
  // The candidates already agree on the first n letters, so counting starts there. If "co" matched
  // "color" and "column", the "l" would be shared and the next letter not: shared is 1 and the
  // status -(2 + 1) = -3.
  for (std::size_t at = n; at < first.size(); ++at) {
    bool all = true;
    for (const char* candidate : candidates) {
      std::string_view c(candidate);
      // A candidate that ends here also ends the common part, and the size test must come first to
      // keep the index in range.
      if (at >= c.size() || c[at] != first[at]) {
        all = false;
        break;
      }
    }
    if (!all) break;
    ++shared;
  }
  more_printf("\n");
  match.status = shared > 0 ? -static_cast<int>(n + shared) : 2;
  return match;
}

}  // namespace

const char* LX_Lumscript_Token_Name(int code) {
  for (const auto& row : kLumscriptTokens)
    if (row.code == code) return row.name;
  return nullptr;
}

int LX_Lumscript_Keyword_Code(std::string_view word) { return keywords().find(word); }
int LX_Lumscript_Procedural_Code(std::string_view word) { return procedurals().find(word); }
int LX_Lumscript_Math_Code(std::string_view word) { return math_words().find(word); }

// A code present in both tables gives the procedural's word. The math words are not searched, so a
// code found only there goes to the fatal report.
const char* token_to_word(int code) {
  if (const char* word = word_in(kLumscriptProcedurals, code)) return word;
  if (const char* word = word_in(kLumscriptKeywords, code)) return word;
  Lx_Report_Error(LX_FATAL, "LEX_TOKEN_MATCH", "token_to_word()", code);
  return nullptr;
}

namespace {

// The word with a lower-case first letter raised, or null.
bool capitalised(int code, char* first, const char** rest) {
  // On false the outputs are left unset, so callers may read them only after true.
  const char* word = token_to_word(code);
  if (!word || !*word) return false;
  *first = *word >= 'a' && *word <= 'z' ? static_cast<char>(*word - 'a' + 'A') : *word;
  *rest = word + 1;
  return true;
}

}  // namespace

void print_token_name(int code) {
  char first;
  const char* rest;
  if (capitalised(code, &first, &rest)) more_printf("%c%s", first, rest);
}

void print_token_name_to_file(FILE* stream, int code) {
  char first;
  const char* rest;
  if (capitalised(code, &first, &rest)) REMOTE_FPRINTF(stream, "%c%s", first, rest);
}

// Rows without a function are passed over, so the code of "pow(" does not get a result from its
// own row.
double eval_mathops(int code, double x) {
  for (const auto& row : kMathRows)
    if (row.function && row.code == code) return row.function(x);
  Lx_Report_Error(LX_FATAL, "LEX_MATH_TOKEN", "eval_mathops()", code);
  return 0.0;
}

int keyword_search(const char* word, const char** result, int* status) {
  const std::string_view w = word ? word : "";
  // The three searches run before anything is combined, and any of them may already have printed
  // its list of candidates.
  const Table_Match main = search_table(kLumscriptKeywords, w);
  const Table_Match procedural = search_table(kLumscriptProcedurals, w);
  const Table_Match math = search_table(kLumscriptMathWords, w);
  int out_status = 0;
  const char* out_word = nullptr;
  const Table_Match* all[] = {&main, &procedural, &math};
  int unique = 0, zero = 0;
  for (const Table_Match* m : all) {
    unique += m->status == 1;
    zero += m->status == 0;
  }
  if (zero == 3) {
    out_status = 0;
  } else if (unique == 1 && zero == 2) {
    for (const Table_Match* m : all)
      if (m->status == 1) out_word = m->word;
    out_status = 1;
  } else if (main.status < 0 && procedural.status == 0 && math.status == 0) {
    // A longer common beginning is handed on only when the other tables match nothing, since their
    // words need not share it.
    out_status = main.status;
    out_word = main.word;
  } else if (procedural.status < 0 && main.status == 0 && math.status == 0) {
    out_status = procedural.status;
    out_word = procedural.word;
  } else {
    // search_table prints nothing for a single match, so such words are added here to complete the
    // lists.
    for (const Table_Match* m : all)
      if (m->status == 1) more_printf("\n\t%s\n", m->word);
    // The word is null when neither of these two tables has status 2, so a caller must expect null
    // beside a status of 2.
    out_word = main.status == 2 ? main.word : procedural.status == 2 ? procedural.word : nullptr;
    out_status = 2;
  }
  if (result) *result = out_word;
  if (status) *status = out_status;
  return out_status;
}
