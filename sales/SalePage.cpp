/*
 * Shared helpers of the sale pages. The session pointer, a focus move that price fields can tell
 * apart from the cashier leaving, the reporting of database failures, key filters and the running
 * of a list row only when it is chosen with Enter.
 */
#include "sales/SalePage.h"

#include "app/DataModule.h"
#include "app/ui/EnterChain.h"
#include "app/ui/QueryList.h"
#include "sales/ChargeFields.h"
#include "Notice.h"

#include <QKeyEvent>
#include <QLineEdit>

TSalePage::TSalePage(SaleSession* session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    // The pages are driven by Enter: on a focused button it presses it.
    InstallEnterPressesButtons();
}

void TSalePage::focusAfterMessage(QWidget* w)
{
    // The flag is set only while setFocus runs, so leavesPrice does not count the focus-out it
    // causes as the cashier leaving the price.
    m_movingAfterMessage = true;
    w->setFocus(Qt::OtherFocusReason);
    m_movingAfterMessage = false;
}

bool TSalePage::leavesPrice(QEvent* e) const
{
    return !m_movingAfterMessage && LeftField(e);
}

void TSalePage::databaseFailed(const QString& error)
{
    qWarning("database error: %s", qPrintable(error));
    Notice::failed();
}

void TSalePage::filterKeys(std::initializer_list<QWidget*> fields)
{
    for (QWidget* w : fields)
        w->installEventFilter(this);
}

void TSalePage::whenRowEntered(QueryList* list, std::function<void()> take)
{
    // Clicks emit rowChosen too; take runs only when byEnter is true.
    connect(list, &QueryList::rowChosen, this, [take = std::move(take)](int, bool byEnter) {
        if (byEnter)
            take();
    });
}

bool IsEnterKey(QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QLineEdit* SaleReadOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}
