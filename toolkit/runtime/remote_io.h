// The stream layer: every file operation of the toolkit and the translator
// goes through these wrappers, which are plain stdio unless a remote-services
// handler is installed. Export_IO_fprintf adds the chosen line endings.
#pragma once
#include <cstdint>
#include <cstdio>

#include "toolkit/runtime/api/lx_remote_io.h"

// Operation codes of the requests.
enum LX_Remote_Op : int {
  REMOTE_OP_FWRITE = 0, REMOTE_OP_FREAD, REMOTE_OP_FOPEN, REMOTE_OP_CLEARERR, REMOTE_OP_FCLOSE,
  REMOTE_OP_FEOF, REMOTE_OP_FFLUSH, REMOTE_OP_FSEEK, REMOTE_OP_FTELL, REMOTE_OP_FGETC,
  REMOTE_OP_FPUTC, REMOTE_OP_FPUTS, REMOTE_OP_FGETS, REMOTE_OP_FERROR, REMOTE_OP_FPRINTF,
  REMOTE_OP_FILE_EXISTS, REMOTE_OP_FILE_SIZE,
};

extern LX_Remote_Services_Handler Lv_Remote_Services_Handler;

// Line ending of Export_IO_fprintf: 0 CR, 1 LF, 2 CR LF (the initial value).
extern std::uint8_t line_ending_style;

std::size_t REMOTE_FWRITE(const void* data, std::size_t size, std::size_t count, FILE* stream);
std::size_t REMOTE_FREAD(void* buffer, std::size_t size, std::size_t count, FILE* stream);
FILE* REMOTE_FOPEN(const char* path, const char* mode);
void REMOTE_CLEARERR(FILE* stream);
int REMOTE_FCLOSE(FILE* stream);
int REMOTE_FEOF(FILE* stream);
int REMOTE_FFLUSH(FILE* stream);
int REMOTE_FSEEK(FILE* stream, long offset, int whence);
long REMOTE_FTELL(FILE* stream);
int REMOTE_FGETC(FILE* stream);
int REMOTE_FPUTC(int character, FILE* stream);
int REMOTE_FPUTS(const char* text, FILE* stream);
char* REMOTE_FGETS(char* buffer, int size, FILE* stream);
int REMOTE_FERROR(FILE* stream);
int REMOTE_FPRINTF(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::int16_t REMOTE_FILE_EXISTS(const char* path);

// A stream just asked for (null, errno set, when it could not be had): one
// refused for want of memory (ENOMEM) is a shortage, not a file that
// cannot be opened: counted, and thrown as std::bad_alloc for the work in
// hand to say as it says every shortage. Else the stream, errno as it was.
// Every open of a stream goes through it: REMOTE_FOPEN, and a reader's or
// writer's own fopen, fdopen or fopencookie.
FILE* LX_Stream_Or_Shortage(FILE* stream);
// fdopen(fd, mode), through LX_Stream_Or_Shortage; without a stream the
// descriptor is closed, errno kept.
FILE* LX_Open_Descriptor_Stream(int fd, const char* mode);
long long REMOTE_FILE_SIZE(const char* path);

// printf-style text with each line feed written as the chosen line ending;
// text of any length is written whole. Returns the item count of the write
// (the converted length on success).
std::size_t Export_IO_fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
