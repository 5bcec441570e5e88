// Loading the relation dictionary from a relation resource file
// ("Relations.rsrc"): its text header, then either the RELATIONS rows of
// the older files or, from version 3.49 on, the sections that define
// attributes, enums and operators.
#pragma once

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_stream.h"

// Group code of a group column keyword; -1 for any other token.
int SI_reldictGroupFromKeyword(const char* token);

// Reads the file at path into rd (rules are appended); chapter names the
// dictionary lacks become new chapter lists. 0 when the file can't be
// read, else 1 whatever the reading met.
int SI_reldictReadRelations(SI_ElemDict* dict, SI_RelDict* rd, const char* path);
// The same over a stream already loaded (the fuzz harness and tests).
int SI_reldictReadRelationsFrom(SI_ElemDict* dict, SI_RelDict* rd, DK_Stream* stream);
// SI_reldictReadRelations; a failure is reported (error 30) when report
// is nonzero.
int SI_dbLoadRelationDictionary(SI_ElemDict* dict, SI_RelDict* rd, const char* path, int report);

// Reads the sections of a file of version 3.49 or later (enums into
// SI_EVD, attributes into SI_ATD, whose fcurve index and index paths are
// then built; rules into rd). 1 when the operators section ended well.
int SI_reldictReadNewRelations(SI_ElemDict* dict, SI_RelDict* rd, DK_Stream* stream);
