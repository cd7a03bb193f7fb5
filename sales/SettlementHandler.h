#pragma once
// The settlement dialogs plugged into the sale session: the walk-in dialog (TfrmCharge) or the
// named-customer dialog (TfrmCharge1), by the session's settlement kind.

// Installs the settlement handler of the sale session (once, before the sale screen is used).
void install_settlement();
