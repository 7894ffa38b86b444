// halvermoss-cli devices: the capture devices by number, as the device dialog lists them: the system's
// default input first, the simulated sources last under their reserved numbers.
#include <iostream>

#include "capture/capture_device.h"
#include "capture/installed_backends.h"
#include "cli/cmd_devices.h"
#include "cli/commands.h"

void RegisterDevicesCommand(CLI::App& app) {
    const std::string help = "List the capture devices, one 'N: name' line each: the system's default input first (0), "
                             "the simulated sources last (from " + std::to_string(SimulatedDeviceFirst) + ")";
    CLI::App* command = app.add_subcommand("devices", help);
    command->callback([] {
        const CaptureDevice devices(InstalledCaptureBackends());
        for (const CaptureDeviceEntry& entry : devices.DeviceList())
            std::cout << entry.number << ": " << entry.name << '\n';
        SetExitStatus(0);
    });
}
