// The scan of the installed applications over 3,000 generated desktop entries (in nested folders,
// with masked and hidden ones), against the plain reading of the same files with std::ifstream
// (the least any scan must do); and the icon cache resolving and painting 300 icons of a generated
// theme, against Qt's theme lookup painting the same icons. Figures are ratios to the reference
// measured in the same run.
#include "platform/ui/IconCache.h"
#include "platform/windows/ApplicationScanner.h"
#include "services/apps/AppScanner.h"
#include "support/TempDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace orvessa;

namespace {

test::TempDir* tree;

void write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// 3,000 entries: 2,700 in the system folder (a tenth in vendor sub-folders), 300 in the user's,
// of which 100 mask system entries and 20 are hidden.
void makeEntries() {
    const auto user = tree->path() / "user/applications", system = tree->path() / "system/applications";
    for (int i = 0; i < 2700; ++i) {
        const std::string name = "org.example.App" + std::to_string(i);
        const auto path = i % 10 == 0 ? system / ("vendor" + std::to_string(i % 7)) / (name + ".desktop") : system / (name + ".desktop");
        write(path, "[Desktop Entry]\nType=Application\nName=Application " + std::to_string(i) + "\nName[de]=Anwendung\n"
                    "Comment=A generated application for the benchmark\nExec=/usr/bin/app" + std::to_string(i) +
                    " %U\nIcon=app" + std::to_string(i % 300) + "\nCategories=Utility;\nStartupWMClass=App" +
                    std::to_string(i) + "\n\n[Desktop Action new]\nName=New Window\nExec=/usr/bin/app --new\n");
    }
    for (int i = 0; i < 300; ++i) {
        const std::string name = "org.example.App" + std::to_string(i * 9);
        write(user / (name + ".desktop"), "[Desktop Entry]\nType=Application\nName=Mine " + std::to_string(i) +
                                              (i < 20 ? "\nHidden=true\n" : "\nExec=mine\n"));
    }
}

void BM_ScanAvailableApps(benchmark::State& state) {
    ApplicationScanner platform({tree->path() / "user/applications", tree->path() / "system/applications"}, "/usr/bin");
    AppScanner scanner(platform);
    std::size_t found = 0;
    for (auto _ : state) found = scanner.scanAvailableApps().apps.size();
    state.counters["apps"] = double(found);
}
BENCHMARK(BM_ScanAvailableApps)->Unit(benchmark::kMillisecond);

void BM_ReadSameFilesWithIfstream(benchmark::State& state) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree->path()))
        if (entry.path().extension() == ".desktop") files.push_back(entry.path());
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& file : files) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            bytes += text.str().size();
        }
    }
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_ReadSameFilesWithIfstream)->Unit(benchmark::kMillisecond);

// A theme of 300 icons: 200 PNG at 32 px, 100 SVG.
void makeTheme() {
    const auto theme = tree->path() / "icons/bench";
    write(theme / "index.theme", "[Icon Theme]\nName=Bench\nDirectories=32x32/apps,scalable/apps\n\n[32x32/apps]\nSize=32\n"
                                 "Type=Fixed\n\n[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    for (int i = 0; i < 300; ++i) {
        const std::string name = "app" + std::to_string(i);
        if (i % 3 == 2) {
            write(theme / "scalable/apps" / (name + ".svg"),
                  "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'><circle cx='24' cy='24' r='20' fill='#" +
                      std::to_string(100000 + i) + "'/></svg>");
        } else {
            std::filesystem::create_directories(theme / "32x32/apps");
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(QColor::fromHsv(i % 360, 200, 200));
            image.save(QString::fromStdString((theme / "32x32/apps" / (name + ".png")).string()));
        }
    }
    QIcon::setThemeSearchPaths({QString::fromStdString((tree->path() / "icons").string())});
    QIcon::setThemeName(QStringLiteral("bench"));
}

// Each iteration a new cache (the first showing of a list): 300 icons resolved and painted at 32 px.
void BM_IconCache300(benchmark::State& state) {
    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        IconCache cache{QStringList()};
        QPainter painter(&canvas);
        for (int i = 0; i < 300; ++i) cache.icon("app" + std::to_string(i)).paint(&painter, QRect(0, 0, 32, 32));
    }
}
BENCHMARK(BM_IconCache300)->Unit(benchmark::kMillisecond);

void BM_QtThemeLookup300(benchmark::State& state) {
    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&canvas);
        for (int i = 0; i < 300; ++i)
            QIcon::fromTheme(QStringLiteral("app%1").arg(i)).paint(&painter, QRect(0, 0, 32, 32));
    }
}
BENCHMARK(BM_QtThemeLookup300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    test::TempDir dir;
    tree = &dir;
    makeEntries();
    makeTheme();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
