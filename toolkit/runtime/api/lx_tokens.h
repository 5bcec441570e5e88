// Keyword tokens of the toolkit API and the markers of its argument lists.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// Argument-list markers. Each slot of a variadic list is one pointer-sized
// word, so the markers are pointer-sized too: never pass a bare 0 or 1.
inline const LdToken Lt_CMDEND = nullptr;
inline const LdToken Lt_CMDSEP = reinterpret_cast<LdToken>(std::uintptr_t{1});

// One global per keyword, null until the first Lx_Initialize.
#define LX_KEYWORD(id, text) extern LdToken Lt_##id;
#include "toolkit/runtime/keywords.def"
#undef LX_KEYWORD

// The sentinels around the keywords: any address between them is a token.
extern LdToken Lt_First_Token;
extern LdToken Lt_Last_Token;

// True when a list word lies in the token range.
bool LX_Is_Token(const void* value);

LdToken LX_Init_Tokens();
LdToken LX_Init_Keyword(std::int16_t restart, const char* keyword);
LdToken LX_Lookup_Token(const char* caller, const void* value);
LdToken Lx_Inquire_Token(const char* keyword);
int LX_TranslateFromToken(LdToken token);
std::int16_t LX_Lookup_Proc_Texture(const char* name);
const char* LX_Lookup_Proc_Texture_Token(int id);

// Number of keyword texts in the table, sentinels included.
inline constexpr int LX_KEYWORD_COUNT = 857;
// Keyword text of table entry i (0 <= i < LX_KEYWORD_COUNT).
const char* LX_Keyword_Text(int i);
