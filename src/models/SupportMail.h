#pragma once
// The two e-mails of the About tab as "mailto:" addresses: the bug report, with its template and
// the environment filled in, and the feedback, with a subject only. Every value is percent-encoded
// in full, so that nothing in a version, an OS name or a model name can add a header field.
#include <optional>
#include <string>
#include <string_view>

namespace orvessa::SupportMail {

// What the bug report tells about the program and the machine. A missing version or build number
// reads "Unknown"; an empty device model leaves its line out.
struct Environment {
    std::optional<std::string> version;
    std::optional<std::string> buildNumber;
    std::string osVersion;
    std::string deviceModel;
};

// The body's fixed start, up to the program's version.
extern const std::string_view bugReportTemplate;

// Every byte but ALPHA, DIGIT, "-", ".", "_" and "~" as %XX; line feeds become %0D%0A.
std::string percentEncoded(std::string_view value);

std::string bugReportSubject(const Environment& environment);
std::string bugReportBody(const Environment& environment);
std::string feedbackSubject(const Environment& environment);

// "mailto:" + address + "?subject=" ... (+ "&body=" ... for the bug report).
std::string bugReportURL(std::string_view address, const Environment& environment);
std::string feedbackURL(std::string_view address, const Environment& environment);

} // namespace orvessa::SupportMail
