#include "translator/importers/imagine/ima_import.h"
std::unique_ptr<TDDD_World> read_ISTG(LX_File_Reader&, std::uint32_t) { return nullptr; }
