#include "ReadableTexts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

namespace {

// Set on a field whose start was shown in place of where the program's fill left the cursor.
const char* const StartShown = "kelvaro_startShown";
// Set on a field while a key, a click or an input method's text is delivered to it (also one a
// list hands on to its search field): what changes then is the user's doing.
const char* const UserInput = "kelvaro_userInput";

// Line edits that belong to a spin or date box are that box's business.
bool ownField(const QLineEdit* e)
{
    return !qobject_cast<const QAbstractSpinBox*>(e->parentWidget());
}

bool userInput(const QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
    case QEvent::ShortcutOverride:
        return true;
    case QEvent::MouseMove: // a selection dragged
        return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

// What the program put into a field is read from its start: a read-only field always, a field
// the user types into while the user is elsewhere (a row taken, a screen shown). A fill with the
// same text changes nothing but the cursor, which QLineEdit puts at the end.
void showStart(QLineEdit* e)
{
    if (e->cursorPosition() == 0 || e->property(UserInput).toBool() || (!e->isReadOnly() && e->hasFocus()))
        return;
    e->setCursorPosition(0);
    if (!e->isReadOnly())
        e->setProperty(StartShown, true);
}

void watchField(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [field]() { showStart(field); });
    // The cursor alone moves on a fill with the same text (the user's own moves are input).
    QObject::connect(field, &QLineEdit::cursorPositionChanged, field, [field](int, int now) {
        if (now != 0)
            showStart(field);
    });
    QObject::connect(field, &QLineEdit::textEdited, field, [field]() { field->setProperty(StartShown, QVariant()); });
}

class ReadableTexts : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (userInput(e)) {
            if (auto* field = qobject_cast<QLineEdit*>(o); field && !field->property(UserInput).toBool()) {
                // Until the event is handled: cleared at the next turn of the event loop.
                field->setProperty(UserInput, true);
                QPointer<QLineEdit> f(field);
                QMetaObject::invokeMethod(
                    field, [f] {
                        if (f)
                            f->setProperty(UserInput, QVariant());
                    },
                    Qt::QueuedConnection);
            }
            return false;
        }
        switch (e->type()) {
        case QEvent::Polish:
            if (auto* list = qobject_cast<QTableView*>(o)) {
                Ui::attachColumnFit(list);
            } else if (auto* field = qobject_cast<QLineEdit*>(o); field && ownField(field)) {
                watchField(field);
            } else if (auto* box = qobject_cast<QComboBox*>(o);
                       box && box->sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow) {
                // A box filled after it was first laid out (places, staff) still asks for its
                // longest item's width; its least stays what it was, so a window without room
                // can still narrow it.
                box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            }
            break;
        case QEvent::Show:
            if (auto* field = qobject_cast<QLineEdit*>(o); field && ownField(field) && (field->isReadOnly() || !field->hasFocus()))
                showStart(field);
            break;
        case QEvent::FocusIn:
            // Focus given by the program to a field whose start was shown: typing goes on at the
            // end of its text, as it would have without the start shown (a click or a Tab places
            // the cursor itself).
            if (auto* field = qobject_cast<QLineEdit*>(o); field && field->property(StartShown).toBool()) {
                field->setProperty(StartShown, QVariant());
                const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
                if (!field->isReadOnly() && why != Qt::MouseFocusReason && why != Qt::TabFocusReason && why != Qt::BacktabFocusReason)
                    field->end(false);
            }
            break;
        case QEvent::ToolTip:
            if (auto* field = qobject_cast<QLineEdit*>(o); field && field->isReadOnly() && field->toolTip().isEmpty()
                && field->echoMode() == QLineEdit::Normal) {
                auto* help = static_cast<QHelpEvent*>(e);
                if (field->fontMetrics().horizontalAdvance(field->text()) > Ui::fieldTextRoom(field))
                    QToolTip::showText(help->globalPos(), field->text(), field);
                else
                    QToolTip::hideText();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

namespace Ui {

void InstallReadableTexts()
{
    static QPointer<ReadableTexts> filter;
    if (filter || !qApp)
        return;
    filter = new ReadableTexts(qApp);
    qApp->installEventFilter(filter);
}

int fieldTextRoom(const QLineEdit* field)
{
    const QMargins tm = field->textMargins();
    const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
    return field->width() - 2 * frame - tm.left() - tm.right() - 4;
}

} // namespace Ui
