// Every text the Imagine importer prints: the entry's, the binary, staging
// and text readers', and the scene builder's with its statistics.
#pragma once

// --- entry -------------------------------------------------------------------------------
inline constexpr char kImaNotImagine[] = "Input file '%s' is not in an Imagine or TDDD format. Import aborted.\n";
inline constexpr char kImaReadingText[] = "Reading Imagine Geometry Data Into Memory";
// Goes to Import_IO_Display_Info_Text, not to printf, and has no line break at its end.
inline constexpr char kImaConvertingText[] = "Converting Geometry Database";

// --- binary reader -----------------------------------------------------------------------
inline constexpr char kImaUnknownForm[] = "ERROR! Unknown FORM: '%s'\n";
inline constexpr char kImaSecondInfo[] = "ERROR: More than one INFO chunk!\n";
// Ends the import: tddd_set_face_count hands it to ima_fail when a later count differs from the
// first. It is passed on unformatted, so it must hold no conversions.
inline constexpr char kImaFaceCountsDiffer[] = "ERROR: FACE and [C|R|T]LST 'Count' values inconsistant.\n";
inline constexpr char kImaTobjWithoutDesc[] = "Warning: TOBJ without DESC.  Ignored.\n";
inline constexpr char kImaMoreThan4Txt2[] = "WARNING! More than 4 TXT2 chunks!\n";
inline constexpr char kImaInfoIndex[] = "%s error.\n";
// Printed before the terminal test in ima_prompt_file_name, so a batch run still reports the path
// that failed.
inline constexpr char kImaCantLoadExtr[] = "Can't load in EXTR object: '%s'.\n";
inline constexpr char kImaEnterFileName[] = "Enter filneame (or CR to abort): ";
// A skip, not an abort: ima_read_named_file returns null but reports the file as opened, so no
// other name is asked for.
inline constexpr char kImaAlreadyReading[] = "The file '%s' is already being read: an object cannot contain itself; ignored.\n";
// The caller casts kImaMaxNesting to int to match %d.
inline constexpr char kImaTooDeep[] = "The file '%s' is nested more than %d files deep; ignored.\n";
inline constexpr char kImaChunkPastParent[] =
    "Imagine file is damaged: chunk '%s' of %lu bytes runs past its %s (%lu bytes left). Import aborted.\n";
inline constexpr char kImaChunkTooShort[] = "Imagine chunk '%s' of %lu bytes is too short for its data (%lu bytes); skipped.\n";
inline constexpr char kImaCountTooLarge[] =
    "Imagine chunk '%s' claims %lu entries, more than its %lu bytes hold; skipped.\n";
// Serves two limits, kImaMaxObjectDepth while reading and four times that in convert_object, so
// the number has to stay an argument.
inline constexpr char kImaTooDeepObjects[] = "Imagine objects nest more than %d levels deep. Import aborted.\n";

// --- staging -----------------------------------------------------------------------------
inline constexpr char kImaTimesCollide[] = "WARNING!!! start and stop times collide! (%u-%u) vs (%u-%u)\n";
inline constexpr char kImaFrameTooLarge[] = "ERROR: desired frame (%d) is larger than MAXF (%d)\n";
inline constexpr char kImaNotIff[] = "ERROR: Input is not an IFF file.\n";
inline constexpr char kImaBadFormLength[] = "ERROR: Bad FORM length in IFF file.\n";
inline constexpr char kImaNotIstg[] = "ERROR: IFF file is not a ISTG file.\n";

// --- scene -------------------------------------------------------------------------------
inline constexpr const char* kImaStatistics[] = {
    "Imagine import parsing statistics:\n", "\tNumber of objects created = %ld\n",
    "\tNumber of polygons output = %ld\n",   "\tNumber of surfaces created = %ld\n",
    "\tNumber of lights created = %ld\n",
};
// Takes ima.objects, a long, which already includes the object concerned.
inline constexpr char kImaAllDegenerate[] = "Warning: All polygons degenerate for Lumora object # %ld\n";
inline constexpr char kImaNoDescName[] = "Internal error: Descriptive name not found.";
// Takes the name, then a long count. The object is still converted with its remaining faces.
inline constexpr char kImaBadFaces[] =
    "Imagine object '%s': %ld faces name an edge or a point the object does not have and were left out.\n";
// Both the handle looked for and the handle created in make_env_texture, so reflecting surfaces
// share one texture.
inline constexpr char kImaEnvTexture[] = "imagine_sph_env_map_texture";
// A bare file name; make_env_texture passes the input folder along with it.
inline constexpr char kImaEnvImage[] = "env_map.tif";
