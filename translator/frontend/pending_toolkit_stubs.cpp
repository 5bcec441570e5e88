// Stand-ins for toolkit calls that have not landed yet (see the header).
// They keep vx running with the toolkit's defaults; delete each one when
// the real call arrives.
#include "translator/frontend/pending_toolkit_stubs.h"

// Until the global options API exists the toolkit keeps its own defaults.
int Lx_Option(LdToken, ...) { return 0; }
