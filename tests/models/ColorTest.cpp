#include "models/Color.h"
#include "models/ColorQt.h"
#include "platform/foundation/DefaultsStore.h"

#include <gtest/gtest.h>

using namespace orvessa;

TEST(Color, FromHex) {
    struct Case {
        const char* text;
        Color expected;
    };
    const Color red = Color::fromRGB255(255, 0, 0);
    const Color opaqueBlack = Color::fromRGB255(0, 0, 0);
    const Case cases[] = {
        {"#FF0000", red},
        {"FF0000", red},
        {"  ff0000 \n", red},
        {"F00", red},
        {"#F80", Color::fromRGB255(255, 136, 0)},
        {"80FF0000", Color::fromRGB255(255, 0, 0, 128)},
        {"00000000", Color::fromRGB255(0, 0, 0, 0)},
        {"#59BA82", Color::fromRGB255(89, 186, 130)},
        {"FF00", opaqueBlack},
        {"", opaqueBlack},
        {"#", opaqueBlack},
        {"FFFFFFFFFF", opaqueBlack},
        // Scanning stops at the first non-hex digit; the length still decides the layout.
        {"FFZZ00", Color::fromRGB255(0, 0, 255)},
        {"0xFFFFFF", Color::fromRGB255(255, 255, 255, 0)},
        {"ZZZ", opaqueBlack},
        {"GGGGGGGG", Color::fromRGB255(0, 0, 0, 0)},
        // Characters between the digits stay and count.
        {"#FF 000", Color::fromRGB255(0, 0, 255)},
        {"«F00»", red},
        {"ÄÄÄÄ", opaqueBlack},
    };
    for (const auto& c : cases) EXPECT_EQ(Color::fromHex(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Color, ArchivesAndConvertsToQtWithoutLoss) {
    const Color burgundy = Color::fromHex("#800020");
    EXPECT_EQ(burgundy.archived(), (ArchivedColor{128 / 255.0, 0, 32 / 255.0, 1}));
    EXPECT_EQ(Color::fromArchived(burgundy.archived()), burgundy);

    const QColor qt = toQColor(Color::fromRGB255(128, 0, 32, 64));
    EXPECT_EQ(qt, QColor(128, 0, 32, 64));
    EXPECT_EQ(fromQColor(qt), Color::fromRGB255(128, 0, 32, 64));
    EXPECT_EQ(fromQColor(QColor::fromHsv(0, 255, 255)), Color::fromRGB255(255, 0, 0));
    EXPECT_EQ(toQColor(Color{2, -1, 0.5, 1}), QColor::fromRgba64(65535, 0, 32768, 65535));
}
