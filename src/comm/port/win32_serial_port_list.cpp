// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/port/serial_port_list.h"

#include <map>

#include <windows.h>
// After windows.h:
#include <devguid.h>
#include <setupapi.h>

namespace {

// Gives empty text for a missing value, another type or one too long for the buffer, so callers
// need only test isEmpty().
QString registry_text(HKEY key, const wchar_t* name)
{
    wchar_t value[256] = {};
    // The registry may hold a string without its terminator. Offering 510 of the 512 bytes keeps
    // the last wchar_t zero, so fromWCharArray stops inside the array.
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS
        || type != REG_SZ)
        return {};
    return QString::fromWCharArray(value);
}

QString device_property(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property)
{
    wchar_t value[256] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr, reinterpret_cast<BYTE*>(value),
                                           sizeof value - sizeof(wchar_t), nullptr))
        return {};
    return QString::fromWCharArray(value);
}

struct port_names {
    QString description;
    QString manufacturer;
};

// The friendly name ("USB Serial Port (COM3)") and maker of each COM port
// the device manager knows.
std::map<QString, port_names> friendly_names()
{
    std::map<QString, port_names> names;
    HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA device{};
    // SetupDiEnumDeviceInfo fails unless cbSize holds the structure's size.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // SetupDiOpenDevRegKey reports failure with INVALID_HANDLE_VALUE, not null; the device is
        // passed over and the rest are still read.
        if (key == INVALID_HANDLE_VALUE)
            continue;
        const QString port = registry_text(key, L"PortName");
        RegCloseKey(key);
        if (!port.isEmpty())
            names[port] = {device_property(devices, device, SPDRP_FRIENDLYNAME), device_property(devices, device, SPDRP_MFG)};
    }
    SetupDiDestroyDeviceInfoList(devices);
    return names;
}

} // namespace

// The SERIALCOMM key decides which ports are listed; friendly_names only adds to them, so a port
// the device manager does not know still appears, with its path alone. stable_name stays empty,
// and serial_port_item_value gives the COM name.
std::vector<serial_port_item> available_serial_ports(const QString&)
{
    std::vector<serial_port_item> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    const std::map<QString, port_names> names = friendly_names();
    for (DWORD i = 0;; ++i) {
        wchar_t name[256] = {};
        DWORD name_size = 255;
        wchar_t value[256] = {};
        // RegEnumValueW overwrites both sizes, so they are reset each round: left at the 10 bytes
        // of a terminated COM3, the next call would have no room for COM10, which takes 12.
        DWORD value_size = sizeof value - sizeof(wchar_t);
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(value), &value_size)
            != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        serial_port_item port;
        port.system_path = QString::fromWCharArray(value);
        if (const auto found = names.find(port.system_path); found != names.end()) {
            port.description = found->second.description;
            port.manufacturer = found->second.manufacturer;
        }
        ports.push_back(port);
    }
    RegCloseKey(key);
    // COM2 before COM10.
    std::sort(ports.begin(), ports.end(), [](const serial_port_item& a, const serial_port_item& b) {
        // Length first, then text: COM2 has four characters and COM10 five, while text alone would
        // put COM10 first.
        return a.system_path.size() != b.system_path.size() ? a.system_path.size() < b.system_path.size()
                                                              : a.system_path < b.system_path;
    });
    return ports;
}
