// Name selection by shell-style wildcard patterns: * any run, ? one
// character, [set] with ranges and ! or ^ negation, \ quoting the next.
#pragma once

// *flag = 1 when text holds any of * ? [ \ (0 for a null text).
int Lx_Text_Has_Wildcards(const char* text, int* flag);
// *valid = 1 when the pattern is well formed, else 0 with a report.
int Lx_Verify_Search_Pattern(const char* pattern, int* valid);
// *matched = 1 when text matches pattern (letters folded when ignore_case);
// *pattern_valid = 0 when the pattern is malformed.
int Lx_Pattern_Match(const char* pattern, const char* text, int ignore_case, int* matched,
                     int* pattern_valid);
