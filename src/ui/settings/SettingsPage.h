#pragma once
// A tab's page in the settings window. The settings view makes it when its tab is selected, drops
// it when another one is, and asks it to bring its widgets up to date whenever the state, the
// language, the appearance or the accent colour changed.
#include <QWidget>

namespace orvessa {

class SettingsPage : public QWidget {
public:
    using QWidget::QWidget;
    virtual void refresh() {}
};

} // namespace orvessa
