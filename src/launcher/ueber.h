#pragma once

#include <QDialog>

namespace korvane {

// The About box: who made the launcher and what it builds on. Made anew for each showing.
class TAboutBox : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutBox(QWidget* owner);
};

}  // namespace korvane
