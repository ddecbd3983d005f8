#pragma once
// What the tabs' pages share: their texts looked up by key, plain-text labels, text colours and the
// hairline between groups of rows.
#include <QWidget>

#include <string>

class QFont;
class QLabel;

namespace orvessa {

// The text of `key` in the interface language, `english` when the table has none.
QString localizedText(const char* key, const char* english);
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
