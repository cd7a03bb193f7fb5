#pragma once
// Small helpers the screen blocks share (keys, focus, stored names).
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

namespace Ui {

inline bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A widget that can take the focus now: enabled and shown on its window.
inline bool usable(const QWidget* w)
{
    return w && w->isEnabled() && w->isVisibleTo(w->window());
}

// Stored names are space-padded on some tables; the screens show them without the padding.
inline QString rtrim(QString s)
{
    int n = static_cast<int>(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// Hands a copy of a key event on to another widget, and takes the original as handled.
inline void forwardKey(QWidget* to, QKeyEvent* e)
{
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), static_cast<quint16>(e->count()));
    QCoreApplication::sendEvent(to, &copy);
    e->accept();
}

// What a read-only field must show whole when it holds a drug's name, a maker's name or an
// approval number (such a field's text is set by the program: a cut end goes unnoticed).
inline constexpr int NameChars = 17;
inline constexpr int MakerChars = 19;
inline constexpr int SupplierChars = 18;
inline QString approvalNumberSample()
{
    return QStringLiteral("国药准字H20003263");
}
// A pack's 规格 as long as the long usual ones (an infusion saying what it is counted as).
inline QString specSample()
{
    return QStringLiteral("100ml:0.2g(以左氧氟沙星计)");
}

// Makes a field at least wide enough for text in its font, with its frame.
inline void fitText(QWidget* field, const QString& text)
{
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(text) + 12);
}

// The same for n Chinese characters.
inline void fitChars(QWidget* field, int n)
{
    fitText(field, QString(n, QChar(0x836F)));
}

// Makes a choice box at least wide enough to show text whole beside its arrow.
inline void fitBoxText(QComboBox* box, const QString& text)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    const QSize content(box->fontMetrics().horizontalAdvance(text), box->fontMetrics().height());
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, box).width());
}

} // namespace Ui
