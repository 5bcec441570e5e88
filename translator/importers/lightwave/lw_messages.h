// Every text the LightWave importer prints or reports, in one place: the
// driver's, the object and surface readers', the UView parser's, the scene
// reader's and the statistics block.
#pragma once

// --- entry and driver ----------------------------------------------------------------
inline constexpr char kLwDebugFileName[] = "debuglw.txt";
inline constexpr char kLwDebugOpen[] = "Could not open output debug file '%s' for writing.";
inline constexpr char kLwReadingText[] = "Reading Lightwave Geometry Data";
// Also reported for a file too short to hold the four bytes of "FORM"; one that ends later inside
// its 12-byte header gets kLwCorrupt instead.
inline constexpr char kLwNotIff[] = "File '%s' is not in the IFF format.";
inline constexpr char kLwSceneOpen[] = "Could not open file '%s' for reading.";
// The first entry is a heading without a conversion. The other four each take one long, the type
// of the LW_Counters fields, and stand in that struct's order; its object count has no entry.
inline constexpr const char* kLwStatistics[] = {
    "\nLightwave import parsing statistics:\n", "\tPolygons            = %ld\n",
    "\tVertex coordinates  = %ld\n",            "\tVertex indices      = %ld\n",
    "\tSurface definitions = %ld\n",
};

// --- object reader --------------------------------------------------------------------
inline constexpr char kLwReadingObject[] = "\nReading from Lightwave object file '%s'.\n";
inline constexpr char kLwProcessingObject[] = "Processing Object: %s";
// Tested before the form type, so a zero length is reported even when the type is not LWOB.
// Lengths 1 to 3 get kLwCorrupt, because the length must at least cover the four type bytes.
inline constexpr char kLwZeroForm[] = "Bad FORM length (zero) in Lighwave file %s";
inline constexpr char kLwNotLwob[] = "File '%s' is not in the Lighwave LWOB format";
// The offset needs an unsigned long long and is where the reader stands when it gives up, which is
// past a chunk header it has just read. A bad length in the first chunk, whose header starts at
// byte 12, shows as 0x14.
inline constexpr char kLwCorrupt[] =
    "Lightwave object file '%s' is corrupt at file offset 0x%llx. IFF chunk name or block length is bad. Parsing "
    "aborted.";
// Judged after finish_mesh, so it also covers an object whose polygons were all left out for bad
// indices. The object then fails.
inline constexpr char kLwNoPolygons[] = "Object '%s' does not have any polygons in it!\n";
// Reported for fewer than three vertices, not just for none.
inline constexpr char kLwNoVertices[] = "Object '%s' does not have any vertices in it!\n";
// Given once per object as a warning, with both numbers as long. With 8 vertices, a file index of
// 7 is stored as 8 and kept, while 8 is stored as 9 and drops its polygon.
inline constexpr char kLwBadIndex[] =
    "Object '%s': %ld polygons name a vertex beyond the object's %ld vertices and were left out.";
inline constexpr char kLwDetail[] =
    "File '%s': A polygon was found which has %d detail polygons. These detail polygons will be imported as separate "
    "polygons.";
inline constexpr char kLwSurfaceFailed[] = "Error while reading attributes for surface definition %s";
inline constexpr char kLwSubChunkPastSurf[] =
    "Surface '%s': sub-chunk '%s' runs past the end of its SURF chunk; the rest of the surface is skipped.";
// The expected number is the mesh's count after bad polygons were left out, the second the UView
// file's. If one of 12 polygons was dropped, a UView file listing 12 gives "Expecting 11 not 12".
inline constexpr char kLwUviewPolygons[] =
    "Error in UVIEW file '%s'. Incorrect number of polygons. Expecting %ld not %ld.\n";
// Covers only more coordinates than the mesh has indices; too few lead straight to
// kLwUviewDropped.
inline constexpr char kLwUviewIndices[] = "Error: Too many uv indices listed in UVIEW file '%s'.\n";
// Follows any mismatch, including a differing corner count in a single polygon. The object is
// still made, without these coordinates.
inline constexpr char kLwUviewDropped[] = "The texture coordinates of UVIEW file '%s' are not used.\n";
inline constexpr char kLwSmoothing[] = "Creating smoothed vertex normals for object: %s";
inline constexpr char kLwFromObjectFile[] = " (from object file)";

// --- UView files -----------------------------------------------------------------------
inline constexpr char kLwUviewVersion[] =
    "Warning: UView file '%s' not loaded. Version number in file is not 1.0 or 2.0 (%d.0 listed in file). Please "
    "contact the vx maintainers with the file.\n";
// This and the UView messages below take the line number before the path, unlike the version
// warning above, which takes the path first.
inline constexpr char kLwUviewSurfaces[] = "Error at line %d of UVIEW file '%s'. Incorrect number of surfaces arguments.\n";
inline constexpr char kLwUviewImages[] = "Error at line %d of UVIEW file '%s'. Incorrect number image arguments.\n";
inline constexpr char kLwUviewPolygonCount[] =
    "Error at line %d of UVIEW file '%s'. Incorrect number of polygons argument.\n";
inline constexpr char kLwUviewToFollow[] =
    "Error at line %d of UVIEW file '%s'. Incorrect number of polygons-to-follow argument.\n";
inline constexpr char kLwUviewCoords[] = "Error at line %d of UVIEW file '%s'. Incorrect number of u & v coordinates.\n";

// --- scenes --------------------------------------------------------------------------------
inline constexpr char kLwFromSceneFile[] = " (from scene file)";
inline constexpr char kLwSceneVersion[] =
    "Scene file '%s' is a LightWave scene of version %ld (LightWave 6 or later), which is not read: only scenes of "
    "version 1 and 2 (LightWave 5 and before) are read.";
inline constexpr char kLwSyntax[] = "%s Line number = %d. Last token parsed = '%s'\n";
inline constexpr char kLwFloat[] = "Syntax error. Expecting a floating point number.";
inline constexpr char kLwInt[] = "Syntax error. Expecting an integer number.";
inline constexpr char kLwEndBehavior[] = "Expecting token 'EndBehavior' after motion curve data";
// Where a scene file cut short ends (before ", after its 'Keyword' keyword").
inline constexpr char kLwCutNumber[] = "where a number is due";
inline constexpr char kLwCutName[] = "where a name is due";
inline constexpr char kLwCutEndBehavior[] = "where the 'EndBehavior' that closes a motion is due";
inline constexpr char kLwEnvelopeDepth[] = "Envelopes nested too deeply.";
inline constexpr char kLwFpsRefused[] = "Frames per second must be above 0.";
inline constexpr char kLwNotLocated[] =
    "Could not locate Lightwave object file '%s' referenced at line number %d of scene file '%s'. Adding null object "
    "instead.\n";
inline constexpr char kLwNoObjectRead[] = "None of the object files of scene file '%s' could be read.";
inline constexpr char kLwParentRange[] =
    "A 'parent' number (%d) was found which exceeds the number of imported files (%d).\n";
inline constexpr char kLwParentCycle[] =
    "The 'parent' numbers of object %d run in a loop; the object stays under the scene's root.\n";
