// The scene description (".dsc" in SCENES): which elements make up the scene,
// how they are related and their schematic, colour and display settings,
// then the scene's play control.
#pragma once

#include <cstdint>
#include <vector>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_stream.h"

struct SI_DbInfo;
struct SI_RelDict;
struct DK_Scene;

// Makes SCENES the database's chapter and refreshes its version count; 1
// with force, else 0 when the save name asked answers cancel (3).
int SI_dbCheckWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict* rd, DK_Scene* scene,
                                   std::int16_t force, std::int16_t* ask);
// Writes the description of dict under the scene element's name: to a
// temporary name beside it, renamed into place once whole. 1 when written;
// 0 when it cannot be (nothing is left behind and no flag changes). Then
// the dictionary counts as saved: changed flags, the scene element's dirty
// flag and description mark, and the SRT records written are cleared.
int SI_dbWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict* rd, DK_Scene* scene, int ignored,
                              std::int16_t onlyChanged);

// The text of the description into a stream. Element numbers are set;
// the elements whose SRT was written are marked in srtWritten (one flag per
// element of MODELS; may be null) for the caller to release once saved.
void si_dscWriteText(DK_Stream* stream, SI_ElemDict* dict, const SI_RelDict* rd, std::int16_t onlyChanged,
                     std::vector<std::int32_t>* srtWritten);
// Marks the dictionary saved (see SI_dbWriteDescriptionFile).
void si_dscMarkSaved(SI_ElemDict* dict, const std::vector<std::int32_t>& srtWritten);
