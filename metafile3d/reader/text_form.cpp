// The text form: object framing over an index of the file's objects, and
// the pass at open that builds that index, reads the tables of contents and
// turns labels into reference IDs.
#include "metafile3d/reader/text_form.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"
#include "metafile3d/reader/primitives.h"
#include "toolkit/runtime/string_utils.h"

namespace {

// Characters of the file in order, read in blocks through the hooks.
class CharReader {
 public:
  explicit CharReader(MF3DFile* s, std::uint64_t from) : s_(s), base_(from), buffer_(kBlock) {}
  // The next character (byte 26 as a space), or -1 at the end or on a
  // read failure.
  int Get() {
    if (index_ == count_ && !refill()) return -1;
    const unsigned char c = buffer_[index_++];
    return c == 26 ? ' ' : c;
  }
  // Position of the next character.
  std::uint64_t Tell() const { return base_ + index_; }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  bool refill() {
    base_ += count_;
    index_ = count_ = 0;
    const std::uint64_t left = s_->dataLength > base_ ? s_->dataLength - base_ : 0;
    if (left == 0) return false;
    const std::size_t n = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
    if (s_->hooks.read(s_->handle, n, buffer_.data())) return false;
    count_ = n;
    return true;
  }
  MF3DFile* s_;
  std::uint64_t base_;
  std::vector<unsigned char> buffer_;
  std::size_t index_ = 0, count_ = 0;
};

bool c_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int skip_comment(CharReader& in) {
  int c;
  do c = in.Get();
  while (c >= 0 && c != '\n' && c != '\r');
  return c;
}

// Past the ')' that closes an opened '(', passing over comments and quoted
// strings.
std::int32_t read_until_close_paren(CharReader& in) {
  std::uint64_t depth = 1;
  for (;;) {
    int c = in.Get();
    if (c < 0) return kMF3D_ParseError;
    if (c == '#') {
      if (skip_comment(in) < 0) return kMF3D_ParseError;
    } else if (c == '"') {
      for (;;) {
        c = in.Get();
        if (c < 0) return kMF3D_ParseError;
        if (c == '\\') {
          if (in.Get() < 0) return kMF3D_ParseError;
        } else if (c == '"') {
          break;
        }
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return kMF3D_NoErr;
    }
  }
}

// A labelled object of the index: its entry and its label.
struct Label {
  std::size_t entry;
  std::string name;
};

// One pass over the file: every object at top level or directly inside a
// Container, with its label, and the tables of contents among them.
// The index holds each label's length (with its ':') in place of the
// reference ID until the labels are looked up.
std::int32_t scan_text(MF3DFile* s, std::uint64_t from, std::vector<MF3DTextObjectEntry>* objects,
                       std::vector<Label>* labels, std::vector<std::uint64_t>* tocs, std::uint64_t* fileEnd) {
  CharReader in(s, from);
  std::uint64_t level = 0;
  std::string name, raw;
  for (;;) {
    const std::uint64_t start = in.Tell();
    int c = in.Get();
    if (c < 0) break;
    if (c == ')') {
      if (level == 0) return kMF3D_ParseError;
      --level;
      continue;
    }
    if (c == '#') {
      skip_comment(in);
      continue;
    }
    if (c_space(c)) continue;
    MF3DTextObjectEntry object{start, 0};
    std::string label;
    name.clear();
    raw.clear();
    bool hasLabel = false;
    for (;;) {
      if (c < 0) return kMF3D_ParseError;
      if (c_space(c) || c == '(') break;
      if (c == ':') {
        const int next = in.Get();
        if (next >= 0 && std::isalnum(next)) {
          // A colon inside a name ("a:b") does not make a label.
          raw.push_back(':');
          if (raw.size() > kMF3D_MaxNameLength) return kMF3D_UnknownType;
          c = next;
          continue;
        }
        if (hasLabel) return kMF3D_DuplicateLabel;
        hasLabel = true;
        label = raw;
        object.refID = static_cast<std::uint32_t>(label.size() + 1);
        name.clear();
        raw.clear();
        c = next;
        while (c >= 0 && (c_space(c) || c == '#')) c = c == '#' ? skip_comment(in) : in.Get();
        continue;
      }
      name.push_back(static_cast<char>(c));
      raw.push_back(static_cast<char>(c));
      if (raw.size() > kMF3D_MaxNameLength) return kMF3D_UnknownType;
      c = in.Get();
    }
    if (name.empty()) return kMF3D_UnknownType;
    while (c >= 0 && c != '(') {
      if (c == '#') c = skip_comment(in);
      else if (c_space(c)) c = in.Get();
      else return kMF3D_UnknownType;
    }
    if (c < 0) return kMF3D_UnknownType;
    if (hasLabel) labels->push_back({objects->size(), std::move(label)});
    objects->push_back(object);
    if (MF3D_CmpStrInsensitive(name.c_str(), "Container") == 0) {
      ++level;
      continue;
    }
    if (MF3D_CmpStrInsensitive(name.c_str(), "TableOfContents") == 0) tocs->push_back(start);
    if (std::int32_t code = read_until_close_paren(in)) return code;
  }
  if (objects->empty()) return kMF3D_NoObjects;
  if (level > 0) return kMF3D_ParseError;
  *fileEnd = in.Tell();
  return kMF3D_NoErr;
}

// refTable from every table of contents, in file order.
std::int32_t read_toc_labels(MF3DFile* s, const std::vector<std::uint64_t>& tocs) {
  s->refSeed = 0;
  s->typeSeed = 0;
  for (std::uint64_t at : tocs) {
    if (std::int32_t code = MF3D_SeekData(s, at)) return code;
    MF3DObjHeader* object = nullptr;
    std::int32_t code = MF3D_IntReadObject(s, &object);
    s->data = nullptr;
    if (code) return code == kMF3D_NoMoreObjects ? kMF3D_ParseError : code;
    if (!object || object->objectType != MF3D_Tag("toc ")) {
      MF3DDisposeObject(object);
      return kMF3D_ParseError;
    }
    auto* toc = reinterpret_cast<MF3DTableOfContentsObj*>(object);
    if (toc->refSeed > s->refSeed) s->refSeed = toc->refSeed;
    if (toc->typeSeed < s->typeSeed) s->typeSeed = toc->typeSeed;
    for (std::uint32_t i = 0; i < toc->nEntries; ++i) {
      const MF3DTOCEntry& e = toc->tocEntries[i];
      s->refTable.push_back({e.refID, {0, 0}, e.objLocation->label ? e.objLocation->label : ""});
      s->refIndexByID.emplace(e.refID, s->refTable.size() - 1);
    }
    MF3DDisposeObject(object);
  }
  return kMF3D_NoErr;
}

}  // namespace

void MF3D_SkipWhitespace(MF3DFile* s) {
  if (!s->data) return;
  std::uint64_t i = s->position;
  while (i < s->end) {
    const unsigned char c = s->data[i];
    if (MF3D_IsTextSpace(c)) {
      ++i;
    } else if (c == '#') {
      while (i < s->end && s->data[i] != '\n' && s->data[i] != '\r') ++i;
    } else {
      break;
    }
  }
  s->position = i;
}

std::int32_t MF3D_FindCloseParen(const MF3DFile* s, std::uint64_t* at) {
  if (!s->data) return kMF3D_ParseError;
  std::uint64_t depth = 1;
  for (std::uint64_t i = s->position; i < s->end; ++i) {
    const unsigned char c = s->data[i];
    if (c == '#') {
      while (i + 1 < s->end && s->data[i + 1] != '\n' && s->data[i + 1] != '\r') ++i;
    } else if (c == '"') {
      for (++i; i < s->end && s->data[i] != '"'; ++i)
        if (s->data[i] == '\\') ++i;
      if (i >= s->end) return kMF3D_ParseError;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      *at = i;
      return kMF3D_NoErr;
    }
  }
  return kMF3D_ParseError;
}

std::int32_t MF3D_ReadObjectStuff(MF3DFile* s, const MF3DObjStuff** row, std::uint32_t* tag) {
  if (!s->data) return kMF3D_ParseError;
  std::uint64_t i = s->position;
  while (i < s->end) {
    const unsigned char c = s->data[i];
    if (c == '(' || c == ')' || c == 0 || MF3D_IsTextSpace(c)) break;
    ++i;
  }
  if (i == s->position) return kMF3D_ParseError;
  const std::uint64_t length = i - s->position;
  if (length > kMF3D_MaxNameLength) return kMF3D_UnknownType;
  const std::int32_t code = MF3D_FindObjectFromName(s, reinterpret_cast<const char*>(s->data + s->position),
                                                    static_cast<std::size_t>(length), row, tag);
  if (code && code != kMF3D_UnknownType) return code;
  if (code == kMF3D_UnknownType && *tag != kMF3D_UnknownTag) return code;  // a malformed user type number
  s->position = i;
  MF3D_SkipWhitespace(s);
  return kMF3D_NoErr;
}

std::int32_t MF3D_TextBeginRead(MF3DFile* s, const MF3DObjStuff** row, std::uint32_t* refID, std::uint32_t* tag) {
  *refID = 0;
  if (!s->data) {
    std::uint64_t at;
    if (std::int32_t code = MF3D_TellData(s, &at)) return code;
    const auto& index = s->textObjects;
    if (index.empty()) return kMF3D_NoMoreObjects;
    // Objects are mostly read in file order: the entry after the last one
    // read is tried before a search.
    auto it = index.begin() + static_cast<std::ptrdiff_t>(s->nextTextObject < index.size() ? s->nextTextObject : 0);
    if (it->position != at)
      it = std::lower_bound(index.begin(), index.end(), at,
                            [](const MF3DTextObjectEntry& e, std::uint64_t p) { return e.position < p; });
    if (it == index.end() || it + 1 == index.end()) return kMF3D_NoMoreObjects;
    std::uint64_t stop = it->position;
    if (it->position == at) {
      stop = (it + 1)->position;
      *refID = it->refID;
    }
    s->nextTextObject = static_cast<std::size_t>(it - index.begin()) + (it->position == at ? 1 : 0);
    if (std::int32_t code = MF3D_LoadTopLevel(s, stop - at, true)) return code;
    s->textObjectAt = at;
    MF3D_SkipWhitespace(s);
    if (*refID != 0) {
      // The label in front of the object: one character, then everything
      // up to a '(' or whitespace.
      if (s->position >= s->end) return kMF3D_ParseError;
      std::uint64_t i = s->position + 1;
      while (i < s->end && s->data[i] != '(' && !MF3D_IsTextSpace(s->data[i])) ++i;
      s->position = i;
      MF3D_SkipWhitespace(s);
    }
  }
  if (std::int32_t code = MF3D_ReadObjectStuff(s, row, tag)) return code;
  if (s->position >= s->end || s->data[s->position] != '(') return kMF3D_ParseError;
  ++s->position;
  MF3D_SkipWhitespace(s);
  s->currentTag = *tag;
  return kMF3D_NoErr;
}

std::int32_t MF3D_TextEndRead(MF3DFile* s) {
  if (!s->data || s->position >= s->end || s->data[s->position] != ')') return kMF3D_ParseError;
  ++s->position;
  MF3D_SkipWhitespace(s);
  if (s->position >= s->end) {
    s->data = nullptr;
    s->position = s->end = 0;
  }
  return kMF3D_NoErr;
}

std::int32_t MF3D_PreprocessTextFile(MF3DFile* s) {
  std::uint64_t from;
  if (std::int32_t code = MF3D_TellData(s, &from)) return code;
  std::vector<Label> labels;
  std::vector<std::uint64_t> tocs;
  std::uint64_t fileEnd = 0;
  s->textObjects.clear();
  // Room for an object every 16 characters: copying a growing index costs
  // more than the pages it leaves untouched.
  if (s->dataLength != UINT64_MAX && s->dataLength > from)
    s->textObjects.reserve(static_cast<std::size_t>(std::min<std::uint64_t>((s->dataLength - from) / 16, 1u << 24)) + 1);
  if (std::int32_t code = scan_text(s, from, &s->textObjects, &labels, &tocs, &fileEnd)) {
    MF3D_PostprocessTextFile(s);
    return code;
  }
  s->textObjects.push_back({fileEnd, 0});
  std::int32_t code = read_toc_labels(s, tocs);
  if (code == kMF3D_NoErr) {
    std::unordered_map<std::string, std::uint32_t> byLabel;
    for (const MF3DRefTableEntry& e : s->refTable) byLabel.emplace(LX_Lower_Case(e.label), e.refID);
    for (const Label& l : labels) {
      auto it = byLabel.find(LX_Lower_Case(l.name));
      MF3DTextObjectEntry& entry = s->textObjects[l.entry];
      entry.refID = it == byLabel.end() ? 0xFFFFFFFFu : it->second;
      s->objectAtID.emplace(entry.refID, entry.position);  // the first object of an ID is the one resolved
    }
    code = MF3D_SeekData(s, s->textObjects.front().position);
  }
  s->data = nullptr;
  if (code) MF3D_PostprocessTextFile(s);
  return code;
}

std::int32_t MF3D_PostprocessTextFile(MF3DFile* s) {
  s->refTable.clear();
  s->refIndexByID.clear();
  s->objectAtID.clear();
  s->textObjects.clear();
  return kMF3D_NoErr;
}

char* MF3D_GetRefNameT(MF3DFile* s, std::uint32_t refID) {
  auto it = s->refIndexByID.find(refID);
  if (it == s->refIndexByID.end()) return nullptr;
  return MF3D_DuplicateCString(s->refTable[it->second].label.c_str());
}
