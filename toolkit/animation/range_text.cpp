// Frame range texts. The ranges are kept in text order in a linked list
// that insertions keep roughly ascending; merging marks nodes inactive
// rather than unlinking them, and repeats until nothing changes. The list
// lives in one vector, linked by index.
#include "toolkit/animation/range_text.h"

#include <charconv>
#include <cstdio>
#include <utility>

namespace {

// Reads a text of frames and ranges into a linked list and writes the list back in one spelling.
// The scanner hands out one token at a time, and the parser turns the tokens into add_frame and
// add_range calls, which place an item in order or widen a node it touches, and otherwise append
// it. Only when the whole text is read does merge() join neighbouring active nodes, and emit()
// then passes over the inactive ones. Links are vector indices, so they survive growth of the
// vector, while references to nodes do not.
constexpr int kNone = -1;

struct Range_Node {
  bool is_range;
  long from;
  long to;  // a single frame's to is not always its frame (see add_frame)
  bool active;
  int next;
};

class Range_List {
 public:
  void add_frame(long f) {
    if (head_ == kNone) {
      head_ = make(false, f, f, kNone);
      return;
    }
    for (int i = head_; i != kNone; i = n_[i].next) {
      Range_Node& e = n_[i];
      if (!e.active) continue;
      if (f < e.from && i == head_) {
        if (e.from == f + 1) {
          // The old start has to be saved as the end before from moves: with 6 in the list, frame
          // 5 turns that node into 5-6.
          e.to = e.is_range ? e.to : e.from;
          e.from = f;
          e.is_range = true;
        } else {
          head_ = make(false, f, 0, head_);
        }
        return;
      }
      if (e.is_range && e.from <= f && f <= e.to) return;
      if (e.next == kNone && f > end_of(e)) {
        if (end_of(e) + 1 == f) {
          n_[i].to = f;
          n_[i].is_range = true;
        } else {
          link_after(i, make(false, f, 0, kNone));
        }
        return;
      }
      if (e.next != kNone && e.to < f && f < n_[e.next].from) {
        // The frame falls in the gap before the next node: with 1-3 and 10-12 in the list, 7 goes
        // between them.
        link_after(i, make(false, f, 0, kNone));
        return;
      }
    }
    // A repeat of a last single frame ends up here: the text "5, 5" stores 5 twice, and merge()
    // turns the first one off.
    append(make(false, f, f, kNone));
  }

  void add_range(long p, long q) {
    // "10-1" reads as 1-10; the tests below rely on p not being above q.
    if (q < p) std::swap(p, q);
    if (head_ == kNone) {
      head_ = make(true, p, q, kNone);
      return;
    }
  restart:
    for (int i = head_; i != kNone; i = n_[i].next) {
      Range_Node& e = n_[i];
      if (!e.active) continue;
      if (q < e.from && i == head_) {
        if (e.from == q + 1) {
          e.to = e.is_range ? e.to : e.from;
          e.from = p;
          e.is_range = true;
        } else {
          head_ = make(true, p, q, head_);
        }
        return;
      }
      if (e.is_range) {
        if (e.from <= p && q <= e.to) return;
        if (e.next == kNone && e.to < p) {
          if (e.to + 1 == p)
            n_[i].to = q;
          else
            link_after(i, make(true, p, q, kNone));
          return;
        }
        if (e.next != kNone && e.to < p && q < n_[e.next].from) {
          link_after(i, make(true, p, q, kNone));
          return;
        }
        if (e.from <= p && p <= e.to && e.to < q) {
          // The new range overlaps this one's end: 3-12 on 1-5 makes 1-12, and a following 8-10 is
          // then unlinked.
          e.to = q;
          absorb_after(i, q);
          return;
        }
        if (p < e.from && e.from <= q && q <= e.to) {
          e.from = p;
          return;
        }
      } else if (p <= e.from && e.from <= q) {
        // The new range covers this single frame, so the frame is switched off and the search
        // starts over. Each restart uses up one active node, so the loop ends. For "5, 3-8" the 5
        // goes inactive, the second pass meets no active node, and 3-8 is appended.
        e.active = false;
        goto restart;
      }
    }
    append(make(true, p, q, kNone));
  }

  void merge() {
    // Another pass is needed because a node that grew may now touch the next one: 1, 2, 3 as
    // single nodes become 1-2 and 3 in the first pass and 1-3 in the second. Every successful
    // merge_pair() turns one active node inactive, so the passes come to an end.
    for (bool changed = true; changed;) {
      changed = false;
      for (int i = head_; i != kNone; i = n_[i].next) {
        if (!n_[i].active) continue;
        const int j = next_active(i);
        if (j == kNone) break;
        // The call stands first so that an earlier success cannot short-circuit it away.
        changed = merge_pair(n_[i], n_[j]) || changed;
      }
    }
  }

  void emit(std::string* output, long* count, std::vector<long>* from, std::vector<long>* to) const {
    long active = 0;
    for (int i = head_; i != kNone; i = n_[i].next) {
      const Range_Node& e = n_[i];
      if (!e.active) continue;
      const long last = e.is_range ? e.to : e.from;
      // The two vectors are filled only as a pair; with one of them null the other stays empty.
      if (from && to) {
        from->push_back(e.from);
        to->push_back(last);
      }
      if (output) {
        // Two 64-bit numbers of up to 20 characters each, the comma and space, the dash and the
        // terminator need 44 bytes.
        char text[64];
        if (e.is_range)
          std::snprintf(text, sizeof text, active ? ", %ld-%ld" : "%ld-%ld", e.from, e.to);
        else
          std::snprintf(text, sizeof text, active ? ", %ld" : "%ld", e.from);
        *output += text;
      }
      ++active;
    }
    if (count) *count = active;
  }

 private:
  static long end_of(const Range_Node& e) { return e.is_range ? e.to : e.from; }

  // Adding a node may reallocate the vector, so callers must not touch a Range_Node reference
  // taken before this call; they go on with indices.
  int make(bool is_range, long from, long to, int next) {
    n_.push_back({is_range, from, to, true, next});
    return static_cast<int>(n_.size()) - 1;
  }
  void link_after(int i, int node) {
    n_[node].next = n_[i].next;
    n_[i].next = node;
  }
  // Needs a list that is not empty; both callers have already dealt with a missing head.
  void append(int node) {
    int i = head_;
    while (n_[i].next != kNone) i = n_[i].next;
    n_[i].next = node;
  }
  int next_active(int i) const {
    for (int j = n_[i].next; j != kNone; j = n_[j].next)
      if (n_[j].active) return j;
    return kNone;
  }

  // After range e grew to end at q: the nodes it now covers leave the list,
  // up to the first active node that starts after q.
  void absorb_after(int e, long q) {
    for (int j = n_[e].next; j != kNone; j = n_[j].next) {
      const Range_Node& n = n_[j];
      if (!n.active) continue;
      if (n.from > q) return;
      // A node reaching past q, or a single frame before q, is not unlinked on its own account.
      // merge() joins it later, because its start is not beyond the grown end: 1-12 followed by
      // 8-20 becomes 1-20.
      if ((!n.is_range && n.from == q) || (n.is_range && n.to <= q)) n_[e].next = n.next;
    }
  }

  static bool merge_pair(Range_Node& e, Range_Node& n) {
    if (e.is_range && n.from <= e.to) {
      n.active = false;
      if (n.is_range && n.to > e.to) e.to = n.to;
      return true;
    }
    if (!e.is_range && n.from == e.from) {
      e.active = false;
      return true;
    }
    if (!e.is_range && n.is_range && n.from <= e.from && e.from <= n.to) {
      e.active = false;
      return true;
    }
    if (!e.is_range && !n.is_range && n.from == e.from + 1) {
      n.active = false;
      e.is_range = true;
      e.to = e.from + 1;
      return true;
    }
    if (e.is_range && !n.is_range && n.from == e.to + 1) {
      n.active = false;
      e.to += 1;
      return true;
    }
    if (!e.is_range && n.is_range && n.from == e.from + 1) {
      e.active = false;
      // Here the later node survives: 5 before 6-9 gives 5-9, and the single 5 goes inactive.
      n.from -= 1;
      return true;
    }
    return false;
  }

  std::vector<Range_Node> n_;
  int head_ = kNone;
};

enum class Token { number, dash, error, end };

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
// The dash counts, so the 5 of "5-8" ends there, and the terminator counts, so no scan runs past
// the text.
bool separator(char c) { return c == '\0' || c == ',' || c == '-' || blank(c); }

class Range_Scanner {
 public:
  explicit Range_Scanner(const char* text) : at_(text) {}

  // dash_expected tells a range dash from a minus sign. After a number, "-3" yields a dash, so "5
  // -3" is a range; a comma clears the flag, so in "5, -3" the same characters are the number -3.
  // *number is written only for a number token.
  Token next(bool dash_expected, long* number) {
    for (;;) {
      if (blank(*at_)) {
        ++at_;
      } else if (*at_ == ',') {
        ++at_;
        dash_expected = false;
      } else {
        break;
      }
    }
    if (*at_ == '\0') return Token::end;
    if (*at_ == '-' && !(digit(at_[1]) && !dash_expected)) {
      ++at_;
      return Token::dash;
    }
    const char* start = at_;
    if (*at_ == '-') ++at_;
    if (digit(*at_)) {
      while (digit(*at_)) ++at_;
      if (separator(*at_)) {
        const auto [end, status] = std::from_chars(start, at_, *number);
        // Digits beyond a long are a bad number like any other.
        if (status == std::errc() && end == at_) return Token::number;
        return Token::error;
      }
    }
    while (!separator(*at_)) ++at_;
    // The rest of the bad word is skipped, so "12x, 7" gives one error and then 7.
    return Token::error;
  }

 private:
  const char* at_;
};

}  // namespace

int Lx_ParseAnimationRangeText(const char* text, std::string* output, std::int16_t* error, long* count,
                               std::vector<long>* from, std::vector<long>* to) {
  if (error) *error = 0;
  if (count) *count = 0;
  if (from) from->clear();
  if (to) to->clear();
  if (!text) {
    if (error) *error = 1;
    return 1;
  }
  if (output) output->clear();
  bool bad = false;
  Range_List list;
  Range_Scanner scanner(text);
  long current = 0;
  long number = 0;
  // Step 1 reads a frame; step 2 what follows it.
  for (bool ended = false; !ended;) {
    const Token first = scanner.next(false, &number);
    if (first == Token::end) break;
    if (first == Token::error) bad = true;
    if (first != Token::number) continue;
    current = number;
    for (;;) {
      const Token t = scanner.next(true, &number);
      if (t == Token::number) {
        list.add_frame(current);
        // Two numbers without a dash are two frames: in "5 7" the 5 is stored, and 7 waits to see
        // whether a dash follows it.
        current = number;
        continue;
      }
      if (t == Token::end) {
        list.add_frame(current);
        ended = true;
        break;
      }
      if (t == Token::error) {
        list.add_frame(current);
        bad = true;
        break;
      }
      Token u;
      // Repeated dashes count as one, so "1 - - 3" is 1-3. A dash directly before a digit is a
      // sign here: "1--3" runs from -3 to 1.
      do u = scanner.next(false, &number);
      while (u == Token::dash);
      if (u == Token::number) {
        list.add_range(current, number);
      } else if (u == Token::end) {
        // A dash with nothing after it leaves a plain frame and is not reported as an error.
        list.add_frame(current);
        ended = true;
      } else {
        list.add_frame(current);
        bad = true;
      }
      break;
    }
  }
  list.merge();
  list.emit(output, count, from, to);
  if (error && bad) *error = 1;
  return 0;
}
