// The one question the database layer asks: a console request of three
// text lines and up to three buttons on the error stream, answered by a
// line typed on a terminal. Without a terminal (or at the end of its input)
// the request takes its default answer, so a batch run never waits.
#pragma once
#include <cstdio>
#include <string>

// Work file name of the database layer; requests 154 and 155 show it.
extern std::string SI_dBWorkFname;

// Characters of an answer line that are kept (the rest of the line is read
// and dropped).
inline constexpr int SI_REQUEST_LINE_MAX = 64;

enum { SI_REQUEST_SHARE_NO_WRITE = 154, SI_REQUEST_SHARE_NOT_WRITABLE = 155 };

// Reads one line of in into buffer (SI_REQUEST_LINE_MAX + 1 bytes), without
// its line feed; 0 when the input ended before a line feed and nothing was
// read, else 1.
int SI_dbMGetInputLineFrom(std::FILE* in, char* buffer);
// The same from standard input.
void SI_dbMGetInputLine(char* buffer);

// 0, 1 or 2 for the first, second or third button, defaultAnswer for an
// empty line. Standard input is read only when it is a terminal.
int SI_dbMRequest2(int code, int count1, int count2, int defaultAnswer);
// The request written to out and answered from in; a null in (no one to
// ask) answers defaultAnswer at once.
int SI_dbMRequest2On(std::FILE* in, std::FILE* out, int code, int count1, int count2, int defaultAnswer);
