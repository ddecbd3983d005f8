#pragma once
// The Language tab: one row per interface language (its flag, its own name and its code), the
// current one checked and framed in the accent colour. A click switches every text of ours at
// once; the choice is stored. Main thread.
#include "SettingsPage.h"
#include "SettingsServices.h"

#include "models/Localization.h"

#include <QAbstractButton>

#include <vector>

class QLabel;

namespace orvessa {

class SymbolView;

// One language's row: flag, name and code on a rounded card, tinted and framed while chosen.
class LanguageOptionView final : public QAbstractButton {
public:
    LanguageOptionView(SupportedLanguage language, QWidget* parent = nullptr);

    SupportedLanguage language() const { return language_; }
    void setLook(bool selected, bool dark, const QColor& accent);
    bool isSelected() const { return selected_; }
    // What the flag shows: the flag emoji, or its two letters where no font draws flags.
    QString flagText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SupportedLanguage language_;
    bool selected_ = false;
    bool dark_ = false;
    QColor accent_;
    QLabel* flag_;
    QLabel* name_;
    QLabel* code_;
    SymbolView* check_;
};

class LanguageSettingsTab final : public SettingsPage {
public:
    LanguageSettingsTab(AppState& appState, SettingsServices services, QWidget* parent = nullptr);

    void refresh() override;
    // The rows' action.
    void selectLanguage(SupportedLanguage language);
    const std::vector<LanguageOptionView*>& rows() const { return rows_; }

    // Whether a font of the system draws flag emoji.
    static bool hasFlagFont();

private:
    AppState& appState_;
    SettingsServices services_;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    std::vector<LanguageOptionView*> rows_;
};

} // namespace orvessa
