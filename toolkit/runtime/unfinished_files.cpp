// The names a signal removes (unfinished_files.h). Each name is a heap
// copy in a slot of a block; blocks are chained, made as needed and never
// freed, so the handler walks only memory that stays. Slots given back are
// kept on a free list and taken first: taking and giving back are constant
// time, and the handler reads the slots without a lock.
#include "toolkit/runtime/unfinished_files.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

constexpr std::size_t kBlockSlots = 1024;

// A name the handler removes, and the next slot given back (a list kept
// in the slots themselves, so that giving one back takes no memory: it is
// done by destructors, often while memory is short).
struct Slot {
  std::atomic<char*> name{nullptr};
  Slot* next_free = nullptr;
};

struct Block {
  Slot slots[kBlockSlots];
  std::atomic<Block*> next{nullptr};
};

std::atomic<Block*> first_block{nullptr};

// The taking side only; the handler never locks.
std::mutex lock;
Block* last_block = nullptr;
std::size_t used_in_last = kBlockSlots;
Slot* free_slots = nullptr;
std::size_t known = 0;

Slot* take_slot() {
  if (Slot* slot = free_slots) {
    free_slots = slot->next_free;
    return slot;
  }
  if (used_in_last == kBlockSlots) {
    auto* block = new Block;
    // Linked in only once whole, so the handler sees empty slots or none.
    if (last_block)
      last_block->next.store(block);
    else
      first_block.store(block);
    last_block = block;
    used_in_last = 0;
  }
  return &last_block->slots[used_in_last++];
}

void ending_signal_set(sigset_t* set) {
  sigemptyset(set);
  for (const int signal_number : kLX_Ending_Signals) sigaddset(set, signal_number);
}

// A program that ends by exit() while a file is unfinished (a fatal
// report) leaves it behind no more than one a signal ends. Asked for as
// the program loads: registering can take memory, which a run short of it
// may no longer have when its first file is made.
bool removal_at_exit = std::atexit(LX_Remove_Unfinished_Files) == 0;

extern "C" void end_after_removing_unfinished_files(int signal_number) {
  // Every ending signal is held while this runs: a second one waits.
  LX_Remove_Unfinished_Files();
  // The signal again, with its default action, held until this returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

}  // namespace

LX_Unfinished_File::LX_Unfinished_File(const std::string& path) {
  // Kept until the slot holds it: a shortage for a new block of slots
  // leaves nothing behind.
  std::unique_ptr<char[]> copy(new char[path.size() + 1]);
  std::memcpy(copy.get(), path.c_str(), path.size() + 1);
  const std::lock_guard<std::mutex> hold(lock);
  if (!removal_at_exit) removal_at_exit = std::atexit(LX_Remove_Unfinished_Files) == 0;
  Slot* slot = take_slot();
  slot->name.store(copy.release());
  ++known;
  slot_ = slot;
}

LX_Unfinished_File& LX_Unfinished_File::operator=(LX_Unfinished_File&& other) noexcept {
  if (this != &other) {
    Forget();
    slot_ = other.slot_;
    other.slot_ = nullptr;
  }
  return *this;
}

void LX_Unfinished_File::Forget() {
  if (!slot_) return;
  auto* slot = static_cast<Slot*>(slot_);
  slot_ = nullptr;
  // Out of the handler's sight before the copy goes.
  delete[] slot->name.exchange(nullptr);
  const std::lock_guard<std::mutex> hold(lock);
  slot->next_free = free_slots;
  free_slots = slot;
  --known;
}

void LX_Remove_Unfinished_Files() {
  // Files first, then the folders known (empty once their files are gone).
  for (int (*remove)(const char*) : {::unlink, ::rmdir})
    for (Block* block = first_block.load(); block; block = block->next.load())
      for (Slot& slot : block->slots)
        if (char* name = slot.name.load()) remove(name);
}

std::size_t LX_Unfinished_File_Count() {
  const std::lock_guard<std::mutex> hold(lock);
  return known;
}

LX_Ending_Signals_Held::LX_Ending_Signals_Held() {
  sigset_t ending;
  ending_signal_set(&ending);
  ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

LX_Ending_Signals_Held::~LX_Ending_Signals_Held() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

LX_Output_Interrupt_Guard::LX_Output_Interrupt_Guard() {
  struct sigaction action {};
  action.sa_handler = end_after_removing_unfinished_files;
  ending_signal_set(&action.sa_mask);
  for (int i = 0; i < kLX_Ending_Signal_Count; ++i) {
    if (::sigaction(kLX_Ending_Signals[i], nullptr, &previous_[i]) != 0) continue;
    if (previous_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = ::sigaction(kLX_Ending_Signals[i], &action, nullptr) == 0;
  }
}

LX_Output_Interrupt_Guard::~LX_Output_Interrupt_Guard() {
  for (int i = 0; i < kLX_Ending_Signal_Count; ++i)
    if (installed_[i]) ::sigaction(kLX_Ending_Signals[i], &previous_[i], nullptr);
}
