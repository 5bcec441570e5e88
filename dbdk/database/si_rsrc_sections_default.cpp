// Stand-in for the reader of the attribute, enum and operator sections: a
// file of 3.49 or later loads no rules until those dictionaries exist.
#include "dbdk/database/si_rsrc_relations.h"

void SI_reldictReadNewRelations(SI_ElemDict*, SI_RelDict*, DK_Stream*) {}
