#include "translator/importers/imagine/ima_import.h"
std::unique_ptr<TDDD_World> read_TTDDD(LX_File_Reader&) { return nullptr; }
