#pragma once

// A message box to a screen reader: read as a message rather than a warning, with what the
// game adds after its text.

#include <QAccessibleWidget>
#include <QString>

class QMessageBox;

namespace screen {

// The property of a message box that holds what it says after its own text.
inline constexpr char kSaidAfterText[] = "horseraceSaidAfterText";

// What a message says to a screen reader: its text, then what the game adds after it, as
// sentences.
QString spokenMessage(const QString& text, const QString& after);

// A message box as a dialog, not an alert: a reader says the window's name and the whole
// message, with what the game adds after its text, without calling it a warning.
class AccessibleMessage final : public QAccessibleWidget {
public:
    explicit AccessibleMessage(QMessageBox* box);

    QString text(QAccessible::Text t) const override;
};

} // namespace screen
