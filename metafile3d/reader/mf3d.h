// The 3DMF reader library: opens a QuickDraw 3D metafile (binary,
// byte-swapped binary or text, optionally behind a MacBinary header) and
// hands out its objects one at a time as records headed by MF3DObjHeader.
// Every operation returns 0 or a result code of MF3D_Code.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Result codes.
enum MF3D_Code : std::int32_t {
  kMF3D_NoErr = 0,
  kMF3D_NoMoreObjects = 12000,
  kMF3D_NullParameter = 12001,
  kMF3D_OutOfMemory = 12002,
  kMF3D_NoObjects = 12003,
  kMF3D_ParseError = 12004,
  kMF3D_ReadSizeMismatch = 12005,
  kMF3D_DuplicateLabel = 12006,
  kMF3D_UnknownType = 12007,
  kMF3D_StringNotQuoted = 12008,
  kMF3D_OddHexDigits = 12009,
  kMF3D_BadLabel = 12010,
  kMF3D_BadForm = 12011,
  kMF3D_NotAReference = 12013,
  kMF3D_ReferenceNotFound = 12014,
  kMF3D_BadUserType = 12016,
  kMF3D_TooManyIndices = 12018,
  kMF3D_NoCorners = 12019,
  kMF3D_NoEdges = 12020,
  kMF3D_CornerWithoutFaces = 12021,
  kMF3D_OrderTooSmall = 12022,
  kMF3D_TooFewControlPoints = 12023,
  kMF3D_NoContours = 12024,
  kMF3D_TooFewVertices = 12025,
  kMF3D_EmptyImage = 12026,
  kMF3D_DataStillOpen = 12027,
  kMF3D_NoOpenContainer = 12029,
  kMF3D_ObjectPastParent = 12030,
  kMF3D_BadReferenceID = 12032,
  kMF3D_NestedBeginGroup = 12035,
  kMF3D_OpenFailed = 12036,
  kMF3D_EndOfFile = 12037,
  kMF3D_SeekFailed = 12046,
  kMF3D_CloseFailed = 12048,
  kMF3D_VersionTooOld = 12051,
  kMF3D_VersionTooNew = 12053,
  // A number the scene cannot hold (LX_Number_Held): MF3DNumberNotHeld
  // (text) or MF3DNumberNotHeldAt (binary) says which and where.
  kMF3D_NumberNotHeld = 12054,
  // A text word that begins as a number and is none (1e, 1e+, 0x1p3):
  // MF3DNumberNotHeld says which and where.
  kMF3D_MalformedNumber = 12055,
};

// Four tag characters packed big-endian.
constexpr std::uint32_t MF3D_Tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}
constexpr std::uint32_t kMF3D_UnknownTag = 0x80000000u;

enum MF3D_Form : std::int32_t { kMF3D_Binary = 0, kMF3D_Swapped = 1, kMF3D_Text = 2 };

struct MF3DPosition {
  std::uint32_t high;
  std::uint32_t low;
};

struct MF3DFileSpec {
  const char* path;
  std::int32_t writing;  // always 0: the library only reads
  // Where the 3DMF data lies in the file (a MacBinary data fork) and how
  // long it is (0: to the end of the file). Positions told and sought are
  // counted from dataOffset.
  std::uint64_t dataOffset;
  std::uint64_t dataLength;
};

// I/O hooks; `length` gives the bytes of 3DMF data, so that sizes read from
// the file are checked against it before anything is allocated.
struct MF3DIOHooks {
  std::int32_t (*open)(std::int32_t mode, const MF3DFileSpec* spec, void** handle);
  std::int32_t (*read)(void* handle, std::uint64_t count, void* destination);
  std::int32_t (*write)(void* handle, std::uint64_t count, const void* source);
  std::int32_t (*tell)(void* handle, MF3DPosition* position);
  std::int32_t (*seek)(void* handle, std::uint32_t high, std::uint32_t low);
  std::int32_t (*close)(void* handle);
  std::int32_t (*length)(void* handle, std::uint64_t* bytes);
};

struct MF3DRefInfo {
  std::uint32_t refID;
  char* name;  // owned, or null
};

struct MF3DObjHeader {
  std::uint32_t objectType;
  MF3DRefInfo* refInfo;  // owned by the object, or null
};

struct MF3DFile;
using MF3DReader = std::int32_t (*)(MF3DFile* stream, void** object);
using MF3DDisposer = std::int32_t (*)(void* object);

struct MF3DObjStuff {
  std::uint32_t objectType;
  const char* name;
  MF3DReader reader;
  MF3DDisposer disposer;
};

// Label tables: {value, name} pairs ended by a null name.
struct MF3DLabel {
  std::int32_t value;
  const char* name;
};

struct MF3DPositionReference {
  std::int32_t form;
  MF3DPosition position;  // binary forms
  char* label;            // text form: owned label name
};

struct MF3DRefTableEntry {
  std::uint32_t refID;
  MF3DPosition position;  // binary forms
  std::string label;      // text form
};

struct MF3DTextObjectEntry {
  std::uint64_t position;
  std::uint32_t refID;  // the label length while the file is scanned
};

struct MF3DUserType {
  std::int32_t type;
  std::string name;
};

struct MF3DPrimitivesAccessor;

// The stream record. Each stream has its own read-ahead (in its handle)
// and its own object buffer, and counts bytes in 64 bits.
struct MF3DFile {
  void* handle = nullptr;
  std::int32_t form = 0;
  MF3DIOHooks hooks{};
  const MF3DPrimitivesAccessor* accessors = nullptr;
  const unsigned char* data = nullptr;  // the open object's bytes or text, or null
  std::uint64_t position = 0;
  std::uint64_t end = 0;
  std::vector<std::uint64_t> marks;  // ends of the enclosing open objects, newest last
  std::int32_t containerDepth = 0;
  std::uint32_t refSeed = 1;
  std::int32_t typeSeed = -1;
  std::vector<MF3DRefTableEntry> refTable;
  std::unordered_map<std::uint64_t, std::uint32_t> refByPosition;  // binary forms: first ID at a position
  std::unordered_map<std::uint32_t, std::size_t> refIndexByID;     // text form: first entry of an ID
  std::unordered_map<std::uint32_t, std::uint64_t> objectAtID;     // where a resolution finds each ID
  std::vector<MF3DTextObjectEntry> textObjects;  // with the closing entry
  std::size_t nextTextObject = 0;                // the entry most likely read next
  std::int32_t groupMarks = 0;
  std::vector<MF3DUserType> userTypes;
  std::int32_t resolutionDepth = 0;
  MF3DFile* child = nullptr;
  MF3DFile* parent = nullptr;
  MF3DPosition resumePosition{};

  std::vector<unsigned char> buffer;  // the open top-level object
  std::uint64_t dataFilePosition = 0; // file position of data[0] (binary forms)
  std::uint64_t dataLength = 0;       // bytes of 3DMF data in the file
  std::uint32_t currentTag = 0;       // tag of the object being begun
  bool skipColorAlpha = false;
  bool inBeginGroup = false;
  std::string unknownTypeName;        // the last name the type table lacked
  std::uint64_t textObjectAt = 0;     // data position of data[0] (text form)
  std::string notHeldWord;            // kMF3D_NumberNotHeld: the number as written (text)
  std::uint64_t notHeldAt = 0;        // and its data position (text) or file byte (binary)
  double notHeldValue = 0;            // the number read (binary forms)
  std::uint64_t dataOffset = 0;       // file byte of the 3DMF data's first byte

  // Reference resolution: the file's path, the kind of resolution this
  // stream reads (1 an object of its parent's file, 2 an external file),
  // the ID it resolves, and whether it has handed out all it was for.
  std::string path;
  std::int32_t resolutionKind = 0;
  std::uint32_t resolvingID = 0;
  bool resolutionDone = false;
};

// Stream-level records.
struct MF3DMetafileObj {
  MF3DObjHeader header;
  std::int32_t form;
  std::uint16_t majorVersion;
  std::uint16_t minorVersion;
  std::uint32_t flags;
  std::uint32_t refSeed;
  std::int32_t typeSeed;
  MF3DPositionReference* tocLocation;
};

struct MF3DContainerObj {
  MF3DObjHeader header;
};

struct MF3DBeginGroupObj {
  MF3DObjHeader header;
  MF3DObjHeader* groupObject;
  MF3DObjHeader* groupState;
};

struct MF3DEndGroupObj {
  MF3DObjHeader header;
};

struct MF3DReferenceObj {
  MF3DObjHeader header;
  std::uint32_t refID;
};

struct MF3DTOCEntry {
  std::uint32_t refID;
  MF3DPositionReference* objLocation;
  std::uint32_t objType;
};

struct MF3DTableOfContentsObj {
  MF3DObjHeader header;
  MF3DPositionReference* nextToc;
  std::uint32_t refSeed;
  std::int32_t typeSeed;
  std::uint32_t tocEntryType;
  std::uint32_t tocEntrySize;
  std::uint32_t nEntries;
  MF3DTOCEntry* tocEntries;
};

struct MF3DUnknownObj {
  MF3DObjHeader header;
  std::int32_t objectType;
  char* objectName;
  std::int32_t form;
  std::uint32_t size;
  unsigned char* contents;
};

struct MF3DUnknownBinaryObj {
  MF3DObjHeader header;
  std::int32_t objectType;
  std::uint32_t size;
  std::int32_t byteOrder;
  unsigned char* contents;
};

// The end of a container, made by the stream itself (no reference info).
extern MF3DContainerObj qd3d_endcontainer_obj;

// Stream operations.
std::int32_t MF3DOpenInputStdCFile(const char* path, MF3DFile** stream);
std::int32_t MF3DOpenInput(const MF3DFileSpec* spec, const MF3DIOHooks* hooks, MF3DFile** stream);
std::int32_t MF3DReadAnObject(MF3DFile* stream, MF3DObjHeader** object);
std::int32_t MF3DDisposeObject(MF3DObjHeader* object);
std::int32_t MF3DClose(MF3DFile* stream);
std::int32_t MF3DTellPosition(MF3DFile* stream, MF3DPosition* position);
std::int32_t MF3DSeekPosition(MF3DFile* stream, std::uint32_t high, std::uint32_t low);
std::int32_t MF3DResolveReference(MF3DFile* stream, MF3DObjHeader* reference, MF3DObjHeader* storage);
// After kMF3D_NumberNotHeld or kMF3D_MalformedNumber: the word as written and its line in the
// text (from 1; line breaks LF, CR LF or CR), read again from the start.
// The stream reads nothing more after it.
std::int32_t MF3DNumberNotHeld(MF3DFile* stream, std::string* word, std::uint64_t* line);
// The same in the binary forms: the number read and the byte of the file
// it stands at; kMF3D_BadForm for a text stream.
std::int32_t MF3DNumberNotHeldAt(MF3DFile* stream, double* value, std::uint64_t* byte);
std::int32_t MF3D_IntReadObject(MF3DFile* stream, MF3DObjHeader** object);

// Group marks.
void MF3D_InitGroup(MF3DFile* stream);
std::int32_t MF3D_PushGroup(MF3DFile* stream);
std::int32_t MF3D_PopGroup(MF3DFile* stream);
std::int32_t MF3D_DisposeGroup(MF3DFile* stream);

// The type table.
extern const MF3DObjStuff gMF3D_ObjStuffTable[];
extern const std::size_t gMF3D_ObjStuffTableCount;  // rows, without the closing row of zeros
extern const MF3DObjStuff gMF3D_UnknownObjStuffTable;
std::int32_t MF3D_FindObjectFromType(std::uint32_t tag, const MF3DObjStuff** row);
std::int32_t MF3D_FindObjectFromName(MF3DFile* stream, const char* name, std::size_t length,
                                     const MF3DObjStuff** row, std::uint32_t* tag);
std::int32_t MF3D_ConvertUserDefinedObjType(MF3DFile* stream, std::uint32_t tag, char** name);

// Label tables.
extern const MF3DLabel gMF3D_BooleanEnum[];
extern const MF3DLabel gMF3D_FallOffEnum[];
extern const MF3DLabel gMF3D_PixelTypeEnum[];
extern const MF3DLabel gMF3D_EndianEnum[];
extern const MF3DLabel gMF3D_BackfacingEnum[];
extern const MF3DLabel gMF3D_FillStyleEnum[];
extern const MF3DLabel gMF3D_InterpolationStyleEnum[];
extern const MF3DLabel gMF3D_OrientationStyleEnum[];
extern const MF3DLabel gMF3D_SubdivisionMethodEnum[];
extern const MF3DLabel gMF3D_AxisEnum[];
extern const MF3DLabel gMF3D_ShaderUVBoundaryEnum[];
extern const MF3DLabel gMF3D_PackingEnum[];
extern const MF3DLabel gMF3D_MetafileFlags[];
extern const MF3DLabel gMF3D_DisplayGroupStateFlags[];
extern const MF3DLabel gMF3D_PickPartsFlags[];
extern const MF3DLabel gMF3D_CapsFlags[];

// The version of the last metafile header read (1.0 before any).
struct MF3DFileVersion {
  std::uint16_t major;
  std::uint16_t minor;
};
extern MF3DFileVersion gMF3D_fileVersion;

// Memory and strings.
void* MF3D_Malloc(std::uint64_t size);
void* MF3D_Calloc(std::uint64_t size);
// A null block is allocated; a size of 0 releases the block and gives null.
void* MF3D_Realloc(void* block, std::uint64_t size);
void MF3D_Free(void* block);
char* MF3D_DuplicateCString(const char* text);
int MF3D_CmpStrInsensitive(const char* a, const char* b);
