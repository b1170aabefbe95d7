/*
 * Gives a message box the dialog role, with the window title as name and the joined text as
 * description.
 */
#include "screen/qt/AccessibleMessage.h"

#include <QMessageBox>

namespace screen {

QString spokenMessage(const QString& text, const QString& after)
{
    if (after.isEmpty())
        return text;
    // A full stop goes in only where the text has no end mark: "A" and "B" give "A。B", "A！" and
    // "B" give "A！B".
    static const QString ends = QStringLiteral("。！？");
    const bool closed = !text.isEmpty() && ends.contains(text.back());
    return text + (closed ? QString() : QStringLiteral("。")) + after;
}

AccessibleMessage::AccessibleMessage(QMessageBox* box)
    : QAccessibleWidget(box, QAccessible::Dialog)
{
}

QString AccessibleMessage::text(QAccessible::Text t) const
{
    const auto* box = static_cast<const QMessageBox*>(widget());
    switch (t) {
    case QAccessible::Name:
        return box->windowTitle();
    case QAccessible::Description:
        return spokenMessage(box->text(), box->property(kSaidAfterText).toString());
    default:
        return QAccessibleWidget::text(t);
    }
}

} // namespace screen
