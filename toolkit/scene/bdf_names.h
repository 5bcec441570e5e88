// Names and deferred references of binary scene files, also used by copies
// of whole sub-trees, temporary cameras and exporters that rename.
//
// Uniquing: an item whose name clashes with an item of its kind gets a new
// name "%s#%d" from its base name (a trailing "#<digits>" cut off) and the
// first free number; four cache slots remember the last number made per
// (kind, name), so the next clash of the same name goes on from there.
// Every rename is recorded in the rename list, through which later
// references by name are translated.
//
// Deferred references: a reference to an item that may come later in the
// file is queued with a resolve code and resolved, in queue order, when the
// file's end marker is reached. Codes 0 and 1 (an instance's parent object
// or instance) are resolved here; the owners of the other codes register
// their resolvers with LX_BDF_Set_Resolver:
//   2, 3, 4  camera attachment and reference node (cameras)
//   5        light attachment (lights)
//   6        a shadow map's camera (shadow maps)
//   7, 8     disabled instances of automatic reflection / cubical maps
// A queued code without a resolver is reported as not available.
//
// All of it is process-wide state for one read, write or copy at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The size of the name buffers of LX_BDF_MakeNameUnique.
inline constexpr std::size_t LX_BDF_NAME_SIZE = 256;

// Clears the four cache slots without freeing, and starts the clock.
void LX_BDF_MakeNameUniqueInit();
// Frees the names the slots hold.
void LX_BDF_MakeNameUniqueFree();
// Writes into out (LX_BDF_NAME_SIZE bytes; it may be old_name's own buffer)
// a name no item of the kind has, and records the rename. 0, or 1 after
// ERR_BDF_NAMELEN when the new name does not fit (out is then empty and
// nothing is recorded). label and path are for the caller's records only.
int LX_BDF_MakeNameUnique(const char* label, std::int16_t kind, const char* old_name, char* out, const char* path);
// The same, without a size limit.
std::string LX_BDF_Make_Unique_Name(std::int16_t kind, const char* old_name);

// Empties the rename list.
void LX_BDF_TranslateNameInit();
// Records that old_name of the kind is now new_name.
void LX_BDF_TranslateNameAlloc(const char* label, std::int16_t kind, const char* old_name, const char* new_name,
                               const char* path);
// The new name of the first record of that kind and old name, else name.
// The text stays valid until the list is emptied.
const char* LX_BDF_TranslateName(std::int16_t kind, const char* name);
// Backwards: the old name of the first record of that kind whose new name
// is name, else name; null stays null.
const char* LX_BDF_TranslateName_2(std::int16_t kind, const char* name);

// Resolve codes.
inline constexpr std::int16_t LX_BDF_RESOLVE_PARENT_OBJECT = 0;
inline constexpr std::int16_t LX_BDF_RESOLVE_PARENT_INSTANCE = 1;
inline constexpr std::int16_t LX_BDF_RESOLVE_CAMERA_INSTANCE = 2;
inline constexpr std::int16_t LX_BDF_RESOLVE_CAMERA_REFERENCE_INSTANCE = 3;
inline constexpr std::int16_t LX_BDF_RESOLVE_CAMERA_REFERENCE_OBJECT = 4;
inline constexpr std::int16_t LX_BDF_RESOLVE_LIGHT_INSTANCE = 5;
inline constexpr std::int16_t LX_BDF_RESOLVE_SHADOWMAP_CAMERA = 6;
inline constexpr std::int16_t LX_BDF_RESOLVE_REFLECTMAP_DISABLED = 7;
inline constexpr std::int16_t LX_BDF_RESOLVE_CUBENVMAP_DISABLED = 8;
inline constexpr int LX_BDF_RESOLVE_CODES = 9;

// A resolver: 0 when the walk goes on, non-zero to end it (the read then
// fails). A target that is not found is left unresolved after the
// lookup's own report, and the walk goes on.
using LX_BDF_Resolver = int (*)(const char* path, std::int16_t code, const char* holder, const char* first,
                                const char* second);
// Installs the resolver of a code (null: none). Codes 0 and 1 have theirs.
void LX_BDF_Set_Resolver(std::int16_t code, LX_BDF_Resolver resolver);

// Queues a reference held by the item `holder`; the names are copied.
void LX_BDF_AddResolveInfo(std::int16_t code, const char* holder, const char* first, const char* second,
                           const char* path);
// Runs the resolvers over the queue in order. 0, or 1 when a resolver
// ended the walk, a code has no resolver (ERR_BDF_NORESOLVER) or is no
// resolve code at all (ERR_BDF_BADRESOLVE).
int LX_BDF_ResolveData(const char* path);
// Empties the queue.
void LX_BDF_ResolveInit();

// Codes 0 and 1: attaches the holder instance below the object (0) or the
// instance (1) named first, names translated. A parent that exists but
// cannot take the child (a loop, a parent with geometry) is a damaged file:
// ERR_BDF_BADPARENT and 1.
int LX_BDF_Resolve_InstObj_Attach(const char* path, std::int16_t code, const char* holder, const char* first,
                                  const char* second);
