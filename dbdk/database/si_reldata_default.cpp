// Stand-in until the relation data blocks are read and written here: no
// entry owns data yet, so there is nothing to release.
#include "dbdk/database/si_relations.h"

void SI_elemdictDisposeRelationData(SI_RelEntry* /*entry*/) {}
