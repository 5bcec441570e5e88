// Stand-in of the scene version check: nothing is installed, so a newer
// file is read as it is.
#include "dbdk/dk_dbfile_header.h"

int SI_sceneversioncheckExec(char*) { return 0; }
