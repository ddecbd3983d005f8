#pragma once
// While it lives, file permissions hold for the calling thread even when the tests run as root (as
// CI does): the capabilities that let root write into a read-only folder leave its effective set,
// and come back after. Without root it changes nothing.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace orvessa::test {

class FilePermissionsApply {
public:
    FilePermissionsApply() {
        if (::geteuid() != 0) return;
        if (!get(saved_)) throw std::runtime_error("capget failed");
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
        for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) data[i] = saved_[i];
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            data[CAP_TO_INDEX(cap)].effective &= ~CAP_TO_MASK(cap);
        if (!set(data)) throw std::runtime_error("capset failed");
        dropped_ = true;
    }
    ~FilePermissionsApply() {
        if (dropped_) set(saved_);
    }
    FilePermissionsApply(const FilePermissionsApply&) = delete;
    FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;

private:
    static bool get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
    bool dropped_ = false;
};

} // namespace orvessa::test
