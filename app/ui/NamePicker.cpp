/*
 * A line edit that searches a table by code prefix as the user types and drops a list of matching
 * names below itself. Picking an item sets the key and the trimmed name, then emits picked. Typing
 * after a pick clears the key, so key() is valid only for a name taken from the list or set by
 * setPicked. Focus moves between the field and the list by key: Enter or Down go into the list,
 * Enter in the list picks, and Escape closes it.
 */
#include "NamePicker.h"

#include "Common.h"
#include "DataModule.h"
#include "Sql.h"
#include "UiHelpers.h"
#include "Notice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QSqlQuery>

using Ui::forwardKey;
using Ui::isEnterKey;
using Ui::rtrim;

NamePicker::Source NamePicker::suppliers()
{
    return {QStringLiteral("SupplyerInfo"), QStringLiteral("Supplyer_ID"), QStringLiteral("Name"), QStringLiteral("py_code"), QString()};
}

NamePicker::Source NamePicker::manufacturers()
{
    return {QStringLiteral("ManufactureInfo"), QStringLiteral("manu_ID"), QStringLiteral("Manu_Name"), QStringLiteral("py_code"), QString()};
}

NamePicker::NamePicker(const Source& source, QWidget* parent)
    : QLineEdit(parent)
    , m_src(source)
    , m_popup(new QListWidget(this))
{
    m_popup->hide();
    m_popup->installEventFilter(this);
    connect(m_popup, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { pickCurrent(); });
    // textEdited fires only for user edits, not for setText, so setPicked and pickCurrent keep the
    // key they set.
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) { m_key = QVariant(); });
}

void NamePicker::setPicked(const QVariant& key, const QString& name)
{
    m_key = key;
    setText(name);
    hidePopup();
}

void NamePicker::clearPicked()
{
    m_key = QVariant();
    clear();
    hidePopup();
}

bool NamePicker::popupVisible() const
{
    return !m_popup->isHidden();
}

bool NamePicker::search(const QString& code)
{
    if (code.isEmpty()) {
        hidePopup();
        return true;
    }
    const Dialect d = DM().dialect();
    QString where = d.ciLike(m_src.codeCol, QStringLiteral(":code"));
    // The code is matched as a prefix: typing "zs" binds "zs%" to every code column searched.
    Sql::Binds binds{{QStringLiteral(":code"), code + QLatin1Char('%')}};
    if (!m_src.codeCol2.isEmpty()) {
        where = QStringLiteral("(%1 or %2)").arg(where, d.ciLike(m_src.codeCol2, QStringLiteral(":code2")));
        binds.emplace_back(QStringLiteral(":code2"), code + QLatin1Char('%'));
    }
    const QString sql = QStringLiteral("select %1, %2 from %3 where %4 order by %2").arg(m_src.keyCol, m_src.nameCol, m_src.table, where);
    Sql::Error err;
    const auto rows = Sql::rows(DM().db(), sql, binds, &err);
    if (!rows) {
        hidePopup();
        Notice::failed(err);
        return false;
    }
    m_popup->clear();
    for (const QSqlRecord& r : *rows) {
        auto* item = new QListWidgetItem(rtrim(r.value(1).toString()), m_popup);
        item->setData(Qt::UserRole, r.value(0));
    }
    // The list drops down below the field, over whatever lies there on the window.
    QWidget* win = window();
    // The list becomes a child of the top-level window on the first search, or after the field is
    // moved to another window, so it can lie over other widgets there. The filter is installed
    // again after the move.
    if (m_popup->parentWidget() != win) {
        m_popup->setParent(win);
        m_popup->installEventFilter(this);
    }
    const QPoint at = mapTo(win, QPoint(0, height()));
    // The height fits up to 10 rows plus 6 px, held between 60 and 200. For example, with a row
    // hint of 20, 3 matches give 66, and 15 matches give 206, which is held to 200.
    const int h = std::min(200, std::max(60, m_popup->sizeHintForRow(0) * std::min(m_popup->count(), 10) + 6));
    m_popup->setGeometry(at.x(), at.y(), std::max(width(), 240), h);
    m_popup->show();
    m_popup->raise();
    if (m_popup->count() > 0)
        m_popup->setCurrentRow(0);
    return true;
}

void NamePicker::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if (isEnterKey(k) || k == Qt::Key_Down) {
        // Enter or Down with a non-empty list moves the focus into it, with a row chosen. The
        // list's filter then handles Enter there.
        if (popupVisible() && m_popup->count() > 0) {
            m_popup->setFocus(Qt::OtherFocusReason);
            if (m_popup->currentRow() < 0)
                m_popup->setCurrentRow(0);
            e->accept();
            return;
        }
        if (isEnterKey(k)) {
            // An empty field goes on too: a name may be left out (a drug without a maker).
            if (m_nextWithoutPopup)
                m_nextWithoutPopup->setFocus(Qt::OtherFocusReason);
            e->accept();
            return;
        }
    }
    if (k == Qt::Key_Escape && popupVisible()) {
        hidePopup();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void NamePicker::keyReleaseEvent(QKeyEvent* e)
{
    QLineEdit::keyReleaseEvent(e);
    // Runs after the base class has applied the key, so text() already holds the typed character.
    // Keys pressed with Ctrl or Alt never search.
    if (IsEditKey(e->key(), e->modifiers()) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (text().isEmpty())
            hidePopup();
        else
            search(text());
    }
}

bool NamePicker::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_popup) {
        if (e->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(e);
            if (isEnterKey(ke->key())) {
                pickCurrent();
                return true;
            }
            if (ke->key() == Qt::Key_Escape) {
                hidePopup();
                setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            // Leaving the list closes it (but not while the field itself takes the focus back).
            if (QApplication::focusWidget() != this)
                hidePopup();
        }
    }
    return QLineEdit::eventFilter(o, e);
}

void NamePicker::pickCurrent()
{
    QListWidgetItem* item = m_popup->currentItem();
    if (!item)
        return;
    m_key = item->data(Qt::UserRole);
    setText(item->text().trimmed());
    hidePopup();
    if (m_nextAfterPick)
        m_nextAfterPick->setFocus(Qt::OtherFocusReason);
    // Emitted after the focus has moved on, with the trimmed text as the name.
    emit picked(m_key, text());
}

void NamePicker::hidePopup()
{
    m_popup->hide();
}
