// Every text the trueSpace importer prints or reports, in one place: the
// chunk table with each kind's refusal text and noun, the messages of the
// reader, the object, material, light and camera handlers, the debug
// listing and the statistics block.
#pragma once
#include <cstdint>

#include "translator/importers/truespace/cob_import.h"

// --- the chunk table ---------------------------------------------------------------

enum class COB_Chunk_Kind : std::uint8_t { Polygon, Group, Material, Texture, Light, Camera, Viewports, End, Unknown };

// The reader finds a row by comparing tags, checks the version against accepted, and hands noun on
// to the skip report, the cut-file text and the chunk's data object.
struct COB_Chunk_Row {
  std::uint32_t tag;
  COB_Chunk_Kind kind;
  // Two single versions, not a range: {2, 4} reads minor 2 and 4 but refuses 3 when the major
  // version is not 0. A kind with one readable version repeats it, as in {1, 1}.
  std::uint16_t accepted[2];  // minor versions read (a major version 0 is read whatever its minor)
  // Formatted with exactly two integers, major first, so every text here needs two %d in that
  // order.
  const char* refused;        // reported with the major and minor version
  const char* noun;
};

// The lookup goes from top to bottom and the first matching tag wins. A new kind needs a row here
// and a case in the reader's dispatch(); with the row alone its data is read and then dropped by
// the default case.
inline constexpr COB_Chunk_Row kCobChunks[] = {
    {COB_Tag("PolH"), COB_Chunk_Kind::Polygon, {2, 4},
     "Polygon data chunk, revision %d.%d, is not supported by this software. Skipping chunk.", "polygon chunk"},
    {COB_Tag("Grou"), COB_Chunk_Kind::Group, {1, 1},
     "Group data chunk, revision %d.%d, is not supported by this software. Skipping chunk.", "group chunk"},
    {COB_Tag("Mat1"), COB_Chunk_Kind::Material, {5, 5},
     "Material data chunk, revision %d.%d, is not supported by this software. Skipping chunk.", "material chunk"},
    {COB_Tag("PrTx"), COB_Chunk_Kind::Texture, {1, 1},
     "Procedural texture data chunk, revision %d.%d, is not supported by this software. Skipping chunk.",
     "procedural texture chunk"},
    {COB_Tag("Lght"), COB_Chunk_Kind::Light, {3, 4},
     "Light data chunk, revision %d.%d, is not supported by this software. Skipping chunk.", "light chunk"},
    {COB_Tag("Came"), COB_Chunk_Kind::Camera, {1, 1},
     "Camera data chunk, revision %d.%d, is not supported by this software. Skipping chunk.", "camera chunk"},
    {COB_Tag("Vews"), COB_Chunk_Kind::Viewports, {4, 4},
     "View port data chunk, revision %d.%d, is not supported by this software. Skipping chunk.", "viewport chunk"},
};
// Kept out of the table because the reader tests for it before any lookup: in the first pass it
// starts the second, in the second it ends the loop. The trailing blank is part of the
// four-character tag.
inline constexpr std::uint32_t kCobEndTag = COB_Tag("END ");
// Stands in for a row's noun when no row has the tag, so the skip and cut-file texts still have
// something to print.
inline constexpr char kCobUnknownNoun[] = "unknown main level";

// --- the reader ------------------------------------------------------------------------

inline constexpr char kCobBinarySignature[] = "Caligari V00.01BLH";
// Must stay as long as the binary signature: the reader takes the length of that one (18
// characters) for both comparisons. The two differ only in A against B before "LH".
inline constexpr char kCobAsciiSignature[] = "Caligari V00.01ALH";
inline constexpr char kCobReadingText[] = "Reading trueSpace Binary File";
inline constexpr char kCobAsciiFile[] =
    "This input file is in the ASCII format of the Caligari trueSpace file format. This is not supported, only the "
    "binary format. Aborting.";
// Reported for a wrong signature and also for a file too short to hold the header.
inline constexpr char kCobNotCob[] =
    "The input file is either not a binary Caligari .cob file or a .scn file, or the version number is not "
    "recognized.";
// Takes the offset cast to unsigned, then the noun, then the tag text. It has no line end; the
// reader adds one for the debug file.
inline constexpr char kCobSkipping[] = "Offset %x. Skipping %s opcode '%s'.";
// Used when a chunk declares a negative length. Without a length the next chunk cannot be found,
// so this is fatal even for a kind that would only be passed over.
inline constexpr char kCobUnknownSize[] = "Tried to skip over block '%s' which has an unknown block size. Aborting.";
// The offset prints in hexadecimal with a literal h after it, so 4660 appears as 1234h.
inline constexpr char kCobFieldPastEnd[] =
    "Chunk '%s' (%s) at file offset %lxh: its %s runs past the end of its %ld bytes of data. Aborting.";
inline constexpr char kCobCountPastEnd[] =
    "Chunk '%s' (%s) at file offset %lxh: its %s (%ld) does not fit in the %llu bytes left of the chunk. Aborting.";
// The importer's entry name comes first, the path second. Besides failed reads it covers a file
// that cannot be opened again for the second pass or that has shrunk since the first.
inline constexpr char kCobReadError[] = "%s: reading '%s' failed. Aborting.";
inline constexpr char kCobDebugOpen[] = "Could not open output debug file '%s' for writing.";
inline constexpr char kCobDebugFileName[] = "debugcob.txt";

// Unlike the skipping text, the debug texts carry their own line end.
inline constexpr char kCobDebugChunk[] = "Offset %x. Reading packet, opcode = '%s', length = %ld\n";
// The parent is printed before the chunk's own id, the reverse of their order in the chunk header,
// so the arguments must be swapped accordingly.
inline constexpr char kCobDebugParent[] = "\tParent = %ld, chunk id = %ld, minor version = %d\n";

// The first entry is a heading without an argument; each of the others takes one long.
inline constexpr const char* kCobStatistics[] = {
    "Caligari trueSpace import parsing statistics:\n", "\tNumber of objects created = %ld\n",
    "\tNumber of polygons output = %ld\n",              "\tNumber of cameras created = %ld\n",
    "\tNumber of lights created = %ld\n",               "\tNumber of surfaces created = %ld\n",
};

// --- objects and hierarchy -------------------------------------------------------------------

inline constexpr char kCobBadFaces[] =
    "Object '%s': %ld faces refer to vertices or texture vertices the object does not have, or have more than %d "
    "corners with their holes; they are left out with their holes.";
inline constexpr char kCobOrphanHoles[] =
    "Object '%s': %ld holes come before any face they could belong to; they are left out.";
// Also reached when the chunk had faces but every one of them was dropped by the index check.
inline constexpr char kCobEmptyObject[] = "Object '%s' has no vertices or no faces; it is left out.";
inline constexpr char kCobPolygonsRefused[] = "Object '%s': its polygons were refused by the toolkit. Aborting.";
inline constexpr char kCobParentLoop[] =
    "'%s' (chunk %ld) is its own ancestor through its parent chunks; it stays under the import's root instance.";
inline constexpr char kCobWrapperBase[] = "group";

// --- materials --------------------------------------------------------------------------------

inline constexpr char kCobDebugMaterial[] = "\tMaterial number =  %ld\n";
inline constexpr char kCobTextureSuffix[] = " (txtr)";
inline constexpr char kCobBumpSuffix[] = " (bump)";
inline constexpr char kCobEnvironmentSuffix[] = " (env map)";
inline constexpr char kCobLayerNotAttached[] =
    "Surface '%s': its %s '%s' (texture '%s') could not be attached as \"%s\".";

// --- lights and cameras -----------------------------------------------------------------------

inline constexpr char kCobDebugLight[] = "\tLight = %s\n";
inline constexpr char kCobDebugRotate[] = "\t\tRotate = %g, %g, %g\n";
inline constexpr char kCobDebugShear[] = "\t\tShear = %g, %g, %g\n";
inline constexpr char kCobDebugScale[] = "\t\tScale = %g, %g, %g\n";
inline constexpr char kCobDebugTranslate[] = "\t\tTranslate = %g, %g, %g\n";
inline constexpr char kCobDebugColour[] = "\t\tColor = %g %g %g\n";

// Valid positions are 0 to 4.
inline constexpr const char* kCobViewNames[] = {"Perspective", "Top", "Front", "Left", "Camera"};
inline constexpr char kCobPerspectiveCamera[] = "perspective";
inline constexpr char kCobCameraCamera[] = "camera";
