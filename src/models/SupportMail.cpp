#include "SupportMail.h"

namespace orvessa::SupportMail {
namespace {

std::string versionText(const Environment& environment) {
    return "(Version: " + environment.version.value_or("Unknown") + ", Build: " + environment.buildNumber.value_or("Unknown") +
           ")";
}

} // namespace

const std::string_view bugReportTemplate =
    "DESCRIPTION\n[What happened? Please be as detailed as possible.]\n\n\nSTEPS TO REPRODUCE\n1.\n2.\n3.\n\n\n"
    "ADDITIONAL INFORMATION\n[Screenshots or any other relevant details.]\n\n\nENVIRONMENT\nApp version: ";

std::string percentEncoded(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                                byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            encoded += c;
            continue;
        }
        if (byte == '\n') encoded += "%0D";
        encoded += '%';
        encoded += hex[byte >> 4];
        encoded += hex[byte & 0xF];
    }
    return encoded;
}

std::string bugReportSubject(const Environment& environment) { return "Orvessa Bug Report " + versionText(environment); }

std::string bugReportBody(const Environment& environment) {
    std::string body = std::string(bugReportTemplate) + environment.version.value_or("Unknown") + "\nOS version: " + environment.osVersion;
    // Machines without a readable model (containers, some virtual machines) leave the line out.
    if (!environment.deviceModel.empty()) body += "\nDevice model: " + environment.deviceModel;
    return body;
}

std::string feedbackSubject(const Environment& environment) { return "Orvessa Feedback " + versionText(environment); }

std::string bugReportURL(std::string_view address, const Environment& environment) {
    return "mailto:" + std::string(address) + "?subject=" + percentEncoded(bugReportSubject(environment)) +
           "&body=" + percentEncoded(bugReportBody(environment));
}

std::string feedbackURL(std::string_view address, const Environment& environment) {
    return "mailto:" + std::string(address) + "?subject=" + percentEncoded(feedbackSubject(environment));
}

} // namespace orvessa::SupportMail
