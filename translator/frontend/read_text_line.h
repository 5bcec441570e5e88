// Reads one line of any length from a stream opened through the REMOTE_
// wrappers, without a fixed line buffer; and the whole text of an option
// or response file, refused when it is none vx reads.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Stores the next line (with its line feed, when it had one) in line.
// False when nothing more could be read.
bool Read_Text_Line(FILE* stream, std::string& line);

// The lines of an option text (a response file, an option file), each with
// its line feed when it had one, a UTF-8 byte-order mark before the first
// passed over. `refused` says why the file is no text vx reads (UTF-16
// text, a NUL byte, with its line, or a read that failed), and then no line
// is given: the file is taken whole or not at all.
struct Option_Text {
  std::vector<std::string> lines;
  std::string refused;
};
Option_Text Read_Option_Text(FILE* stream);
