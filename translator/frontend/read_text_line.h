// Reads one line of any length from a stream opened through the REMOTE_
// wrappers, without a fixed line buffer.
#pragma once
#include <cstdio>
#include <string>

// Stores the next line (with its line feed, when it had one) in line.
// False when nothing more could be read.
bool Read_Text_Line(FILE* stream, std::string& line);
