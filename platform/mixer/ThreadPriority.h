// Real-time scheduling for audio threads: what a thread runs at, and a request to run it ahead of
// ordinary work (SCHED_FIFO) where the system allows. Refusal is normal on a desktop without the rights;
// the thread then goes on at normal priority.
#pragma once

#include <string>
#include <thread>

namespace engine {

struct ThreadPriority {
    bool realtime = false;    // SCHED_FIFO or SCHED_RR
    std::string description;  // "SCHED_FIFO, priority 40", "normal (SCHED_OTHER)"
    std::string refusal;      // why a request was refused, when it was
};

// The calling thread's handle. Safe on the audio thread: no lock, no allocation, no system call.
std::thread::native_handle_type CurrentThreadHandle();

// What `thread` is scheduled at now. Any thread.
ThreadPriority DescribeThreadPriority(std::thread::native_handle_type thread);

// Asks for SCHED_FIFO at a middle priority (within the process's RLIMIT_RTPRIO when that is lower) and
// reports what the thread runs at afterwards. Any thread but the audio thread: the call may take a lock
// inside the C library.
ThreadPriority RequestRealtimePriority(std::thread::native_handle_type thread);

}  // namespace engine
