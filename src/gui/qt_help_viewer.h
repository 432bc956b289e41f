#pragma once

#include <QPointer>

#include "platform/help_viewer.h"

class QTextBrowser;
class QWidget;

namespace korvane {

class UserDialogs;

// One help window per program, showing the topic at the anchor "context-N" of an HTML file.
class QtHelpViewer final : public HelpViewer {
  public:
    explicit QtHelpViewer(UserDialogs& dialogs) : dialogs_(dialogs) {}
    ~QtHelpViewer() override;

    void showTopic(const std::string& helpFile, int context) override;

  private:
    UserDialogs& dialogs_;
    QPointer<QTextBrowser> window_;
};

}  // namespace korvane
