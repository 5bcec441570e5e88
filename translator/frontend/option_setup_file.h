// The start-up option file setup.ini as vx ships it: every option of this
// build with its default, each line a comment, made from the option tables
// (a test keeps translator/frontend/data/setup.ini in step).
#pragma once
#include <string>

// The file's text. Sets every option global to its default first, as a run
// starts; the toolkit must have started.
std::string Option_Setup_File();
