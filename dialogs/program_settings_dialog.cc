/*
 * Shows the stored size as one of three consecutive buttons and writes the checked one back on OK.
 */
#include "dialogs/program_settings_dialog.h"

namespace falbrix::dialogs {

ProgramSettingsDialog::ProgramSettingsDialog(platform::Host& host, platform::Window* owner,
                                             ProgramSettings& settings)
    : Window(host, "PARA", owner), settings_(settings) {}

void ProgramSettingsDialog::SetupWindow() {
    // A value outside 0 to 2 checks no button, and Ok keeps it unless one is checked.
    if (settings_.FontSize >= 0 && settings_.FontSize <= 2)
        SetChecked(kSmall + settings_.FontSize, true);
}

void ProgramSettingsDialog::Ok() {
    for (int size = 0; size <= 2; ++size)
        if (Checked(kSmall + size)) settings_.FontSize = static_cast<std::int16_t>(size);
    EndDialog(platform::kIdOk);
}

}  // namespace falbrix::dialogs
