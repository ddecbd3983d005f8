// The About tab's mails: subjects, the body's template and environment, and the encoding that keeps
// every value inside its field.
#include "models/SupportMail.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace orvessa;

namespace {

// The fields of a mailto address as a mail program reads them.
std::map<std::string, std::string> fields(const std::string& url) {
    const QUrl parsed = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
    EXPECT_TRUE(parsed.isValid()) << url;
    EXPECT_EQ(parsed.scheme().toStdString(), "mailto");
    std::map<std::string, std::string> result{{"to", parsed.path().toStdString()}};
    for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded))
        result[key.toStdString()] += value.toStdString();
    return result;
}

} // namespace

TEST(SupportMail, TheBugReportCarriesVersionAndMachine) {
    EXPECT_EQ(SupportMail::bugReportTemplate.size(), 191u);
    const SupportMail::Environment environment{"1.4.2", "87", "Debian GNU/Linux 12 (bookworm)", "ThinkPad X1"};
    EXPECT_EQ(SupportMail::bugReportSubject(environment), "Orvessa Bug Report (Version: 1.4.2, Build: 87)");
    EXPECT_EQ(SupportMail::feedbackSubject(environment), "Orvessa Feedback (Version: 1.4.2, Build: 87)");
    const auto mail = fields(SupportMail::bugReportURL("support@example.org", environment));
    EXPECT_EQ(mail.at("to"), "support@example.org");
    EXPECT_EQ(mail.at("subject"), "Orvessa Bug Report (Version: 1.4.2, Build: 87)");
    // Line breaks arrive as CR LF, brackets intact.
    std::string body;
    for (const char c : std::string(SupportMail::bugReportTemplate) +
                            "1.4.2\nOS version: Debian GNU/Linux 12 (bookworm)\nDevice model: ThinkPad X1") {
        if (c == '\n') body += '\r';
        body += c;
    }
    EXPECT_EQ(mail.at("body"), body);
    EXPECT_EQ(mail.size(), 3u);

    const auto feedback = fields(SupportMail::feedbackURL("support@example.org", environment));
    EXPECT_EQ(feedback.size(), 2u) << "a subject and no body";

    const SupportMail::Environment unknown{std::nullopt, std::nullopt, "", ""};
    EXPECT_EQ(SupportMail::bugReportSubject(unknown), "Orvessa Bug Report (Version: Unknown, Build: Unknown)");
    EXPECT_NE(SupportMail::bugReportBody(unknown).find("App version: Unknown\n"), std::string::npos);
    EXPECT_EQ(SupportMail::bugReportBody(unknown).find("Device model"), std::string::npos) << "no model, no line";
}

TEST(SupportMail, ValuesStayInsideTheirFields) {
    const SupportMail::Environment hostile{"1.0&cc=x@evil.example", "2?body=", "Ubuntu = 24 + more / less",
                                           "Modèle\n&bcc=y@evil.example#ünï"};
    const std::string url = SupportMail::bugReportURL("support@example.org", hostile);
    for (char c : std::string("#\n ")) EXPECT_EQ(url.find(c), std::string::npos) << int(c);
    const auto mail = fields(url);
    EXPECT_EQ(mail.size(), 3u) << url;
    EXPECT_EQ(mail.at("subject"), "Orvessa Bug Report (Version: 1.0&cc=x@evil.example, Build: 2?body=)");
    EXPECT_NE(mail.at("body").find("OS version: Ubuntu = 24 + more / less\r\n"), std::string::npos);
    EXPECT_NE(mail.at("body").find("Device model: Modèle\r\n&bcc=y@evil.example#ünï"), std::string::npos);
    EXPECT_EQ(SupportMail::percentEncoded("a-Z_0.9~ &=+?/é\n"), "a-Z_0.9~%20%26%3D%2B%3F%2F%C3%A9%0D%0A");
}
