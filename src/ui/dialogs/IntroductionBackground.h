#pragma once
// The introduction's animated background, ten layers composed offscreen into one picture: the
// window colour, a diagonal wash of accent and purple (added), a dark vignette (multiplied), six
// blurred glow circles breathing each with its own period, and a faint white sheen fading to the
// middle (overlay). The circles are blurred once per look (accent and appearance) and only scaled
// per frame.
#include <QColor>
#include <QImage>

#include <array>

namespace orvessa {

class IntroductionBackground {
public:
    struct Look {
        QColor window;
        QColor accent;
        bool dark = false;
        bool operator==(const Look&) const = default;
    };

    // The picture `seconds` after the glow started, the size of `target`.
    void render(QImage& target, double seconds, const Look& look);
    // How often the circles were blurred so far.
    int blurCount() const { return blurCount_; }
    // The scale of circle `index` (0…5) at `seconds`.
    static qreal circleScale(int index, double seconds);

private:
    void prepare(const Look& look);

    struct Circle {
        QImage image; // blurred, at half size
        qreal reach = 0; // the blur's reach beyond the circle, at full size
    };
    std::array<Circle, 6> circles_;
    Look prepared_;
    bool hasPrepared_ = false;
    int blurCount_ = 0;
};

} // namespace orvessa
