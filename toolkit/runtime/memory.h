// The toolkit's internal allocator (fatal on a shortage, counted in the
// current scene's statistics) and owned strings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Statistics of the current scene, in bytes. A plain free does not lower
// `current`; LX_Free_Mem does.
struct LX_Memory_Stats {
  std::int64_t current;
  std::int64_t peak;
  std::int64_t total;
};

void* LX_Alloc_Mem(const char* caller, std::int16_t clear, std::int16_t no_fatal, std::int64_t size);
void* LX_Realloc_Mem(const char* caller, std::int16_t no_fatal, void* block, std::int64_t new_size,
                     std::int64_t old_size);
// Frees a block of `size` bytes from LX_Alloc_Mem and takes it off the
// current scene's `current`: for memory given back while a frame runs.
void LX_Free_Mem(void* block, std::int64_t size);

// Asks for transparent huge pages for the whole 2 MB pages inside a large
// block: the kernel then fills it 2 MB at a time, with one fault where
// 4 KB pages need 512. Blocks under 2 MB are left as they are.
void LX_Advise_Huge_Pages(void* block, std::size_t size);

// An uninitialised block of at least `size` bytes, freed with std::free
// (Lx_Free_Memory). From half a huge page up it is whole 2 MB huge pages,
// advised as such: a buffer that is written through once (a frame, the rows
// in flight) then costs a fault per 2 MB, not one per 4 KB, for at most
// 2 MB of memory more. Null when memory ran out.
void* LX_Alloc_Huge_Block(std::size_t size);

// A block of whole 64-byte cache lines on a line boundary, zero-filled when
// asked, freed with std::free: data read or written by every thread that
// must not share a line with another block. Null when memory ran out.
void* LX_Alloc_Line_Block(std::size_t size, bool zero);

// Faults in the pages of bytes from `from` (whole pages, rounded outward)
// in one call, ahead of their first writes, without changing what they
// hold. A kernel without it (before Linux 5.14) leaves them to the writes.
void LX_Populate_Pages(void* from, std::size_t bytes);

// Gives the pages of freed blocks back to the system (every arena's). For
// a moment after large working blocks are freed and before a large new
// need: otherwise the freed pages still count in the peak beside the new.
void LX_Return_Free_Memory();

// Memory that ran out. The allocators count each shortage they meet, said
// or not (LX_Note_Memory_Shortage). LX_Report_Memory_Shortage says one, in
// the one message every allocator, reader and writer gives ("FATAL_OUT_OF_MEM"
// with the bytes asked for, "FATAL_OUT_OF_MEM2" for a block resized,
// "FATAL_OUT_OF_MEMORY" when no size is known) at `severity` (a fatal
// report ends the program), and counts it met and said.
void LX_Note_Memory_Shortage();
std::int64_t LX_Memory_Shortages();
void LX_Report_Memory_Shortage(int severity, const char* caller, long long bytes, bool resizing = false);
std::int64_t LX_Memory_Shortages_Said();
// Says a shortage met (and counted) once the files of a piece of work were
// in place, naming the first of them: they are whole, the shortage is not
// said as though they were lost ("FATAL_OUT_OF_MEMORY_WRITTEN").
void LX_Report_Memory_Shortage_After_Written(int severity, const char* caller, const char* written);
// True while a shortage is being said: what a fatal one sets going before
// its message (the recovery of a running script) adds no word of its own.
bool LX_Saying_Memory_Shortage();
// Saying a shortage takes memory of its own, which the heap may no longer
// give: a reserve is kept aside and given back to say one. A piece of work
// that begins takes it again where the heap allows (LX_Shortage_Watch).
void LX_Keep_Memory_Reserve();
// Gives the reserve back, so that a shortage can be said.
void LX_Release_Memory_Reserve();

// A piece of work watched for shortages (an import, the read of a binary
// scene file, a script's run, a whole run): it ran short when a shortage
// was met while it ran, said or not, and it says a shortage once.
class LX_Shortage_Watch {
 public:
  LX_Shortage_Watch();
  bool Ran_Short() const { return LX_Memory_Shortages() != met_; }
  bool Said() const { return LX_Memory_Shortages_Said() != said_; }
  // Says that memory ran short (LX_Report_Memory_Shortage) unless that was
  // said since the work began; once files the work wrote were in place (a
  // script's frames), that they are whole, naming the first.
  void Say(int severity, const char* caller, long long bytes = 0) const;
  // Says so (Say) when the work ran short; whether it did.
  bool Say_If_Short(int severity, const char* caller) const {
    if (!Ran_Short()) return false;
    Say(severity, caller);
    return true;
  }

 private:
  std::int64_t met_, said_;
  std::size_t outputs_;  // the run's outputs when the work began
};

// Room for one element more, made before the work whose result is pushed:
// the push_back after it takes no memory, so a shortage is met (as
// std::bad_alloc) while what would be pushed is still the caller's to undo.
// The room grows by doubling, never by one, or a list filled this way
// would move all its elements at every push.
template <class T>
void LX_Room_For_One_More(std::vector<T>& list) {
  if (list.size() == list.capacity()) list.reserve(list.empty() ? 16 : 2 * list.size());
}

// Replaces the slot's text with a heap copy of text (which may be the slot's own).
void LX_Repoint_String(char** slot, const char* text);
void LX_Free_String(char** slot);
