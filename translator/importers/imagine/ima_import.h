// The Imagine importer's declarations: its options, the readers of the
// three file forms (binary TDDD, staging ISTG, text TDDD) into the world
// records, the external-object loads with their open-file set, the
// placement and release of records, and the builder that turns a world
// into scene items or Lumscript text.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/imagine/ima_records.h"

// --- options -----------------------------------------------------------------------

// Defaults are set on the first call of the process only; an option given
// to one import stays in force for the next ones.
extern std::int16_t imagine_compute_normals;
extern std::int16_t imagine_unify_normals;
extern std::int16_t imagine_point_normals_outward;
extern float imagine_smoothing_angle;
// Size of the file being imported, the total of the progress records.
extern std::int32_t ima_total_file_length;

void imagine_init_import_variables();
// 1 an Imagine file, -1 it cannot be opened, -2 another format.
int imagine_auto_detect_filetype(const char* path);

inline constexpr char kImaEntryName[] = "ImportConverter_Imagine()";

// --- failures ----------------------------------------------------------------------

// Prints the message and leaves the read: the import fails (status 1) and
// nothing of it stays in the scene. Used where a file cannot be read on.
[[noreturn]] void ima_fail(const std::string& message);

// --- reading -----------------------------------------------------------------------

// The files being read, outermost first: an external object, a staging
// object file or a merged object that names one of them again is refused,
// and the nesting is bounded.
inline constexpr std::size_t kImaMaxNesting = 16;
// Object descriptions nest at most this deep within one file.
inline constexpr int kImaMaxObjectDepth = 256;
struct Ima_Open_Files {
  std::vector<std::string> paths;  // as opened, canonical where possible
};
extern Ima_Open_Files ima_open_files;

// Reads a whole file of any of the three forms; null when it is not an
// Imagine file (reported). Fails (ima_fail) on a damaged file.
std::unique_ptr<TDDD_World> read_World(LX_File_Reader& file);
// Opens and reads a file named inside another one: null (reported) when it
// cannot be opened, is being read already or nests too deep. `opened`
// tells whether it could be opened.
std::unique_ptr<TDDD_World> ima_read_named_file(const std::string& path, bool* opened);
// The binary forms after the 12-byte header; `length` is the FORM length.
std::unique_ptr<TDDD_World> read_TDDD(LX_File_Reader& file, std::uint32_t length);
std::unique_ptr<TDDD_World> read_ISTG(LX_File_Reader& file, std::uint32_t length);
// The text form from the start of the file.
std::unique_ptr<TDDD_World> read_TTDDD(LX_File_Reader& file);

// The next line typed by the user when a file named inside another cannot
// be opened; empty (no prompt) when standard input is not a terminal or
// is closed. At most `limit` characters.
std::string ima_prompt_file_name(const std::string& path, std::size_t limit);

// Loads the named file and places its top-level objects; the chain of
// them, or null (the user gave up, or the file held no objects).
std::unique_ptr<TDDD_Object> load_external_object(std::string path, const TDDD_Extr& extr);

// --- records -----------------------------------------------------------------------

// Places an object and its descendants (not its siblings).
void move_extr(TDDD_Object* object, const TDDD_Extr& extr);
// Sets the face count on first use, giving every face the default colours;
// a different count later fails the read.
void tddd_set_face_count(std::size_t count, TDDD_Desc& desc, const TDDD_RGB defaults[3]);
// Links a chain of objects after `world.current` (with its parent) or as
// the world's first objects; the last becomes current.
void ima_append_chain(TDDD_World& world, std::unique_ptr<TDDD_Object> chain);
// A new object with an empty description for a DESC: the first child of
// the current object while that is open, else its next sibling; becomes
// current. `depth` is the open nesting of the chunk or block being read.
TDDD_Object* ima_place_desc_object(TDDD_World& world, int& depth);
// A TOBJ closing the innermost open object; false (nothing changed) when
// there is none.
bool ima_close_object(TDDD_World& world, int& depth);
// Depth of an object below the top level (0 for a top-level object).
int ima_object_depth(const TDDD_Object* object);

// --- staging -----------------------------------------------------------------------

TDDD_StagingObject* add_SOBJ(TDDD_Staging& staging);
void insert_into_sorted_list(TDDD_StageEntry** list, TDDD_StageEntry* entry);
void delete_unused_frames(TDDD_StageEntry** list, int frame);
void load_staging_frame_objects(TDDD_World* world, int frame);
std::unique_ptr<TDDD_Object> load_staging_object(std::string file_name, TDDD_Extr placement);
void init_extr_transform(TDDD_Extr& extr);
void matrix3_premultiply(const double a[9], double b[9]);
void adjoint(const double m[9], double out[9]);
void inverse(const double m[9], double out[9]);

// --- scene -------------------------------------------------------------------------

// Builds the world in the scene (text_mode 0) or writes it as Lumscript
// text to `out`; 0 done, 1 failed (nothing of it stays in the scene).
int Imagine_Write_Lumora(TDDD_World* world, short text_mode, FILE* out, const char* path, const char* root_name,
                         short compute_normals, float smoothing_angle, short y_up);
