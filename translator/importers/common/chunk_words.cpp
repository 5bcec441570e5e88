// The chunked word source of chunk_words.h.
#include "translator/importers/common/chunk_words.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "toolkit/runtime/text_rules.h"
#include "translator/importers/common/import_numbers.h"
#include "translator/importers/common/word_reader.h"

namespace {

// The largest whole number a float holds exactly, with all below it.
constexpr std::int64_t kExactInFloat = std::int64_t{1} << 24;

}  // namespace

// Splits text chunks into words on workers and hands the words out in file order on the calling
// thread. Each chunk with words becomes a segment in a queue; here_ marks the next word and last_
// the one handed out most recently, and the queries about a word go through last_. Values too big
// for the compact word record sit in side lists keyed by word index.
void Import_Split_Chunk_Words(const LX_Text_Chunk& chunk, Import_Chunk_Words& out) {
  out.words.clear();
  out.large.clear();
  out.wide.clear();
  out.not_held.clear();
  const std::string_view text = chunk.Text();
  const bool wide = text.size() > std::numeric_limits<std::uint32_t>::max();
  // Room at once for the words of a usual chunk, of a few bytes each.
  out.words.reserve(std::min<std::size_t>(text.size() / 4, std::size_t{1} << 14));
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  std::string_view line;
  long long lines = 0;
  while (LX_Next_Chunk_Line(p, end, line)) {
    const char* q = line.data();
    const char* const stop = q + line.size();
    for (;;) {
      while (q < stop && Import_Is_Space(static_cast<unsigned char>(*q))) ++q;
      if (q == stop) break;
      const char* const w = q;
      while (q < stop && !Import_Is_Space(static_cast<unsigned char>(*q))) ++q;
      const std::string_view word(w, static_cast<std::size_t>(q - w));
      Import_Word& out_word = out.words.emplace_back();
      const auto end_at = static_cast<std::uint64_t>(q - begin);
      // In a chunk of 4 GiB or more this cast drops high bits; the full value goes into wide,
      // which is read instead whenever it is not empty.
      out_word.end = static_cast<std::uint32_t>(end_at);
      out_word.line = static_cast<std::uint32_t>(lines);
      if (wide) out.wide.emplace_back(end_at, static_cast<std::uint64_t>(lines));
      out_word.first = word[0];
      out_word.second = word.size() > 1 ? word[1] : '\0';
      out_word.forms = 0;
      if (Import_Parse_Float(word, &out_word.number)) {
        if (LX_Number_Held(out_word.number)) [[likely]] {
          out_word.forms |= Import_Word::kFinite;
        } else {
          out_word.forms |= Import_Word::kNotHeld;
          out.not_held.emplace_back(out.words.size() - 1, word);
        }
      }
      std::int64_t whole = 0;
      if (Import_Parse_Integer(word, &whole)) {
        out_word.forms |= Import_Word::kWhole;
        // Past 2^24 a float skips whole numbers: 16777217 would come back as 16777216, so the
        // exact value is kept aside.
        if (whole > kExactInFloat || whole < -kExactInFloat) {
          out_word.forms |= Import_Word::kLarge;
          // The word is already in the list, so its index is size - 1. Entries are thus appended
          // in rising order, which the binary search in Whole needs.
          out.large.emplace_back(out.words.size() - 1, whole);
        }
      }
    }
    ++lines;
  }
  out.lines = lines;
}

void Import_Word_Source::Add(const LX_Text_Chunk& chunk, Import_Chunk_Words& words) {
  const long long first_line = next_line_;
  next_line_ += words.lines;
  if (words.words.empty()) return;
  const std::uint64_t first_word = next_word_;
  next_word_ += words.words.size();
  segments_.push_back({std::move(words.words), std::move(words.large), std::move(words.wide),
                       std::move(words.not_held), first_line, start_ + chunk.offset, first_word});
  if (!spare_.empty()) {
    words.words = std::move(spare_.back());
    spare_.pop_back();
  }
  // A spare list still holds its old words, and a moved-from list has no promised content, so both
  // cases are emptied here.
  words.words.clear();
}

void Import_Word_Source::release_read() {
  // The lower of the two segments bounds the release, because Unread, Line and Whole still need
  // the last word's segment. With here_ in segment 2 and last_ in 1, one segment goes and they
  // become 1 and 0.
  std::size_t done = here_.segment < last_.segment ? here_.segment : last_.segment;
  if (done == 0) return;
  for (std::size_t i = 0; i < done; ++i) {
    spare_.push_back(std::move(segments_.front().words));
    segments_.pop_front();
  }
  here_.segment -= done;
  last_.segment -= done;
}

bool Import_Word_Source::At_Hand() {
  for (std::size_t s = here_.segment; s < segments_.size(); ++s)
    if ((s == here_.segment ? here_.word : 0) < segments_[s].words.size()) return true;
  return false;
}

const Import_Word* Import_Word_Source::next_segment() {
  // Segments hold a word at least.
  if (here_.segment + 1 >= segments_.size()) {
    // After Finish this stays false, which lets the caller tell the true end of the file from a
    // pause between chunks.
    waiting_ = !finished_;
    return nullptr;
  }
  ++here_.segment;
  here_.word = 0;
  return Next();
}

std::int64_t Import_Word_Source::Whole() const {
  const Import_Word& word = last();
  if (!(word.forms & Import_Word::kLarge)) return static_cast<std::int64_t>(word.number);
  const auto& large = segments_[last_.segment].large;
  // The pair with INT64_MIN sorts no later than any entry for this word, so the search lands on
  // it; the entry exists because kLarge is set together with it.
  const auto at = std::lower_bound(large.begin(), large.end(), std::make_pair(last_.word, std::int64_t{INT64_MIN}));
  return at->second;
}

std::string_view Import_Word_Source::Not_Held() const {
  const auto& not_held = segments_[last_.segment].not_held;
  for (const auto& [word, text] : not_held)
    if (word == last_.word) return text;
  return {};
}

void Import_Word_Source::Skip_Line() {
  // A line never runs into the next chunk.
  here_ = last_;
  const Segment& segment = segments_[here_.segment];
  const std::uint64_t line = line_of(segment, here_.word);
  // Starts at the last word itself and stops at the first word of another line, or at the
  // segment's end, from where Next moves on.
  while (++here_.word < segment.words.size() && line_of(segment, here_.word) == line) {
  }
}

bool Import_Word_Source::Need(std::size_t n) {
  // With no more chunks to come, waiting would be pointless; a record short of words then meets
  // nullptr from Next.
  if (finished_) return true;
  std::size_t have = 0;
  for (std::size_t s = here_.segment; s < segments_.size() && have < n; ++s)
    have += segments_[s].words.size() - (s == here_.segment ? here_.word : 0);
  if (have >= n) return true;
  waiting_ = true;
  return false;
}

std::uint64_t Import_Word_Source::line_of(const Segment& segment, std::size_t word) {
  return segment.wide.empty() ? segment.words[word].line : segment.wide[word].second;
}

long long Import_Word_Source::Line() const {
  const Segment& segment = segments_[last_.segment];
  return segment.first_line + static_cast<long long>(line_of(segment, last_.word));
}

std::uint64_t Import_Word_Source::Position() const {
  const Segment& segment = segments_[last_.segment];
  // Word ends count from the chunk's start, so the segment's file offset is added: offset 1000 and
  // end 12 give 1012.
  return segment.offset + (segment.wide.empty() ? last().end : segment.wide[last_.word].first);
}
