#include "HelpPage.h"

#include "models/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Workspace.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace orvessa {

std::optional<std::filesystem::path> helpPagePath(const std::filesystem::path& program) {
    std::error_code ec;
    const auto installed = program.parent_path().parent_path() / "share" / "orvessa" / "help" / "index.html";
    if (std::filesystem::is_regular_file(installed, ec)) return installed;
    // The source tree's page is for programs run where they were built, never for a release that
    // only happens to lack its page.
    const auto buildTree = std::filesystem::canonical(ORVESSA_BUILD_TREE_DIR, ec);
    if (ec) return std::nullopt;
    const auto [end, unused] = std::mismatch(buildTree.begin(), buildTree.end(), program.begin(), program.end());
    (void)unused;
    if (end != buildTree.end()) return std::nullopt;
    const auto source = std::filesystem::path(ORVESSA_SOURCE_HELP_DIR) / "index.html";
    if (std::filesystem::is_regular_file(source, ec)) return source;
    return std::nullopt;
}

std::optional<std::filesystem::path> helpPagePath() {
    std::error_code ec;
    const auto program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return helpPagePath(program);
}

void openHelpPage(const std::string& section) {
    const auto path = helpPagePath();
    if (!path) {
        defaultLog().error("the help page is not installed");
        return;
    }
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path->string()));
    url.setFragment(QString::fromStdString(section));
    const std::string address = url.toEncoded().toStdString();
    openAddress(address, url.toString().toStdString(), AddressKind::web);
}

void openAddress(const std::string& url, const std::string& shownAddress, AddressKind kind) {
    Workspace::open(url, [shownAddress, kind] {
        const bool mail = kind == AddressKind::mail;
        auto* box = new QMessageBox;
        box->setObjectName(QStringLiteral("address_not_opened"));
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Orvessa"));
        box->setText(QString::fromStdString(mail ? localizedString("mail_program_not_opened", "No mail program could be opened")
                                                 : localizedString("browser_not_opened", "No web browser could be opened")));
        box->setInformativeText(QString::fromStdString(fillPlaceholders(
            mail ? localizedString("mail_program_not_opened_desc", "Write to this address with any mail program:\n%@")
                 : localizedString("browser_not_opened_desc", "Open this address in a web browser:\n%@"),
            {shownAddress})));
        box->addButton(QString::fromStdString(localizedString("ok", "OK")), QMessageBox::AcceptRole);
        // The address is for copying: each label plain and selectable.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            label->setTextFormat(Qt::PlainText);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        // Wide enough that an address breaks as seldom as it can.
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
            grid->addItem(new QSpacerItem(480, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                          grid->columnCount());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
}

} // namespace orvessa
