#include "HeldBound.h"

#include <algorithm>
#include <vector>

namespace HeldBound {
namespace {

struct Holder {
    QPointer<QWidget> list;
    std::function<void()> letGo;
    size_t bytes = 0;
    quint64 shown = 0; // when last shown, on a clock of its own
};

struct Lists {
    std::vector<Holder> holders;
    quint64 clock = 0;
    size_t bound = DefaultBytes;
};

Lists& lists()
{
    static Lists l;
    return l;
}

Holder* find(QWidget* list)
{
    auto& h = lists().holders;
    auto it = std::find_if(h.begin(), h.end(), [list](const Holder& x) { return x.list == list; });
    return it == h.end() ? nullptr : &*it;
}

} // namespace

void held(QWidget* list, size_t bytes, const std::function<void()>& letGo)
{
    Lists& l = lists();
    if (bytes == 0) {
        // Called back from the loop below too: the holders stay where they are.
        if (Holder* h = find(list))
            h->bytes = 0;
        return;
    }
    std::erase_if(l.holders, [](const Holder& x) { return !x.list; });
    Holder* h = find(list);
    if (!h) {
        l.holders.push_back({list, letGo, 0, 0});
        h = &l.holders.back();
    }
    h->bytes = bytes;
    h->letGo = letGo;
    h->shown = ++l.clock;
    // Least recently shown first; a list on show keeps its rows (it is shown now).
    std::vector<Holder*> order;
    for (Holder& x : l.holders)
        if (x.list && x.list != list && x.bytes > 0 && !x.list->isVisible())
            order.push_back(&x);
    std::sort(order.begin(), order.end(), [](const Holder* a, const Holder* b) { return a->shown < b->shown; });
    for (Holder* x : order) {
        if (total() <= l.bound)
            break;
        const QPointer<QWidget> other = x->list;
        const std::function<void()> letGoOther = x->letGo;
        x->bytes = 0;
        if (other && letGoOther)
            letGoOther();
    }
}

void shown(QWidget* list)
{
    if (Holder* h = find(list))
        h->shown = ++lists().clock;
}

size_t total()
{
    size_t n = 0;
    for (const Holder& h : lists().holders)
        if (h.list)
            n += h.bytes;
    return n;
}

void setBound(size_t bytes)
{
    lists().bound = bytes ? bytes : DefaultBytes;
}

} // namespace HeldBound
