#pragma once
// The dialogs' and the introduction's buttons, 44 high with corners of 8: the filled blue primary
// button (at half strength while disabled, then it takes no clicks) and the neutral secondary one
// (dark grey in dark, light grey in light). Under the pointer they brighten (the secondary one
// darkens in light) and grow by half a percent, over 0.15 s each way. Their titles shrink to half
// size, then elide, to fit. Width: fixed, or flexible (flexible buttons in one row share it).
#include <QAbstractButton>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace orvessa {

// A button's width: exactly `points`, or whatever its row offers (nothing).
struct DialogButtonWidth {
    std::optional<int> points;

    static DialogButtonWidth fixed(int width) { return {width}; }
    static DialogButtonWidth flexible() { return {}; }
    bool isFlexible() const { return !points; }
};

class DialogButton : public QAbstractButton {
public:
    static constexpr int kHeight = 44;
    static constexpr int kPadding = 12; // between the title and the button's sides

    ~DialogButton() override;

    // How strongly it is drawn as a whole (the introduction dims a forward button it disables).
    void setDrawnOpacity(qreal opacity);
    qreal drawnOpacity() const { return drawnOpacity_; }
    bool isHovering() const { return hovering_; }
    qreal hoverProgress() const { return hoverProgress_; }

    // The fill as it is painted now (hover included), and the title's font and text after fitting.
    virtual QColor fillColor() const = 0;
    QFont paintedFont() const;
    QString paintedText() const;
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    DialogButton(const QString& title, DialogButtonWidth width, std::function<void()> action, QFont::Weight weight,
                 QWidget* parent);
    virtual QColor titleColor() const = 0;
    // The brightness change under the pointer, −1…1 of full scale.
    virtual qreal hoverBrightness() const = 0;
    bool grows() const;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animateHover(bool hovering);

    DialogButtonWidth width_;
    std::function<void()> action_;
    bool hovering_ = false;
    qreal hoverProgress_ = 0;
    qreal drawnOpacity_ = 1;
    QVariantAnimation* hoverAnimation_;
};

class PrimaryDialogButton : public DialogButton {
public:
    PrimaryDialogButton(const QString& title, DialogButtonWidth width, bool isDisabled, std::function<void()> action,
                        QWidget* parent = nullptr);

    // Disabled: half-strength fill, no hover, no clicks.
    void setDisabledState(bool disabled);
    bool isDisabledState() const { return !isEnabled(); }
    QColor fillColor() const override;

protected:
    QColor titleColor() const override { return Qt::white; }
    qreal hoverBrightness() const override { return 0.05; }
};

class SecondaryDialogButton : public DialogButton {
public:
    SecondaryDialogButton(const QString& title, DialogButtonWidth width, std::function<void()> action,
                          QWidget* parent = nullptr);
    QColor fillColor() const override;

protected:
    QColor titleColor() const override;
    qreal hoverBrightness() const override;
};

} // namespace orvessa
