/*
 * Fills and selects the operator combo boxes used for approval signatures. Each item is keyed by
 * operator number, and a stored number that is missing from the list is still shown.
 */
#include "ApprovalSigners.h"

#include "app/DataModule.h"
#include "app/ui/NameCombo.h"

namespace approval {

bool LoadSignerBox(NameCombo* box, bool withNumber)
{
    // The label is built through the dialect's concat so each SQL engine gets its own syntax. The
    // coalesce means an operator with no name still reads as, say, "1002." rather than as nothing.
    const QString name = withNumber ? DM().dialect().concat({QStringLiteral("Oper_ID"), QStringLiteral("'.'"),
                                                              QStringLiteral("coalesce(OperName,'')")})
                                    : QStringLiteral("OperName");
    const bool ok = box->load(QStringLiteral("select Oper_ID, %1 from OperInfo order by Oper_ID").arg(name));
    box->setCurrentIndex(-1);
    return ok;
}

void SelectSigner(NameCombo* box, const QString& operId)
{
    if (operId.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    // If the number is not in the list, it is added as an item whose text and key are both the
    // number, and then it is selected.
    if (!box->setKey(operId)) {
        box->addItem(operId, operId);
        box->setKey(operId);
    }
}

QString SameSignerText()
{
    return QStringLiteral("同一人不能重复签字!");
}

} // namespace approval
