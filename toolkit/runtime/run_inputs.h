// The files a run reads, known by device and inode (whatever their change
// time says since) and held open for the run while descriptors are to
// spare, one on an overlay folder by its whole resolved name too, so that no output
// of the run replaces one of them (an export named like its input, an
// output directory that is the input's own, a link to the input, a
// material file or converted texture image written over a file the run
// read); and the files it wrote, so that no later output replaces one,
// and a later export that wants a file the run made just so takes it as
// it stands.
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
// True when `path` names the same file as a noted input, or a regular file
// at the resolved name of one on an overlay folder (copied up there).
bool LX_Is_Run_Input(const std::string& path);
// Forgets the input file at `path` (not one a link there leads to) before
// the run removes it (an input's private copy), unless it is held: its
// inode may then go to a new file, which is no input.
void LX_Forget_Run_Input(const std::string& path);
// Remembers a file the run has just written (after it is in place), or a
// name an export was asked to write under (its files named otherwise).
// The one record of what the run wrote: in the order written, each by its
// path, its name in its resolved folder, the file itself and the input it
// was written for. A file the run placed is none of its inputs, even
// when what wrote it read it back under its temporary name.
void LX_Note_Run_Output(const std::string& path);
// The same in two steps: the memory the record takes is taken when the
// note is made (std::bad_alloc there), before the file is in place, and
// taking the note once it is takes none, so that a set of files replaced
// is never followed by a shortage.
class LX_Run_Output_Note {
 public:
  // `made`: what the file was made from and how (LX_Made_From), or empty.
  explicit LX_Run_Output_Note(const std::string& path, const std::string& made = std::string());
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
// What a file is made from and how: the file `source` by what it is, and
// `how` (a type, a size, options). Empty when nothing stands at `source`.
std::string LX_Made_From(const std::string& source, const std::string& how);
// True when `path` names a file the run wrote, unchanged since, that was
// made as `made` says: the very file a later export would make there.
bool LX_Is_Run_Output_Made_As(const std::string& path, const std::string& made);
// Notes that the output in place at `path` was made as `made` says
// (LX_Note_Output_Made_As of replaced_files.h calls it for a file placed
// outside a batch).
void LX_Note_Run_Output_Made_As(const std::string& path, const std::string& made);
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
// the order read), with the folders from which a name read from a file
// was looked for and not found: where a message says a missing image was
// looked for.
void LX_Note_Input_Folder(const std::string& file);
void LX_Note_Naming_Folder(const std::string& folder);
std::vector<std::string> LX_Input_Folders();
// Forgets them (a new scene).
void LX_Forget_Input_Folders();
