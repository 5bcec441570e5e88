// Reading scene descriptions (".dsc") into the element dictionary: the
// elements each chapter lists, the relations between them and their
// environment settings, with sub-scenes one level deep. A sub-scene listed
// twice is read once; the second entry gets copies of the first's elements
// and relations.
#pragma once

#include <cstdint>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_stream.h"

std::int16_t SI_elemdictExpandDescriptions(SI_DbInfo* db, SI_ElemDict* dict, const SI_RelDict* rd);
std::int16_t SI_elemdictExpandDscFile(SI_DbInfo* db, SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t scene,
                                      SI_Elem* entry, int level);
// True when the description ends its ELEMENTS section and every RELATIONS
// or ENVIRONMENT section after it; the stream is rewound. The description
// of the scene being loaded must be whole (an empty one or one cut short
// fails the load, with a line naming the file on the error stream).
bool si_dscIsWhole(DK_Stream* stream);
// Reads one description from a loaded stream (the file part of the above).
std::int16_t si_dscReadStream(DK_Stream* stream, SI_DbInfo* db, SI_ElemDict* dict, const SI_RelDict* rd,
                              std::int32_t scene, int level);

SI_Elem* SI_dbGetElemFromDscTokenId(SI_ElemDict* dict, std::int32_t chapter, std::int32_t scene, const char* token,
                                    std::int32_t* index);
SI_Elem* si_dscFindElemByTokenId(SI_ElemDict* dict, std::int32_t chapter, std::int32_t scene, std::int32_t number,
                                 std::int32_t* index);

// Section readers (each skips to its keyword first).
int si_dscReadElements(DK_Stream* stream, SI_ElemDict* dict, std::int32_t scene, const char* location,
                       float* version);
void si_dscReadChapterElements(DK_Stream* stream, SI_ElemDict* dict, std::int32_t chapter, std::int32_t scene,
                               const char* location, std::int32_t count);
void si_dscReadRelations(DK_Stream* stream, SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t scene,
                         float version);
void si_dscReadSubRelations(DK_Stream* stream, SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t srcChap,
                            int srcGrp, std::int32_t src, std::int32_t relid, std::int32_t serial,
                            std::int32_t scene, std::int16_t active);
void si_dscReadEnvironment(DK_Stream* stream, SI_ElemDict* dict, std::int32_t scene);
void si_dscReadSchem(DK_Stream* stream, SI_Elem* elem);
void si_dscReadSrt(DK_Stream* stream, SI_Elem* elem);

int si_dscFindTwinScene(SI_ElemDict* dict, std::int32_t chapter, const SI_Elem* entry, SI_Elem** twin,
                        std::int32_t* twinIndex);
void si_dscCopyTwinElements(SI_ElemDict* dict, SI_Elem* entry, std::int32_t scene, std::int32_t twin);
void si_dscCopyTwinRelations(SI_ElemDict* dict, const SI_RelDict* rd, std::int32_t twin, std::int32_t scene);
