// The kit's allocation wrappers and the host hooks of a stand-alone build
// (no progress display, no questions: fixed answers).
#pragma once
#include "dbdk/dk_settings.h"

// A new uninitialised block whose first byte is 'o' and last byte 'k';
// null for a size of 0 or below or when memory runs out. Released with free.
void* SI_malloc(int size);
// A zero-filled block of count times size bytes; null when count is 0 or
// below or when memory runs out.
void* SI_calloc(int count, int size);
// The block resized (contents kept); the block itself for a size of 0;
// null when memory runs out (the block then stays valid).
void* SI_realloc(void* block, int size, int oldSize);
// Copies the three words into the record behind SI_procData; null does nothing.
int SI_threadStorageInit(const SI_ProcStorage* storage);

void SI_dialogInProgressOpen(const char* title);
void SI_dialogInProgressSetTexts(const char* text, const char* subText);
void SI_dialogInProgressSet(const char* text, int percent);
void SI_dialogInProgressRedraw();
int SI_dialogInProgressIsOpen();
void SI_dialogInProgressClose();
void SI_dialogRequest(const char* line1, const char* line2, const char* line3, const char* button);

// A malloc'd copy of a string of n bytes, NUL added (null when out of memory).
char* dk_strndup(const char* text, std::size_t n);
char* dk_strdup(const char* text);
