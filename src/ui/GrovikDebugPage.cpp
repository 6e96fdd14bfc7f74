/*
 * Appends one fixed line to the debug text without calling the base version.
 */
#include "ui/GrovikDebugPage.h"

void GrovikDebugPage::AddTextStringsToList()
{
    m_debugText.push_back(Line("Grovik debug: Example text"));
}
