#include "app/shell/ScreenRegistry.h"

// Registers this folder's screens and hooks with the shell.
void register_quality_screens()
{
}
