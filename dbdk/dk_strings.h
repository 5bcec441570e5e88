// Element file names of the database: the text after the last ".".
#pragma once

// A new copy of path (free it) without its last "." and what follows,
// unless that part holds a "/" or "-": then a whole copy. Null for null.
char* SI_strStripSuffix(const char* path);
// The decimal number that follows the last "." (strtol), or -1 when there
// is no ".", nothing follows it, or no digit can be read there.
long SI_strGetSeqNum(const char* name);
// Cuts name at its last "." in place when all that follows is digits (a
// leading "-" allowed; nothing at all counts too); returns name.
char* SI_strStripDigit(char* name);
