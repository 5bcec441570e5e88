// Stream wrappers: plain stdio, or one request each to the client's handler.
#include "toolkit/runtime/remote_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <new>
#include <string>

#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_format.h"

// Each wrapper looks at this one global on every call: with a handler set it packs its arguments
// into a request through send and casts the answer back, otherwise it calls stdio or the system. A
// stream therefore has to be used and closed under the same setting it was opened with. Opens also
// pass through LX_Stream_Or_Shortage, which turns a lack of memory into an exception. The global
// has no lock.
LX_Remote_Services_Handler Lv_Remote_Services_Handler = nullptr;
std::uint8_t line_ending_style = 2;

namespace {

// The caller must have checked that a handler is set. The handler reads the words by position,
// stream first where there is one, whatever the order in the wrapper's own signature. The words
// and the request live on this stack frame, so they are gone once the call returns.
template <typename... Args>
std::intptr_t send(int op, Args... args) {
  std::intptr_t words[] = {(std::intptr_t)(args)...};
  LX_Remote_Services_Request request{op, static_cast<int>(sizeof...(Args)), words};
  // A handler that leaves the result alone answers 0: a null stream from an open, but success from
  // a close or a seek.
  std::intptr_t result = 0;
  Lv_Remote_Services_Handler(&request, &result);
  return result;
}

}  // namespace

// A null handler brings stdio back, as the reset does. The former one is not returned; a caller
// that means to restore it must inquire first.
int Lx_Set_Remote_Services_Handler(LX_Remote_Services_Handler handler) {
  Lv_Remote_Services_Handler = handler;
  return 0;
}

LX_Remote_Services_Handler Lx_Inquire_Remote_Services_Handler() { return Lv_Remote_Services_Handler; }

int Lx_Reset_Remote_Services_Handler() {
  Lv_Remote_Services_Handler = nullptr;
  return 0;
}

std::size_t REMOTE_FWRITE(const void* data, std::size_t size, std::size_t count, FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<std::size_t>(send(REMOTE_OP_FWRITE, stream, data, size, count));
  return std::fwrite(data, size, count, stream);
}

std::size_t REMOTE_FREAD(void* buffer, std::size_t size, std::size_t count, FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<std::size_t>(send(REMOTE_OP_FREAD, stream, buffer, size, count));
  return std::fread(buffer, size, count, stream);
}

FILE* REMOTE_FOPEN(const char* path, const char* mode) {
  if (Lv_Remote_Services_Handler) {
    // A stale ENOMEM would make LX_Stream_Or_Shortage take an ordinary refusal for a shortage and
    // throw.
    errno = 0;  // a handler need not set it
    return LX_Stream_Or_Shortage(reinterpret_cast<FILE*>(send(REMOTE_OP_FOPEN, path, mode)));
  }
  return LX_Stream_Or_Shortage(std::fopen(path, mode));
}

FILE* LX_Stream_Or_Shortage(FILE* stream) {
  // errno has to come straight from the failed open, with no call in between that could change it.
  if (stream || errno != ENOMEM) return stream;
  LX_Note_Memory_Shortage();
  throw std::bad_alloc();
}

// Uses fdopen even when a handler is set, so the result is always a stdio stream. On success the
// stream owns fd, and closing the stream closes it.
FILE* LX_Open_Descriptor_Stream(int fd, const char* mode) {
  FILE* stream = ::fdopen(fd, mode);
  if (!stream) {
    // close may change errno, which the test for a shortage and then the caller still need.
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return LX_Stream_Or_Shortage(stream);
}

void REMOTE_CLEARERR(FILE* stream) {
  if (Lv_Remote_Services_Handler) {
    send(REMOTE_OP_CLEARERR, stream);
    return;
  }
  std::clearerr(stream);
}

int REMOTE_FCLOSE(FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FCLOSE, stream));
  return std::fclose(stream);
}

int REMOTE_FEOF(FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FEOF, stream));
  return std::feof(stream);
}

int REMOTE_FFLUSH(FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FFLUSH, stream));
  return std::fflush(stream);
}

int REMOTE_FSEEK(FILE* stream, long offset, int whence) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FSEEK, stream, offset, whence));
  return std::fseek(stream, offset, whence);
}

long REMOTE_FTELL(FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<long>(send(REMOTE_OP_FTELL, stream));
  return std::ftell(stream);
}

// The handler's answer is passed on unchecked, so it must follow stdio's conventions, with EOF at
// the end of the file.
int REMOTE_FGETC(FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FGETC, stream));
  return std::fgetc(stream);
}

int REMOTE_FPUTC(int character, FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FPUTC, stream, character));
  return std::fputc(character, stream);
}

int REMOTE_FPUTS(const char* text, FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FPUTS, stream, text));
  return std::fputs(text, stream);
}

char* REMOTE_FGETS(char* buffer, int size, FILE* stream) {
  // The answer is used as a pointer: null means end or error, and anything else should be the
  // buffer.
  if (Lv_Remote_Services_Handler) return reinterpret_cast<char*>(send(REMOTE_OP_FGETS, stream, buffer, size));
  return std::fgets(buffer, size, stream);
}

int REMOTE_FERROR(FILE* stream) {
  if (Lv_Remote_Services_Handler) return static_cast<int>(send(REMOTE_OP_FERROR, stream));
  return std::ferror(stream);
}

int REMOTE_FPRINTF(FILE* stream, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n;
  if (Lv_Remote_Services_Handler) {
    // The handler gets the finished text, of any length.
    std::string text = LX_VFormat(format, ap);
    n = static_cast<int>(send(REMOTE_OP_FPRINTF, stream, text.c_str()));
  } else {
    n = std::vfprintf(stream, format, ap);
  }
  va_end(ap);
  return n;
}

// A folder counts as existing too, and a link whose target is gone does not.
std::int16_t REMOTE_FILE_EXISTS(const char* path) {
  if (Lv_Remote_Services_Handler) return static_cast<std::int16_t>(send(REMOTE_OP_FILE_EXISTS, path));
  return ::access(path, F_OK) == 0 ? 1 : 0;
}

long long REMOTE_FILE_SIZE(const char* path) {
  if (Lv_Remote_Services_Handler) return static_cast<long long>(send(REMOTE_OP_FILE_SIZE, path));
  struct stat st;
  // -1 keeps a file that cannot be examined apart from an empty one, whose size is 0.
  if (::stat(path, &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}

// Formats first and converts afterwards, so line feeds that come in through the arguments are
// converted as well. With style 2, "a\nb\n" grows from 4 to 6 bytes. A carriage return already in
// the text is kept, so "\r\n" would come out as "\r\r\n".
std::size_t Export_IO_fprintf(FILE* stream, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = LX_VFormat(format, ap);
  va_end(ap);
  std::string out;
  // Room for one extra byte in eight is only a guess; text with shorter lines makes the string
  // grow.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c != '\n') {
      out.push_back(c);
      continue;
    }
    switch (line_ending_style) {
      case 0: out.push_back('\r'); break;
      case 1: out.push_back('\n'); break;
      case 2: out += "\r\n"; break;
      default: break;  // any other style drops line feeds
    }
  }
  // Nothing is sent for empty text, nor for text of line feeds alone under a style that drops
  // them.
  if (out.empty()) return 0;
  // With an item size of 1 the count returned is in bytes.
  return REMOTE_FWRITE(out.data(), 1, out.size(), stream);
}
