#pragma once
// What the tabs' pages share: their texts looked up by key, plain-text labels, text colours and the
// hairline between groups of rows.
#include "models/LocalizedText.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

class QFont;
class QLabel;

namespace orvessa {

// Where `value` stands among a control's `cases` (its segment), nothing when it is none of them.
template <class T, std::size_t N>
std::optional<int> indexOf(const std::array<T, N>& cases, T value) {
    const auto it = std::find(cases.begin(), cases.end(), value);
    return it == cases.end() ? std::nullopt : std::optional<int>(int(it - cases.begin()));
}

// A label that shows its text as plain text; a wrapping one grows in height with its text.
QLabel* plainLabel(QWidget* parent, const QFont& font, bool wrap);
void setTextColor(QWidget* widget, const QColor& color);

// A hairline between two groups of rows.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent);
    void setDark(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_ = false;
};

// A symbol of SymbolPainter, `size` pixels high, centred in the widget, in one colour.
class SymbolView final : public QWidget {
public:
    SymbolView(std::string name, int size, QWidget* parent);
    void setColor(const QColor& color);
    void setBold(bool bold);
    void setName(std::string name);
    const std::string& name() const { return name_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    int size_;
    bool bold_ = false;
    QColor color_;
};

} // namespace orvessa
