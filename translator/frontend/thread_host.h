// vx's thread services: the toolkit asks its client for threads, mutexes
// and conditions; vx answers with POSIX threads of 2 MB stacks and the
// standard library's locks, so ray-traced frames and large text files use
// the cores the process may run on (at most 8).
#pragma once

// Installs the services into the current scene (Lx_Option MULTIPROCESSOR).
void Install_Thread_Host();
// The processors this process may run on (taskset and cgroups narrow the
// machine's), at most 8: the workers vx starts.
int Thread_Host_Processors();
