// String tools on file names: the normal path form, "~" expansion, directory
// and base-name parts, extensions, uniqueness suffixes, sequence numbers, and
// the confinement check for names that come from input files.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Offset of the last path component (after the last '/' or '\').
std::size_t last_component(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

bool ends_with_nocase(std::string_view name, std::string_view tail) {
  // An empty tail matches nothing, so callers never take "" for an extension that is present.
  if (tail.empty() || name.size() < tail.size()) return false;
  const std::string_view end = name.substr(name.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != std::tolower(static_cast<unsigned char>(tail[i])))
      return false;
  return true;
}

// Home directory of a named user from the user database, or false.
bool user_home(const std::string& user, std::string& home) {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  int rc;
  // ERANGE means the entry didn't fit, so the buffer doubles and the lookup runs again, until the
  // buffer has reached 1 MiB.
  while ((rc = ::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (rc != 0 || !found || !found->pw_dir) return false;
  // The entry's strings live in the local buffer, so the folder is copied out before returning.
  home = found->pw_dir;
  return true;
}

}  // namespace

// The path changes only once a home folder is found. If the handler returns after either notice,
// the path keeps its "~".
void LX_Expand_Filename(std::string& path) {
  if (path.empty() || path[0] != '~') return;
  const std::size_t slash = path.find('/');
  // In "~bob/x" the slash is at 4, so three characters from 1 give "bob" and the rest is "/x". A
  // bare "~" or "~/x" leaves the user empty and takes HOME.
  const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
  std::string home;
  if (user.empty()) {
    // An empty HOME would turn "~/x" into "/x": treat it as unset.
    const char* env = std::getenv("HOME");
    if (!env || !*env) {
      LX_Deliver_Notice(LX_FATAL,
                        LX_Format("%s: No HOME directory set in environment. Can't expand filename.\n",
                                  "expand_filename()"));
      return;
    }
    home = env;
  } else if (!user_home(user, home)) {
    LX_Deliver_Notice(LX_RECOVERABLE, LX_Format("%s: Cannot expand tilda-prefixed directory '%s'.\n",
                                                "expand_filename()", user.c_str()));
    return;
  }
  path = home + rest;
}

// Rewrites the path in place: "~" is expanded first, then backslashes become slashes and runs of
// slashes shrink to one, so "a\b//c" becomes "a/b/c". A trailing separator survives as a single
// slash. An empty path is reported as fatal, so callers that may hold one test for it first.
void Lx_Convert_Pathname(std::string& path) {
  if (path.empty()) {
    Lx_Report_Error(LX_FATAL, "FATAL_FN_LEN0", "Lx_Convert_Pathname()");
    return;
  }
  if (path[0] == '~') LX_Expand_Filename(path);
  // Two leading backslashes are copied as they stand and the rest is converted: "\\srv\x" becomes
  // "\\srv/x". Two leading forward slashes get no such treatment and shrink to one.
  const bool network = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  std::size_t start = network ? 2 : 0;
  std::string out = path.substr(0, start);
  out.reserve(path.size());
  for (std::size_t i = start; i < path.size(); ++i) {
    const char c = path[i] == '\\' ? '/' : path[i];
    if (c == '/' && !out.empty() && out.back() == '/' && out.size() > start) continue;
    out.push_back(c);
  }
  path = std::move(out);
}

void Lx_Convert_To_UNIX_Pathname(std::string& path) {
  Lx_Convert_Pathname(path);
  // Drops a drive prefix, so "C:\dir\x", already "C:/dir/x" by now, ends as "/dir/x". "C:x"
  // becomes the relative "x".
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') path.erase(0, 2);
  const std::size_t start = path.size() >= 2 && path[0] == '\\' && path[1] == '\\' ? 2 : 0;
  for (std::size_t i = start; i < path.size(); ++i)
    if (path[i] == '\\') path[i] = '/';
}

// Returns 1 for a name that must not be joined to a folder. Leading blanks are skipped, "~" counts
// because it expands to a home folder, and a second character ':' counts whatever comes before it.
// Null and empty names give 0.
int LX_Check_Filename_Abs_Rel(const char* name) {
  if (!name) return 0;
  while (*name == ' ' || *name == '\t') ++name;
  if (*name == '/' || *name == '\\' || *name == '~') return 1;
  return name[0] && name[1] == ':' ? 1 : 0;
}

// The directory is used only for a relative name. A null name counts as empty: with a directory
// the result is that folder with a closing slash, and without one the final conversion meets an
// empty path and reports it as fatal.
void LX_Build_File_Path(const char* name, const char* directory, std::string& out) {
  if (directory && *directory && !LX_Check_Filename_Abs_Rel(name)) {
    std::string dir = directory;
    Lx_Convert_Pathname(dir);
    out = dir;
    if (!out.empty() && !is_sep(out.back())) out.push_back('/');
    out += name ? name : "";
  } else {
    out = name ? name : "";
  }
  Lx_Convert_Pathname(out);
}

void Lx_AppendPathSeparator(int normalise, const char* path, std::string& out) {
  out = path ? path : "";
  // An empty path gets no separator, since a lone "/" would turn "no folder" into the root.
  if (!out.empty() && !is_sep(out.back())) out.push_back('/');
  if (normalise && !out.empty()) Lx_Convert_Pathname(out);
}

void Lx_ConcatenatePathAndFilename(int normalise, const char* directory, const char* name, std::string& out) {
  // Joined without normalising, so that the whole name is converted once at the end. An empty
  // directory leaves the name alone, and the empty test keeps Lx_Convert_Pathname from its fatal
  // report.
  Lx_AppendPathSeparator(0, directory, out);
  out += name ? name : "";
  if (normalise && !out.empty()) Lx_Convert_Pathname(out);
}

int Lx_FilePath_Remove_Trailing_Directory_Separator(const char* path, std::string& out) {
  out = path ? path : "";
  // One separator goes at most: "out//" becomes "out/", and "/" becomes empty. The result tells
  // whether one was removed.
  if (out.empty() || !is_sep(out.back())) return 0;
  out.pop_back();
  return 1;
}

void Lx_ExtractBaseFilePath(const char* path, std::string& out) {
  out.clear();
  if (!path) return;
  const std::string_view p(path);
  const std::size_t sep = p.find_last_of("/\\");
  // The closing separator stays, so "a/b.c" gives "a/" and a base name can be appended directly. A
  // name without a separator leaves out empty.
  if (sep != std::string_view::npos) out.assign(p.substr(0, sep + 1));
}

// Returns the offset at which the base name starts. Here only '/' separates, so a backslash stays
// part of the name. With strip the cut is at the first dot, not the last: "a/b.tar.gz" gives "b"
// and returns 2, and ".rc" gives an empty name.
int Lx_ExtractBaseFileName(const char* path, std::string& out, int strip) {
  out.clear();
  if (!path) return 0;
  const std::string_view p(path);
  const std::size_t slash = p.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view base = p.substr(start);
  if (strip) base = base.substr(0, base.find('.'));
  out.assign(base);
  return static_cast<int>(start);
}

int LastName(const char* path, std::string& out, int strip) { return Lx_ExtractBaseFileName(path, out, strip); }

void Lx_Check_File_Extension(const char* name, std::string& out, const char* extension) {
  out = name ? name : "";
  const std::size_t dot = out.rfind('.');
  // The dot must lie in the last component. In "v1.2/plan" it is at 2 and the component starts at
  // 5, so the extension is simply appended; "plan.dwg" loses its own first. A null extension only
  // strips.
  if (dot != std::string::npos && dot >= last_component(out)) out.erase(dot);
  out += extension ? extension : "";
}

int Lx_Check_For_File_Extension(const char* name, const char* extension) {
  if (!name || !extension || !*name || !*extension) return 0;
  // Compares trailing text without regard to case and asks for no dot, so the caller includes the
  // dot in the extension if it matters.
  return ends_with_nocase(name, extension) ? 1 : 0;
}

int Lx_Strip_Specific_File_Extension(const char* name, const char* extension, std::string& out) {
  out = name ? name : "";
  if (!extension || !ends_with_nocase(out, extension)) return 0;
  out.erase(out.size() - std::strlen(extension));
  return 1;
}

// Removes a uniqueness suffix, '#' and any digits after it: "sheet#12" becomes "sheet". Digits
// without a '#' stay, so "sheet12" is unchanged. Blanks at both ends go too, and a name with
// nothing left, such as "#3", becomes "a".
void Lx_StripSuffixFromBasename(const char* name, std::string& out) {
  out = name ? name : "";
  std::size_t end = out.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(out[end - 1]))) --end;
  if (end > 0 && out[end - 1] == '#') out.erase(end - 1);
  const std::size_t first = out.find_first_not_of(" \t");
  const std::size_t last = out.find_last_not_of(" \t");
  out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
  if (out.empty()) out = "a";
}

// Puts text and the number before the extension: "plan.pdf" with "_p" and 7 gives
// "plan_p0007.pdf". The name must not point into out, because the extension is still read from it
// after out has been rewritten.
void Lx_Insert_Filename_Sequence_Number(const char* name, std::string& out, int number, int digits,
                                        const char* text) {
  const std::string_view n(name ? name : "");
  // The extension is looked for in the last component only: a dot in a
  // directory name is not an extension.
  std::size_t dot = n.rfind('.');
  if (dot != std::string_view::npos && dot < last_component(n)) dot = std::string_view::npos;
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : n.substr(dot);
  out.assign(n.substr(0, dot));
  if (text) out += text;
  // Widened before the sign is dropped, as the lowest int has no positive counterpart in int.
  long long value = number < 0 ? -static_cast<long long>(number) : number;
  if (digits > 4) digits = 4;
  // Any width other than 3 prints at least four digits. Width 3 is strict: 7 gives "007" and 1200
  // is held at 999.
  if (digits == 3) {
    if (value > 999) value = 999;
    out += LX_Format("%03lld", value);
  } else {
    // Numbers past 9999 keep all their digits.
    out += LX_Format("%04lld", value);
  }
  out += extension;
}

bool LX_Is_Confined_Name(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  // Blanks are skipped so that " /x" is judged by its slash, as LX_Check_Filename_Abs_Rel would
  // do.
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const std::string_view n = name.substr(first);
  if (n[0] == '/' || n[0] == '\\' || n[0] == '~') return false;
  if (n.size() >= 2 && n[1] == ':') return false;
  std::size_t start = 0;
  // Compares whole components, with either separator, so "a/../b" and a closing ".." are refused
  // while "a..b" passes. After the last component start is one past the size, which ends the loop.
  while (start <= n.size()) {
    std::size_t end = n.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = n.size();
    if (n.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The result is the reverse of LX_Is_Confined_Name: 0 accepts the name, 1 means it was refused and
// reported.
int LX_Check_Confined_Name(const char* caller, std::string_view name) {
  if (LX_Is_Confined_Name(name)) return 0;
  // The view need not end in a null, so the message gets its own copy, cut at the first embedded
  // one.
  const std::string shown(name.substr(0, name.find('\0')));
  Lx_Report_Error(LX_RECOVERABLE, "ERR_UNSAFE_FILE_NAME", caller, shown.c_str());
  return 1;
}

std::string LX_Whole_Name(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  // The name is normalised as text, without following links: "a/../b" loses its ".." even if "a"
  // is a link. If no absolute form can be made, the path comes back unchanged.
  return ec ? path : whole.lexically_normal().string();
}

std::string LX_Folder_Of_File(const std::string& path) {
  std::error_code ec;
  // An empty path is taken as ".", whose normal form ends in a slash, so its parent is the working
  // folder itself. An empty result means failure only.
  const std::filesystem::path whole = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) return std::string();
  std::string folder = whole.lexically_normal().parent_path().string();
  return folder.empty() ? std::string("/") : folder;
}

std::string LX_Join_To_Folder(const std::string& folder, const std::string& name) {
  std::string joined = LX_Unix_Separators(name);
  // An absolute name ignores the folder, and an empty folder leaves the name relative. An empty
  // name stays empty rather than naming the folder.
  if (folder.empty() || joined.empty() || LX_Check_Filename_Abs_Rel(joined.c_str())) return joined;
  return folder + (is_sep(folder.back()) ? "" : "/") + joined;
}

// Stricter than LX_Check_Filename_Abs_Rel: a leading blank isn't skipped and "~" doesn't count.
bool LX_Is_Absolute_Name(const std::string& name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

namespace {

// The path with its links resolved as far as it exists: a reader joins a
// reference to the folder it opened the file from, and the system then
// walks "..", so both ends are taken as the system sees them.
std::filesystem::path walked(const std::string& path) {
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(path.empty() ? "." : path, ec);
  if (ec) return std::filesystem::path(path).lexically_normal();
  std::filesystem::path real = std::filesystem::weakly_canonical(whole, ec);
  return ec ? whole.lexically_normal() : real;
}

}  // namespace

std::string LX_Path_From(const std::string& written_file, const std::string& path, bool whole) {
  const std::filesystem::path image = walked(path);
  if (whole) return image.generic_string();
  // "./-" stands in for a file in the working folder; only its parent is used.
  const std::filesystem::path folder = walked(written_file.empty() ? std::string("./-") : written_file).parent_path();
  auto i = image.begin(), f = folder.begin();
  int shared = 0;
  for (; i != image.end() && f != folder.end() && *i == *f; ++i, ++f) ++shared;
  // The root counts as one shared component, so a count of 1 means nothing else is common and the
  // whole path is given. For "/data/img/a.png" seen from "/data/out" the count is 2 and the result
  // is "../img/a.png".
  if (shared <= 1) return image.generic_string();
  const std::filesystem::path relative = image.lexically_relative(folder);
  return relative.empty() ? image.generic_string() : relative.generic_string();
}

// Changes every backslash, a leading pair included, and neither shrinks runs of slashes nor
// expands "~", unlike Lx_Convert_Pathname.
std::string LX_Unix_Separators(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

std::string LX_Temporary_Folder() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  if (!folder || !*folder) return "/tmp";
  // Whole: an import runs in its input's folder, and a signal handler
  // must still find the files made there.
  return LX_Whole_Name(folder);
}
