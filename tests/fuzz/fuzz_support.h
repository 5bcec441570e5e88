// What every fuzz harness shares: the vx front end started once per
// process as the program starts it (every option at its default), the
// scene reset before each input, a scratch folder of the process, and an
// input imported or exported exactly as vx imports or exports a file.
// Start-up calls a harness needs go here, so that they change in one place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace vx_fuzz {

// Starts the front end and the toolkit the first time; later calls do
// nothing. Every helper below calls it.
void Start();

// Takes the toolkit back to one fresh scene with the front end's handlers,
// as vx does before its second and later input files, and clears what the
// export name uniquing and the scratch folder kept from the last input.
void Reset_Scene();

// Sets options as vx reads them from its command line or start-up files,
// one word per entry ("-in-stl-weld-vertices", "=", "on"); they hold until
// Reset_Options.
void Set_Options(std::initializer_list<const char*> words);

// Every option back at its default, as vx starts without option files.
void Reset_Options();

// The scratch folder of this process (made on first use, removed at exit).
const std::string& Scratch_Folder();

// Writes the bytes as a file of that name in the scratch folder; its path.
std::string Write_Scratch_File(const std::string& name, const std::uint8_t* data, std::size_t size);

// Resets the scene, writes the bytes as "fuzz" with the first extension of
// the format's importer ("-i" keyword, e.g. "stl") and imports that file
// through the front end's import dispatch, as vx does with the file on its
// command line: the importer's status (0 when the file was read).
int Import_Bytes(const char* keyword, const std::uint8_t* data, std::size_t size);

// The same for a file already in the scratch folder, given by its path.
int Import_File(const char* keyword, const std::string& path);

// Writes the current scene for the source name through the export driver
// to every export format this build has an exporter for (and to binary
// STL besides ASCII), each into its own folder below the scratch folder,
// and removes what was written. The number of exports that failed.
int Export_To_Every_Format(const char* source);

}  // namespace vx_fuzz
