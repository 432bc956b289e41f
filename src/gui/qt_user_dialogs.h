#pragma once

#include <QString>

#include "gui/user_dialogs.h"

class QWidget;

namespace korvane {

// Message boxes carry the toolkit's German standard titles and button captions.
inline constexpr const char* kErrorTitle = "Fehler";
inline constexpr const char* kWarningTitle = "Warnung";
// Latin-1, as the titles are shown.
inline constexpr const char* kConfirmationTitle = "Best\xe4tigen";

// The Qt filter text for a filter in the form "description|patterns|...".
QString qtFileFilter(const std::string& filter);

class QtUserDialogs final : public UserDialogs {
  public:
    explicit QtUserDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    MessageButton showMessage(MessageType type, const std::string& text,
                              const std::vector<MessageButton>& buttons) override;
    void showErrorReport(const std::string& title, const std::string& text) override;
    bool executeOpenDialog(OpenDialog& dialog) override;

  private:
    QWidget* owner_;
};

class QtApplicationControl final : public ApplicationControl {
  public:
    void terminate() override;
};

}  // namespace korvane
