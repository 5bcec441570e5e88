// Word-by-word reading of the kit's ASCII files, the indentation of its
// writers, and the single values, triples, vectors, positions and strings
// both file forms share. Tokens and lines are of any length.
#pragma once
#include <cstdint>

#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"

// Blank-delimited tokens into si_chrToken (blanks: tab, line feed, space).
// 0 when the file ends before a token starts (the token is then empty).
int si_inToken(DK_Stream* stream);
int si_inIvalue(DK_Stream* stream, int* value);
int si_inIvalueNa(DK_Stream* stream);
int si_inFvalue(DK_Stream* stream, float* value);
int si_inFvalueNa(DK_Stream* stream);
int si_inSvalue(DK_Stream* stream, short* value);
int si_inSvalueNa(DK_Stream* stream);

// A single-quoted string of at most 237 characters (the rest dropped);
// null when empty or at the end of the file. Free the result.
inline constexpr int DK_QUOTED_STRING_MAX = 237;
char* si_stringAsciiRead(DK_Stream* stream);

void SI_setIndent(int delta);

int SI_valueAsciiWrite(DK_Stream* stream, float value, int animated);
int si_valueAsciiRead(DK_Stream* stream, float* value, void* unused1, void* unused2, int readFirst);
int SI_value3AsciiWrite(DK_Stream* stream, float x, float y, float z);
int si_value3AsciiRead(DK_Stream* stream, float* x, float* y, float* z);
int si_vectorAsciiRead(DK_Stream* stream, float* vector);
int SI_vectorAsciiWrite(DK_Stream* stream, const float* vector);
int si_newpositionAsciiRead(DK_Stream* stream, float* position, void* unused1, void* unused2);
int si_positionAsciiWrite(DK_Stream* stream, const float* position, void* unused1, void* unused2, int constrained,
                          int type);

int valueBinaryWrite(DK_Stream* stream, float value, void* unused);
int value3BinaryWrite(DK_Stream* stream, float x, float y, float z);
int positionBinaryWrite(DK_Stream* stream, const float* vector);
int valueBinaryRead(DK_Stream* stream, float* value);
int value3BinaryRead(DK_Stream* stream, float* x, float* y, float* z);
int positionBinaryRead(DK_Stream* stream, float* vector);
int si_vectorBinaryWrite(DK_Stream* stream, const float* vector);
int hvectorBinaryWrite(DK_Stream* stream, const float* hvector);
int si_vectorBinaryRead(DK_Stream* stream, float* vector);
int si_hvectorBinaryRead(DK_Stream* stream, float* hvector);

int SI_stringBinaryWrite(DK_Stream* stream, const char* string);
// A new string (SI_malloc) of the bytes up to a NUL or the end of the file.
char* SI_stringBinaryRead(DK_Stream* stream);

// Skips tabs, line feeds, carriage returns and spaces; the next byte as an
// unsigned value, 255 at the end of the file.
int SI_fileSkipBlanks(DK_Stream* stream);
// A token into SI_dbInToken; ";" ends a token and is a token of its own.
// 1 when a real character ended it, 0 at the end of the file or byte 255.
int SI_fileTokenRead(DK_Stream* stream);
// Reads tokens (stop in the place of ";") until one equals keyword: 1, or
// 0 when the file ends first.
int SI_fileTokenReach(DK_Stream* stream, const char* keyword, char stop);
int si_fileSkipField(DK_Stream* stream, std::int16_t id);

// Saturating text-to-number conversions of the kit (atoi and atof without
// undefined results on long digit runs).
int dk_atoi(const char* text);
float dk_atof(const char* text);
