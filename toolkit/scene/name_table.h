// Name tables of the scene lists: a hash index from a node's name bytes to
// the node. It starts with 511 buckets and grows with its contents, so
// lookups stay constant-time however many nodes a scene holds.
#pragma once
#include <cstddef>

struct LX_Name_Table;

LX_Name_Table* LX_Name_Table_Create();
void LX_Name_Table_Free(LX_Name_Table* table);
// The value stored under the key, or null.
void* LX_Name_Table_Find(const LX_Name_Table* table, const char* bytes, std::size_t length);
// Stores value under the key unless the key is present; true when stored.
bool LX_Name_Table_Insert(LX_Name_Table* table, const char* bytes, std::size_t length, void* value);
// Removes the key; true when it was present.
bool LX_Name_Table_Erase(LX_Name_Table* table, const char* bytes, std::size_t length);
std::size_t LX_Name_Table_Size(const LX_Name_Table* table);
