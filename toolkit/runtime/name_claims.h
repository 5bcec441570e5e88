// The names a run makes for the files it writes beside its outputs (a
// converted or copied image, a material library, an object file). Each is
// claimed once per run, for its owner: the file it is made from, or the
// output it belongs to. Two owners never share a name, however their names
// compare in case, folder or control characters and whichever export of
// the run makes them; one owner asking again gets its name back. A name at
// which a pipe, a device or a folder stands is refused: vx writes into
// those only where the user names them.
#pragma once
#include <functional>
#include <string>

// The n-th name to try for a file (0: the name wanted), a path as the file
// is opened; empty when there is no other.
using LX_Name_Candidate = std::function<std::string(unsigned n)>;

// The owner that a file made from the file at `source` claims for:
// `source` known by what it is, and held until the claims are forgotten,
// so that a file made later in its place (even on its freed inode) is
// another owner. Empty when nothing stands there.
std::string LX_Claim_Owner_Of_File(const std::string& source);
// The owner that a file belonging to the output `path` claims for (a
// material library, an object of a scene): the output by its whole name,
// with `part` telling its files apart.
std::string LX_Claim_Owner_Of_Output(const std::string& path, const std::string& part = std::string());

enum class LX_Claim_Answer {
  Claimed,  // the name is the owner's
  Taken,    // another owner of the run holds it
  Refused,  // a pipe, device or folder stands at it (reported)
};

// Claims `path` for `owner`. Names are compared by their folder, known by
// what it is, and their file name without regard to case (the output may
// be read where case is not told apart). Refused, reported naming `caller`
// and the file `what` is ("texture image", "material library", ...), and
// counted among the run's refused outputs, when a pipe, a device or a
// folder stands at `path`. When claimed, `*as_claimed` (if given) is
// `path` with the file name as the owner first claimed it: one file named
// in two cases is made, and named, once.
LX_Claim_Answer LX_Claim_Name(const std::string& owner, const std::string& path, const char* what,
                              const char* caller, std::string* as_claimed = nullptr);

// Claims for `owner` the first of candidate(0), candidate(1) ... that no
// other owner holds, into `*claimed`. False when one was refused (reported)
// or the candidates ran out (the last is then reported as taken).
bool LX_Claim_First_Free(const std::string& owner, const LX_Name_Candidate& candidate, const char* what,
                         const char* caller, std::string* claimed);

// The usual form of the n-th name: "name_n.ext" from "name.ext" (n from 1;
// `path` itself for 0); the extension is what follows the file name's
// last '.'.
std::string LX_Numbered_Name(const std::string& path, unsigned n);

// Forgets every claim (the start of a run; LX_Forget_Run_Inputs does it).
void LX_Forget_Name_Claims();
