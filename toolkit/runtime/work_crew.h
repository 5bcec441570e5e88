// Work spread over the processors the thread layer offers: numbered jobs
// made and finished in order on the calling thread, done in between on
// every worker. Text readers parse chunks of their file this way and text
// writers format blocks of lines, so that the result is the one a single
// thread gives, whatever the number of workers.
//
// The workers are threads made through the client's thread services
// (threads.h), the calling thread always among them. Without services, on
// one processor, or with the limit set to 1, the calling thread does every
// job itself, one at a time: start, work, finish.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// The workers a run would have now, the calling thread included (1 to 8).
int LX_Work_Crew_Size();
// Caps the workers of later runs (0: as many as the processors). For tests
// and hosts that share the machine.
void LX_Set_Work_Crew_Limit(int workers);

// The jobs a run keeps under way at most: its slots. 1 for a crew of one
// (each job is finished before the next is made), else twice the crew, so
// that the workers have the next jobs while the caller finishes one.
std::size_t LX_Work_Window(int crew);

// Runs jobs 0, 1, 2, ...: start(job, slot) on the calling thread, in
// order, until it answers false (no more); work(job, slot) on any worker;
// finish(job, slot) on the calling thread, in order. At most `window` jobs
// are under way; job j has slot j % window, so the caller keeps its data
// in `window` slots. An exception thrown by work comes out of the run in
// place of that job's finish; one from start or finish ends the run. The
// workers have stopped before the run returns or throws.
void LX_Run_Ordered(std::size_t window, const std::function<bool(std::uint64_t, std::size_t)>& start,
                    const std::function<void(std::uint64_t, std::size_t)>& work,
                    const std::function<void(std::uint64_t, std::size_t)>& finish);
