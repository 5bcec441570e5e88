// Our own bounded reader of OpenFlight databases (big-endian records framed
// by an opcode and a 16-bit length), answering the database calls the
// OpenFlight importer makes: open and close, the walk, node kinds, names,
// children, subfaces, instancing, replication, fields, matrices and the
// colour, material, texture and light-source palettes.
//
// A database is read whole into memory and checked once: a record shorter
// than its own header or a first record that is no header refuse the
// database. A file cut short after whole records (or before its final
// pops) is read up to the cut, and the cut is told (mgFileEnd); one cut
// inside its header record, or inside the vertex palette its palette
// record declares (before any polygon), holds nothing whole. Push levels
// nest as deep as the file holds them (any depth our writer writes): the
// reader and the walk keep stacks of their own, never the call stack. A
// record of an opcode the format does not define (also one inside the
// vertex palette, which goes on after it) and a pop with no level open are
// passed over by their length, and told (mgPassedOver).
// Every field is read through the bounded cursor and only within its
// record's length: a field past it is absent. Vertex-list entries that do
// not name a vertex record inside the vertex palette are dropped; an
// instance reference inside its own definition (or one that would make
// definitions contain each other) is skipped.
//
// One database is open at a time; the calls keep their state in process
// globals, like the rest of the importer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Static record codes of the nodes the importer tells apart.
inline constexpr int fltDof = 305;
inline constexpr int fltGroup = 311;
inline constexpr int fltHeader = 312;
inline constexpr int fltLightSource = 321;
inline constexpr int fltLod = 326;
inline constexpr int fltObject = 343;
inline constexpr int fltPolygon = 348;
inline constexpr int fltSwitch = 364;
inline constexpr int fltVertex = 369;

// Static codes of the sub-records read.
inline constexpr int fltAmbient = 293;
inline constexpr int fltDiffuse = 304;
inline constexpr int fltEmissive = 307;
inline constexpr int fltIcoord = 316;
inline constexpr int fltLodCenterPoint = 325;
inline constexpr int fltLtsPosition = 327;
inline constexpr int fltLtspDiffuse = 329;
inline constexpr int fltMatrix = 332;
inline constexpr int fltSpecular = 356;
inline constexpr int fltVNormal = 368;

// Static codes of the fields read.
inline constexpr int fltPolyPrimeColor = 2077;
inline constexpr int fltPolyPrimeIntensity = 2078;
inline constexpr int fltLodFlagAdditive = 2392;
inline constexpr int fltLodSwitchIn = 2395;
inline constexpr int fltLodSwitchOut = 2396;
inline constexpr int fltLtsEnabled = 2400;
inline constexpr int fltLtsIndex = 2404;
inline constexpr int fltLtsPitch = 2405;
inline constexpr int fltLtsYaw = 2406;
inline constexpr int fltLtspSpotSpread = 2416;
inline constexpr int fltLtspType = 2417;
inline constexpr int fltMatAlpha = 2420;
inline constexpr int fltPolyFlagNocolor = 2479;
inline constexpr int fltPolyMaterial = 2487;
inline constexpr int fltPolyTexture = 2492;
inline constexpr int fltPolyTransparency = 2494;
inline constexpr int fltShininess = 2509;
inline constexpr int fltSwCount = 2523;
inline constexpr int fltVU = 2537;
inline constexpr int fltVV = 2540;

// Run-time codes: a field's at (static code - 2048), a record's at (static
// code - 256). This reader's run-time codes are the static ones.
inline constexpr int kFltDataCodes = 512;
inline constexpr int kFltRecordCodes = 128;
extern const std::array<std::int32_t, kFltDataCodes> FltDataCodeMap;
extern const std::array<std::int32_t, kFltRecordCodes> FltRecordCodeMap;
inline std::int32_t fltData(int static_code) { return FltDataCodeMap[static_cast<std::size_t>(static_code - 2048)]; }
inline std::int32_t fltRecord(int static_code) {
  return FltRecordCodeMap[static_cast<std::size_t>(static_code - 256)];
}

// A node of the open database (a header, group, object, polygon, vertex,
// light source or palette entry); valid until mgCloseDb.
struct mgrec;

using mgwalkfunc = int (*)(mgrec* db, mgrec* parent, mgrec* node, void* user_data);

inline constexpr unsigned MWALK_NEXT = 1;
inline constexpr unsigned MWALK_MASTER = 4;
inline constexpr unsigned MWALK_NORDONLY = 8;

void mgInit(int* argc, char** argv);
// The header node of the database, or null when the file cannot be read
// (why, when given, receives the reason). A read that fails is no end of
// the file: it is reported with its cause and ends the import
// (LX_Read_Failed).
mgrec* mgOpenDb(const char* path, std::string* why = nullptr);
// The same for bytes in memory (the name serves the messages).
mgrec* mgOpenDbFromBytes(const unsigned char* data, std::size_t size, std::string* why = nullptr);
void mgCloseDb(mgrec* db);

// How the open database's file ends: whole, or cut short inside a record
// (the records before it are read), inside the vertex palette its palette
// record declares, or with push levels it never pops.
struct FltFileEnd {
  std::int64_t cut_record = -1;   // offset of the record cut off; -1: none
  std::int64_t cut_palette = -1;  // offset of the palette record the end cuts into; -1: none
  std::uint64_t palette_end = 0;  // where that palette says it ends
  std::uint32_t open_levels = 0;
  bool nothing_whole = false;     // no node before the cut (the polygons follow the palette)
  bool Cut() const { return cut_record >= 0 || cut_palette >= 0 || open_levels != 0; }
};
// The end of the database opened last, also of one that could not be
// opened because its header record is cut off.
FltFileEnd mgFileEnd();
// The records the reader passed over: the first of each unknown opcode,
// and a pop with no push level open.
struct FltPassedOver {
  std::uint64_t offset;
  std::string what;
};
std::vector<FltPassedOver> mgPassedOver();

// Calls pre for the start node and, in file order, each node's children,
// its subfaces and the master it instances (the master only under the
// first instance walked). A zero from pre ends the walk: the result is 0,
// else 1. The walk keeps its own stack: deep trees cost no call depth.
int mgWalk(mgrec* start, mgwalkfunc pre, mgwalkfunc post, void* user_data, unsigned flags);

int mgGetCode(const mgrec* node);
// The node's name: its long identifier, else its 8-byte identifier; empty
// when it has none.
std::string mgGetName(const mgrec* node);
mgrec* mgGetChild(const mgrec* node);
mgrec* mgGetNext(const mgrec* node);
mgrec* mgGetNestedChild(const mgrec* node);
mgrec* mgGetParent(const mgrec* node);
int mgCountChild(const mgrec* node);
int mgIsInstance(const mgrec* node);
mgrec* mgGetReference(const mgrec* node);
int mgIsReference(const mgrec* node);
int mgGetRepCount(const mgrec* node);
// The node's place in the database, 0 to mgNodeCount() - 1.
std::uint32_t mgNodeIndex(const mgrec* node);
std::uint32_t mgNodeCount();

// (field code, address) pairs ended by a 0 code; each present field is
// stored at its address (int, float or double, as the field is). The
// number of fields stored.
int mgGetAttList(const mgrec* node, ...);
// The three (or, for colour records, first three) floats of a sub-record;
// 1 when present.
int mgGetAttBuf(const mgrec* node, int record_code, float* out);
int mgGetIcoord(const mgrec* node, int record_code, double* x, double* y, double* z);
int mgGetVector(const mgrec* node, int record_code, float* i, float* j, float* k);
// Sixteen doubles, row by row; 1 when the node has a matrix.
int mgGetMatrix(const mgrec* node, int record_code, double* m);
// 1 when the bit of child `child` is set in mask `mask`.
int mgGetSwitchBit(const mgrec* node, int mask, int child, int* bit);

// Palettes.
int mgIndexOfLightSource(mgrec* db, const char* name);
mgrec* mgGetLightSource(mgrec* db, int index);
mgrec* mgGetMaterial(mgrec* db, int index);
// Names, empty when the palette has none.
std::string mgNameOfMaterial(mgrec* db, int index);
std::string mgGetTextureName(mgrec* db, int index);
std::string mgGetCurrentColorName(mgrec* db, int index);
// Components 0 to 255 of the palette colour scaled by intensity; 1 when the
// palette has the colour.
int mgIndex2RGB(mgrec* db, int index, float intensity, short* r, short* g, short* b);
