// Stand-in converters for the export tests: an importer that turns every
// input file into one cube object, and a Wavefront exporter that writes a
// short listing of the scene through LX_Output_File, as every real
// exporter does. Used in-process and by the vx_fakes program.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "toolkit/runtime/lumora.h"
#include "translator/frontend/format_keywords.h"

namespace fake_converters {

// What the fake exporter does besides writing.
enum class Export_Behaviour {
  write,        // writes the whole file
  user_abort,   // the user-interrupt handler asks to stop half way
  signal,       // SIGINT arrives half way
  fail_open,    // its file cannot be opened
};
extern Export_Behaviour behaviour;

// What the last fake export was handed: the option names and their raw
// values (integers or text pointers, which stay valid until the next build).
struct Received {
  int calls = 0;
  std::string filename;
  std::vector<std::pair<std::string, void*>> options;  // from slot 1
};
extern Received received;

// Makes an object named after the file's base name: a cube whose six
// faces have their own corners (24 vertices, 8 after welding). 0 on success.
int Import_Cube(Format_Code format, const char* name);

// The fake exporter's entry; registered for Lt_WAVEFRONT by Register_Fake_Exporter.
int Export_Listing(const char** names, void** values, Export_Stats* stats);
void Register_Fake_Exporter();

// An exporter for every format token that only records its arrays.
int Record_Options(const char** names, void** values, Export_Stats* stats);
void Register_Recorder_For_Every_Format();

}  // namespace fake_converters

namespace export_test_globals {
// Every export option global back to zero, off or null, as a fresh
// program starts (the start-up reset leaves some formats alone).
void Clear_Export_Globals();
}  // namespace export_test_globals
