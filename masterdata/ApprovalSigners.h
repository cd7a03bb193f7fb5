#pragma once
// The signer boxes of the first-time approvals: every operator (in service or not), each
// item carrying the operator's number, so that no list of fixed size limits them.
#include <QString>

class NameCombo;

namespace approval {

// Fills the box with every operator by number; withNumber shows "number.name". Nothing chosen.
bool LoadSignerBox(NameCombo* box, bool withNumber);
// Chooses the stored signer; one no longer on file is added and shown by number.
void SelectSigner(NameCombo* box, const QString& operId);
// Shown when one person would sign twice.
QString SameSignerText();

} // namespace approval
