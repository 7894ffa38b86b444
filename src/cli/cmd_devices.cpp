// halvermoss-cli devices: the capture devices by number, as the device dialog lists them.
#include <iostream>

#include "capture/capture_device.h"
#include "capture/installed_backends.h"
#include "cli/cmd_devices.h"
#include "cli/commands.h"

void RegisterDevicesCommand(CLI::App& app) {
    CLI::App* command = app.add_subcommand("devices", "List the capture devices, one 'N: name' line each");
    command->callback([] {
        const CaptureDevice devices(InstalledCaptureBackends());
        for (int i = 0; i < devices.GetNumDevs(); ++i) std::cout << i << ": " << devices.GetDevName(i) << '\n';
        SetExitStatus(0);
    });
}
