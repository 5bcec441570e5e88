// The files a run reads, known by device and inode and held open for the
// run (past the descriptors kept for that, by the inode's change time too),
// so that no output of the run replaces one of them (an export named
// like its input, an output directory that is the input's own, a link to
// the input, a material file or converted texture image written over a
// file the run read); and the files it wrote, so that no later output
// replaces one.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Remembers the file `path` names now; a path that names nothing is
// ignored.
void LX_Note_Run_Input(const std::string& path);
// The same for a file read beside the inputs (a material library, a
// texture image), unless the run wrote that file itself: a run may read
// back and write again what it made.
void LX_Note_Run_Side_Input(const std::string& path);
// True when `path` names the same file as a noted input.
bool LX_Is_Run_Input(const std::string& path);
// Remembers a file the run has just written (after it is in place), or a
// name an export was asked to write under (its files named otherwise).
// The one record of what the run wrote: in the order written, each by its
// path, its name in its resolved folder, the file itself and the input it
// was written for.
void LX_Note_Run_Output(const std::string& path);
// The same in two steps: the memory the record takes is taken when the
// note is made (std::bad_alloc there), before the file is in place, and
// taking the note once it is takes none, so that a set of files replaced
// is never followed by a shortage.
class LX_Run_Output_Note {
 public:
  explicit LX_Run_Output_Note(const std::string& path);
  LX_Run_Output_Note(LX_Run_Output_Note&&) noexcept;
  ~LX_Run_Output_Note();
  // Notes the output (LX_Note_Run_Output), once.
  void Take();

 private:
  struct Room;
  std::unique_ptr<Room> room_;
};
// True when `path` names a file the run wrote and nothing changed since.
bool LX_Is_Run_Output(const std::string& path);
// The number of outputs noted so far, and the paths of those noted from
// the `first` on (in the order written; a path may have gone since).
std::size_t LX_Run_Output_Count();
std::vector<std::string> LX_Run_Outputs_Since(std::size_t first);
// A shortage met once files of a piece of work were in place (outputs
// noted from the `first` on): says so, naming the first of them as whole
// (`fallback` when its name cannot be had), and answers true; false, with
// nothing said, when none was put in place.
bool LX_Say_Shortage_After_Outputs(int severity, const char* caller, std::size_t first, const char* fallback);
// The outputs noted from the `first` on were written for the input
// `source` (those not given one yet).
void LX_Note_Run_Outputs_Source(std::size_t first, const std::string& source);
// True when the run wrote `path` earlier (the same name in the same
// folder, or the same file unchanged), with the input it was written for.
bool LX_Run_Output_Source(const std::string& path, std::string* source);
// When `path` names a noted input: reports OUTERR_FILE_IS_INPUT for
// `caller`, counts the refusal and answers true.
bool LX_Refuse_Run_Input_As_Output(const std::string& path, const char* caller);
// Counts an output refused for naming an input that the caller reported.
void LX_Count_Refused_Output();
// The outputs refused since the start of the run.
int LX_Refused_Outputs();
// Forgets every noted input and output, the refusals and the names the
// run claimed (the start of a run).
void LX_Forget_Run_Inputs();

// The folders of the files read into the scene (absolute, each once, in
// the order read): a texture image an input names relative to its own
// folder is found there at export, wherever vx runs.
void LX_Note_Input_Folder(const std::string& file);
std::vector<std::string> LX_Input_Folders();
// Forgets them (a new scene).
void LX_Forget_Input_Folders();
