// The options reference of this build (docs/options.md): every option of
// the option language that the build acts on, the general options and the
// "in-" and "out-" options of the formats it reads and writes, with the
// values each takes and its default, made from the option tables and the
// defaults the front end starts from. A test keeps docs/options.md in step.
#pragma once
#include <string>

#include "translator/frontend/format_keywords.h"
#include "translator/frontend/option_table.h"

// The format an "in-<keyword>-" or "out-<keyword>-" row belongs to
// (`importing` chooses the side), or FORMAT_NONE for a general option.
Format_Code Option_Row_Format(const Option_Row& row, bool importing);

// An option's default as an option file writes its value ("off", "7",
// "adaptive", "\"\"" for an empty text); empty for one that has none to
// write (the formats, an option taken alone). Read from the global.
std::string Option_Default_Value(const Option_Row& row);

// The reference as Markdown. Sets every option global to its default
// first, as a run starts; the toolkit must have started.
std::string Option_Reference();
