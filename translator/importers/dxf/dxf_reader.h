// The DXF group-code reader: the tag reader that hands every reader of the
// importer the next group code or value as text, whether the file is ASCII
// or binary DXF, the keyword table that turns a tag into a small token, and
// the typed value readers. One file is read at a time.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/runtime/byte_reader.h"

// Tokens of get_tag_token: 1 the end of the data, 0 no keyword, group
// codes 10 to 56, section, table and entity names 100 to 134.
enum DXF_Token : int {
  DXF_NO_TOKEN = 0,
  DXF_T_EOF = 1,
  DXF_GC_8 = 10,
  DXF_GC_11,
  DXF_GC_50,
  DXF_GC_51,
  DXF_GC_40,
  DXF_GC_41,
  DXF_GC_42,
  DXF_GC_43,
  DXF_GC_44,
  DXF_GC_45,
  DXF_GC_49,
  DXF_GC_4,
  DXF_GC_9,
  DXF_GC_1,
  DXF_GC_7,
  DXF_GC_70,
  DXF_GC_71,
  DXF_GC_72,
  DXF_GC_73,
  DXF_GC_6,
  DXF_GC_62,
  DXF_GC_66,
  DXF_GC_10,
  DXF_GC_12,
  DXF_GC_20,
  DXF_GC_21,
  DXF_GC_22,
  DXF_GC_23,
  DXF_GC_2,
  DXF_GC_13,
  DXF_GC_31,
  DXF_GC_3,
  DXF_GC_210,
  DXF_GC_220,
  DXF_GC_230,
  DXF_GC_30,
  DXF_GC_32,
  DXF_GC_33,
  DXF_GC_38,
  DXF_GC_39,
  DXF_GC_74,
  DXF_GC_75,
  DXF_GC_5,
  DXF_GC_52,
  DXF_GC_0,
  DXF_GC_100,
  DXF_GC_67,
  DXF_KW_ARC = 100,
  DXF_KW_ATTDEF,
  DXF_KW_ATTRIB,
  DXF_KW_BLOCK,
  DXF_KW_BLOCKS,
  DXF_KW_CIRCLE,
  DXF_KW_ENDBLK,
  DXF_KW_ENDSEC,
  DXF_KW_SEQEND,
  DXF_KW_ENDTAB,
  DXF_KW_ENTITIES,
  DXF_KW_HEADER,
  DXF_KW_INSERT,
  DXF_KW_LAYER,
  DXF_KW_LINE,
  DXF_KW_LTYPE,
  DXF_KW_POINT,
  DXF_KW_POLYLINE,
  DXF_KW_SECTION,
  DXF_KW_SHAPE,
  DXF_KW_SOLID,
  DXF_KW_STYLE,
  DXF_KW_TABLE,
  DXF_KW_TABLES,
  DXF_KW_TEXT,
  DXF_KW_TRACE,
  DXF_KW_VERTEX,
  DXF_KW_VIEW,
  DXF_KW_DIMENSION,
  DXF_KW_3DFACE,
  DXF_KW_3DLINE,
  DXF_KW_LTSCALE,
  DXF_KW_3DSOLID,
  DXF_KW_ELLIPSE,
  DXF_GC_999,
};

struct DXF_Keyword {
  const char* text;
  std::int16_t token;
};

// The keyword table, one row per text.
std::span<const DXF_Keyword> DXF_Keywords();
// The bucket of a text in the 32-bucket keyword table.
int DXF_Keyword_Bucket(std::string_view text);

// How a binary DXF file stores the value of a group code, by the group
// code types of the DXF reference. Codes it does not document have none.
enum class DXF_Value_Type : std::uint8_t { None, String, Double, Int16, Int32, Int64, Bool, Chunk };
DXF_Value_Type DXF_Binary_Value_Type(int code);

// Reader state, visible to the readers' messages.
extern long dxfLine;  // ASCII: lines read; binary: file offset of the next byte + 1
extern std::int16_t expecting_group_code;
extern std::int32_t last_group_code;

// Thrown by every read when the data end before the drawing does (a file
// cut short: its EOF group never came), whether ASCII or binary; the file
// walk says so and keeps what was read whole.
struct DXF_File_Cut {};

// Attaches the reader to an open file positioned at its first tag.
void DXF_Reader_Attach(LX_File_Reader* file, bool binary, bool two_byte_codes);
void DXF_Reader_Detach();
int DXF_Alloc_File_Read_Buffer();
void DXF_Free_File_Read_Buffer();
// True once the data are used up.
bool DXF_Buffered_feof();
// Bytes consumed so far, and the file's length.
long long DXF_File_Position();
long long DXF_File_Length();

// The next tag (a group code or a value) as text; the end of the data
// throws DXF_File_Cut. The text stays valid until the next read.
const char* get_tag();
// The token of a tag: 1 for null, 0 for an empty or unknown text.
int get_tag_token(const char* text);
// Reads the tag after a value and gives its token (the next group code):
// get_tag_token(get_tag()) without keeping the text.
int DXF_Next_Token();
// The text of the tag DXF_Next_Token read last when it was no group code
// (an entity's name), valid until the next read.
std::string_view DXF_Last_Tag();
// The first text of the keyword table with that token, or empty.
std::string_view DXF_Token_Text(int token);
// Binary DXF: consumes the next item (a group code when one is due,
// otherwise the value of the last group code).
void skip_next_entry();
// Consumes the value of the group code just read, whatever its type.
void DXF_Skip_Value();
// The next value as text without its leading white space (out may be null).
void get_string(std::string* out);
double get_double();
std::int16_t get_int();
// The next value as an integer limited to 0..256, written as "%d".
void get_color_num(std::string* out);
void destroyHashTable();
