// A process with the right to override file modes (root, usually) reads and writes files whatever their
// modes say. Dropping those capabilities from the calling thread's effective set makes the modes bind
// as they do for a user's own app, wherever the scratch folder lives. Without the capabilities there is
// nothing to drop. Restored when this goes out of scope. Header only: it needs no library.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace testsupport {

class ScopedFileModesBind {
public:
    enum class Bind {
        Writes,    // writing follows the modes; folders can still be searched and files read
        ReadsToo,  // reading and searching folders follow the modes as well
    };

    explicit ScopedFileModesBind(Bind what = Bind::Writes) {
        if (!Read(caps)) return;
        std::uint32_t bits = 1u << CAP_DAC_OVERRIDE;
        if (what == Bind::ReadsToo) bits |= 1u << CAP_DAC_READ_SEARCH;
        if (!(caps[0].effective & bits)) {
            works = true;
            return;
        }
        __user_cap_data_struct dropped[2] = {caps[0], caps[1]};
        dropped[0].effective &= ~bits;
        __user_cap_data_struct now[2];
        works = Write(dropped) && Read(now) && !(now[0].effective & bits);
        restore = true;
    }
    ~ScopedFileModesBind() {
        if (restore) Write(caps);
    }
    ScopedFileModesBind(const ScopedFileModesBind&) = delete;
    ScopedFileModesBind& operator=(const ScopedFileModesBind&) = delete;

    bool Works() const { return works; }

private:
    static bool Read(__user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capget, &header, data) == 0;
    }
    static bool Write(const __user_cap_data_struct (&data)[2]) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct caps[2]{};
    bool works = false;
    bool restore = false;
};

}  // namespace testsupport
