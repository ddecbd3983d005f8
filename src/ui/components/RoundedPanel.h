#pragma once
// The rounded card that groups a step's content (the permission and camera status, the how-to
// list): the control background of the appearance, corners of 16 and a faint shadow below. Its
// layout's margins are the owner's.
#include <QWidget>

namespace orvessa {

class RoundedPanel : public QWidget {
public:
    explicit RoundedPanel(QWidget* parent = nullptr);
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvessa
