// The database's file layer. Every copy, move and removal the database
// makes goes through these calls on std::filesystem and POSIX: nothing is
// ever handed to a shell, so a name with ";", "$()", quotes or blanks is
// only ever a name. Links are never followed by removals.
#pragma once

#include <string>

// Copies a file over the target, as every file is replaced (DK_fileSave).
// 1 or 0.
int SI_dbfileCopy(const std::string& from, const std::string& to);
// Renames; across file systems copies then removes the source. 1 or 0.
int SI_dbfileMove(const std::string& from, const std::string& to);
// Removes one file or link (never what a link names). 1 or 0.
int SI_dbfileRemove(const std::string& path);
// Removes the entries of directory whose names begin with prefix and end
// with suffix (a directory only when it is empty). The number removed; no
// match is 0, as rm answered.
int SI_dbfileRemoveMatching(const std::string& directory, const std::string& prefix, const std::string& suffix);
// Removes a tree, links removed as links and never followed. 1 only when
// nothing of it is left.
int SI_dbfileRemoveTree(const std::string& path);
// Writes text as the file path, as every file is replaced (DK_fileSave).
// 1 or 0.
int SI_dbfileAtomicWrite(const std::string& path, const std::string& text);
// Makes one directory, mode 0777 less the umask. 1 or 0 (also when it
// exists).
int SI_dbfileMakeDir(const std::string& path);
