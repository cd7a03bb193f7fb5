#include "LineBreaks.h"

#include <utility>
#include <vector>

namespace LineBreaks {

namespace {

bool opening(QChar c)
{
    return QStringView(u"(（[【《〈“‘{").contains(c);
}

bool closing(QChar c)
{
    return QStringView(u")）]】》〉”’}").contains(c);
}

// The runs a break should not fall inside while they fit a line, as [first, end).
std::vector<std::pair<qsizetype, qsizetype>> keptRuns(const QString& t)
{
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    const qsizetype n = t.size();
    // Figures, a pack count's number taking its unit along ("*10支"), and the pack count alone.
    for (qsizetype i = 0; i < n;) {
        if (!figureChar(t.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && figureChar(t.at(end)))
            ++end;
        const qsizetype star = t.mid(i, end - i).lastIndexOf(QLatin1Char('*'));
        const bool packCount = star >= 0 && t.at(end - 1).isDigit() && end < n && t.at(end).unicode() >= 128 && t.at(end).isLetter();
        const qsizetype runEnd = packCount ? end + 1 : end;
        runs.push_back({i, runEnd});
        if (packCount && i + star > i)
            runs.push_back({i + star, runEnd});
        i = end;
    }
    // What brackets enclose, with the brackets.
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < n; ++i) {
        if (opening(t.at(i))) {
            open.push_back(i);
        } else if (closing(t.at(i)) && !open.empty()) {
            runs.push_back({open.back(), i + 1});
            open.pop_back();
        }
    }
    return runs;
}

} // namespace

bool figureChar(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || QStringView(u".,:*/%+-_").contains(c));
}

qsizetype breakBefore(const QString& text, qsizetype limit, const std::function<bool(qsizetype, qsizetype)>& fits)
{
    if (limit <= 0 || limit >= text.size())
        return limit;
    const std::vector<std::pair<qsizetype, qsizetype>> runs = keptRuns(text);
    std::vector<bool> fitting(runs.size());
    for (size_t r = 0; r < runs.size(); ++r)
        fitting[r] = fits(runs[r].first, runs[r].second);
    auto allowed = [&](qsizetype p) {
        if (text.at(p).isLowSurrogate() || opening(text.at(p - 1)) || closing(text.at(p)))
            return false;
        for (size_t r = 0; r < runs.size(); ++r)
            if (fitting[r] && runs[r].first < p && p < runs[r].second)
                return false;
        return true;
    };
    // A blank in the head first, then any break.
    for (qsizetype p = limit; p > 0; --p)
        if (text.at(p) == QLatin1Char(' ') && allowed(p))
            return p;
    for (qsizetype p = limit; p > 0; --p)
        if (allowed(p))
            return p;
    return limit;
}

} // namespace LineBreaks
