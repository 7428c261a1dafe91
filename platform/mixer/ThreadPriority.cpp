// Real-time scheduling through POSIX threads.
#include "platform/mixer/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine {
namespace {

// High enough to run before everything of ordinary priority, and below what system-critical threads
// (interrupt handlers, watchdogs) use, so that a stuck callback cannot lock the machine up.
constexpr int WantedPriority = 40;

std::string PolicyName(int policy) {
    switch (policy) {
        case SCHED_FIFO:
            return "SCHED_FIFO";
        case SCHED_RR:
            return "SCHED_RR";
        case SCHED_OTHER:
            return "SCHED_OTHER";
        default:
            return "policy " + std::to_string(policy);
    }
}

}  // namespace

std::thread::native_handle_type CurrentThreadHandle() {
    return pthread_self();
}

ThreadPriority DescribeThreadPriority(std::thread::native_handle_type thread) {
    ThreadPriority result;
    int policy = 0;
    sched_param param{};
    if (int rc = pthread_getschedparam(thread, &policy, &param); rc != 0) {
        result.description = std::string("unknown (") + std::strerror(rc) + ")";
        return result;
    }
    result.realtime = policy == SCHED_FIFO || policy == SCHED_RR;
    result.description = result.realtime
                             ? PolicyName(policy) + ", priority " + std::to_string(param.sched_priority)
                             : "normal (" + PolicyName(policy) + ")";
    return result;
}

ThreadPriority RequestRealtimePriority(std::thread::native_handle_type thread) {
    int priority =
        std::clamp(WantedPriority, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
    sched_param param{};
    param.sched_priority = priority;
    int rc = pthread_setschedparam(thread, SCHED_FIFO, &param);
    if (rc == EPERM) {
        // Without the privilege, an unprivileged process may still go as high as its RLIMIT_RTPRIO.
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur >= 1 &&
            static_cast<int>(limit.rlim_cur) < priority) {
            param.sched_priority = static_cast<int>(limit.rlim_cur);
            rc = pthread_setschedparam(thread, SCHED_FIFO, &param);
        }
    }
    ThreadPriority result = DescribeThreadPriority(thread);
    if (rc != 0) result.refusal = std::strerror(rc);
    return result;
}

}  // namespace engine
