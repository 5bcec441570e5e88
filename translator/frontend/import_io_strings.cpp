// Import I/O string and path utilities: owned copies, case folding, search,
// base names and directory parts, white-space stripping.
#include <cstdio>
#include <cstring>

#include "toolkit/runtime/api/lx_memory.h"
#include "translator/frontend/import_io_utils.h"

void Import_IO_Copy_String(char** slot, const char* source) {
  // Copy before freeing: the source may be the slot's own text.
  char* copy = nullptr;
  if (source) {
    std::size_t n = std::strlen(source) + 1;
    copy = static_cast<char*>(Lx_Alloc_Memory(1, 0, static_cast<std::int64_t>(n)));
    if (copy) std::memcpy(copy, source, n);
  }
  Lx_Free_Memory(*slot);
  *slot = copy;
}

int Import_IO_String_To_Lower(const char* source, char* destination) {
  int n = 0;
  for (; source[n]; ++n) {
    char c = source[n];
    destination[n] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  destination[n] = '\0';
  return n;
}

int Import_IO_String_To_Upper(const char* source, char* destination) {
  int n = 0;
  for (; source[n]; ++n) {
    char c = source[n];
    destination[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  destination[n] = '\0';
  return n;
}

int Import_IO_In_String(const char* text, const char* pattern) {
  if (!text || !pattern) return 0;
  return std::strstr(text, pattern) ? 1 : 0;
}

std::string Import_IO_ExtractBaseFileName(std::string_view path) {
  // Both separators count: names read from files may come from DOS-style
  // paths. A colon is an ordinary character on this system.
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string_view::npos ? 0 : start + 1;
  std::string_view name = path.substr(start);
  return std::string(name.substr(0, name.find('.')));
}

std::string Import_IO_ExtractBaseFilePath(const char* path) {
  if (!path) return {};
  std::string_view p(path);
  std::size_t sep = p.find_last_of("/\\");
  return sep == std::string_view::npos ? std::string() : std::string(p.substr(0, sep + 1));
}

namespace {
bool leading_blank(char c) { return c == ' ' || c == '\t'; }
bool trailing_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::size_t Import_IO_Strip_Whitespace(char* text) {
  std::size_t n = std::strlen(text);
  std::size_t first = 0;
  while (first < n && leading_blank(text[first])) ++first;
  std::size_t end = n;
  while (end > first && trailing_blank(text[end - 1])) --end;
  std::memmove(text, text + first, end - first);
  text[end - first] = '\0';
  return end - first;
}

std::size_t Import_IO_Strip_Whitespace(std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && leading_blank(text[first])) ++first;
  std::size_t end = text.size();
  while (end > first && trailing_blank(text[end - 1])) --end;
  text = text.substr(first, end - first);
  return text.size();
}
