// The usage text: five pages on standard output, then the end of the program.
#pragma once
#include <string>

// Prints the pages and ends the program with status 0.
[[noreturn]] void Usage();

// The pause between pages; ends the program with status 0 on 'q'. Does not
// pause when standard input or output is not a terminal.
void Usage_Page_Pause();

// The banner: a rule, the title line, the product line and a rule.
void Print_Front_End_Banner();

// What the usage text says of a format keyword of "-i" (`importing`) or
// "-o": "Export DirectX v3.2 file (.x)"; empty for a keyword it does not
// list.
std::string Usage_Format_Description(bool importing, const char* keyword);
