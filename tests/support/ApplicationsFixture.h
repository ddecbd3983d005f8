#pragma once
// Installed applications for the tests of the running interface: a few desktop entries and an icon
// theme ("orvessa-fixture", one SVG and one PNG icon) in a temporary tree that XDG_DATA_HOME and
// XDG_DATA_DIRS name from the first call of use() on, which must come before anything reads them
// (the application's scanner reads the environment once, when first used) and after the programs
// that need the system's data folders (the test X server's window manager) have started.
#include "support/DesktopFiles.h"
#include "support/TempDir.h"

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace orvessa::test {

class ApplicationsFixture {
public:
    static constexpr const char* kThemeName = "orvessa-fixture";
    static inline std::filesystem::path root;

    // Makes the tree and names it in the environment, once per process; with a QGuiApplication,
    // also the icon theme for Qt's lookups.
    static void use() {
        static ApplicationsFixture fixture;
        if (QGuiApplication::instance()) useIconTheme();
    }

    static void useIconTheme() {
        QIcon::setThemeSearchPaths({QString::fromStdString((root / "share/icons").string())});
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(QString::fromLatin1(kThemeName));
    }

private:
    ApplicationsFixture() {
        root = dir_.path();
        const auto apps = root / "data/applications";
        writeFile(apps / "com.example.SecretNotes.desktop",
                  desktopEntry("Secret Notes", "StartupWMClass=SecretNotes\nIcon=secret-notes\n"));
        writeFile(apps / "com.example.Other.desktop", desktopEntry("Other", "StartupWMClass=Other\nIcon=other-app.png\n"));
        writeFile(apps / "org.example.Calendar.desktop",
                  desktopEntry("calendar", "Icon=" + (root / "pictures/calendar.png").string() + "\n"));
        writeFile(apps / "org.example.LongName.desktop",
                  desktopEntry("Ein ausgesprochen langer Anwendungsname, der nie auf eine Zeile passt", "Icon=no-such-icon\n"));
        writeFile(apps / "org.example.Zebra.desktop", desktopEntry("Zebra"));
        writeFile(apps / "org.example.Settings.desktop", desktopEntry("Settings Helper", "NoDisplay=true\n"));

        const auto theme = root / "share/icons" / kThemeName;
        writeFile(theme / "index.theme", "[Icon Theme]\nName=Orvessa Fixture\nDirectories=32x32/apps,scalable/apps\n\n"
                                         "[32x32/apps]\nSize=32\nType=Fixed\n\n"
                                         "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        writeFile(theme / "scalable/apps/secret-notes.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'>"
                  "<rect x='4' y='4' width='40' height='40' rx='8' fill='#7B3FE4'/>"
                  "<rect x='12' y='14' width='24' height='4' fill='white'/><rect x='12' y='24' width='18' height='4' fill='white'/>"
                  "</svg>");
        saveSquare(theme / "32x32/apps/other-app.png", QColor(0x1E, 0x90, 0x4F));
        saveSquare(root / "pictures/calendar.png", QColor(0xE0, 0x40, 0x30));
        std::filesystem::create_directories(root / "share/applications");

        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "share").c_str(), 1);
    }

    // A rounded square of `color`, 32 x 32.
    static void saveSquare(const std::filesystem::path& path, const QColor& color) {
        std::filesystem::create_directories(path.parent_path());
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
        painter.end();
        image.save(QString::fromStdString(path.string()));
    }

    TempDir dir_;
};

} // namespace orvessa::test
