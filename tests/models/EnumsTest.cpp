#include "models/RecordCoding.h"
#include "models/SettingEnums.h"
#include "models/ToolbarTypes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <vector>

using namespace orvessa;

namespace {
template <class E>
std::vector<std::string> rawValues() {
    std::vector<std::string> raws;
    for (E value : allCases<E>()) raws.emplace_back(rawValue(value));
    return raws;
}
} // namespace

TEST(SettingEnums, RawValuesInCaseOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(rawValues<CameraOutputMode>(), (V{"virtualCamera", "previewWindow"}));
    EXPECT_EQ(rawValues<CameraOutputQuality>(), (V{"min", "balanced", "max"}));
    EXPECT_EQ(rawValues<DarkModePreference>(), (V{"system", "light", "dark"}));
    EXPECT_EQ(rawValues<ToolbarSize>(), (V{"small", "medium", "large"}));
    EXPECT_EQ(rawValues<ToolbarPosition>(), (V{"bottom", "right", "top", "left"}));
    std::vector<int> rates;
    for (CaptureFPS fps : allCases<CaptureFPS>()) rates.push_back(rawValue(fps));
    EXPECT_EQ(rates, (std::vector<int>{15, 24, 30, 60, 120}));
    EXPECT_EQ(id(CameraOutputMode::previewWindow), "previewWindow");
    EXPECT_EQ(id(CameraOutputQuality::balanced), "balanced");
}

TEST(SettingEnums, OnlyExactRawValuesConstruct) {
    EXPECT_EQ(fromRawValue<CaptureFPS>(30), CaptureFPS::fps30);
    for (int rate : {25, 0, -30, 31}) EXPECT_FALSE(fromRawValue<CaptureFPS>(rate)) << rate;
    EXPECT_EQ(fromRawValue<CameraOutputQuality>("max"), CameraOutputQuality::max);
    EXPECT_EQ(fromRawValue<ToolbarSize>("large"), ToolbarSize::large);
    EXPECT_EQ(fromRawValue<CameraOutputMode>("virtualCamera"), CameraOutputMode::virtualCamera);
    EXPECT_FALSE(fromRawValue<CameraOutputQuality>("MAX"));
    EXPECT_FALSE(fromRawValue<CameraOutputQuality>("Balanced"));
    EXPECT_FALSE(fromRawValue<ToolbarSize>("huge"));
    EXPECT_FALSE(fromRawValue<DarkModePreference>(""));
    EXPECT_FALSE(fromRawValue<DarkModePreference>("dark "));
    EXPECT_FALSE(fromRawValue<ToolbarPosition>("Bottom"));
}

TEST(SettingEnums, LabelsAndSizes) {
    EXPECT_EQ(displayName(CameraOutputMode::virtualCamera), "Virtual Camera");
    EXPECT_EQ(displayName(CameraOutputMode::previewWindow), "Preview Window");
    EXPECT_EQ(displayName(CameraOutputQuality::min), "720p");
    EXPECT_EQ(displayName(CameraOutputQuality::balanced), "1080p");
    EXPECT_EQ(displayName(CameraOutputQuality::max), "Max");
    EXPECT_EQ(localizedTitle(DarkModePreference::system), "System");
    EXPECT_EQ(localizedTitle(DarkModePreference::dark), "Dark");
    EXPECT_EQ(localizedTitle(ToolbarSize::large), "Large");
    EXPECT_EQ(maxDimension(CameraOutputQuality::min), 1280);
    EXPECT_EQ(maxDimension(CameraOutputQuality::balanced), 1920);
    EXPECT_FALSE(maxDimension(CameraOutputQuality::max));
    EXPECT_EQ(size(ToolbarSize::small), 24);
    EXPECT_EQ(size(ToolbarSize::medium), 32);
    EXPECT_EQ(size(ToolbarSize::large), 40);
}

TEST(ToolbarPosition, RotatesAndCodesAsItsRawValue) {
    EXPECT_EQ(next(ToolbarPosition::left), ToolbarPosition::bottom);
    for (ToolbarPosition start : allCases<ToolbarPosition>()) {
        auto position = start;
        for (int i = 0; i < 4; ++i) position = next(position);
        EXPECT_EQ(position, start);
        EXPECT_NE(next(start), start);
    }
    EXPECT_EQ(coding::toJson(ToolbarPosition::right), nlohmann::json("right"));
    EXPECT_EQ(coding::fromJson<ToolbarPosition>(nlohmann::json("bottom")), ToolbarPosition::bottom);
    for (const char* bad : {R"("Bottom")", R"("")", "0", "null", R"(["top"])"})
        EXPECT_FALSE(coding::fromJson<ToolbarPosition>(nlohmann::json::parse(bad))) << bad;
}

TEST(DrawMode, ToolboxOrderAndIdentity) {
    const DrawMode order[] = {DrawMode::hand(),       DrawMode::freehand(),    DrawMode::highlight(),
                              DrawMode::line(false),  DrawMode::line(true),    DrawMode::square(false),
                              DrawMode::square(true), DrawMode::circle(false), DrawMode::circle(true),
                              DrawMode::number(),     DrawMode::text()};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(order[i].index(), i);
        EXPECT_EQ(DrawMode::fromIndex(i), order[i]);
    }
    for (int bad : {11, -1, 1000}) EXPECT_FALSE(DrawMode::fromIndex(bad)) << bad;
    EXPECT_NE(DrawMode::line(true), DrawMode::line(false));
    EXPECT_NE(DrawMode::square(true), DrawMode::circle(true));
    EXPECT_TRUE(DrawMode::line(true).arrow());
    EXPECT_FALSE(DrawMode::square(true).arrow());
    EXPECT_TRUE(DrawMode::circle(true).filled());
}

TEST(ToolbarButton, TooltipsInEnglish) {
    using B = ToolbarButton::ButtonType;
    using K = B::Kind;
    struct Case {
        B type;
        const char* tooltip;
    };
    const Case cases[] = {
        {B::tool(DrawMode::hand()), "Select & Move"},
        {B::tool(DrawMode::freehand()), "Freehand"},
        {B::tool(DrawMode::highlight()), "Highlight"},
        {B::tool(DrawMode::line(false)), "Line"},
        {B::tool(DrawMode::line(true)), "Arrow"},
        {B::tool(DrawMode::square(false)), "Square"},
        {B::tool(DrawMode::square(true)), "Filled Square"},
        {B::tool(DrawMode::circle(false)), "Circle"},
        {B::tool(DrawMode::circle(true)), "Filled Circle"},
        {B::tool(DrawMode::number()), "Number"},
        {B::tool(DrawMode::text()), "Text"},
        {B::color(Color::fromHex("#FF0000")), "Select Color"},
        {B::color(Color::fromHex("#00FF00")), "Select Color"},
        {B::spotlightSize(2), "Spotlight Size"},
        {B::laserSize(0), "Laser Pointer Size"},
        {B::zoomSize(1), "Zoom Size"},
        {B::strokeWidthSize(4), "Stroke Width Size"},
        {B::textSizeSize(3), "Font Size"},
        {K::main, "Drawing Tools"},
        {K::undo, "Undo"},
        {K::redo, "Redo"},
        {K::clear, "Clear All"},
        {K::colorPicker, "Color Picker"},
        {K::spotlight, "Spotlight"},
        {K::laserPointer, "Laser Pointer"},
        {K::zoomPointer, "Zoom Pointer"},
        {K::strokeWidth, "Stroke Width"},
        {K::textSize, "Font Size"},
        {K::timer, "Timer"},
        {K::pausePlay, "Pause/Play"},
        {K::closeMenu, "Close"},
        {K::positionRotate, "Rotate Toolbar Position"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type.tooltipText(), c.tooltip);
        EXPECT_EQ(c.type.isTool(), c.type.kind() == K::tool) << c.tooltip;
    }
}
