#pragma once

#include <QString>

class QLineEdit;

namespace korvane {

// The tooltip of a one-line field whose text may be wider than the field (a status line): the
// whole text first when it does not fit, then the field's own hint.
QString wholeLineTip(const QLineEdit& field);

// From now on the field answers a tooltip with wholeLineTip().
void tipWholeLine(QLineEdit* field);

}  // namespace korvane
