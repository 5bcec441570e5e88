// vx's thread services: the toolkit asks its client for threads, mutexes
// and conditions; vx answers with POSIX threads of 2 MB stacks and the
// standard library's locks, so ray-traced frames use the machine's cores
// (at most 8).
#pragma once

// Installs the services into the current scene (Lx_Option MULTIPROCESSOR).
void Install_Thread_Host();
