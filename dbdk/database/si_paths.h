// Paths written by users in database lists: "$VAR", "~", "~user" and "..".
#pragma once

#include <string>

// Expansion stops once the text is longer than this: a variable that names
// itself (X=a$X) ends there.
inline constexpr std::size_t SI_DBPATH_MAX = 1023;
// Variable names are looked up only up to this length.
inline constexpr std::size_t SI_DBVAR_MAX = 127;

// Copies path into result, expands variables, a leading "~" form, then "..".
void SI_dbPathExpandShortCuts(const char* path, std::string& result);
// 1 when at least one variable was replaced.
int SI_dbPathExpandEnvVars(const char* path, std::string& result);
// 1 when a leading "~" form was expanded into result; 0 leaves it untouched.
int SI_dbPathExpandUserString(const char* path, std::string& result);
// Removes "dir/.." pairs; stops at a ".." that has no directory before it.
void SI_dbPathSimplify(std::string& path);
