// The checks some export options make once their value is stored: version
// numbers turned into the exporters' codes, and values outside the row's
// set answered with the row's message. The sets are the rows' own values.
#pragma once
#include <string>

#include "translator/frontend/option_table.h"

// "out-3dmf-file-version": only 1 is known; 10 is stored in every case.
void Check_3DMF_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source);
// "out-pov-file-version": 2 stores 20, 3 stores 30, anything else 20.
void Check_POV_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source);
// "out-vrml-file-version": 1 stores 10, 2 stores 20, anything else 10.
void Check_VRML_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source);
// "out-xof-file-version": only 1.0 is known; 10 is stored in every case.
void Check_XOF_File_Version(const Option_Row& row, const std::string& value, const Option_Source& source);
// "out-lw-max-vertices-per-polygon": 3 to 65535, else 65535.
void Check_LW_Max_Vertices(const Option_Row& row, const std::string& value, const Option_Source& source);

// The whole number a user writes for `stored`, the value of the row's
// global: a version row's global holds ten times the version.
long long Option_Written_Whole(const Option_Row& row, long long stored);

// The row's message when the stored value is not one of the row's values
// (a bit depth, an IGES entity, units, version or drafting standard); the
// value stays.
void Check_Taken_Value(const Option_Row& row, const std::string& value, const Option_Source& source);
