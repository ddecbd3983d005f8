#pragma once
// The introduction's animated background, ten layers composed offscreen into one picture: the
// window colour, a diagonal wash of accent and purple (added), a dark vignette (multiplied), six
// blurred glow circles breathing each with its own period, and a faint white sheen fading to the
// middle (overlay). What does not move (the first three layers) is composed once per look and
// size; the circles are blurred once per look and only scaled per frame, at half resolution (soft
// as they are, that loses nothing), and then laid over the still layers in one scaled draw.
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
    void prepareStill(const QImage& target, const Look& look);
    static void applySheen(QImage& target);

    struct Circle {
        QImage image; // blurred, at half size
        qreal reach = 0; // the blur's reach beyond the circle, at full size
    };
    std::array<Circle, 6> circles_;
    QImage still_;   // layers 1 to 3 at the target's size
    QImage glows_;   // layers 4 to 9 at half the target's size
    Look stillLook_;
    Look prepared_;
    bool hasPrepared_ = false;
    int blurCount_ = 0;
};

} // namespace orvessa
