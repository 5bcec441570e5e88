// Import dispatch: the option arrays of an importer built from the front
// end's import settings, the extension check, and the call of the entry.
#pragma once
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_registry.h"

// Fills the arrays the importer of `format` receives for `path`; false,
// and nothing added, for a code without an import entry.
bool Build_Import_Converter_Options(Format_Code format, const char* path, Converter_Options& options);

// Checks the path's extension (a mismatch ends the program with status 1),
// builds the arrays and calls the importer; 0 when the file was imported.
int SetupAndCallImportConverter(Format_Code format, const char* path,
                                const Import_Registry& registry = Default_Import_Registry());

// Keeps geom_soft_resource_dir_path when it names an existing path, else
// takes "3d/bin/rsrc" below $SI_LOCATION when that exists.
void Verify_SoftImage_Directory_Locations();
