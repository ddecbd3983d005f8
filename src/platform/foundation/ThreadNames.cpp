#include "ThreadNames.h"

#include <pthread.h>

namespace orvessa {

const std::vector<std::pair<std::string_view, std::string_view>>& ThreadNames::table() {
    // Never destroyed: threads still starting or naming themselves while the process exits read it.
    static const auto& names = *new const std::vector<std::pair<std::string_view, std::string_view>>{
        {"com.orvessa.screencapture", "orvessa.capture"},
        {"com.tevandel.Orvessa.VirtualCamera.publish", "orvessa.publish"},
        {"Orvessa VirtualCamera Listener", "OrvessaVCListen"},
        {"Orvessa VirtualCamera Client", "OrvessaVCClient"},
        {"com.tevandel.Orvessa.VirtualCamera.timer", "orvessa.vctimer"},
        {"com.tevandel.Orvessa.VirtualCamera.poll", "orvessa.vcpoll"},
        {"com.tevandel.Orvessa.update", "orvessa.update"},
        {"com.tevandel.Orvessa.update.network", "orvessa.updnet"},
        {"com.tevandel.Orvessa.global", "orvessa.global"},
    };
    return names;
}

std::string ThreadNames::systemName(std::string_view label) {
    for (const auto& [known, name] : table())
        if (known == label) return std::string(name);
    return std::string(label.substr(0, 15));
}

void ThreadNames::nameCurrentThread(std::string_view label) {
    pthread_setname_np(pthread_self(), systemName(label).c_str());
}

} // namespace orvessa
