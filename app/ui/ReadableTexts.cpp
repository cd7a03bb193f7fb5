#include "ReadableTexts.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

namespace {

// A read-only field shows the start of what the program put into it.
void showStart(QLineEdit* e)
{
    if (e->isReadOnly())
        e->setCursorPosition(0);
}

class ReadableTexts : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Polish:
            if (auto* list = qobject_cast<QTableView*>(o)) {
                Ui::attachColumnFit(list);
            } else if (auto* field = qobject_cast<QLineEdit*>(o)) {
                connect(field, &QLineEdit::textChanged, field, [field]() { showStart(field); });
            }
            break;
        case QEvent::Show:
            if (auto* field = qobject_cast<QLineEdit*>(o))
                showStart(field);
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
