#pragma once
// Finds what a user would see as a broken layout in a shown window: controls outside their
// window or parent, sibling controls on top of each other, label, button and box titles cut,
// list columns narrower than their titles, lists showing fewer than three rows or hiding their
// name column or the columns that take typing past the right edge, lists cutting a figure (or a
// text while they have room) or leaving their amounts out of view, read-only fields too narrow
// for what they show (or showing the end of a text), windows whose minimum leaves no room for a
// window manager's frame, and date, time or number boxes stretched to several times their
// content. One line of text per fault. Also finds characters a control's font draws as nothing.
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

namespace LayoutCheck {

// A drug's, a maker's and a supplier's name as long as a shop's real ones: what a field of
// their kind must show whole.
inline constexpr char16_t DrugNameSample[] = u"复方甘草酸苷注射液（进口分装）";
// The longest drug names a shop has run to 17 characters.
inline constexpr char16_t LongDrugNameSample[] = u"左氧氟沙星氯化钠注射液（双阀软袋）";
inline constexpr char16_t MakerSample[] = u"日本某株式会社（中国）分装有限责任公司";
inline constexpr char16_t SupplierSample[] = u"九州通医药集团股份有限公司湖北分公司";

// The faults of the visible controls under root (root included), each line naming the
// control (object name, else class and text) and what is wrong.
QStringList faults(QWidget* root);

// A top-level window that does not fit the available area of its screen; empty when it does.
QString windowFault(QWidget* window);

// The texts the visible controls under root show (window titles, labels, buttons, boxes, tabs,
// list titles and rows, menus, tips) with a character their font draws as nothing: no glyph,
// or an empty one.
QStringList glyphFaults(QWidget* root);

// The characters of text that font draws as nothing (blanks and control characters aside).
QString undrawn(const QString& text, const QFont& font);

// The name a fault line gives a control.
QString controlName(const QWidget* w);

} // namespace LayoutCheck
