#pragma once
// Where a printed text may break into lines. Kept together where the line has room for them:
// a figure (digits, Latin letters and their signs: "0.2285g", "国药准字H20065218"'s code), a
// pack count with its unit ("*10支"), and what brackets enclose with the brackets ("(7:1)",
// "（进口分装）"). An opening bracket never ends a line and a closing one never starts one.
#include <QString>

#include <functional>

namespace LineBreaks {

// A character of a figure: ASCII letters, digits and the signs between them (".,:*/%+-_").
bool figureChar(QChar c);

// The position at which the line that starts text should end, given the longest head that
// fits (limit, 0 < limit < text.size()): the last break at or before limit that keeps
// together what fits a line, a blank first. fits(first, end) tells whether text.mid(first,
// end - first) fits one line. Returns limit when no such break leaves something on the line.
qsizetype breakBefore(const QString& text, qsizetype limit, const std::function<bool(qsizetype, qsizetype)>& fits);

} // namespace LineBreaks
