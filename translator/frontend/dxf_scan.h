// Describing a DXF file instead of importing it ("in-dxf-scan-file").
#pragma once
#include "translator/frontend/import_registry.h"

// Has the DXF importer write its description of the file into a private
// temporary file, prints it, and removes the temporary file.
void Scan_DXF_File(const char* path, const Import_Registry& registry = Default_Import_Registry());

// Prints the description in `scan_file` for the DXF file `path`.
void Print_DXF_Scan_File(const char* scan_file, const char* path);
