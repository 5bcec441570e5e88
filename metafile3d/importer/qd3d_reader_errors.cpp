// The printed text of each result code of the 3DMF reader.
#include "metafile3d/importer/qd3d_import.h"

namespace {

// Turns a numeric reader result into printable text through a fixed table, and singles out the
// shortage code, which is reported instead of looked up. Printing goes through the same lookup
// that callers can use directly, so both agree on which codes have a text.
struct Reader_Error_Text {
  std::int32_t code;
  // Carries its own line end, so whoever prints it adds none.
  const char* text;
};

// The texts stand as the converter has always printed them.
constexpr Reader_Error_Text kReaderErrors[] = {
    {12000, "No more objects\n"},
    {12001, "Invalid parameter\n"},
    {12002, "Out of memory\n"},
    {12003, "No objects found\n"},
    {12004, "Can't parse file\n"},
    {12005, "Did not read entire object\n"},
    {12006, "Object has too many labels\n"},
    {12007, "Ilegal object name found\n"},
    {12008, "Unquoted string found\n"},
    {12009, "Raw data, off number of hex characters\n"},
    {12010, "Illegal enum found\n"},
    {12011, "Illegal data type\n"},
    {12012, "Wrong object type\n"},
    {12013, "Not a reference\n"},
    {12014, "Reference not found\n"},
    {12015, "Too many storage obejcts found\n"},
    {12016, "Illegal user object type\n"},
    {12017, "Indices less than zero\n"},
    {12018, "Indices greater than NObjects\n"},
    {12019, "NumCorners is zero\n"},
    {12020, "NumEdges is zero\n"},
    {12021, "NumFaces is zero\n"},
    {12022, "Order too small\n"},
    {12023, "Too few points\n"},
    {12024, "NumContours is zero\n"},
    {12025, "Too few vertices found\n"},
    {12026, "Width or height is zero\n"},
    {12027, "Not enough end groups\n"},
    {12028, "Too many end groups found\n"},
    {12029, "Too many end containers found\n"},
    {12030, "Contained object is too big\n"},
    {12031, "Write failed. Out of disk space?\n"},
    {12032, "Reference ID must be less than table-of-contents reference seed\n"},
    {12033, "Two objects found with the same reference ID\n"},
    {12034, "Two objects found with the same reference\n"},
    {12035, "BeginGroup requires a group object\n"},
    {12036, "Failed to open file\n"},
    {12037, "Read failed, EOF found\n"},
    {12038, "Read failed\n"},
    {12040, "Partial file read\n"},
    {12041, "Write failed end-of-file\n"},
    {12042, "Write failed\n"},
    {12043, "Write failed - partial EOF\n"},
    {12044, "Partial write failure\n"},
    {12045, "ftell() failed\n"},
    {12046, "fSeek() failed\n"},
    {12047, "fSeek() out of range\n"},
    {12048, "fclose() error\n"},
    {12049, "Unsupported Unsigned 64\n"},
    {12050, "Unsupported Int64\n"},
    {12051, "This import converter does not support QD3D file versions prior to release 1.0\n"},
    {12053,
     "The file uses a newer version of the QD3D file format which this converter does not accept. Please contact "
     "Tessaly Computer Graphics for an updated version of this converter.\n"},
};

}  // namespace

// Compares codes row by row instead of indexing, so gaps in the numbering do no harm: 12037 gives
// "Read failed, EOF found", while 12039 has no row and gives null. The result points to a string
// literal, which the caller must not free.
const char* qd3d_reader_error_text(std::int32_t code) {
  for (const Reader_Error_Text& row : kReaderErrors)
    if (row.code == code) return row.text;
  return nullptr;
}

// A code without a row prints nothing at all. The text is passed as an argument to "%s", so a
// percent sign in a row would be printed and not taken as a format.
void qd3d_print_reader_error(std::int32_t code) {
  if (const char* text = qd3d_reader_error_text(code)) Import_IO_printf("%s", text);
}

// Every other code, errors included, passes through silently, so the caller still has to check the
// code itself after this call.
void qd3d_leave_if_short(std::int32_t code, const char* call) {
  if (code == kMF3D_OutOfMemory) Import_IO_Report_Shortage(call);
}
