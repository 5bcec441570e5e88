// Toolkit calls the front end needs before their owners have landed them.
// Each declaration here goes, with its stand-in in pending_toolkit_stubs.cpp,
// as soon as the real one is in the toolkit.
#pragma once
#include "toolkit/runtime/lumora.h"

// Global options: a token list ended by Lt_CMDEND.
int Lx_Option(LdToken token, ...);
