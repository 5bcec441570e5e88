// The chunked word source of chunk_words.h.
#include "translator/importers/common/chunk_words.h"

#include <cmath>
#include <string_view>

#include "translator/importers/common/import_numbers.h"
#include "translator/importers/common/word_reader.h"

void Import_Split_Chunk_Words(const LX_Text_Chunk& chunk, Import_Chunk_Words& out) {
  out.words.clear();
  const std::string_view text = chunk.Text();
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
      out_word.end = static_cast<std::uint64_t>(q - begin);
      out_word.line = lines;
      out_word.first = word[0];
      out_word.second = word.size() > 1 ? word[1] : '\0';
      out_word.forms = 0;
      if (Import_Parse_Float(word, &out_word.number) && std::isfinite(out_word.number))
        out_word.forms |= Import_Word::kFinite;
      if (Import_Parse_Integer(word, &out_word.integer)) out_word.forms |= Import_Word::kWhole;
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
  segments_.push_back({std::move(words.words), first_line, start_ + chunk.offset, first_word});
  if (!spare_.empty()) {
    words.words = std::move(spare_.back());
    spare_.pop_back();
  }
  words.words.clear();
}

void Import_Word_Source::release_read() {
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

const Import_Word* Import_Word_Source::Next() {
  while (here_.segment < segments_.size() && here_.word == segments_[here_.segment].words.size()) {
    if (here_.segment + 1 == segments_.size()) break;
    ++here_.segment;
    here_.word = 0;
  }
  if (here_.segment == segments_.size() || here_.word == segments_[here_.segment].words.size()) {
    waiting_ = !finished_;
    return nullptr;
  }
  last_ = here_;
  return &segments_[here_.segment].words[here_.word++];
}

void Import_Word_Source::Skip_Line() {
  // A line never runs into the next chunk.
  here_ = last_;
  const std::vector<Import_Word>& words = segments_[here_.segment].words;
  const long long line = words[here_.word].line;
  while (++here_.word < words.size() && words[here_.word].line == line) {
  }
}

bool Import_Word_Source::Need(std::size_t n) {
  if (finished_) return true;
  std::size_t have = 0;
  for (std::size_t s = here_.segment; s < segments_.size() && have < n; ++s)
    have += segments_[s].words.size() - (s == here_.segment ? here_.word : 0);
  if (have >= n) return true;
  waiting_ = true;
  return false;
}

long long Import_Word_Source::Line() const { return segments_[last_.segment].first_line + last().line; }

std::uint64_t Import_Word_Source::Position() const { return segments_[last_.segment].offset + last().end; }

std::uint64_t Import_Word_Source::Index() const { return segments_[last_.segment].first_word + last_.word; }
