/*
 * Key presses hand the focus from the field to its list; key releases ask for a search.
 */
#include "SearchEdit.h"

#include "Common.h"
#include "UiHelpers.h"

#include <QKeyEvent>

using Ui::isEnterKey;

SearchEdit::SearchEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void SearchEdit::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if ((isEnterKey(k) || k == Qt::Key_Down) && !text().isEmpty() && m_list) {
        m_list->setFocus(Qt::OtherFocusReason);
        // Puts the list on its first row when none is current, so keys there act on a row at once.
        if (!m_list->currentIndex().isValid() && m_list->model() && m_list->model()->rowCount() > 0)
            m_list->setCurrentIndex(m_list->model()->index(0, 0));
        emit movedToList();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void SearchEdit::keyReleaseEvent(QKeyEvent* e)
{
    QLineEdit::keyReleaseEvent(e);
    // On release, text() already holds the typed character; Ctrl and Alt combinations do not
    // search.
    if (IsEditKey(e->key(), e->modifiers()) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        emit searchRequested(text());
}
